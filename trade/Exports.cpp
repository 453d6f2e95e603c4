// The library's exported functions: thin C entries over the current library.
// Records cross by value; no function throws or reports errors otherwise.
#include <cstring>

#include "trade/TradeLibrary.h"
#include "trade/trade.h"

using trade::ClientState;
using trade::Current;

namespace {

// The field is named by its byte offset within R, so one search serves every integer field. R has
// to be the record type that the given table stores: nothing here ties the two together.
template <class R>
R FindInt(trade::SlotTable table, std::size_t offset, std::int32_t value) {
    // Not initialised here, so the table's call has to fill it in every case, a miss included. The
    // same holds for the other helpers below.
    R r;
    table.FindInt(offset, value, &r);
    return r;
}

template <class R>
R ByNum(trade::SlotTable table, std::int32_t n) {
    R r;
    table.ByNum(n, &r);
    return r;
}

// No field offset goes in, so the walk follows the table's own key. Where the order has to come
// from another field, NextBy is called instead, as getNextDeal does.
template <class R>
R Next(trade::SlotTable table, std::int32_t key) {
    R r;
    table.Next(key, &r);
    return r;
}

// The record is the whole answer: there is no separate flag for an empty queue, so a caller has to
// tell that from the record's fields.
template <class R>
R Take(trade::RequestQueue queue) {
    R r;
    queue.Take(&r);
    return r;
}

}  // namespace

extern "C" {

// ---- order table ----

int8_t putOrderARM(OrderRecord record) { return Current().orders().PutSinglePass(&record); }
int32_t getOrderCount(void) { return Current().orders().Count(); }
// The count and this read are separate calls on a table that other processes share, so the table
// can change between them. A loop up to an earlier count must allow for that.
OrderRecord getOrderByNum(int32_t n) { return ByNum<OrderRecord>(Current().orders(), n); }
// "Id" here is the exchange's number, the same key that getNextOrder takes. The orderNo field has
// its own lookup below, and the two numbers are not interchangeable.
OrderRecord getOrderById(int32_t exchangeOrderNo) {
    return FindInt<OrderRecord>(Current().orders(), offsetof(OrderRecord, exchangeOrderNo), exchangeOrderNo);
}
OrderRecord getOrderByOrderNum(int32_t orderNo) {
    return FindInt<OrderRecord>(Current().orders(), offsetof(OrderRecord, orderNo), orderNo);
}
OrderRecord getNextOrder(int32_t exchangeOrderNo) { return Next<OrderRecord>(Current().orders(), exchangeOrderNo); }
void clearOrderList(int32_t threshold) { Current().orders().Clear(threshold); }

// ---- instrument table ----

int8_t putInstrument(InstrumentRecord record) { return Current().instruments().PutTwoPass(&record); }
// Instruments have no next or clear entry here, unlike orders, deals and transits: a reader goes
// through them by count and number.
int32_t getInstrumentCount(void) { return Current().instruments().Count(); }
InstrumentRecord getInstrumentByNum(int32_t n) { return ByNum<InstrumentRecord>(Current().instruments(), n); }
InstrumentRecord getInstrumentById(int32_t id) {
    return FindInt<InstrumentRecord>(Current().instruments(), offsetof(InstrumentRecord, id), id);
}
// Fills the caller's own record instead of returning one by value. A null out makes the call do
// nothing.
void getInstrumentByIdPtr(int32_t id, InstrumentRecord* out) {
    if (out) Current().instruments().FindInt(offsetof(InstrumentRecord, id), id, out);
}
// The array parameter is really a pointer, so the compiler does not enforce the length
// TRADE_KEY_TEXT; the caller has to supply a buffer of that form.
InstrumentRecord getInstrumentByName(const char name[TRADE_KEY_TEXT]) {
    InstrumentRecord r;
    Current().instruments().FindText(offsetof(InstrumentRecord, name), name, &r);
    return r;
}
void getInstrumentByNamePtr(const char name[TRADE_KEY_TEXT], InstrumentRecord* out) {
    if (out) Current().instruments().FindText(offsetof(InstrumentRecord, name), name, out);
}
// The same text search as by name, at the offset of nin. There is no variant of it that fills a
// caller's record.
InstrumentRecord getInstrumentByNin(const char nin[TRADE_KEY_TEXT]) {
    InstrumentRecord r;
    Current().instruments().FindText(offsetof(InstrumentRecord, nin), nin, &r);
    return r;
}

// ---- deal table ----

int8_t putDealARM(DealRecord record) { return Current().deals().PutSinglePass(&record); }
int32_t getDealCount(void) { return Current().deals().Count(); }
DealRecord getDealByNum(int32_t n) { return ByNum<DealRecord>(Current().deals(), n); }
// Searches by dealNo, the field getNextDeal also orders by, so a number from either call can be
// given to the other.
DealRecord getDealById(int32_t dealNo) {
    return FindInt<DealRecord>(Current().deals(), offsetof(DealRecord, dealNo), dealNo);
}
// Ordered by the deal number, not by the row id that places the rows.
DealRecord getNextDeal(int32_t dealNo) {
    DealRecord r;
    Current().deals().NextBy(offsetof(DealRecord, dealNo), dealNo, &r);
    return r;
}
void clearDealList(int32_t threshold) { Current().deals().Clear(threshold); }

// ---- repo information table ----

int8_t putRepoInfoARM(RepoInfoRecord record) { return Current().repoInfo().PutSinglePass(&record); }
int32_t getRepoInfoCount(void) { return Current().repoInfo().Count(); }
RepoInfoRecord getRepoInfoByNum(int32_t n) { return ByNum<RepoInfoRecord>(Current().repoInfo(), n); }
// A repo record carries two deal numbers, the opening and the closing one. This searches the first
// and getRepoInfoByCloseId the second, so passing a number to the wrong one searches the wrong
// field.
RepoInfoRecord getRepoInfoById(int32_t openDealNo) {
    return FindInt<RepoInfoRecord>(Current().repoInfo(), offsetof(RepoInfoRecord, openDealNo), openDealNo);
}
RepoInfoRecord getRepoInfoByCloseId(int32_t closeDealNo) {
    return FindInt<RepoInfoRecord>(Current().repoInfo(), offsetof(RepoInfoRecord, closeDealNo), closeDealNo);
}

// ---- transit table ----

int8_t putTransitARM(TransitRecord record) { return Current().transits().PutSinglePass(&record); }
int32_t getTransitCount(void) { return Current().transits().Count(); }
TransitRecord getTransitByNum(int32_t n) { return ByNum<TransitRecord>(Current().transits(), n); }
TransitRecord getTransitById(int32_t id) {
    return FindInt<TransitRecord>(Current().transits(), offsetof(TransitRecord, id), id);
}
TransitRecord getNextTransit(int32_t id) { return Next<TransitRecord>(Current().transits(), id); }
void clearTransitList(int32_t threshold) { Current().transits().Clear(threshold); }

// ---- request queues ----

int8_t putOrder(OrderRecord record) { return Current().orderQueue().Post(&record); }
// Hands the queue the caller's own record, where putOrder hands it the address of its by-value
// copy.
int8_t putOrderPtr(OrderRecord* record) { return Current().orderQueue().PostPtr(record); }
// Takes from the request queue, not from the order table: a record posted with putOrder is fetched
// here, while one stored with putOrderARM is read with the getOrderBy functions.
OrderRecord getOrder(void) { return Take<OrderRecord>(Current().orderQueue()); }
// The key ties an answer to its request: getOrderStatus has to be asked with the key that was
// answered here. The value is passed on unchanged.
void putOrderStatus(int32_t key, int32_t value) { Current().orderQueue().Answer(key, value); }
int32_t getOrderStatus(int32_t key) { return Current().orderQueue().Poll(key); }

// Five queues share RequestRecord: deletions, order confirmations, and repo, deal and transit
// confirmations. The compiler therefore cannot catch a record posted to the wrong one; only the
// accessor named in each line keeps them apart.
int8_t putDelOrder(RequestRecord record) { return Current().delOrderQueue().Post(&record); }
int8_t putDelOrderPtr(RequestRecord* record) { return Current().delOrderQueue().PostPtr(record); }
RequestRecord getDelOrder(void) { return Take<RequestRecord>(Current().delOrderQueue()); }
void putDelOrderStatus(int32_t key, int32_t value) { Current().delOrderQueue().Answer(key, value); }
int32_t getDelOrderStatus(int32_t key) { return Current().delOrderQueue().Poll(key); }

// The put, get and two status functions of a queue form one conversation and must name the same
// accessor. A new queue needs the four together.
int8_t putConfOrder(RequestRecord record) { return Current().confOrderQueue().Post(&record); }
RequestRecord getConfOrder(void) { return Take<RequestRecord>(Current().confOrderQueue()); }
void putConfOrderStatus(int32_t key, int32_t value) { Current().confOrderQueue().Answer(key, value); }
int32_t getConfOrderStatus(int32_t key) { return Current().confOrderQueue().Poll(key); }

// This queue has a record type of its own, so post and take must both use SatisfyRecord.
int8_t putSatisfyOrder(SatisfyRecord record) { return Current().satisfyQueue().Post(&record); }
SatisfyRecord getSatisfyOrder(void) { return Take<SatisfyRecord>(Current().satisfyQueue()); }
void putSatisfyOrderStatus(int32_t key, int32_t value) { Current().satisfyQueue().Answer(key, value); }
int32_t getSatisfyOrderStatus(int32_t key) { return Current().satisfyQueue().Poll(key); }

int8_t putRepoConfirm(RequestRecord record) { return Current().repoConfirmQueue().Post(&record); }
RequestRecord getRepoConfirm(void) { return Take<RequestRecord>(Current().repoConfirmQueue()); }
void putRepoConfirmStatus(int32_t key, int32_t value) { Current().repoConfirmQueue().Answer(key, value); }
int32_t getRepoConfirmStatus(int32_t key) { return Current().repoConfirmQueue().Poll(key); }

int8_t putDealConfirm(RequestRecord record) { return Current().dealConfirmQueue().Post(&record); }
RequestRecord getDealConfirm(void) { return Take<RequestRecord>(Current().dealConfirmQueue()); }
void putDealConfirmStatus(int32_t key, int32_t value) { Current().dealConfirmQueue().Answer(key, value); }
int32_t getDealConfirmStatus(int32_t key) { return Current().dealConfirmQueue().Poll(key); }

int8_t putTransitConfirm(RequestRecord record) { return Current().transitConfirmQueue().Post(&record); }
RequestRecord getTransitConfirm(void) { return Take<RequestRecord>(Current().transitConfirmQueue()); }
void putTransitConfirmStatus(int32_t key, int32_t value) { Current().transitConfirmQueue().Answer(key, value); }
int32_t getTransitConfirmStatus(int32_t key) { return Current().transitConfirmQueue().Poll(key); }

// Takes the same TransitRecord as putTransitARM but posts it as a request, whereas that one stores
// a table row. The types do not tell the two apart.
int8_t putTransit(TransitRecord record) { return Current().transitQueue().Post(&record); }
int8_t putTransitPtr(TransitRecord* record) { return Current().transitQueue().PostPtr(record); }
TransitRecord getTransit(void) { return Take<TransitRecord>(Current().transitQueue()); }
void putTransitStatus(int32_t key, int32_t value) { Current().transitQueue().Answer(key, value); }
int32_t getTransitStatus(int32_t key) { return Current().transitQueue().Poll(key); }

// ---- questions the terminal answers ----

double getPriceFromDohod(int32_t instrumentId, double yield) {
    return Current().priceDohod().PriceFromYield(instrumentId, yield);
}
// The reverse of getPriceFromDohod: a price goes in and a yield comes back. Both are plain
// doubles, so a swapped call compiles.
double getDohodFromPrice(int32_t instrumentId, double price) {
    return Current().priceDohod().YieldFromPrice(instrumentId, price);
}
// Returns the whole record, where the two functions above give a bare number. The value has to be
// the one asked about, as it is passed along with the instrument to find the question.
PriceDohodRecord getPriceDohodID(int32_t instrumentId, double value) {
    return Current().priceDohod().Poll(instrumentId, value);
}
PriceDohodRecord getPriceDohod(void) { return Current().priceDohod().NextOpen(); }
// Passes only the instrument and the number, not whether that number is a price or a yield. The
// answering side learns what was asked from the record that getPriceDohod returned.
void putPriceOrDohod(int32_t instrumentId, double value) { Current().priceDohod().Answer(instrumentId, value); }

double getVolume(int32_t instrumentId, double price, int32_t quantity) {
    return Current().volumes().Ask(instrumentId, price, quantity);
}
// The question is identified by instrument, price and quantity together, so a later poll has to
// repeat the same three values.
VolumeRecord getVolumeID(int32_t instrumentId, double price, int32_t quantity) {
    return Current().volumes().Poll(instrumentId, price, quantity);
}
VolumeRecord getStructVolume(void) { return Current().volumes().NextOpen(); }
// Only the instrument names the question here; price and quantity are not part of the answer.
void putVolume(int32_t instrumentId, double volume) { Current().volumes().Answer(instrumentId, volume); }

int8_t putSystemOfQuotation(int32_t instrumentId, int32_t code) {
    return Current().quotSystems().Put(instrumentId, code);
}
int32_t getSystemOfQuotation(int32_t instrumentId) { return Current().quotSystems().Get(instrumentId); }

// ---- short quote list ----

int32_t getQuotList(int32_t instrumentId) { return Current().quotList().Request(instrumentId); }
// Takes a line number but no instrument, because the lines are those of the one current list.
// getInstrForList tells which instrument that list is for.
ShortQuotRecord getQuot(int32_t n) { return Current().quotList().Line(n); }
int8_t getShortQuotListStatus(void) { return Current().quotList().Status(); }
int32_t getInstrForList(void) { return Current().quotList().Instrument(); }
int8_t putShortQuot(ShortQuotRecord line, int32_t index) { return Current().quotList().PutLine(line, index); }
// Carries no line count or instrument, so it belongs after the last putShortQuot of the list.
void putShortQuotListStatus(void) { Current().quotList().MarkReady(); }

// ---- terminal state ----

int32_t getDllVersion(void) { return TRADE_DLL_VERSION; }
void putClientVersion(int32_t version) { Current().state().PutVersion(version); }
int32_t getClientVersion(void) { return Current().state().Version(); }
void putTime(int32_t packedTime) { Current().state().Put(ClientState::kTime, packedTime); }
int32_t getTime(void) { return Current().state().Get(ClientState::kTime); }
void putDate(int32_t packedDate) { Current().state().Put(ClientState::kDate, packedDate); }
int32_t getDate(void) { return Current().state().Get(ClientState::kDate); }
void putLoadStatus(int32_t status) { Current().state().Put(ClientState::kLoadStatus, status); }
int32_t getLoadStatus(void) { return Current().state().Get(ClientState::kLoadStatus); }
// Also sets the files status to 1, so getFilesStatus reads 1 from here until putFilesStatus
// replaces it.
void askFiles(int32_t packedDate) { Current().state().AskFiles(packedDate); }
// Reading consumes the request: after askFiles(d) the first call returns d and the next returns 0,
// unless the terminal was asked again. It is not a getter to call for a look.
int32_t getAskFiles(void) { return Current().state().TakeAskFiles(); }
void putFilesStatus(int32_t status) { Current().state().Put(ClientState::kFilesStatus, status); }
int32_t getFilesStatus(void) { return Current().state().Get(ClientState::kFilesStatus); }
void putUserNick(const char nick[TRADE_KEY_TEXT]) { Current().state().PutNick(nick); }

// Returns the nick's full length even when the buffer is too small, so a result of size or more
// means the text was cut. A null buf or a zero size just asks for the length.
size_t getUserNick(char* buf, size_t size) {
    char nick[ClientState::kNickSize + 1];
    Current().state().Nick(nick);
    const size_t length = std::strlen(nick);
    if (buf && size > 0) {
        // Leaves room for the closing zero: a nick of 8 characters and a size of 5 copy 4
        // characters and return 8. The size test above also keeps size - 1 from wrapping round.
        const size_t n = length < size - 1 ? length : size - 1;
        std::memcpy(buf, nick, n);
        buf[n] = 0;
    }
    return length;
}

const char* getUserNickChr(void) {
    // One buffer per thread: the returned pointer stays good after the call and other threads do
    // not overwrite it, but the next call on the same thread does. The caller must not free it.
    thread_local char nick[ClientState::kNickSize + 1];
    Current().state().Nick(nick);
    return nick;
}

// The pointer comes from a string's own storage: callers must not free it, and should copy the
// text to keep it.
const char* tradeAttachError(void) { return Current().areas().error().c_str(); }

}  // extern "C"
