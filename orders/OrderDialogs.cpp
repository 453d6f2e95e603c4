/*
 * Owns the order dialogs and lets the program open them through two interfaces, this object and
 * its inner entry_. Calls are passed on to a dialog or its model, and the binding getters give
 * access to the controls that model works on. Dialogs made with busy_ share one busy state.
 * Install registers both interfaces, and the destructor puts the earlier ones back.
 */
#include "orders/OrderDialogs.h"

#include "orders/BOrderDlg.h"
#include "orders/ConfirmDlg.h"
#include "orders/DirQuotDlg.h"
#include "orders/DirectDlg.h"
#include "orders/NtradeDlg.h"
#include "orders/OrderDlg.h"

// The form that meets a direct order takes the direct dialog's model, so directDlg_ has to be
// built before dirSatDlg_. Members are built in the order the class declares them, whatever the
// order of this list.
TOrderDialogs::TOrderDialogs(IOrderEntryHost& host, QWidget* parent)
    : orderDlg_(std::make_unique<TOrderDlg>(host, busy_, parent)), confirmDlg_(std::make_unique<TConfirmDlg>(parent)),
      directDlg_(std::make_unique<TDirectDlg>(host, busy_, parent)),
      dirSatDlg_(std::make_unique<TDirSatDlg>(directDlg_->Model(), host, busy_, parent)),
      dirQuotDlg_(std::make_unique<TDirQuotDlg>(host, busy_, parent)),
      bOrderDlg_(std::make_unique<TBOrderDlg>(host, busy_, parent)),
      ntradeDlg_(std::make_unique<TNtradeDlg>(host, parent)) {}

TOrderDialogs::~TOrderDialogs() {
    if (!installed_) return;
    SetOrderDialogs(previousOrders_);
    SetMarketDialogs(previousMarket_);
}

void TOrderDialogs::Install() {
    // A second call would save this object as its own predecessor, and the destructor would then
    // register an object that is going away.
    if (installed_) return;
    previousOrders_ = SetOrderDialogs(this);
    previousMarket_ = SetMarketDialogs(&entry_);
    installed_ = true;
}

TOrderDlgModel& TOrderDialogs::Model() { return orderDlg_->Model(); }

const TOrderDlgBinding& TOrderDialogs::OrderDlg() const { return orderDlg_->Model().Binding(); }

int TOrderDialogs::ShowOrderDlg(const TDlgShow& show) { return Model().Show(show); }

int TOrderDialogs::ShowConfirmDlg(const TDlgItem& deal) {
    // The confirmation form is built without busy_, so the hold is taken here and lasts until the
    // modal result is back.
    TEntryBusy::Hold hold(busy_);
    return confirmDlg_->ShowModal(deal);
}

bool TOrderDialogs::OrderDlgClosed() const { return orderDlg_->Model().Closed(); }

const TDirectDlgBinding& TOrderDialogs::DirectDlg() const { return directDlg_->Model().Binding(); }

const TDirSatDlgBinding& TOrderDialogs::DirSatDlg() const { return dirSatDlg_->Model().Binding(); }

int TOrderDialogs::ShowDirectDlg(const TDlgShow& show) { return directDlg_->Model().Show(show); }

int TOrderDialogs::ShowDirSatDlg(const TDlgItem& order) { return dirSatDlg_->Model().ShowModal(order); }

const TBOrderDlgBinding& TOrderDialogs::BOrderDlg() const { return bOrderDlg_->Model().Binding(); }

const TDirQuotDlgBinding& TOrderDialogs::DirQuotDlg() const { return dirQuotDlg_->Model().Binding(); }

const TNtradeDlgBinding& TOrderDialogs::NtradeDlg() const { return ntradeDlg_->Model().Binding(); }

int TOrderDialogs::ShowBOrderDlg(const TDlgShow& show) { return bOrderDlg_->Model().Show(show); }

void TOrderDialogs::ShowDirQuotCmd() {
    // With no command set the call does nothing; dirQuotDlg_ is not opened from here.
    if (dirQuotCommand) dirQuotCommand();
}

int TOrderDialogs::ShowNtradeDlg(const TDlgItem& obligation, std::uint32_t firmId) {
    return ntradeDlg_->Model().ShowModal(obligation, firmId);
}

void TOrderDialogs::EntryDialogs::ShowBOrderDlg(std::uint32_t instrumentId) {
    TBOrderCall call;
    call.instrumentId = instrumentId;
    call.noAccounts = true;
    owner_.bOrderDlg_->Model().ShowModal(call);
}

int TOrderDialogs::EntryDialogs::ShowOrderDlg(const TOrderEntry& entry) {
    // Some fields change name on the way: quantity becomes presetVolume, transitId presetTran and
    // expDate presetDate.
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
    // Just the instrument is set; the other fields stay as TDlgShow initialises them, and the
    // owner's ShowDirectDlg does the rest.
    TDlgShow show;
    show.instrumentId = instrumentId;
    owner_.ShowDirectDlg(show);
}
