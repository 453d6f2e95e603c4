#include "orders/OrderDialogs.h"

#include "orders/ConfirmDlg.h"
#include "orders/DirectDlg.h"
#include "orders/OrderDlg.h"

TOrderDialogs::TOrderDialogs(IOrderEntryHost& host, QWidget* parent)
    : orderDlg_(std::make_unique<TOrderDlg>(host, busy_, parent)), confirmDlg_(std::make_unique<TConfirmDlg>(parent)),
      directDlg_(std::make_unique<TDirectDlg>(host, busy_, parent)),
      dirSatDlg_(std::make_unique<TDirSatDlg>(directDlg_->Model(), host, busy_, parent)) {}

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

const TDirectDlgBinding& TOrderDialogs::DirectDlg() const { return directDlg_->Model().Binding(); }

const TDirSatDlgBinding& TOrderDialogs::DirSatDlg() const { return dirSatDlg_->Model().Binding(); }

int TOrderDialogs::ShowDirectDlg(const TDlgShow& show) { return directDlg_->Model().Show(show); }

int TOrderDialogs::ShowDirSatDlg(const TDlgItem& order) { return dirSatDlg_->Model().ShowModal(order); }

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

void TOrderDialogs::EntryDialogs::ShowDirectDlg(std::uint32_t instrumentId) {
    TDlgShow show;
    show.instrumentId = instrumentId;
    owner_.ShowDirectDlg(show);
}
