#include "market/MarketDialogs.h"

namespace {

// No dialogs yet: no controls, nothing opens.
class NoDialogs final : public IMarketDialogs {};

constinit NoDialogs none;

}  // namespace

const TInstrDlgBinding& IMarketDialogs::InstrDlg() const {
    static const TInstrDlgBinding empty;
    return empty;
}
const TCurrDlgBinding& IMarketDialogs::CurrDlg() const {
    static const TCurrDlgBinding empty;
    return empty;
}
const TDepoMsgDlgBinding& IMarketDialogs::DepoMsgDlg() const {
    static const TDepoMsgDlgBinding empty;
    return empty;
}
const TUserDlgBinding& IMarketDialogs::UserDlg() const {
    static const TUserDlgBinding empty;
    return empty;
}
const TSetPwdDlgBinding& IMarketDialogs::SetPwdDlg() const {
    static const TSetPwdDlgBinding empty;
    return empty;
}

const TTransitDlgBinding& IMarketDialogs::TransitDlg() const {
    static const TTransitDlgBinding empty;
    return empty;
}
const TSignFormBinding& IMarketDialogs::SignForm() const {
    static const TSignFormBinding empty;
    return empty;
}
const TMpriceDlgBinding& IMarketDialogs::MpriceDlg() const {
    static const TMpriceDlgBinding empty;
    return empty;
}

void IMarketDialogs::ShowInstrDlg(TItem*, std::uint16_t) {}
void IMarketDialogs::ShowRtSelectDlg(TItem&) {}
void IMarketDialogs::ShowCurrDlg(TItem*) {}
void IMarketDialogs::ShowDepoMsgDlg(TItem&) {}
void IMarketDialogs::ShowUserDlg(TItem*) {}
void IMarketDialogs::GenerateKeys(const std::string&) {}
void IMarketDialogs::ShowSetPwdDlg(TItem&) {}
void IMarketDialogs::ShowMsgDlg(const std::string&) {}
int IMarketDialogs::ShowOrderDlg(const TOrderEntry&) { return 2; }
int IMarketDialogs::ShowRepoDlg(const TOrderEntry&) { return 2; }
void IMarketDialogs::ShowDirectDlg(std::uint32_t) {}
void IMarketDialogs::ShowBOrderDlg(std::uint32_t) {}
void IMarketDialogs::ShowTransitDlg(std::uint32_t, int, std::uint32_t) {}
void IMarketDialogs::ReshowTransitDlg(std::uint32_t) {}

IMarketDialogs& TSessionContext::MarketDialogs() const { return Parts.MarketDialogs ? *Parts.MarketDialogs : none; }
