#include "market/AccountDialogs.h"

namespace {

// No dialogs yet: no controls, nothing opens.
class NoDialogs final : public IAccountDialogs {};

constinit NoDialogs none;

}  // namespace

const TCashAccDlgBinding& IAccountDialogs::CashAccDlg() const {
    static const TCashAccDlgBinding empty;
    return empty;
}
const TTrdAccDlgBinding& IAccountDialogs::TrdAccDlg() const {
    static const TTrdAccDlgBinding empty;
    return empty;
}
const TPosAccDlgBinding& IAccountDialogs::PosAccDlg() const {
    static const TPosAccDlgBinding empty;
    return empty;
}
const TCmdDlgBinding& IAccountDialogs::CmdDlg() const {
    static const TCmdDlgBinding empty;
    return empty;
}

void IAccountDialogs::ShowCashAccDlg(TItem*) {}
void IAccountDialogs::ShowTrdAccDlg(TItem*) {}
void IAccountDialogs::ShowPosAccDlg(TItem*, std::uint32_t) {}
void IAccountDialogs::ShowCmdDlg(TItem*, std::uint16_t) {}

IAccountDialogs& TSessionContext::AccountDialogs() const {
    return Parts.AccountDialogs ? *Parts.AccountDialogs : none;
}
