#include "market/OrderDialogs.h"

namespace {

class NoOrderDialogs final : public IOrderDialogs {};

constinit NoOrderDialogs noDialogs;

}  // namespace

const TOrderDlgBinding& IOrderDialogs::OrderDlg() const {
    static const TOrderDlgBinding none;
    return none;
}
const TDirectDlgBinding& IOrderDialogs::DirectDlg() const {
    static const TDirectDlgBinding none;
    return none;
}
const TDirSatDlgBinding& IOrderDialogs::DirSatDlg() const {
    static const TDirSatDlgBinding none;
    return none;
}
const TRepoDlgBinding& IOrderDialogs::RepoDlg() const {
    static const TRepoDlgBinding none;
    return none;
}
const TBOrderDlgBinding& IOrderDialogs::BOrderDlg() const {
    static const TBOrderDlgBinding none;
    return none;
}
const TRepoInfoDlgBinding& IOrderDialogs::RepoInfoDlg() const {
    static const TRepoInfoDlgBinding none;
    return none;
}
const TProlongDlgBinding& IOrderDialogs::ProlongDlg() const {
    static const TProlongDlgBinding none;
    return none;
}
const TRepoKPBinding& IOrderDialogs::RepoKP() const {
    // The state a payment command asks for is no dialog's: one byte for the
    // run, which the payment's state descriptor sends.
    static char newState = 0;
    static const TRepoKPBinding global{&newState};
    return global;
}

const TDirQuotDlgBinding& IOrderDialogs::DirQuotDlg() const {
    static const TDirQuotDlgBinding none;
    return none;
}
const TNtradeDlgBinding& IOrderDialogs::NtradeDlg() const {
    static const TNtradeDlgBinding none;
    return none;
}

int IOrderDialogs::ShowOrderDlg(const TDlgShow&) { return 2; }
int IOrderDialogs::ShowDirectDlg(const TDlgShow&) { return 2; }
int IOrderDialogs::ShowRepoDlg(const TDlgShow&) { return 2; }
int IOrderDialogs::ShowBOrderDlg(const TDlgShow&) { return 2; }
int IOrderDialogs::ShowDirSatDlg(const TDlgItem&) { return 2; }
int IOrderDialogs::ShowRepoSatDlg(const TDlgItem&) { return 2; }
int IOrderDialogs::ShowConfirmDlg(const TDlgItem&) { return 2; }
int IOrderDialogs::ShowAvtRepoChgDlg(const TAvtRepoChange&) { return 2; }
void IOrderDialogs::ShowRepoInfoDlg(const TDlgItem&) {}
void IOrderDialogs::ShowProlongDlg(const TDlgItem&, int) {}
bool IOrderDialogs::OrderDlgClosed() const { return true; }
void IOrderDialogs::ShowDirQuotCmd() {}
int IOrderDialogs::ShowNtradeDlg(const TDlgItem&, std::uint32_t) { return 2; }

IOrderDialogs& TSessionContext::OrderDialogs() const { return Parts.OrderDialogs ? *Parts.OrderDialogs : noDialogs; }
