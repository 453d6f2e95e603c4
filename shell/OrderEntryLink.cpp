/*
 * Connects the order dialogs with the main window in both directions. The dialogs ask this object
 * about the session and the options, and it answers each question from the main window's present
 * state, keeping no copy. Orders from the trade feed go the other way: their fields are copied
 * into the request type of the matching dialog model, whose answer is returned unchanged. The
 * constructor registers this object and the quotes callback with the main window, and the
 * destructor takes both back, so the main window must outlive it.
 */
#include "shell/OrderEntryLink.h"

#include "core/DateTime.h"
#include "core/Folders.h"
#include "orders/DirQuotDlg.h"
#include "orders/DirectDlg.h"
#include "orders/OrderDlg.h"
#include "orders/OrderForms.h"
#include "orders/RepoDlg.h"
#include "orders/TransitDlg.h"
#include "orders/model/OrderDlgModel.h"
#include "shell/MainForm.h"
#include "shell/ConnectionEngine.h"

// The dialogs receive *this as their host while it is still being built. Both references are
// declared before dialogs_ and so are already set if a dialog asks for the context or the session
// this early.
TOrderEntryLink::TOrderEntryLink(TMainForm& main, TSessionContext& context)
    : main_(main), context_(context), dialogs_(std::make_unique<TOrderForms>(*this, &main)) {
    dialogs_->Install();
    main_.SetTradeFeedEntry(this);
    TDirQuotDlgModel& quotes = dialogs_->DirQuotForm().Model();
    // The callback refers to a model that dialogs_ owns, so it must not stay in the main window
    // after this object is gone.
    main_.SetDirQuotDlg([&quotes](std::uint32_t firm, std::uint32_t sector) { quotes.ShowFirm(firm, sector); });
    dialogs_->dirQuotCommand = [&main] { main.DirQuotCommand(true); };
    TOrderDlg* form = &dialogs_->OrderForm();
    // With the form as the context object, Qt drops the connection when the form is destroyed, so
    // the captured pointer is not used afterwards.
    QObject::connect(&main, &TMainForm::OrderTimerInterval, form, [form](int ms) { form->SetTimerInterval(ms); });
    // The form's place is the user's: read at login, written with the user's settings.
    MainFormSettings& options = main.MutableOptions();
    form->KeepPlaceIn(options.OrdDlgTop, options.OrdDlgLeft, NoOrdDlgPlace);
}

// The body runs before the members are destroyed: the main window lets go of the feed entry and
// the callback while the dialogs still exist.
TOrderEntryLink::~TOrderEntryLink() {
    main_.SetTradeFeedEntry(nullptr);
    main_.SetDirQuotDlg({});
}

bool TOrderEntryLink::LoggedIn() const {
    return main_.Engine().facts.Session().loggedIn && main_.Engine().connection.IsConnected();
}

bool TOrderEntryLink::FirstUpdatePending() const { return main_.Engine().facts.Session().firstUpdatePending; }
// The leading :: is needed here and in ServerTime: without it the name would find the member
// itself and recurse without end.
std::int32_t TOrderEntryLink::ServerDate() const { return ::ServerDate(); }
std::int32_t TOrderEntryLink::ServerTime() const { return ::ServerTime(); }
std::int32_t TOrderEntryLink::TradeDate() const { return main_.Engine().facts.Session().tradeDate; }
bool TOrderEntryLink::ConfirmOrders() const { return main_.Options().ConfOrd; }
bool TOrderEntryLink::OrdersToFile() const { return main_.Options().ORD; }
bool TOrderEntryLink::ShowMoErrors() const { return main_.Options().MO; }
std::string TOrderEntryLink::OrderFilesFolder() const { return DataFolderPath(DF_OrderFiles); }

// Kind 2 goes to the repo model and 3 to the direct model; any other value falls through to the
// order model, where 4 selects the trade order call.
std::optional<int32_t> TOrderEntryLink::PutExternOrder(const ExternOrder& order) {
    if (order.kind == 2) {
        TExternRepo r;
        r.key = order.key;
        r.instrumentId = static_cast<std::uint32_t>(order.instrumentId);
        r.direction = order.direction;
        r.quantity = order.quantity;
        r.price = order.price;
        r.clientId = order.clientId;
        r.account = order.account;
        r.firm = order.firm;
        r.currency = order.currencyGroup;
        r.closeDate = order.closeDate;
        r.pledgeId = static_cast<std::uint32_t>(order.collateralId);
        r.repoTax = order.repoRate;
        r.supportKoeff = order.supportCoefficient;
        r.riskLevel = order.riskLevel;
        return dialogs_->RepoForm().Model().PutExternOrder(r);
    }
    if (order.kind == 3) {
        TExternDirect d;
        d.key = order.key;
        d.instrumentId = static_cast<std::uint32_t>(order.instrumentId);
        d.direction = order.direction;
        d.quantity = order.quantity;
        d.price = order.price;
        d.depoSection = order.depoSection;
        d.settlement = order.settlement;
        // This one source field serves two meanings: the pay date for kind 3, the expiry date for
        // the ordinary request below.
        d.payDate = order.expiryOrPayDate;
        d.firm = order.firm;
        d.account = order.account;
        return dialogs_->DirectForm().Model().PutExternOrder(d);
    }
    TExternRequest r;
    r.key = order.key;
    r.instrumentId = static_cast<std::uint32_t>(order.instrumentId);
    r.direction = order.direction;
    r.quantity = order.quantity;
    r.price = order.price;
    r.repetitionBasis = order.periodic;
    r.depoSection = order.depoSection;
    r.marketMaker = order.marketMakerDuty;
    r.expiryTime = order.expiryTime;
    r.expiryDate = order.expiryOrPayDate;
    r.account = order.account;
    r.clientId = order.clientId;
    TOrderDlgModel& model = dialogs_->Model();
    return order.kind == 4 ? model.PutExternTradeOrder(r) : model.PutExternOrder(r);
}

std::optional<int32_t> TOrderEntryLink::PutExternSatisfy(int32_t orderNo, int8_t direction, int32_t quantity,
                                                         int8_t depoSection, const std::string& account, double price) {
    TExternSatisfy r;
    // The cast does no range check: -1 would arrive as 4294967295.
    r.orderNo = static_cast<std::uint32_t>(orderNo);
    r.direction = direction;
    r.quantity = quantity;
    r.depoSection = depoSection;
    r.account = account;
    r.price = price;
    return dialogs_->DirSatForm().Model().PutExternSatisfy(r);
}

std::optional<int32_t> TOrderEntryLink::PutExternTransit(int32_t instrumentId, int8_t direction, int32_t quantity,
                                                         int32_t key, const std::string& account, double price) {
    TExternTransit r;
    r.key = key;
    r.instrumentId = static_cast<std::uint32_t>(instrumentId);
    r.direction = direction;
    r.quantity = quantity;
    r.account = account;
    r.price = price;
    return dialogs_->TransitForm().Model().PutExternTransit(r);
}
