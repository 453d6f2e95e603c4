/*
 * Decides which order dialogs the program talks to: those installed in the session context, or a
 * built-in fallback when there are none. The fallback hands out bindings without controls, so
 * field lists can still be built, and throws when a dialog is asked for. The choice is made at
 * each call, so a provider installed later is used from then on.
 */
#include "market/OrderDialogs.h"

#include "core/Exceptions.h"
#include "core/SessionContext.h"

namespace {

// No provider: the fields bind no control, and no dialog can show.
class NoOrderDialogs final : public IOrderDialogs {
public:
    // The bindings are members of a static object, so the references stay valid while the program
    // runs.
    const TOrderDlgBinding& OrderDlg() const override { return order_; }
    const TDirectDlgBinding& DirectDlg() const override { return direct_; }
    const TDirSatDlgBinding& DirSatDlg() const override { return dirSat_; }
    const TRepoDlgBinding& RepoDlg() const override { return repo_; }
    const TBOrderDlgBinding& BOrderDlg() const override { return bOrder_; }
    const TRepoInfoDlgBinding& RepoInfoDlg() const override { return repoInfo_; }
    const TProlongDlgBinding& ProlongDlg() const override { return prolong_; }
    //! The state a payment command asks for is no dialog's: one byte, which
    //! the payment's state descriptor sends.
    const TRepoKPBinding& RepoKP() const override { return repoKP_; }
    const TDirQuotDlgBinding& DirQuotDlg() const override { return dirQuot_; }
    const TNtradeDlgBinding& NtradeDlg() const override { return ntrade_; }
    int ShowOrderDlg(const TDlgShow&) override { Refuse(); }
    int ShowDirectDlg(const TDlgShow&) override { Refuse(); }
    int ShowRepoDlg(const TDlgShow&) override { Refuse(); }
    int ShowBOrderDlg(const TDlgShow&) override { Refuse(); }
    int ShowDirSatDlg(const TDlgItem&) override { Refuse(); }
    int ShowRepoSatDlg(const TDlgItem&) override { Refuse(); }
    int ShowConfirmDlg(const TDlgItem&) override { Refuse(); }
    int ShowAvtRepoChgDlg(const TAvtRepoChange&) override { Refuse(); }
    void ShowRepoInfoDlg(const TDlgItem&) override { Refuse(); }
    void ShowProlongDlg(const TDlgItem&, int) override { Refuse(); }
    //! No order dialog is open.
    bool OrderDlgClosed() const override { return true; }
    void ShowDirQuotCmd() override { Refuse(); }
    int ShowNtradeDlg(const TDlgItem&, std::uint32_t) override { Refuse(); }

private:
    // Marked noreturn, so the int methods above need no return value.
    [[noreturn]] static void Refuse() { throw Exception("No OrderDialogs installed"); }

    TOrderDlgBinding order_;
    TDirectDlgBinding direct_;
    TDirSatDlgBinding dirSat_;
    TRepoDlgBinding repo_;
    TBOrderDlgBinding bOrder_;
    TRepoInfoDlgBinding repoInfo_;
    TProlongDlgBinding prolong_;
    char repoNewState_ = 0;
    // Points at the byte in this same object; a copy of the object would still point into the
    // original.
    TRepoKPBinding repoKP_{&repoNewState_};
    TDirQuotDlgBinding dirQuot_;
    TNtradeDlgBinding ntrade_;
};

// Initialised at compile time, so it is ready even for calls from the constructors of other static
// objects.
constinit NoOrderDialogs noDialogs;

}  // namespace

// The fallback is returned by reference and shared by all contexts without a provider, including
// its payment state byte.
IOrderDialogs& TSessionContext::OrderDialogs() const { return Parts.OrderDialogs ? *Parts.OrderDialogs : noDialogs; }

IOrderDialogs& OrderDialogs() { return SessionContext().OrderDialogs(); }
