/*
 * Hands out the provider of staff dialogs for a session context, falling back to one shared empty
 * provider when the context has none. Callers therefore get a valid reference either way: reading
 * the bindings gives null controls, so field lists can still be built, while opening a dialog
 * throws. The fallback holds nothing but its default bindings and offers no way to change them, so
 * contexts can share it.
 */
#include "market/AdminDialogs.h"

#include "core/Exceptions.h"
#include "core/SessionContext.h"

namespace {

// No provider: the fields bind no control, and no dialog can open.
class NoAdminDialogs final : public IAdminDialogs {
public:
    const TInstrDlgBinding& InstrDlg() const override { return instr_; }
    const TCurrDlgBinding& CurrDlg() const override { return curr_; }
    const TDepoMsgDlgBinding& DepoMsgDlg() const override { return depo_; }
    const TUserDlgBinding& UserDlg() const override { return user_; }
    const TMpriceDlgBinding& MpriceDlg() const override { return mprice_; }
    const TOrganDlgBinding& OrganDlg() const override { return organ_; }
    const TFirmDlgBinding& FirmDlg() const override { return firm_; }
    const TRightDlgBinding& RightDlg() const override { return right_; }
    const TSchedDlgBinding& SchedDlg() const override { return sched_; }
    void ShowInstrDlg(TItem*, std::uint16_t) override { Refuse(); }
    void ShowRtSelectDlg(TItem&) override { Refuse(); }
    void ShowCurrDlg(TItem*) override { Refuse(); }
    void ShowDepoMsgDlg(TItem&) override { Refuse(); }
    void ShowUserDlg(TItem*) override { Refuse(); }
    void ShowOrganDlg(TItem*, bool) override { Refuse(); }
    void ShowFirmDlg(TItem*) override { Refuse(); }
    void ShowRightDlg(TItem&) override { Refuse(); }
    void ShowRtObjectDlg(TItem&) override { Refuse(); }
    void ShowSchedDlg(TItem&) override { Refuse(); }
    void ShowMpriceDlg(TItem*) override { Refuse(); }

private:
    // Leaves only by the exception, so code that opens a dialog without a provider must be ready
    // for it.
    [[noreturn]] static void Refuse() { throw Exception("No AdminDialogs installed"); }

    TOrganDlgBinding organ_;
    TFirmDlgBinding firm_;
    TRightDlgBinding right_;
    TSchedDlgBinding sched_;
    TInstrDlgBinding instr_;
    TCurrDlgBinding curr_;
    TDepoMsgDlgBinding depo_;
    TUserDlgBinding user_;
    TMpriceDlgBinding mprice_;
};

// Constant-initialised, so it is ready before any dynamic initialiser elsewhere could ask for it.
constinit NoAdminDialogs none;

}  // namespace

IAdminDialogs& TSessionContext::AdminDialogs() const { return Parts.AdminDialogs ? *Parts.AdminDialogs : none; }

IAdminDialogs& AdminDialogs() { return SessionContext().AdminDialogs(); }
