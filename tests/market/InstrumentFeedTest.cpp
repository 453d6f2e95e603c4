// The instrument in the trade library: its record field by field, the
// system of quotation, the short quote list, and a library that refuses: the
// instrument stays, updates go on, every refusal is told.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Common.h"
#include "market/Instrument.h"
#include "market/TradeWriter.h"
#include "platform/CodePage.h"
#include "tests/market/InstrumentModel.h"
#include "tests/support/PackedDateTime.h"

namespace markettest {
namespace {

using testenv::D;

// Takes all size bytes and does not stop at a zero, so a comparison also covers the fill behind
// the text and works for a field that has no terminator.
std::string FixedText(const char* field, std::size_t size) { return std::string(field, size); }

// Builds what a fixed field must hold: the text cut to size bytes, then zeros up to size. Leftover
// bytes behind a short name would therefore fail the comparison.
std::string Padded(const std::string& bytes, std::size_t size) {
    std::string out = bytes.substr(0, size);
    out.resize(size, '\0');
    return out;
}

// An item of a quotation group that is no quotation line.
class NoLine final : public TItem {
public:
    // It reports the same window type as the quotations, so the group accepts it among its lines,
    // yet PutShortQuots must pass over it.
    NoLine(std::uint32_t id, TItemGroup* group) : TItem(id, group) {}
    TWndType WndType() const override { return wtQuots; }
    std::uint16_t ObjType() const override { return 31; }
};

class Feed : public InstrumentModel {
protected:
    // The presence check is an EXPECT because gtest's ASSERT macros need a function returning
    // void. If the record is missing, the check fails and the index operator then adds an entry,
    // so the test goes on with that one.
    const InstrumentRecord& Written() {
        EXPECT_EQ(library.instruments.count(1005), 1u);
        return library.instruments[1005];
    }
    // Counts the log lines that begin with the given text. Searching backwards from position 0 can
    // match only at the very start, and each comparison adds 0 or 1.
    int LogLines(const std::string& start) const {
        int n = 0;
        for (const auto& line : log.lines) n += line.rfind(start, 0) == 0;
        return n;
    }
};

TEST_F(Feed, TheRecordCarriesTheInstrumentItsParentsAndItsFigures) {
    Apply("object_currency_full");
    Load();
    const InstrumentRecord& r = Written();
    EXPECT_EQ(r.id, 1005);
    EXPECT_EQ(FixedText(r.market, 15), Padded("SHARES", 15));
    EXPECT_EQ(FixedText(r.sector, 15), Padded("MAIN", 15));
    EXPECT_EQ(FixedText(r.group, 15), Padded("A1", 15));
    EXPECT_EQ(FixedText(r.name, 25), Padded("MOF5Y", 25));
    // The literal is converted to Windows-1251, where each letter takes one byte: the 23
    // characters become 23 bytes followed by 227 zeros. Left in UTF-8 the Cyrillic letters would
    // take two bytes each and the comparison would fail.
    EXPECT_EQ(FixedText(r.fullName, 250), Padded(FromUtf8(CodePage::Win1251, "Облигация Минфина 5 лет"), 250));
    EXPECT_EQ(r.tradingState, 3);
    EXPECT_EQ(r.flag325, 1);
    EXPECT_DOUBLE_EQ(r.openPrice, 99.5);
    EXPECT_DOUBLE_EQ(r.bestAsk, 100.3);
    EXPECT_DOUBLE_EQ(r.bestBid, 100.2);
    EXPECT_DOUBLE_EQ(r.lastPrice, 100.25);
    EXPECT_EQ(r.lastQuantity, 40);
    EXPECT_DOUBLE_EQ(r.averagePrice, 100.25);
    EXPECT_DOUBLE_EQ(r.maxPrice, 100.5);
    EXPECT_DOUBLE_EQ(r.minPrice, 99.75);
    EXPECT_EQ(r.totalQuantity, 200);
    // The figures agree with each other: 200 pieces at the average price of 100.25 make 20050.
    EXPECT_DOUBLE_EQ(r.totalVolume, 20050);
    EXPECT_EQ(r.orderCount, 12);
    EXPECT_EQ(r.dealCount, 7);
    EXPECT_DOUBLE_EQ(r.currencyRate, 0) << "no currency of the instrument's name";
    EXPECT_DOUBLE_EQ(r.prevAveragePrice, 100.05);
    EXPECT_EQ(r.value424, 1010);
    EXPECT_EQ(FixedText(r.nin, 15), Padded("KZ1234567890", 15));
    EXPECT_EQ(r.flag443, 1);
    EXPECT_EQ(r.value444, 1000);
    EXPECT_EQ(r.dayCountBasis, 0);
    EXPECT_DOUBLE_EQ(r.couponRate, 10);
    EXPECT_EQ(r.couponsPerYear, 2);
    EXPECT_EQ(r.value712, D(2025, 3, 14));
    EXPECT_EQ(r.date716, D(2025, 9, 14));
    EXPECT_EQ(r.dateTime720, D(2025, 9, 10));
    EXPECT_DOUBLE_EQ(r.accruedInterest, 0.5);
    EXPECT_DOUBLE_EQ(r.computed740, 0) << "no start rate";
    // 549 is the number of days from 14 March 2025 to 14 September 2026, the dates in value712 and
    // clearingDate: 365 to the same day a year later, then 184.
    EXPECT_EQ(r.daysToClearing, 549);
    EXPECT_EQ(r.clearingDate, D(2026, 9, 14));
    EXPECT_EQ(r.value756, D(2021, 9, 14)) << "the sector shows opening dates";
    EXPECT_EQ(r.value760, 1);
    EXPECT_DOUBLE_EQ(r.computed764, 1);
    EXPECT_DOUBLE_EQ(r.computed772, 1);
    EXPECT_EQ(r.code780, 4);
    EXPECT_EQ(r.blocked, 0);
    EXPECT_EQ(r.value788, 1);
    EXPECT_DOUBLE_EQ(r.value792, 5);
    EXPECT_EQ(r.yieldData, 1);
    EXPECT_EQ(FixedText(r.fullName2, 250), Padded("Treasury bond 5Y", 250));
    // Bytes no field covers stay zero.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    // The record is read here as raw bytes, with offsets counted from its start, so a stray value
    // in a gap between fields shows up although no field check could see it. The failing offset is
    // printed.
    for (std::size_t at : {326u, 327u, 699u, 786u, 787u, 1051u}) EXPECT_EQ(bytes[at], 0) << at;
    EXPECT_EQ(library.systems[1005], 1);
}

TEST_F(Feed, NamesAreCutByBytesAndTheCurrencyOfTheSameNameGivesItsRate) {
    Load();
    // Two currencies get the same name with different rates, 2.5 and 3.5, so the last check can
    // tell which of them is used.
    Apply(ObjectFrame::Create(8, 1011, 50).Text("MOF5Y").Text("").Text("").Double(2.5));
    Apply(ObjectFrame::Create(8, 1012, 50).Text("MOF5Y").Text("").Text("").Double(3.5));
    Apply(ObjectFrame::Change(104, 1005, {10}).Text(std::string(25, 'N')));
    EXPECT_EQ(FixedText(Written().name, 25), std::string(25, 'N')) << "a full field has no terminating zero";
    EXPECT_DOUBLE_EQ(Written().currencyRate, 0);
    // 30 bytes arrive for a field of 25, so the five of MOF5Y and the first 20 of the filler
    // remain.
    Apply(ObjectFrame::Change(104, 1005, {10}).Text("MOF5Y" + std::string(25, 'x')));
    EXPECT_EQ(FixedText(Written().name, 25), "MOF5Y" + std::string(20, 'x'));
    Apply(ObjectFrame::Change(104, 1005, {10}).Text("MOF5Y"));
    EXPECT_DOUBLE_EQ(Written().currencyRate, 3.5) << "the last currency of the name";
}

// One case: the current rate, the start rate it is divided by, the group's switch for results
// below 1, and the figure expected in the record.
struct Indexation {
    double kurs, koeff0;
    bool indexLess1;
    double want;
};

class Indexations : public Feed, public ::testing::WithParamInterface<Indexation> {};

TEST_P(Indexations, AreTheWholePartOfTheRate) {
    const Indexation& x = GetParam();
    Load();
    // The switch is set directly on the group, which writes nothing by itself. The change that
    // follows rewrites the record and picks it up, so this line must come first.
    bond->GetGroup()->IndexLess1 = x.indexLess1;
    Apply(ObjectFrame::Change(104, 1005, {48, 68}).Double(x.kurs).Double(x.koeff0));
    EXPECT_DOUBLE_EQ(Written().computed740, x.want);
}

// A start rate of 0 gives 0 and no division. 250 / 500 is 0.5, whose whole part is 0, and the
// switch lifts it to 1. 1450 / 500 is 2.9 and gives 2 with or without the switch, so the switch
// sets a lower limit and does not round up.
INSTANTIATE_TEST_SUITE_P(Feed, Indexations,
                         ::testing::Values(Indexation{520, 0, false, 0}, Indexation{250, 500, false, 0},
                                           Indexation{250, 500, true, 1}, Indexation{1450, 500, false, 2},
                                           Indexation{1450, 500, true, 2}));

TEST_F(Feed, TheQuantityCorrectionDividesByTheWholePartOfTheDivisor) {
    Load();
    struct Case {
        // For example 2.9 is cut to 2 and gives 1 / 2 = 0.5. The cut goes towards zero, so -0.5
        // becomes 0 and not -1, and the result is 0. The closing case shows that a divisor of 0
        // gives 1 again after others were used.
        double swiftDiv, want;
    };
    // A divisor of 0 divides by 1; one whose whole part is 0 although it is
    // not leaves nothing to divide by.
    for (Case c : {Case{0, 1}, Case{0.5, 0}, Case{2.9, 0.5}, Case{-0.5, 0}, Case{4, 0.25}, Case{0, 1}}) {
        Apply(ObjectFrame::Change(104, 1005, {81 + 26}).Double(c.swiftDiv));
        EXPECT_DOUBLE_EQ(Written().computed764, c.want) << c.swiftDiv;
    }
}

TEST_F(Feed, ServerNumbersBeyondTheRecordsIntegersAreWrittenAtTheirBounds) {
    // The nominal, the payments a year and the indexation are doubles from
    // the server written into 32-bit fields: out of range they stop at the
    // field's bounds, never wrap, and a number that is none writes 0.
    Load();
    constexpr int Max = std::numeric_limits<std::int32_t>::max();
    constexpr int Min = std::numeric_limits<std::int32_t>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int want;
    };
    // One table serves all three fields, since each must cut and limit alike: 1000.9 loses its
    // fraction, and 2147483647.5 lies just above the largest value and stops there.
    for (Case c : {Case{1e12, Max}, Case{-1e12, Min}, Case{nan, 0}, Case{2147483647.5, Max}, Case{1000.9, 1000}}) {
        Apply(ObjectFrame::Change(104, 1005, {57}).Double(c.value));
        EXPECT_EQ(Written().value444, c.want) << "nominal " << c.value;
        Apply(ObjectFrame::Change(104, 1005, {43}).Double(c.value));
        EXPECT_EQ(Written().couponsPerYear, c.want) << "payments a year " << c.value;
        // With a start rate of 1 the quotient is the value itself, so the same expected numbers
        // hold. This field is a double, but its figure still stops at the 32-bit bounds, which a
        // double holds exactly.
        Apply(ObjectFrame::Change(104, 1005, {48, 68}).Double(c.value).Double(1));
        EXPECT_DOUBLE_EQ(Written().computed740, c.want) << "indexation " << c.value;
    }
}

TEST_F(Feed, TheOpeningDateOnlyWhereTheSectorShowsIt) {
    Load();
    Apply(ObjectFrame::Change(101, 1002, {12}).Char(0));
    // The sector's switch is off now; this update of the instrument writes its record again, and
    // the date that the full record carries becomes 0.
    Apply(ObjectFrame::Change(104, 1005, {20}).Double(1));
    EXPECT_EQ(Written().value756, 0);
}

TEST_F(Feed, AUserWithoutTheLibraryWritesNothing) {
    // Set before Load, because loading already writes the record once for a user of the library.
    host.dllUser = false;
    Load();
    AddQuot(1, 100.3);
    bond->PutShortQuots();
    EXPECT_EQ(library.instrumentPuts, 0);
    EXPECT_EQ(library.quoteListsReady, 0);
}

// Every update writes the record and the system of quotation again, also
// when neither changed; a writer made for another library gets them at the
// next update like any other.
TEST_F(Feed, EveryUpdateWritesTheRecordAndTheSystem) {
    Load();
    // Loading counts as the first write, so the counts below run one ahead of the number of
    // changes.
    EXPECT_EQ(library.instrumentPuts, 1);
    EXPECT_EQ(library.systemPuts, 1);
    Apply(ObjectFrame::Change(104, 1005, {13}).Double(7));  // a figure the record does not carry
    EXPECT_EQ(library.instrumentPuts, 2);
    EXPECT_EQ(library.systemPuts, 2);
    Apply(ObjectFrame::Change(104, 1005, {13}).Double(7));  // nothing changes at all
    EXPECT_EQ(library.instrumentPuts, 3);
    EXPECT_EQ(library.systemPuts, 3);
    Apply(ObjectFrame::Change(104, 1005, {19}).Double(101).Long(3));
    EXPECT_EQ(library.instrumentPuts, 4);
    EXPECT_DOUBLE_EQ(Written().lastPrice, 101);
    // Set on the market object without a frame, so nothing is written until the next change of the
    // instrument. The system then goes from 1 to 4.
    bond->GetMarket()->Kred = 1;  // only the system of quotation changes
    Apply(ObjectFrame::Change(104, 1005, {13}).Double(8));
    EXPECT_EQ(library.instrumentPuts, 5);
    EXPECT_EQ(library.systems[1005], 4);

    marketfakes::TradeLibrary fresh;
    TTradeWriter freshWriter{fresh};
    host.writer = &freshWriter;
    Apply(ObjectFrame::Change(104, 1005, {13}).Double(8));
    EXPECT_EQ(fresh.instrumentPuts, 1);
    EXPECT_EQ(fresh.instruments.count(1005), 1u);
    EXPECT_EQ(fresh.systems.count(1005), 1u);
    // The fixture's writer must be back before freshWriter and fresh go out of scope, or the host
    // would keep a pointer to a destroyed object. The checks above are EXPECTs, so a failure among
    // them still reaches this line.
    host.writer = &writer;
}

// Every refusal of the instrument's record is logged, and the instrument
// stays in the terminal; its system of quotation is not written then.
TEST_F(Feed, AFullInstrumentTableKeepsTheInstrumentAndLogsEveryRefusal) {
    // Refusing starts before Load, so the first write is refused too: one refusal there and five
    // in the loop make the six log lines.
    library.refuseInstruments = true;
    Load();
    ASSERT_EQ(FindItem(wtInstruments, 1005), bond) << "the instrument stays in the terminal";
    for (int i = 0; i < 5; ++i) Apply(ObjectFrame::Change(104, 1005, {19}).Double(100 + i).Long(i + 1));
    EXPECT_DOUBLE_EQ(bond->LastDeal.Price, 104) << "updates go on";
    EXPECT_EQ(bond->Version(), 2) << "no fetch again";
    EXPECT_EQ(LogLines("putInstrument quots limit reached #"), 6);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(protocol.fetched.empty());
    EXPECT_TRUE(library.systems.empty());
    // Once there is room, the next update is written.
    library.refuseInstruments = false;
    Apply(ObjectFrame::Change(104, 1005, {19}).Double(105).Long(1));
    EXPECT_DOUBLE_EQ(Written().lastPrice, 105);
    EXPECT_EQ(LogLines("putInstrument quots limit reached #"), 6);
}

TEST_F(Feed, AFullQuotationSystemTableShowsItsBoxAtEveryRefusal) {
    library.refuseSystems = true;
    Load();
    for (int i = 0; i < 3; ++i) Apply(ObjectFrame::Change(104, 1005, {19}).Double(100 + i).Long(1));
    // One box from Load and three from the updates. The record goes out before the system of
    // quotation, which is why it is in the library although the system was refused.
    ASSERT_EQ(boxes.shown.size(), 4u);
    for (const auto& box : boxes.shown) EXPECT_EQ(box.text, "Не хватает памяти для всех котировок");
    EXPECT_EQ(library.instruments.size(), 1u) << "the record stays written";
    library.refuseSystems = false;
    Apply(ObjectFrame::Change(104, 1005, {19}).Double(110).Long(1));
    EXPECT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(library.systems.count(1005), 1u);
}

TEST_F(Feed, TheShortQuoteList) {
    Load();
    bond->PutShortQuots();
    EXPECT_TRUE(library.quotes.empty());
    EXPECT_EQ(library.quoteListsReady, 1) << "an empty list is an answer too";
    AddQuot(1, 100.3, 5, 0);
    AddQuot(2, 100.2, 0, 8);
    bond->PutShortQuots();
    // An ASSERT, because the next lines index the list and must not run when it is shorter.
    ASSERT_EQ(library.quotes.size(), 2u);
    EXPECT_DOUBLE_EQ(library.quotes[0].price, 100.3);
    EXPECT_EQ(library.quotes[0].buyQuantity, 5);
    EXPECT_EQ(library.quotes[1].sellQuantity, 8);
    // The 3 is not among the arguments passed above; it comes from what the fixture gives a line
    // by itself.
    EXPECT_EQ(library.quotes[1].otherQuantity, 3);
    EXPECT_EQ(library.quoteIndexes, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(library.quoteListsReady, 2);
}

// Each line goes under its position in the quotation group: a position
// that holds no line writes nothing but still uses its index.
TEST_F(Feed, AnEmptyPositionOfTheQuoteListKeepsItsIndex) {
    Load();
    AddQuot(1, 100.3);
    ASSERT_EQ(bond->QuotGroup->Add(new NoLine(2, bond->QuotGroup)), 0);
    AddQuot(3, 100.2);
    // Makes sure that the foreign item really sits between the two lines, at position 1; otherwise
    // the gap in the indexes below would prove nothing.
    ASSERT_EQ(bond->QuotGroup->IndexOfId(2), 1);
    bond->PutShortQuots();
    EXPECT_EQ(library.quoteIndexes, (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(library.quoteListsReady, 1);
}

// A line the library refuses ends the list unmarked, whatever its index:
// the outside program is never handed part of the list as the whole one.
TEST_F(Feed, ARefusedLineLeavesTheListUnmarked) {
    Load();
    for (std::uint32_t i = 1; i <= 3; ++i) AddQuot(i, 100 + i * 0.01);
    library.refuseQuoteAt = 1;
    bond->PutShortQuots();
    // The third line would have been accepted, so the missing index 2 shows that writing stops at
    // the refusal instead of skipping the line.
    EXPECT_EQ(library.quoteIndexes, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(library.quoteListsReady, 0);
    EXPECT_EQ(LogLines("putShortQuot error #"), 1);
}

TEST_F(Feed, AnUnknownInstrumentIsAnsweredWithAnEmptyList) {
    Load();
    AddQuot(1, 100.3);
    PutShortQuotsOf(1005);
    EXPECT_EQ(library.quotes.size(), 1u);
    // The list of the instrument before must be gone: an unknown id clears it and still marks the
    // result ready, so the asking side gets an answer and not the old lines.
    PutShortQuotsOf(4242);
    EXPECT_TRUE(library.quotes.empty());
    EXPECT_EQ(library.quoteListsReady, 2);
}

TEST_F(Feed, AListOfMoreThanTwoThousandLinesIsNeverMarkedReady) {
    Load();
    for (std::uint32_t i = 1; i <= 2000; ++i) AddQuot(i, 100 + i * 0.01);
    bond->PutShortQuots();
    EXPECT_EQ(library.quotes.size(), 2000u) << "two thousand lines fit";
    EXPECT_EQ(library.quoteListsReady, 1);
    AddQuot(2001, 200.01);
    bond->PutShortQuots();
    bond->PutShortQuots();
    EXPECT_EQ(library.quotes.size(), 2000u) << "written up to the refused line";
    EXPECT_EQ(library.quoteListsReady, 1) << "the request stays unanswered";
    // Both calls ran into the refused line, yet only one log line is expected, unlike the
    // instrument table, where each refusal is logged.
    EXPECT_EQ(LogLines("putShortQuot error #"), 1);
}

TEST_F(Feed, FindQuotByPriceOrFirst) {
    Load();
    EXPECT_EQ(bond->FindQuot(nullptr, true), nullptr);
    FakeQuot* zero = AddQuot(1, 0);
    FakeQuot* line = AddQuot(2, 100.3);
    // Differs from the line's 100.3 by 0.000004 and must still find it, so prices are compared
    // with a tolerance and not bit for bit.
    const double price = 100.300004;
    EXPECT_EQ(bond->FindQuot(&price, false), line);
    const double none = 0;
    EXPECT_EQ(bond->FindQuot(&none, false), nullptr) << "a line at 0 is never matched";
    // Without a price the first line of the group is returned, even one at 0 that a search by
    // price passes over. With an empty group the same call gave null.
    EXPECT_EQ(bond->FindQuot(nullptr, true), zero);
}

}  // namespace
}  // namespace markettest
