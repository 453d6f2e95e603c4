#include "orders/OrderDialogs.h"

#include "orders/ConfirmDlg.h"
#include "orders/OrderDlg.h"

TOrderDialogs::TOrderDialogs(IOrderEntryHost& host, QWidget* parent)
    : orderDlg_(std::make_unique<TOrderDlg>(host, busy_, parent)), confirmDlg_(std::make_unique<TConfirmDlg>(parent)) {}

TOrderDialogs::~TOrderDialogs() {
    if (!installed_) return;
    SetOrderDialogs(previousOrders_);
    SetMarketDialogs(previousMarket_);
}

void TOrderDialogs::Install() {
    if (installed_) return;
    previousOrders_ = SetOrderDialogs(this);
    previousMarket_ = SetMarketDialogs(&entry_);
    installed_ = true;
}

TOrderDlgModel& TOrderDialogs::Model() { return orderDlg_->Model(); }

const TOrderDlgBinding& TOrderDialogs::OrderDlg() const { return orderDlg_->Model().Binding(); }

int TOrderDialogs::ShowOrderDlg(const TDlgShow& show) { return Model().Show(show); }

int TOrderDialogs::ShowConfirmDlg(const TDlgItem& deal) {
    TEntryBusy::Hold hold(busy_);
    return confirmDlg_->ShowModal(deal);
}

bool TOrderDialogs::OrderDlgClosed() const { return orderDlg_->Model().Closed(); }

int TOrderDialogs::EntryDialogs::ShowOrderDlg(const TOrderEntry& entry) {
    TOrderCall call;
    call.instrumentId = entry.instrumentId;
    call.quoteId = entry.quoteId;
    call.objType = entry.objType;
    call.presetDir = entry.direction;
    call.presetPrice = entry.price;
    call.presetVolume = entry.quantity;
    call.presetTran = entry.transitId;
    call.presetDate = entry.expDate;
    call.presetTrdAccId = entry.trdAccId;
    call.show = entry.shown;
    return owner_.Model().ShowModal(call);
}
