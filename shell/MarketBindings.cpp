/*
 * Binds the trading objects to the loaded trade library and to the session. Two thin adapters pass
 * records to a TWorkDLL, and the two host classes build them on demand, keyed by the library
 * pointer their callback returns, so a changed library gets a fresh adapter. Each host puts itself
 * into TSessionParts when constructed and puts the former one back when destroyed. Requests travel
 * the other way through TSessionFeedMarket, which looks an instrument up by number and lets it do
 * the work, or hands the request to a free function or to the documents engine.
 */
#include "shell/MarketBindings.h"

#include <QTimer>

#include "core/Column.h"
#include "core/Exceptions.h"
#include "core/CurrentUser.h"
#include "core/Item.h"
#include "core/RootGroups.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/WndInfo.h"
#include "market/Deals.h"
#include "market/ExternStatus.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/RepoInfo.h"
#include "market/TradingLists.h"
#include "market/Transit.h"
#include "market/Valuation.h"
#include "net/SignWrappers.h"
#include "documents/DocumentsEngine.h"
#include "shell/LogMsg.h"
#include "shell/SessionFacts.h"
#include "shell/WorkDLL.h"

// ---------------------------------------------------------------- the library

int8_t TTradeLibraryLink::putInstrument(const InstrumentRecord& record) { return dll_.putInstrument(record); }
int8_t TTradeLibraryLink::putSystemOfQuotation(int32_t instrumentId, int32_t code) {
    return dll_.putSystemOfQuotation(instrumentId, code);
}
int8_t TTradeLibraryLink::putShortQuot(const ShortQuotRecord& line, int32_t index) {
    return dll_.putShortQuot(line, index);
}
void TTradeLibraryLink::putShortQuotListStatus() { dll_.putShortQuotListStatus(); }
int8_t TTradeLibraryLink::putTransitARM(const TransitRecord& record) { return dll_.putTransitARM(record); }
void TTradeLibraryLink::putDelOrderStatus(int32_t key, int32_t value) { dll_.putDelOrderStatus(key, value); }
void TTradeLibraryLink::putConfOrderStatus(int32_t key, int32_t value) { dll_.putConfOrderStatus(key, value); }

// The adapters hand back the library's own int8_t answer unchanged; judging it is left to the
// caller.
int8_t TTradeTablesLink::putOrderARM(const OrderRecord& record) { return dll_.putOrderARM(record); }
int8_t TTradeTablesLink::putDealARM(const DealRecord& record) { return dll_.putDealARM(record); }
int8_t TTradeTablesLink::putRepoInfoARM(const RepoInfoRecord& record) { return dll_.putRepoInfoARM(record); }
// Ends in the same library call as TTradeLibraryLink::putDelOrderStatus, so the call does not tell
// the library which adapter it came through.
void TTradeTablesLink::putDelOrderStatus(int32_t key, int32_t status) { dll_.putDelOrderStatus(key, status); }
void TTradeTablesLink::putDealConfirmStatus(int32_t key, int32_t status) { dll_.putDealConfirmStatus(key, status); }
void TTradeTablesLink::putRepoConfirmStatus(int32_t key, int32_t status) { dll_.putRepoConfirmStatus(key, status); }

// ---------------------------------------------------------------- the order host

TSessionOrderHost::TSessionOrderHost(std::function<TWorkDLL*()> library, AfterLetters afterLetters)
    : library_(std::move(library)),
      afterLetters_(std::move(afterLetters)),
      previous_(InstallPart(&TSessionParts::OrderHost, this)) {}

// Reinstalls what InstallPart returned at construction. Hosts with overlapping lifetimes therefore
// have to end in reverse order, or an older pointer would replace the host still in use. previous_
// is the last member declared, so the others are initialised before the host is handed out.
TSessionOrderHost::~TSessionOrderHost() { InstallPart(&TSessionParts::OrderHost, previous_); }

// The library is asked for anew on each call, so the answer follows one that is loaded, replaced
// or gone. The link stays owned here, and a pointer got earlier dangles once a call meets another
// library; callers should ask again rather than keep it.
ITradeTables* TSessionOrderHost::TradeTables() {
    TWorkDLL* library = library_ ? library_() : nullptr;
    if (!library) return nullptr;
    // The link holds a reference to its library, so another pointer needs another link. linked_ is
    // set last: if making the link throws, the next call tries again. A null answer above leaves
    // both as they were.
    if (library != linked_) {
        link_ = std::make_unique<TTradeTablesLink>(*library);
        linked_ = library;
    }
    return link_.get();
}

void TSessionOrderHost::ScheduleTradeFlush(int delayMs) {
    // A delay of 0 takes the timer as well when no afterLetters_ was given; the flush then waits
    // for the event loop, which the calling thread must be running. Neither lambda captures
    // anything, so a flush still pending keeps no pointer to this host.
    if (delayMs == 0 && afterLetters_)
        afterLetters_([] { FlushTradeTables(); });
    else
        QTimer::singleShot(delayMs, [] { FlushTradeTables(); });
}

namespace {

// M::Set takes its values by position, so a call has to match the Set of its own M in number and
// order.
template <class M, class... Args>
void WriteLogMsg(const Args&... args) {
    M m;
    m.Set(args...);
    m.Write();
}

// One of two kinds that share their fields.
template <class First, class Second, class... Args>
void WriteEither(bool first, const Args&... args) {
    // Both branches are compiled whatever `first` is, so First and Second each need a Set that
    // accepts these arguments.
    first ? WriteLogMsg<First>(args...) : WriteLogMsg<Second>(args...);
}

}  // namespace

// Picks the message class by r.kind and passes it just the fields listed for that kind. The lists
// look alike but differ in content and order, so check the class's Set before changing one.
void TSessionOrderHost::WriteTradeLog(const TTradeLogRecord& r) {
    const int8_t d = r.direction;
    // Converted for every kind, though only the repo kinds pass it on.
    const TDate1 close(r.closeDate);
    switch (r.kind) {
        case tlCreateTrdOrder: return WriteLogMsg<TCrtTrdOrdLogMsg>(d, r.instrument, r.quantity, r.account);
        case tlCreateLimOrder:
            return WriteLogMsg<TCrtLimOrdLogMsg>(d, r.instrument, r.quantity, r.account, r.price);
        case tlCreateDirOrder:
            return WriteLogMsg<TCrtDirOrdLogMsg>(d, r.instrument, r.quantity, r.account, r.price, r.firmWith);
        case tlRemoveLimOrder:
            return WriteLogMsg<TRmvLimOrdLogMsg>(d, r.instrument, r.quantity, r.account, r.price, r.serNum);
        case tlRemoveDirOrder:
            return WriteLogMsg<TRmvDirOrdLogMsg>(d, r.instrument, r.quantity, r.account, r.price, r.firmWith,
                                                 r.serNum, r.userFrom);
        case tlAcceptDirOrder:
            return WriteLogMsg<TAcptDirOrdLogMsg>(d, r.instrument, r.quantity, r.account, r.price, r.firmWith,
                                                  r.serNum, r.userFrom);
        // Same arguments as the acceptance above, less the account.
        case tlDeclineDirOrder:
            return WriteLogMsg<TDclnDirOrdLogMsg>(d, r.instrument, r.quantity, r.price, r.firmWith, r.serNum,
                                                  r.userFrom);
        case tlCreateRepoOrder:
            return WriteLogMsg<TCrtRepOrdLogMsg>(d, r.instrument, r.quantity, r.account, r.price, r.firmWith, close,
                                                 r.closePrice);
        case tlAcceptRepoOrder:
            return WriteLogMsg<TAcptRepOrdLogMsg>(d, r.instrument, r.quantity, r.account, r.price, r.firmWith, close,
                                                  r.closePrice, r.serNum, r.userFrom);
        case tlRemoveRepoOrder:
            return WriteLogMsg<TRmvRepOrdLogMsg>(d, r.instrument, r.quantity, r.account, r.price, r.firmWith, close,
                                                 r.closePrice, r.serNum, r.userFrom);
        // Here too the account is left out, while the closing date and price stay between firmWith
        // and serNum.
        case tlDeclineRepoOrder:
            return WriteLogMsg<TDclnRepOrdLogMsg>(d, r.instrument, r.quantity, r.price, r.firmWith, close,
                                                  r.closePrice, r.serNum, r.userFrom);
        // The two kinds share a body and the comparison chooses the class: tlConfirmTrdDeal gives
        // true and TCnfTrdDealLogMsg, tlRejectTrdDeal gives false and TRjtTrdDealLogMsg. A third
        // label added here would be logged as a rejection.
        case tlConfirmTrdDeal:
        case tlRejectTrdDeal:
            return WriteEither<TCnfTrdDealLogMsg, TRjtTrdDealLogMsg>(r.kind == tlConfirmTrdDeal, d, r.instrument,
                                                                     r.quantity, r.account, r.price, r.serNum);
        case tlConfirmDirDeal:
        case tlRejectDirDeal:
            return WriteEither<TCnfDirDealLogMsg, TRjtDirDealLogMsg>(r.kind == tlConfirmDirDeal, d, r.instrument,
                                                                     r.quantity, r.account, r.price, r.serNum,
                                                                     r.firmWith, r.userFrom);
        // For deals the closing date and price come last, after userFrom; the repo orders above
        // put them straight after firmWith.
        case tlConfirmRepoDeal:
        case tlRejectRepoDeal:
            return WriteEither<TCnfRepDealLogMsg, TRjtRepDealLogMsg>(r.kind == tlConfirmRepoDeal, d, r.instrument,
                                                                     r.quantity, r.account, r.price, r.serNum,
                                                                     r.firmWith, r.userFrom, close, r.closePrice);
        // These carry neither serNum nor userFrom.
        case tlExecuteRepoInfo:
        case tlDenyRepoInfo:
            return WriteEither<TExecRepInfoLogMsg, TDenyRepInfoLogMsg>(r.kind == tlExecuteRepoInfo, d, r.instrument,
                                                                       r.quantity, r.account, r.price, r.firmWith,
                                                                       close, r.closePrice);
        // A kind without a case shows up only at run time: nothing is logged and the caller gets
        // the exception with the kind's number.
        default: throw Exception("Wrong kind of a trading record: " + std::to_string(r.kind));
    }
}

// ---------------------------------------------------------------- the feed's market

// ---------------------------------------------------------------- the session

TSessionMarketHost::TSessionMarketHost(Parts parts)
    : parts_(std::move(parts)), previous_(InstallPart(&TSessionParts::MarketHost, this)) {}

// Same rule as for the order host: the former market host comes back, so overlapping hosts must
// end in reverse order.
TSessionMarketHost::~TSessionMarketHost() { InstallPart(&TSessionParts::MarketHost, previous_); }

// Reaches a writer only if TradeWriter() has already made one; it neither asks for the library nor
// creates a writer.
void TSessionMarketHost::NewLogin() {
    if (writer_) writer_->NewLogin();
}

uint32_t TSessionMarketHost::UserFirmId() const { return GetUserFirmId(); }
// The leading :: matters here and in IsDllUser: without it the name would find this method itself,
// and the call would never end.
void TSessionMarketHost::LoadFirmFizikFlag() { ::LoadFirmFizikFlag(); }
void TSessionMarketHost::UsersChanged() { parts_.session.User.Forget(); }
bool TSessionMarketHost::IsDllUser() const { return ::IsDllUser(); }

// Works like TSessionOrderHost::TradeTables, with a pair of objects to keep: the writer is built
// on the link, so the two are replaced together. The host owns both, and the returned pointer is
// good only until a call finds a different library.
TTradeWriter* TSessionMarketHost::TradeWriter() {
    TWorkDLL* library = parts_.library ? parts_.library() : nullptr;
    if (!library) return nullptr;
    if (library != writerLibrary_) {
        libraryLink_ = std::make_unique<TTradeLibraryLink>(*library);
        writer_ = std::make_unique<TTradeWriter>(*libraryLink_);
        writerLibrary_ = library;
    }
    return writer_.get();
}

bool TSessionMarketHost::FirstLoad() const { return parts_.session.Refresh.FirstLoad(); }

void TSessionMarketHost::RebuildValuationTable() { ::RebuildValuationTable(parts_.session.RootGroups); }

int32_t TSessionMarketHost::WorkingDayAfter(int32_t date, int n) const {
    return parts_.session.RootGroups.WorkingDayAfter(date, n);
}
// The span is a view and owns nothing; do not keep it across a change to the valuation list.
std::span<const TValuationRow> TSessionMarketHost::ValuationRows() const { return parts_.valuation.Rows(); }
void TSessionMarketHost::ResetGrafGroup() { parts_.session.RootGroups.ResetGrafGroup(); }
TSignatureParts TSessionMarketHost::SignText(const std::string& text) { return SignUserText(parts_.keys, text); }

// Null has three causes: no instruments list, no item with that number, or an item that is not a
// TInstrument. A negative id is cast to unsigned, so -1 is searched for as 4294967295.
TInstrument* FindListedInstrument(int32_t id) {
    const TWndInfo* list = TableWndInfo(wtInstruments, false);
    return list ? dynamic_cast<TInstrument*>(list->FindById(uint32_t(id))) : nullptr;
}

bool TSessionFeedMarket::IsDllUser() const { return facts_.Session().isDllUser; }
bool TSessionFeedMarket::FirstUpdatePending() const { return facts_.Session().firstUpdatePending; }
bool TSessionFeedMarket::InstrumentExists(int32_t id) const { return FindListedInstrument(id) != nullptr; }

// One pass in list order, and the first item that fits either way wins. A name counts only while
// the instrument is not blocked; a number counts even for a blocked one. With name "A" and id 7, a
// list of 7 "B" then 9 "A" gives 7; in the reverse order it gives 9, unless 9 is blocked.
std::optional<int32_t> TSessionFeedMarket::FindOrderInstrument(const std::string& name, int32_t id) const {
    const TWndInfo* list = TableWndInfo(wtInstruments, false);
    if (!list) return std::nullopt;
    for (int i = 0; i < list->Count(); ++i) {
        const auto* instrument = dynamic_cast<const TInstrument*>(list->Item(i));
        if (!instrument) continue;
        if ((instrument->Name() == name && !instrument->Blocked()) || instrument->ObjID == uint32_t(id))
            return int32_t(instrument->ObjID);
    }
    return std::nullopt;
}

// A missing instrument, market or column makes the answer false rather than an error.
bool TSessionFeedMarket::IsRepoMarket(int32_t instrumentId) const {
    const TInstrument* instrument = FindListedInstrument(instrumentId);
    const TMarket* market = instrument ? instrument->GetMarket() : nullptr;
    // The market that takes only repo orders from outside programs is the
    // one showing "Repo" as its name.
    const TColumn1* name = market ? market->FindCol(2) : nullptr;
    // The comparison is exact and case-sensitive, so "REPO" would not count.
    return name && name->Text() == "Repo";
}

void TSessionFeedMarket::PutShortQuots(int32_t instrumentId) { PutShortQuotsOf(uint32_t(instrumentId)); }

// A number not in the list is passed over silently, with no answer to the caller; ConfirmDllOrder
// below does the same.
void TSessionFeedMarket::RemoveDllOrder(int32_t instrumentId, int32_t key, int32_t code) {
    if (TInstrument* instrument = FindListedInstrument(instrumentId)) instrument->RemoveDllOrder(key, uint32_t(code));
}

// -1.0 says the instrument is unknown. The quantity turns unsigned on the way, so it must not be
// negative.
double TSessionFeedMarket::CalcVolume(int32_t instrumentId, double price, int32_t quantity) {
    const TInstrument* instrument = FindListedInstrument(instrumentId);
    return instrument ? instrument->CalcVolume(uint32_t(quantity), price) : -1.0;
}

// An unknown instrument and a Dohod of 0 both give false, so the caller cannot tell them apart
// here.
bool TSessionFeedMarket::HasYieldData(int32_t instrumentId) const {
    const TInstrument* instrument = FindListedInstrument(instrumentId);
    return instrument && instrument->Params.Dohod != 0;
}

double TSessionFeedMarket::DohodFromPrice(int32_t instrumentId, double price) {
    const TInstrument* instrument = FindListedInstrument(instrumentId);
    return instrument ? instrument->DohodFromPrice(price) : -1.0;
}

double TSessionFeedMarket::PriceFromDohod(int32_t instrumentId, double yield) {
    const TInstrument* instrument = FindListedInstrument(instrumentId);
    if (!instrument) return -1.0;
    // A yield that has no price is answered "none" (0), never as minus the
    // accrued interest.
    const double dirty = instrument->PriceFromDohod(yield);
    // With AccInt 1.5, a result of 101.5 becomes 100; a result of 0 stays 0, where plain
    // subtraction would give -1.5.
    return dirty == 0 ? 0 : dirty - instrument->AccInt;
}

void TSessionFeedMarket::ConfirmDllOrder(int32_t instrumentId, int32_t key, int32_t code) {
    if (TInstrument* instrument = FindListedInstrument(instrumentId)) instrument->ConfirmDllOrder(key, uint32_t(code));
}

// The number is not looked up here; RepoDllRequest receives it as is and its answer is returned.
// Deals and transit orders below go the same way.
bool TSessionFeedMarket::DoRepoDllRequest(int32_t instrumentId, int32_t key, int32_t code) {
    return RepoDllRequest(uint32_t(instrumentId), key, code);
}

bool TSessionFeedMarket::DoDealConfirm(int32_t instrumentId, int32_t key, int32_t code) {
    return DealDllRequest(uint32_t(instrumentId), uint32_t(key), code);
}

// DoTransitConfirm passes the status on untranslated, so the feed's constants and those of the
// trading objects must have the same numbers. The build stops if either pair drifts apart.
static_assert(int32_t(tfNotCarriedOut) == int32_t(esNotCarriedOut) && tfUnknownObject == NothingToDoStatus);

// An empty optional from TransitDllRequest passes through too, so the caller must check before
// reading a status.
std::optional<int32_t> TSessionFeedMarket::DoTransitConfirm(int32_t instrumentId, int32_t key, int32_t code) {
    return TransitDllRequest(uint32_t(instrumentId), key, code);
}

void TSessionFeedMarket::RequestDocList(int32_t packedDate) { documents_.RequestDocList(packedDate); }

// Asks the engine that got the request instead of keeping a flag here that could fall out of step.
bool TSessionFeedMarket::IsDocListPending() const { return documents_.IsDocListPending(); }


