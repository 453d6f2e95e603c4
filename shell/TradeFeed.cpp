/*
 * Carries requests of outside programs from the trade library to the market and the order entry,
 * and puts the answers back. A full pass, UpdateDLL, serves questions first, then orders,
 * confirmations and documents; AnswerQuestions serves the questions alone. Most steps loop until
 * the library has nothing more to hand over. Steps that need the order entry first ask OrderIntake
 * whether to take, refuse or leave their requests. Statuses go out through Answer, which flushes
 * the trade tables first.
 */
#include "shell/TradeFeed.h"

#include "core/Common.h"
#include "core/Exceptions.h"
#include "market/TradingLists.h"
#include "shell/WorkDLL.h"

namespace {

constexpr int32_t kTaken = TRADE_STATUS_TAKEN;

ExternOrder FromRecord(const OrderRecord& r) {
    ExternOrder o;
    o.key = r.orderNo;
    o.instrumentId = r.instrumentId;
    o.kind = r.kind;
    // The record counts directions from 1 and the order from 0: 1 becomes 0 and 2 becomes 1.
    // Acceptances and TransitOrders shift theirs the same way.
    o.direction = static_cast<int8_t>(r.direction - 1);
    o.price = r.price;
    o.quantity = r.quantity;
    o.account = TradeText(r.account);
    o.firm = TradeText(r.firm);
    o.clientId = r.clientId;
    o.currencyGroup = r.currencyGroup;
    o.closeDate = r.closeDate;
    o.collateralId = r.collateralId;
    o.marketMakerDuty = r.marketMakerDuty;
    o.repoRate = r.repoRate;
    o.supportCoefficient = r.supportCoefficient;
    o.riskLevel = r.riskLevel;
    o.expiryOrPayDate = r.expiryOrPayDate;
    o.expiryTime = r.expiryTime;
    o.depoSection = r.depoSection;
    o.periodic = r.periodic;
    o.settlement = r.settlement;
    return o;
}

// Counts a pass while it runs, however it ends.
class Running {
public:
    // A count and not a flag, because UpdateDLL doesn't refuse to start inside another pass: the
    // inner one's end must not make the outer one look finished to AnswerQuestions.
    explicit Running(int& count) : count_(count) { ++count_; }
    ~Running() { --count_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    int& count_;
};

}  // namespace

bool TTradeFeed::UpdateDLL() {
    const Running guard(running_);
    if (!market_.IsDllUser()) return false;
    QuoteList();
    Withdrawals();
    // Until the first update is in, volume and price questions stay in the library for a later
    // pass.
    if (!market_.FirstUpdatePending()) {
        Volumes();
        PricesAndYields();
    }
    Orders();
    RepoConfirmations();
    OrderConfirmations();
    Acceptances();
    DealConfirmations();
    TransitConfirmations();
    TransitOrders();
    DocumentList();
    return true;
}

// Returns false without touching the library when called from inside a pass, so a question loop is
// never entered from here while another one is halfway. It takes no orders, confirmations or
// withdrawals; those wait for UpdateDLL.
bool TTradeFeed::AnswerQuestions() {
    if (running_ > 0) return false;
    const Running guard(running_);
    if (!market_.IsDllUser()) return false;
    QuoteList();
    if (!market_.FirstUpdatePending()) {
        Volumes();
        PricesAndYields();
    }
    return true;
}

void TTradeFeed::QuoteList() {
    if (dll_.getShortQuotListStatus() != TRADE_QUOTLIST_REQUESTED) return;
    // An instrument the terminal doesn't know is answered too, with an empty
    // list, so that the outside program never waits for nothing.
    market_.PutShortQuots(dll_.getInstrForList());
}

// Unknown instruments are answered at once and don't use up the tick. With two unknown requests
// followed by two known ones, the first two get tfUnknownObject, the third goes to the market and
// the fourth waits for the next pass.
void TTradeFeed::Withdrawals() {
    for (;;) {
        const RequestRecord r = dll_.getDelOrder();
        if (r.status != kTaken) return;
        if (market_.InstrumentExists(r.instrumentId)) {
            // One withdrawal a tick: each one waits for its answer.
            market_.RemoveDllOrder(r.instrumentId, r.key, r.value);
            return;
        }
        Answer(&TWorkDLL::putDelOrderStatus, r.key, tfUnknownObject);
    }
}

void TTradeFeed::Volumes() {
    for (;;) {
        const VolumeRecord r = dll_.getStructVolume();
        // Instrument 0 marks the end of the questions, here and in PricesAndYields.
        if (r.instrumentId == 0) return;
        if (!market_.InstrumentExists(r.instrumentId))
            dll_.putVolume(r.instrumentId, -1.0);
        else if (r.answered == 0)
            dll_.putVolume(r.instrumentId, VolumeOf(r));
    }
}

// A quantity and price whose volume no number holds make the volume's
// overflow: the question is answered -1.0, as for an instrument there is
// not, since a question left waiting would be asked again at every tick
// and no later request of any program would be served.
double TTradeFeed::VolumeOf(const VolumeRecord& r) {
    try {
        return market_.CalcVolume(r.instrumentId, r.price, r.quantity);
    } catch (const Exception& e) {
        WriteLog("The volume of " + std::to_string(r.quantity) + " at " + std::to_string(r.price) +
                 " of instrument " + std::to_string(r.instrumentId) + " is not a number: " + e.Message());
        return -1.0;
    }
}

void TTradeFeed::PricesAndYields() {
    for (;;) {
        const PriceDohodRecord r = dll_.getPriceDohod();
        if (r.instrumentId == 0) return;
        // A known instrument without yield data can't be converted either way, so it gets -1.0
        // just as an unknown one does.
        if (!market_.InstrumentExists(r.instrumentId) || !market_.HasYieldData(r.instrumentId)) {
            dll_.putPriceOrDohod(r.instrumentId, -1.0);
            continue;
        }
        // The two sides are filled independently. A record with a price but no yield gets only the
        // yield worked out from that price, and one with only a yield gets the price.
        if (r.yieldPresent == 0) dll_.putPriceOrDohod(r.instrumentId, market_.DohodFromPrice(r.instrumentId, r.price));
        if (r.pricePresent == 0) dll_.putPriceOrDohod(r.instrumentId, market_.PriceFromDohod(r.instrumentId, r.yield));
    }
}

// Hold leaves requests untaken in the library while there is no order entry. Refuse takes them and
// answers with an error.
TTradeFeed::Intake TTradeFeed::OrderIntake() const {
    if (!entry_) return Intake::Hold;
    // Logged out, nothing is known: an order kept for the next login would
    // go out at a price from another time.
    return entry_->LoggedIn() ? Intake::Take : Intake::Refuse;
}

void TTradeFeed::Orders() {
    for (;;) {
        // Asked anew for each order and before getOrder, so that on Hold no order is taken out and
        // left without an answer.
        const Intake intake = OrderIntake();
        if (intake == Intake::Hold) return;
        const OrderRecord r = dll_.getOrder();
        if (r.status != kTaken) return;
        if (intake == Intake::Refuse) {
            Answer(&TWorkDLL::putOrderStatus, r.orderNo, tfUnknownObject);
            continue;
        }
        ExternOrder order = FromRecord(r);
        const auto instrument = market_.FindOrderInstrument(TradeText(r.instrumentName), r.instrumentId);
        if (!instrument) {
            Answer(&TWorkDLL::putOrderStatus, order.key, tfUnknownObject);
            continue;
        }
        // The instrument found by name and number replaces the record's number, and the checks
        // below go by it.
        order.instrumentId = *instrument;
        // Kinds run from 1 to 4, and a repo market takes only 2: kind 3 passes elsewhere but gets
        // tfWrongOrderKind there.
        if (order.kind < 1 || order.kind > 4 || (market_.IsRepoMarket(order.instrumentId) && order.kind != 2)) {
            Answer(&TWorkDLL::putOrderStatus, order.key, tfWrongOrderKind);
            continue;
        }
        // An empty status means there is nothing to answer from here yet; only a value is put
        // back.
        if (const std::optional<int32_t> status = entry_->PutExternOrder(order)) Answer(&TWorkDLL::putOrderStatus, order.key, *status);
    }
}

// The flush comes first, so that a status isn't put ahead of table changes still waiting to be
// written.
void TTradeFeed::Answer(void (TWorkDLL::*answer)(int32_t, int32_t), int32_t key, int32_t status) {
    FlushTradeTables();
    (dll_.*answer)(key, status);
}

// The loop shared by the confirmations: take a request, carry it out, and answer only if carryOut
// returns a status. It ends at the first record that isn't marked taken.
void TTradeFeed::ServeRequests(RequestRecord (TWorkDLL::*take)(), void (TWorkDLL::*answer)(int32_t, int32_t),
                               const std::function<std::optional<int32_t>(const RequestRecord&)>& carryOut) {
    for (;;) {
        const RequestRecord r = (dll_.*take)();
        if (r.status != kTaken) return;
        if (const std::optional<int32_t> status = carryOut(r)) Answer(answer, r.key, *status);
    }
}

namespace {

// The status of a request that the object named was to carry out.
std::optional<int32_t> UnlessFound(bool found) {
    // Found means that the object took the request over, so ServeRequests puts no status for it.
    if (found) return std::nullopt;
    return tfUnknownObject;
}

}  // namespace

void TTradeFeed::RepoConfirmations() {
    // A confirmation loads its obligation into the repo dialogs' controls:
    // it waits for them, as orders do.
    const Intake intake = OrderIntake();
    if (intake == Intake::Hold) return;
    ServeRequests(&TWorkDLL::getRepoConfirm, &TWorkDLL::putRepoConfirmStatus,
                  [this, intake](const RequestRecord& r) {
                      // On Refuse the market isn't called at all, and each waiting request gets
                      // tfUnknownObject.
                      return UnlessFound(intake == Intake::Take &&
                                         market_.DoRepoDllRequest(r.instrumentId, r.key, r.value));
                  });
}

void TTradeFeed::OrderConfirmations() {
    // The instrument answers what it finds; an unknown one is answered here.
    ServeRequests(&TWorkDLL::getConfOrder, &TWorkDLL::putConfOrderStatus, [this](const RequestRecord& r) {
        const bool found = market_.InstrumentExists(r.instrumentId);
        if (found) market_.ConfirmDllOrder(r.instrumentId, r.key, r.value);
        return UnlessFound(found);
    });
}

void TTradeFeed::Acceptances() {
    for (;;) {
        const Intake intake = OrderIntake();
        if (intake == Intake::Hold) return;
        const SatisfyRecord r = dll_.getSatisfyOrder();
        if (r.status != kTaken) return;
        // Refused acceptances get tfNoDirectOrder, unlike refused orders and transits, which get
        // tfUnknownObject. The answer is keyed by the exchange's order number.
        const std::optional<int32_t> status =
            intake == Intake::Refuse
                ? std::optional<int32_t>(tfNoDirectOrder)
                : entry_->PutExternSatisfy(r.exchangeOrderNo, static_cast<int8_t>(r.direction - 1), r.quantity,
                                           r.depoSection, TradeText(r.account), r.price);
        if (status) Answer(&TWorkDLL::putSatisfyOrderStatus, r.exchangeOrderNo, *status);
    }
}

void TTradeFeed::DealConfirmations() {
    ServeRequests(&TWorkDLL::getDealConfirm, &TWorkDLL::putDealConfirmStatus,
                  [this](const RequestRecord& r) {
                      return UnlessFound(market_.DoDealConfirm(r.instrumentId, r.key, r.value));
                  });
}

void TTradeFeed::TransitConfirmations() {
    // The market's own status is passed on as it is, with no UnlessFound between.
    ServeRequests(&TWorkDLL::getTransitConfirm, &TWorkDLL::putTransitConfirmStatus,
                  [this](const RequestRecord& r) { return market_.DoTransitConfirm(r.instrumentId, r.key, r.value); });
}

void TTradeFeed::TransitOrders() {
    for (;;) {
        const Intake intake = OrderIntake();
        if (intake == Intake::Hold) return;
        const TransitRecord r = dll_.getTransit();
        if (r.status != kTaken) return;
        if (intake == Intake::Refuse || !market_.InstrumentExists(r.instrumentId)) {
            Answer(&TWorkDLL::putTransitStatus, r.id, tfUnknownObject);
            continue;
        }
        if (const std::optional<int32_t> status = entry_->PutExternTransit(
                r.instrumentId, static_cast<int8_t>(r.direction - 1), r.quantity, r.id, TradeText(r.account), r.price))
            Answer(&TWorkDLL::putTransitStatus, r.id, *status);
    }
}

void TTradeFeed::DocumentList() {
    // A date of 0 means no list was asked for. The request goes before the status, so the status
    // put below already reflects it; that status is written on every pass, 1 while a list is
    // pending and 0 otherwise.
    if (const int32_t date = dll_.getAskFiles(); date != 0) market_.RequestDocList(date);
    dll_.putFilesStatus(market_.IsDocListPending() ? 1 : 0);
}
