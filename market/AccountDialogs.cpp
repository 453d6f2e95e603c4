/*
 * Hands out the account dialogs' provider of the session context in force, or a fallback whose
 * bindings are empty and whose dialogs throw, so callers always get a usable reference and needn't
 * test for null.
 */
#include "market/AccountDialogs.h"

#include "core/Exceptions.h"
#include "core/SessionContext.h"

namespace {

// No provider: the fields bind no control, and no dialog can open.
class NoAccountDialogs final : public IAccountDialogs {
public:
    const TCashAccDlgBinding& CashAccDlg() const override { return cash_; }
    const TTrdAccDlgBinding& TrdAccDlg() const override { return trd_; }
    const TPosAccDlgBinding& PosAccDlg() const override { return pos_; }
    const TCmdDlgBinding& CmdDlg() const override { return cmd_; }
    void ShowCashAccDlg(TItem*) override { Refuse(); }
    void ShowTrdAccDlg(TItem*) override { Refuse(); }
    void ShowPosAccDlg(TItem*, std::uint32_t) override { Refuse(); }
    int ShowPosAccDlgPreset(TItem*, std::uint32_t, std::uint32_t, double) override { Refuse(); }
    void ShowCmdDlg(TItem*, std::uint16_t) override { Refuse(); }

private:
    // Being noreturn, it lets ShowPosAccDlgPreset do without a return value.
    [[noreturn]] static void Refuse() { throw Exception("No AccountDialogs installed"); }

    TCashAccDlgBinding cash_;
    TTrdAccDlgBinding trd_;
    TPosAccDlgBinding pos_;
    TCmdDlgBinding cmd_;
};

// Initialised at compile time, so it is ready even for calls made while other static objects are
// being constructed.
constinit NoAccountDialogs none;

}  // namespace

// Looked up at each call: a provider installed later is found by the next call.
IAccountDialogs& TSessionContext::AccountDialogs() const {
    return Parts.AccountDialogs ? *Parts.AccountDialogs : none;
}

IAccountDialogs& AccountDialogs() { return SessionContext().AccountDialogs(); }
