/*
 * Builds the order dialogs once and routes a session's requests for them to the right form or its
 * model. Requests arrive by two interfaces: orders and deals call TOrderForms itself, instruments
 * call the nested entry_, which reshapes their arguments and forwards to the same forms. Both see
 * nothing until Install has put them into the session context, and the destructor hands back what
 * was there before. The forms that take busy_ share that one object, so a hold taken for one
 * dialog is seen by the others.
 */
#include "orders/OrderForms.h"

#include "core/SessionContext.h"
#include "orders/BOrderDlg.h"
#include "orders/ConfirmDlg.h"
#include "orders/DirQuotDlg.h"
#include "orders/DirectDlg.h"
#include "orders/NtradeDlg.h"
#include "orders/OrderDlg.h"
#include "orders/RepoDlg.h"
#include "orders/RepoInfoDlgs.h"
#include "orders/RepoSatDlg.h"
#include "orders/TransitDlg.h"
#include "core/ItemReg.h"
#include "market/Transit.h"

// Members are built in the order the class declares them, not the order written here, so two
// places in the header matter: busy_ stands before the forms that keep using it and so also
// outlives them, and directDlg_ stands before dirSatDlg_, which is built on the direct dialog's
// model.
TOrderForms::TOrderForms(IOrderEntryHost& host, QWidget* parent)
    : context_(host.Context()), orderDlg_(std::make_unique<TOrderDlg>(host, busy_, parent)), confirmDlg_(std::make_unique<TConfirmDlg>(parent)),
      directDlg_(std::make_unique<TDirectDlg>(host, busy_, parent)),
      dirSatDlg_(std::make_unique<TDirSatDlg>(directDlg_->Model(), host, busy_, parent)),
      dirQuotDlg_(std::make_unique<TDirQuotDlg>(host, busy_, parent)),
      bOrderDlg_(std::make_unique<TBOrderDlg>(host, busy_, parent)),
      ntradeDlg_(std::make_unique<TNtradeDlg>(host, parent)),
      repoDlg_(std::make_unique<TRepoDlg>(host, busy_, parent)),
      repoSatDlg_(std::make_unique<TRepoSatDlg>(host, busy_, parent)),
      transitDlg_(std::make_unique<TTransitDlg>(host, busy_, parent)),
      repoInfoDlg_(std::make_unique<TRepoInfoDlg>(busy_, parent)),
      prolongDlg_(std::make_unique<TProlongDlg>(busy_, parent)),
      avtRepoChgDlg_(std::make_unique<TAvtRepoChgDlg>(parent)) {}

TOrderForms::~TOrderForms() {
    // Without an Install the previous pointers are still null, and putting them back would wipe
    // out dialogs someone else had installed.
    if (!installed_) return;
    // This body runs before the members are destroyed, so the session stops pointing at this
    // object and at entry_ while both still exist. The saved pointers go back whatever is
    // installed by now, so nested installs must be undone in reverse order.
    InstallPart(&TSessionParts::OrderDialogs, previousOrders_, context_);
    InstallPart(&TSessionParts::OrderEntryDialogs, previousEntry_, context_);
}

void TOrderForms::Install() {
    // A second pass would save this object as its own predecessor, and the destructor would then
    // put back a pointer to the object being destroyed.
    if (installed_) return;
    previousOrders_ = InstallPart(&TSessionParts::OrderDialogs, this, context_);
    previousEntry_ = InstallPart(&TSessionParts::OrderEntryDialogs, &entry_, context_);
    installed_ = true;
}

TOrderDlgModel& TOrderForms::Model() { return orderDlg_->Model(); }

const TOrderDlgBinding& TOrderForms::OrderDlg() const { return orderDlg_->Model().Binding(); }

int TOrderForms::ShowOrderDlg(const TDlgShow& show) { return Model().Show(show); }

int TOrderForms::ShowConfirmDlg(const TDlgItem& deal) {
    // The confirmation form is built without busy_, so the hold is taken here; it lasts until the
    // modal call has returned its result.
    TEntryBusy::Hold hold(busy_);
    return confirmDlg_->ShowModal(deal);
}

bool TOrderForms::OrderDlgClosed() const { return orderDlg_->Model().Closed(); }

const TDirectDlgBinding& TOrderForms::DirectDlg() const { return directDlg_->Model().Binding(); }

const TDirSatDlgBinding& TOrderForms::DirSatDlg() const { return dirSatDlg_->Model().Binding(); }

int TOrderForms::ShowDirectDlg(const TDlgShow& show) { return directDlg_->Model().Show(show); }

int TOrderForms::ShowDirSatDlg(const TDlgItem& order) { return dirSatDlg_->Model().ShowModal(order); }

const TBOrderDlgBinding& TOrderForms::BOrderDlg() const { return bOrderDlg_->Model().Binding(); }

const TDirQuotDlgBinding& TOrderForms::DirQuotDlg() const { return dirQuotDlg_->Model().Binding(); }

const TNtradeDlgBinding& TOrderForms::NtradeDlg() const { return ntradeDlg_->Model().Binding(); }

int TOrderForms::ShowBOrderDlg(const TDlgShow& show) { return bOrderDlg_->Model().Show(show); }

void TOrderForms::ShowDirQuotCmd() {
    // Calling an empty std::function throws std::bad_function_call, hence the test.
    if (dirQuotCommand) dirQuotCommand();
}

int TOrderForms::ShowNtradeDlg(const TDlgItem& obligation, std::uint32_t firmId) {
    return ntradeDlg_->Model().ShowModal(obligation, firmId);
}

// Only the instrument is known here, so the call is marked as having no accounts and its other
// fields keep their defaults.
void TOrderForms::EntryDialogs::ShowBOrderDlg(std::uint32_t instrumentId) {
    TBOrderCall call;
    call.instrumentId = instrumentId;
    call.noAccounts = true;
    owner_.bOrderDlg_->Model().ShowModal(call);
}

// Copies the entry field by field into the model's own call type, the preset fields being the
// values to start from. A field added to TOrderEntry reaches the dialog only if it is copied here
// too.
int TOrderForms::EntryDialogs::ShowOrderDlg(const TOrderEntry& entry) {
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

// Goes through the owner's method, so instruments and orders open the direct dialog the same way;
// the result is dropped, as this interface returns none.
void TOrderForms::EntryDialogs::ShowDirectDlg(std::uint32_t instrumentId) {
    TDlgShow show;
    show.instrumentId = instrumentId;
    owner_.ShowDirectDlg(show);
}

const TRepoDlgBinding& TOrderForms::RepoDlg() const { return repoDlg_->Model().Binding(); }

int TOrderForms::ShowRepoDlg(const TDlgShow& show) { return repoDlg_->Model().Show(show); }

int TOrderForms::ShowRepoSatDlg(const TDlgItem& order) { return repoSatDlg_->Model().ShowModal(order); }

const TRepoInfoDlgBinding& TOrderForms::RepoInfoDlg() const { return repoInfoDlg_->Model().Binding(); }

const TProlongDlgBinding& TOrderForms::ProlongDlg() const { return prolongDlg_->Model().Binding(); }

int TOrderForms::ShowAvtRepoChgDlg(const TAvtRepoChange& change) {
    // The feed takes no order while the user decides (the execution may be
    // an outside program's).
    const TEntryBusy::Hold hold(busy_);
    return avtRepoChgDlg_->ShowModal(change);
}

void TOrderForms::ShowRepoInfoDlg(const TDlgItem& obligation) { repoInfoDlg_->Model().ShowModal(obligation); }

void TOrderForms::ShowProlongDlg(const TDlgItem& obligation, int side) { prolongDlg_->Model().ShowModal(obligation, side); }

int TOrderForms::EntryDialogs::ShowRepoDlg(const TOrderEntry& entry) { return owner_.repoDlg_->Model().Show(entry); }

const TTransitDlgBinding& TOrderForms::EntryDialogs::TransitDlg() const {
    return owner_.transitDlg_->Model().Binding();
}

void TOrderForms::EntryDialogs::ShowTransitDlg(std::uint32_t instrumentId, int direction, std::uint32_t quoteId) {
    owner_.transitDlg_->Model().Show(instrumentId, direction, quoteId);
}

// The id is ignored: the dialog reopens with whatever the transit prototype holds at the time of
// the call, and nothing opens if that type has no prototype.
void TOrderForms::EntryDialogs::ReshowTransitDlg(std::uint32_t) {
    // The refused transit order left its values in the class's prototype.
    if (TItem* refused = TItemReg::Prototype(TTransit::Type)) owner_.transitDlg_->Model().ReopenAfterRefusal(*refused);
}
