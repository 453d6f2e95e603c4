/*
 * Plays the terminal's side of the trade library for tests: it takes posted requests and questions
 * through the API, answers them and publishes table rows. The answers follow from the request
 * alone, so a test can work out the expected value with the same functions. Published rows carry a
 * checksum of their other bytes in one of their own fields, by which a reader tells a whole row
 * from one mixed of two writes. The serving methods return how much they served and do not wait
 * for work, so a caller repeats the passes.
 */
#include "tests/trade/FakeTerminal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace faketerm {

namespace {

constexpr std::int32_t kTaken = TRADE_STATUS_TAKEN;
// Answers for an unknown instrument and, below, for an order whose kind is not 1 to 4. Both lie
// outside the 10000 to 10999 of ServerAnswer, so a test can tell them apart.
constexpr std::int32_t kNotFound = 2000;
constexpr std::int32_t kBadKind = 1401;
// Bounds a drain loop; a queue never holds more than this.
constexpr int kMaxPerQueue = 1000;
// Bounds each of the two question loops on its own, so a pass ends even while programs keep
// asking.
constexpr int kMaxQuestions = 8000;

template <std::size_t N>
void Text(char (&field)[N], const char* text) {
    // Zeros the whole field first, since the checksums cover the bytes after the text too. A text
    // as long as the field or longer is cut and has no terminator.
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// Packs hour, minute and second into a byte each: 3725 seconds is 01:02:05, giving 1 << 16 | 2 <<
// 8 | 5. A full day wraps to midnight.
std::int32_t PackedTime(std::int32_t seconds) {
    seconds %= 86400;
    return (seconds / 3600) << 16 | (seconds / 60 % 60) << 8 | seconds % 60;
}

// The row is a copy, so the caller's field keeps its value. Zeroing the field makes the sum the
// same before the checksum is stored and after, which lets one function serve both stamping and
// checking.
template <class R>
std::uint32_t SumWithout(R row, std::int32_t R::*field) {
    row.*field = 0;
    return Checksum(&row, sizeof row);
}

// Takes requests until the take reports none, answering each one.
template <class R, class Take, class Answer>
int Drain(Take take, Answer answer) {
    int served = 0;
    for (; served < kMaxPerQueue; ++served) {
        R r = take();
        // A zero record means nothing is posted; a taken request has status 2
        // even when its other fields are zero, and still gets an answer.
        if (r.status != kTaken) break;
        answer(r);
    }
    return served;
}

}  // namespace

// Ids ending in 9 are unknown on purpose, so 19 gets the refusal and 20 a normal answer.
bool KnownInstrument(std::int32_t id) { return id > 0 && id % 10 != 9; }
// Adding 1000 before the second remainder keeps negative keys in range: 1234 gives 10234 and -1
// gives 10999.
std::int32_t ServerAnswer(std::int32_t key) { return 10000 + (key % 1000 + 1000) % 1000; }
double VolumeAnswer(double price, std::int32_t quantity) { return price * quantity; }
double PriceForYield(double yield) { return 100.0 - yield; }
double YieldForPrice(double price) { return 100.0 - price; }
// Between 0 and 4 lines: id 7 has two, while id 10 is known and yet has none.
std::int32_t QuotLineCount(std::int32_t id) { return KnownInstrument(id) ? id % 5 : 0; }

ShortQuotRecord QuotLine(std::int32_t id, std::int32_t index) {
    ShortQuotRecord line{};
    line.price = id + index * 0.5;
    line.buyQuantity = id * 100 + index;
    line.sellQuantity = index + 1;
    // Sums the first 16 bytes of the line, so this must come after the other fields are set.
    line.otherQuantity = static_cast<std::int32_t>(Checksum(&line, 16));
    return line;
}

// Compares with a freshly built line, so an intact line of another instrument or position fails as
// well.
bool LineIsWhole(std::int32_t id, std::int32_t index, const ShortQuotRecord& line) {
    ShortQuotRecord expected = QuotLine(id, index);
    return std::memcmp(&expected, &line, sizeof line) == 0;
}

std::uint32_t Checksum(const void* bytes, std::size_t size) {
    // The 32-bit FNV-1a hash; the multiplication is meant to wrap, which unsigned arithmetic
    // allows.
    std::uint32_t h = 2166136261u;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

// The number fixes the row's identity and the version its changing values: order 8 at version 3 is
// INS2, order number 100008, direction 2, price 3.25 and volume 9.75.
OrderRecord OrderRow(std::int32_t exchangeOrderNo, std::int32_t version) {
    OrderRecord r{};
    char text[32];
    r.instrumentId = 1 + exchangeOrderNo % 7;
    std::snprintf(text, sizeof text, "INS%d", r.instrumentId);
    Text(r.instrumentName, text);
    r.exchangeOrderNo = exchangeOrderNo;
    r.orderNo = exchangeOrderNo + 100000;
    r.kind = 1;
    r.direction = static_cast<std::int8_t>(1 + version % 2);
    r.price = version + 0.25;
    r.quantity = version;
    r.volume = r.price * r.quantity;
    r.regTime = PackedTime(version);
    r.regDate = 2024 << 16 | 3 << 8 | 15;
    std::snprintf(text, sizeof text, "ACC%d", exchangeOrderNo);
    Text(r.account, text);
    r.status = version;
    Text(r.firm, "---");
    Text(r.userNick, "trader");
    // Has to stay the last assignment, since the sum covers all the fields above. The field holds
    // the checksum here, not a date.
    r.payDate = static_cast<std::int32_t>(SumWithout(r, &OrderRecord::payDate));
    return r;
}

DealRecord DealRow(std::int32_t rowId, std::int32_t version) {
    DealRecord r{};
    char text[32];
    // Two rows make one deal, one for each direction: rows 5 and 6 both get deal 3, with
    // directions 2 and 1.
    r.dealNo = (rowId + 1) / 2;
    r.instrumentId = 1 + rowId % 7;
    std::snprintf(text, sizeof text, "INS%d", r.instrumentId);
    Text(r.instrumentName, text);
    r.direction = static_cast<std::int8_t>(1 + rowId % 2);
    r.price = version + 0.5;
    r.quantity = version;
    r.volume = r.price * r.quantity;
    r.regTime = PackedTime(version);
    r.rowId = rowId;
    Text(r.trader, "trader");
    r.kind = 1;
    r.orderId = static_cast<std::int32_t>(SumWithout(r, &DealRecord::orderId));
    return r;
}

InstrumentRecord InstrumentRow(std::int32_t id, std::int32_t version) {
    InstrumentRecord r{};
    char text[32];
    r.id = id;
    std::snprintf(text, sizeof text, "INS%d", id);
    Text(r.name, text);
    std::snprintf(text, sizeof text, "RU000A%d", id);
    Text(r.nin, text);
    // Fills both long names to the last byte with a letter of the version, B and b for 27, so a
    // row mixed of two versions is likely to differ somewhere. Neither has a terminator.
    std::memset(r.fullName, 'A' + version % 26, sizeof r.fullName);
    std::memset(r.fullName2, 'a' + version % 26, sizeof r.fullName2);
    r.lastPrice = version;
    r.yieldData = 1;
    r.value424 = static_cast<std::int32_t>(SumWithout(r, &InstrumentRecord::value424));
    return r;
}

// Each overload must name the field its row builder stamped. An all-zero row does not pass: the
// hash starts odd and is multiplied by an odd number, so its sum is never 0.
bool RowIsWhole(const OrderRecord& row) {
    return static_cast<std::int32_t>(SumWithout(row, &OrderRecord::payDate)) == row.payDate;
}
bool RowIsWhole(const DealRecord& row) {
    return static_cast<std::int32_t>(SumWithout(row, &DealRecord::orderId)) == row.orderId;
}
bool RowIsWhole(const InstrumentRecord& row) {
    return static_cast<std::int32_t>(SumWithout(row, &InstrumentRecord::value424)) == row.value424;
}

OrderRecord OrderRequest(std::int32_t key, std::int32_t instrumentId) {
    OrderRecord r{};
    r.instrumentId = instrumentId;
    // The key under which ServeQueues gives back the order's status.
    r.orderNo = key;
    r.kind = 1;
    r.direction = 1;
    r.price = 101.25;
    r.quantity = 10;
    Text(r.account, "L01-00000F00");
    return r;
}

int FakeTerminal::ServeQueues() {
    const TradeApi& a = api_;
    auto byInstrument = [](const RequestRecord& r) {
        return KnownInstrument(r.instrumentId) ? ServerAnswer(r.key) : kNotFound;
    };
    int served = 0;
    served += Drain<OrderRecord>(a.getOrder, [&](const OrderRecord& r) {
        // The kind is judged first: kind 5 gets this code whether or not its instrument is known.
        std::int32_t code = kBadKind;
        // An order may name its instrument instead; the demo's KZTK exists.
        const bool known = r.instrumentId != 0 ? KnownInstrument(r.instrumentId)
                                               : std::string_view(r.instrumentName, strnlen(r.instrumentName, sizeof r.instrumentName)) == "KZTK";
        if (r.kind >= 1 && r.kind <= 4) code = known ? ServerAnswer(r.orderNo) : kNotFound;
        a.putOrderStatus(r.orderNo, code);
    });
    served += Drain<RequestRecord>(a.getDelOrder,
                                   [&](const RequestRecord& r) { a.putDelOrderStatus(r.key, byInstrument(r)); });
    // Confirmations that are carried out get the server's answer too.
    served += Drain<RequestRecord>(a.getConfOrder,
                                   [&](const RequestRecord& r) { a.putConfOrderStatus(r.key, byInstrument(r)); });
    // No instrument is looked up here, so these requests are not refused.
    served += Drain<SatisfyRecord>(a.getSatisfyOrder, [&](const SatisfyRecord& r) {
        a.putSatisfyOrderStatus(r.exchangeOrderNo, ServerAnswer(r.exchangeOrderNo));
    });
    served += Drain<RequestRecord>(a.getRepoConfirm,
                                   [&](const RequestRecord& r) { a.putRepoConfirmStatus(r.key, byInstrument(r)); });
    served += Drain<RequestRecord>(a.getDealConfirm,
                                   [&](const RequestRecord& r) { a.putDealConfirmStatus(r.key, byInstrument(r)); });
    served += Drain<RequestRecord>(a.getTransitConfirm,
                                   [&](const RequestRecord& r) { a.putTransitConfirmStatus(r.key, byInstrument(r)); });
    served += Drain<TransitRecord>(a.getTransit, [&](const TransitRecord& r) {
        // A zero price is refused with the same code as an unknown instrument.
        bool ok = r.price != 0.0 && KnownInstrument(r.instrumentId);
        a.putTransitStatus(r.id, ok ? ServerAnswer(r.id) : kNotFound);
    });
    return served;
}

int FakeTerminal::ServeQuestions() {
    const TradeApi& a = api_;
    int served = 0;
    for (int i = 0; i < kMaxQuestions; ++i, ++served) {
        VolumeRecord v = a.getStructVolume();
        // Questions are told from an empty take by the instrument id, not by a status; the empty
        // take is not counted.
        if (v.instrumentId == 0) break;
        a.putVolume(v.instrumentId, KnownInstrument(v.instrumentId) ? VolumeAnswer(v.price, v.quantity) : -1.0);
    }
    for (int i = 0; i < kMaxQuestions; ++i, ++served) {
        PriceDohodRecord p = a.getPriceDohod();
        if (p.instrumentId == 0) break;
        double answer = -1.0;
        // Without a price the question gives the yield and wants the price; otherwise the reverse.
        // An unknown instrument keeps the -1.
        if (KnownInstrument(p.instrumentId)) answer = p.pricePresent == 0 ? PriceForYield(p.yield) : YieldForPrice(p.price);
        a.putPriceOrDohod(p.instrumentId, answer);
    }
    return served;
}

int FakeTerminal::ServeQuotList() {
    const TradeApi& a = api_;
    if (a.getShortQuotListStatus() != TRADE_QUOTLIST_REQUESTED) return 0;
    std::int32_t id = a.getInstrForList();
    a.putShortQuot(ShortQuotRecord{}, -1);
    for (std::int32_t i = 0; i < QuotLineCount(id); ++i) a.putShortQuot(QuotLine(id, i), i);
    // Comes last, so the status is not put before every line is in.
    a.putShortQuotListStatus();
    return 1;
}

// C++ leaves the order of these three calls open, so nothing may rely on the queues being served
// first.
int FakeTerminal::ServePass() { return ServeQueues() + ServeQuestions() + ServeQuotList(); }

// The pass chooses the rows and is also their version, so rows are rewritten with new values as it
// grows: pass 340 writes order 41, deal row 341 and instrument 21.
void FakeTerminal::PublishRows(std::int32_t pass) {
    api_.putOrderARM(OrderRow(1 + pass % 300, pass));
    api_.putDealARM(DealRow(1 + pass % 500, pass));
    api_.putInstrument(InstrumentRow(1 + pass % 40, pass));
}

}  // namespace faketerm
