// The texts of cells: the account columns exchange staff see masked, the
// position accounts, trade accounts, market-maker quotes, the pictures of
// the net change, the partner firm of futures deals, the deals' tabs and
// the owner filter.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QApplication>

#include "core/WndInfo.h"
#include "grids/GridCells.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"
#include "grids/MarketFacts.h"
#include "market/Accounts.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "tests/grids/GridFakes.h"

namespace {

using gridtest::GridFixture;
using gridtest::GridItem;

// Checks what the grids show for an item: cell texts, alignment, pictures, export texts, the
// deals' tabs and the owner filter. Tests on Cells fill fake items by column code, set up a
// TCellContext by hand and call the cell functions directly, with FakeFacts supplying account and
// quote data where needed. Tests on MarketChain work on real market objects, whose settings reach
// the cells through the items' parents or TMarketFacts. Two of them open a real window and read
// its model, because the table of divisors belongs to the window.
class Cells : public GridFixture {};

// ---------------------------------------------------------------- masking

struct MaskCase {
    int userKind;
    int wndType;
    int code;
    // Set on the item itself, so it lifts the mask for this one row.
    bool confShown;
    // Set in the context rather than on the item; it lifts the mask as well, whatever the item's
    // own flag says.
    bool allShown;
    bool masked;
};

class MaskMatrix : public Cells, public ::testing::WithParamInterface<MaskCase> {};

// Puts one known text in the column and asks three functions about it. For an operator, wtOrders
// and column 24 with both flags off, CellMasked is true and the cell reads "-"; with either flag
// on it reads "ACC-1".
TEST_P(MaskMatrix, StaffSeeAccountsOnlyWhenAsked) {
    const MaskCase& c = GetParam();
    TItemGroup* group = MakeGroup(800, c.wndType);
    GridItem* item = Add(*group, 1, 1, "x");
    item->cells[c.code] = "ACC-1";
    item->ConfShown = c.confShown;
    TCellContext ctx;
    ctx.wndType = c.wndType;
    ctx.userKind = c.userKind;
    ctx.allTradeAccountsShown = c.allShown;
    EXPECT_EQ(CellMasked(ctx, *item, c.code), c.masked);
    EXPECT_EQ(CellText(ctx, *item, c.code), c.masked ? "-" : "ACC-1");
    // The text export writes the column's own text, masked on the screen or not.
    EXPECT_EQ(ExportFieldText(*item, c.code), "ACC-1");
}

// Several rows differ from the first in one value, to show that each condition counts: a trader,
// either flag set, or column 2 instead of 24 gives the plain text. The last two rows differ only
// in the user kind: column 239 is masked for utRoot and not for utAdmin.
INSTANTIATE_TEST_SUITE_P(
    Matrix, MaskMatrix,
    ::testing::Values(MaskCase{utOperator, wtOrders, 24, false, false, true}, MaskCase{utRoot, wtOrders, 11, false, false, true},
                      MaskCase{utRoot, wtInactiveOrders, 22, false, false, true},
                      MaskCase{utTrader, wtOrders, 24, false, false, false},
                      MaskCase{utOperator, wtOrders, 24, true, false, false},
                      MaskCase{utOperator, wtOrders, 24, false, true, false},
                      MaskCase{utOperator, wtOrders, 2, false, false, false},
                      MaskCase{utOperator, wtDeals, 11, false, false, true}, MaskCase{utOperator, wtDeals, 3, false, false, false},
                      MaskCase{utRoot, wtRepoInfo, 169, false, false, true},
                      MaskCase{utRoot, wtTransit, 178, false, false, true},
                      MaskCase{utRoot, wtInactiveTransit, 23, false, false, true},
                      MaskCase{utRoot, wtPrelimOrders, 239, false, false, true},
                      MaskCase{utAdmin, wtPrelimOrders, 239, false, false, false}));

// Column 23 is hidden in the item, so there is no column to ask: the screen shows a centred dash
// and the export an empty text. Column 22 exists but holds "!", which reads as a dash in both.
TEST_F(Cells, MissingAndBrokenColumnsShowADashAndNeverThrow) {
    TItemGroup* group = MakeGroup(800, wtOrders);
    GridItem* item = Add(*group, 1, 1, "x", [](GridItem& i) { i.hidden = {23}; });
    item->cells[22] = "!";
    TCellContext ctx;
    ctx.wndType = wtOrders;
    EXPECT_EQ(CellText(ctx, *item, 23), "-");
    EXPECT_EQ(CellAlign(*item, 23), ColAlignCenter);
    EXPECT_EQ(ExportFieldText(*item, 23), "");
    EXPECT_EQ(CellText(ctx, *item, 22), "-");
    EXPECT_EQ(ExportFieldText(*item, 22), "-");
    // The tab, the carriage return and the line feed become one space each, so the pair at the
    // line's end leaves two spaces between b and c.
    item->cells[24] = "a\tb\r\nc";
    EXPECT_EQ(ExportFieldText(*item, 24), "a b  c");
}

// ---------------------------------------------------------------- window types' cells

class FakeFacts : public IGridFacts {
public:
    // Each answer ignores the item and returns what the test last stored, so a test changes the
    // facts between two reads without touching the item. An empty optional means there are no such
    // facts.
    std::optional<TPosAccFacts> PosAccount(const TItem&) const override { return pos; }
    std::optional<TTrdAccFacts> TrdAccount(const TItem&) const override { return trd; }
    std::optional<TMMQuoteFacts> MMQuote(const TItem&) const override { return quote; }
    std::optional<TPosAccFacts> pos;
    std::optional<TTrdAccFacts> trd;
    std::optional<TMMQuoteFacts> quote;
};

// Position-account cells: money texts, the T2 dash of money accounts, six
// decimals for a divisor of one million. The server sends one value per
// column, so a security's value stands alone.
TEST_F(Cells, PositionAccounts) {
    TItemGroup* group = MakeGroup(800, wtPosAccounts);
    GridItem* item = Add(*group, 1, 1);
    item->cells[140] = "1 000.50";
    FakeFacts facts;
    TPosAccFacts acc;
    // Goes into column 64 only: 1234.5 + 10 gives the "1 244.50" expected below, while column 65
    // stays at 1 065.00.
    acc.addend = 10;
    // Makes every value recognisable by its column: code 66 gives 1000 + 66 = 1066. Column 140 is
    // outside the range and gets no value, so its cell falls back on the item's own text "1
    // 000.50".
    acc.own = [](int code) -> std::optional<double> {
        if (code == 64) return 1234.5;
        if (code >= 65 && code <= 139) return 1000.0 + code;
        return std::nullopt;
    };
    TCellContext ctx;
    ctx.wndType = wtPosAccounts;
    ctx.facts = &facts;
    // Only KZTK has a name here; the empty answer for other codes is why the money accounts "500"
    // and "501" expect an empty text.
    ctx.instrumentNames = [](const std::string& code) { return code == "KZTK" ? std::string("KZTK / KZTKp") : std::string(); };

    struct Row {
        const char* instrCode;
        // Index of the single flag set in acc.money. The flag alone does not choose the caption:
        // with flag 1, KZT_CLNT gets the client account's text, but KZTK still gets its
        // instruments' names.
        int money;  // -1 none
        bool million;
        int code;
        const char* text;
    };
    // The same column is read for money and for securities where they differ: 136 is "-/-" for
    // KZT_ISMT and "1 136.00" for KZTK, and 108 gains "/-" only for money. With the million
    // divisor, 66 shows 1 066.000000, and the own text of 140 is rewritten with six decimals too.
    const Row rows[] = {
        {"KZT_ISMT", 2, false, 9, "KZT (счет МСПД)"},
        {"KZT", 0, false, 9, "KZT(счет ЦД)"},
        {"KZT_CLNT", 1, false, 9, "KZT (клиентский счет ЦД)"},
        {"KZT_CLNTISMT", 3, false, 9, "KZT (клиентский счет МСПД)"},
        {"KZTK", -1, false, 9, "KZTK / KZTKp"},
        // A money account under another code reads as the instruments of that code.
        {"500", 0, false, 9, ""},
        {"501", 1, false, 9, ""},
        {"KZTK", 1, false, 9, "KZTK / KZTKp"},
        {"KZT_ISMT", 2, false, 136, "-/-"},
        {"KZT_ISMT", 2, false, 137, "-/-"},
        {"KZTK", -1, false, 136, "1 136.00"},
        {"KZTK", -1, false, 65, "1 065.00"},
        {"KZTK", -1, true, 66, "1 066.000000"},
        {"KZT", 0, false, 108, "1 108.00/-"},
        {"KZTK", -1, false, 108, "1 108.00"},
        {"KZTK", -1, false, 64, "1 244.50"},
        {"KZTK", -1, false, 139, "1 139.00"},
        {"KZTK", -1, true, 140, "1 000.500000"},
        {"KZTK", -1, false, 140, "1 000.50"},
    };
    for (const Row& r : rows) {
        acc.instrCode = r.instrCode;
        acc.money = {};
        if (r.money >= 0) acc.money[size_t(r.money)] = true;
        acc.divMillion = r.million;
        // The optional holds a copy of acc, so it has to be assigned again after every change to
        // acc.
        facts.pos = acc;
        EXPECT_EQ(CellText(ctx, *item, r.code), r.text) << r.instrCode << " " << r.code;
    }

    // The window's table of divisors by code decides over the facts.
    ctx.instrumentDivMillion = [](const std::string& code) { return code == "BIG"; };
    // Each row's flag contradicts the table on purpose: BIG has false in the facts and still gets
    // six decimals, KZTK has true and still gets two.
    const Row told[] = {
        {"BIG", -1, false, 66, "1 066.000000"},
        {"BIG", -1, false, 140, "1 000.500000"},
        {"KZTK", -1, true, 66, "1 066.00"},
        {"KZTK", -1, true, 140, "1 000.50"},
    };
    for (const Row& r : told) {
        acc.instrCode = r.instrCode;
        acc.money = {};
        acc.divMillion = r.million;
        facts.pos = acc;
        EXPECT_EQ(CellText(ctx, *item, r.code), r.text) << r.instrCode << " " << r.code;
    }
}

// The limit shown is the difference of the two amounts: 12345.678 - 345.678 = 12 000.00. utRoot
// and utConfirming see it at once; a trader sees a dash until showsPositions is set.
TEST_F(Cells, SingleLimitOfTradeAccounts) {
    TItemGroup* group = MakeGroup(800, wtTrdAccounts);
    GridItem* item = Add(*group, 1, 1);
    FakeFacts facts;
    facts.trd = TTrdAccFacts{true, false, 12345.678, 345.678};
    TCellContext ctx;
    ctx.wndType = wtTrdAccounts;
    ctx.facts = &facts;
    const std::pair<int, const char*> users[] = {{utTrader, "-"}, {utRoot, "12 000.00"}, {utConfirming, "12 000.00"}};
    for (const auto& [kind, text] : users) {
        ctx.userKind = kind;
        EXPECT_EQ(CellText(ctx, *item, 119), text) << kind;
    }
    facts.trd->showsPositions = true;
    ctx.userKind = utTrader;
    EXPECT_EQ(CellText(ctx, *item, 119), "12 000.00");
}

TEST_F(Cells, MarketMakerTimeOut) {
    TItemGroup* group = MakeGroup(800, wtMMQuots);
    GridItem* item = Add(*group, 1, 1);
    item->cells[246] = "90";
    FakeFacts facts;
    facts.quote = TMMQuoteFacts{false, 0, 90};
    TCellContext ctx;
    ctx.wndType = wtMMQuots;
    ctx.facts = &facts;
    // Times are packed as hour, minute and second, eight bits each: this is 12:01:40.
    ctx.serverTime = 12 << 16 | 1 << 8 | 40;
    EXPECT_EQ(CellText(ctx, *item, 246), "01:30");
    // The count-down now runs from 12:00:00. By the server's time 100 seconds have passed, and 90
    // - 100 leaves -10, shown as "-00:10". With the flag off, the full 90 seconds stood still as
    // "01:30".
    facts.quote = TMMQuoteFacts{true, 12 << 16, 90};
    EXPECT_EQ(CellText(ctx, *item, 246), "-00:10");
    EXPECT_EQ(CellText(ctx, *item, 246, CellUse::Export), "90") << "the export shows no count-down";
}

// The picture follows the sign of the column's text: 0 for a rise, 1 for a fall, 2 for zero and 3
// for an empty text. A column without pictures, such as 2, answers -1.
TEST_F(Cells, NetChangePictures) {
    TItemGroup* group = MakeGroup(800, wtInstruments);
    GridItem* item = Add(*group, 1, 1);
    const std::pair<const char*, int> cases[] = {{"1.25 %", 0}, {"-0.50 %", 1}, {"0.00 %", 2}, {"", 3}};
    for (const auto& [text, picture] : cases) {
        item->cells[229] = text;
        EXPECT_EQ(CellPicture(*item, 229), picture) << text;
    }
    EXPECT_EQ(CellPicture(*item, 2), -1);
}

// ---------------------------------------------------------------- the real market's chain

class MarketChain : public GridFixture {
protected:
    // The pointers are shortcuts into the chain, so a setting changed through them is what the
    // cell functions find when they climb from a deal to its instrument, group and market.
    void SetUp() override {
        GridFixture::SetUp();
        chain = MakeMarketChain(900, 10);
        market = chain.market;
        group = chain.group;
        instrument = chain.instrument;
        deals = chain.deals;
    }

    //! A trade account's position group with a position of 2.5 planned in
    //! each instrument code, by position id.
    TItemGroup* PlannedPositions(const std::vector<std::pair<uint32_t, std::string>>& held) {
        TItemGroup* accounts = MakeGroup(19, wtTrdAccounts);
        auto* account = new TTrdAcc(60, accounts);
        account->DefineColumns();
        // Zero is the result of a successful Add, not a place in the list: the loop below expects
        // it for the second position as well.
        EXPECT_EQ(accounts->Add(account), 0);
        // The position group hangs under the account, which makes the account the parent of every
        // position in it.
        TItemGroup* positions = MakeGroup(951, wtPosAccounts, account);
        for (const auto& [id, code] : held) {
            auto* position = new TPosAcc(id, positions);
            position->DefineColumns();
            position->Instr = code;
            // Column 65 shows this amount, as "2.50" or, for a code with the million divisor,
            // "2.500000". The tests tell from these two texts which divisor the window used.
            position->PlanIncrease = 2.5;
            EXPECT_EQ(positions->Add(position), 0);
        }
        return positions;
    }

    gridtest::TMarketChain chain;
    TMarket* market = nullptr;
    TGroup* group = nullptr;
    TCurInstr* instrument = nullptr;
    TItemGroup* deals = nullptr;
};

TEST_F(MarketChain, FuturesDealsHaveTheExchangeAsPartner) {
    GridItem* deal = Add(*deals, 1, 1);
    TCellContext ctx;
    ctx.wndType = wtDeals;
    EXPECT_EQ(CellText(ctx, *deal, 133), "-");
    // Set on the market, not on the deal: the same deal, which has no column 133 of its own, then
    // shows the exchange's name instead of the dash.
    market->FuturesChk = 1;
    EXPECT_EQ(CellText(ctx, *deal, 133), "ZARQ");
    deal->cells[11] = "A";
    EXPECT_EQ(CellText(ctx, *deal, 11), "A") << "only the missing partner column";
}

struct SheetCase {
    bool margin;
    // Goes into the group's tplus_sec, while margin goes into the instrument: the tab depends on
    // both parents of the deal.
    int days;
    const char* sheet;
    bool shown;
};

class DealTabs : public MarketChain, public ::testing::WithParamInterface<SheetCase> {};

// The deal itself carries nothing about settlement; DealOnSheet has to find the instrument and the
// group above it.
TEST_P(DealTabs, SettlementKindsOfTheTabs) {
    const SheetCase& c = GetParam();
    instrument->Params.MarzhEnbd = c.margin;
    group->tplus_sec = uint8_t(c.days);
    GridItem* deal = Add(*deals, 1, 1);
    EXPECT_EQ(DealOnSheet(*deal, c.sheet), c.shown);
}

// Margin outweighs the days: with margin and 0 days a deal is on "T+2" and not on "T+0". Without
// margin, "T+0" takes 0 days and "T+2" takes 2, while 1 day is not enough for "T+2". A tab name
// that is not known shows nothing.
INSTANTIATE_TEST_SUITE_P(Tabs, DealTabs,
                         ::testing::Values(SheetCase{false, 0, "ALL", true}, SheetCase{true, 2, "0", true},
                                           SheetCase{false, 0, "T+0", true}, SheetCase{true, 0, "T+0", false},
                                           SheetCase{false, 2, "T+0", false}, SheetCase{true, 0, "T+2", true},
                                           SheetCase{false, 2, "T+2", true}, SheetCase{false, 0, "T+2", false},
                                           SheetCase{false, 1, "T+2", false}, SheetCase{false, 0, "Лист", false}));

// Repeats some of the checks made with FakeFacts, now with TMarketFacts reading a real TPosAcc, so
// a field read wrongly from the trading objects shows up here.
TEST_F(MarketChain, TheTradingObjectsAccountsAsTheCellsReadThem) {
    TItemGroup* accounts = MakeGroup(19, wtTrdAccounts);
    auto* account = new TTrdAcc(60, accounts);
    account->DefineColumns();
    ASSERT_EQ(accounts->Add(account), 0);
    TItemGroup* positions = MakeGroup(951, wtPosAccounts, account);
    auto* position = new TPosAcc(61, positions);
    position->DefineColumns();
    position->Instr = "KZT_ISMT";
    // This flag marks the position as a money account, which brings the caption for column 9, the
    // "-/-" of column 136 and the "/-" after column 108.
    position->KZT_ISMT = 1;
    position->CurPos = 1234.5;
    ASSERT_EQ(positions->Add(position), 0);
    TMarketFacts facts;
    TCellContext ctx;
    ctx.wndType = wtPosAccounts;
    ctx.facts = &facts;
    EXPECT_EQ(CellText(ctx, *position, 9), "KZT (счет МСПД)");
    EXPECT_EQ(CellText(ctx, *position, 136), "-/-");
    EXPECT_EQ(CellText(ctx, *position, 64), "1 234.50");
    EXPECT_EQ(CellText(ctx, *position, 108), "0.00/-");
    // Without its position group the account's limit is its column's own text.
    ctx.wndType = wtTrdAccounts;
    EXPECT_EQ(CellText(ctx, *account, 119), account->FindCol(119)->Text());
}

// The position accounts' window knows which codes have instruments divided
// by a million from its own table of the instruments, made when it opens.
TEST_F(MarketChain, PositionAccountsOfMillionDivisorsShowSixDecimals) {
    // Both settings must be in place before Open, because the window builds its table of divisors
    // at that moment.
    instrument->ExtCode = "BIG";
    instrument->Params.SwiftDiv = 1000000;
    struct Case {
        uint32_t id;
        const char* code;
        const char* text;
    };
    const Case cases[] = {{61, "BIG", "2.500000"}, {62, "SMALL", "2.50"}};
    // No instrument is given the code SMALL, so the table has nothing for it and the position
    // keeps two decimals.
    TItemGroup* positions = PlannedPositions({{61, "BIG"}, {62, "SMALL"}});
    TMarketFacts facts;
    host.facts = &facts;
    auto w = Open(wtPosAccounts, positions);
    const int column = ColIndexOf(w->Model()->Columns(), 65);
    ASSERT_GE(column, 0);
    for (const Case& c : cases) {
        // Rows are found by the position's id, so the check does not depend on the window's
        // sorting.
        const int row = w->Model()->RowOfId(c.id);
        ASSERT_GE(row, 0) << c.code;
        EXPECT_EQ(w->Model()->index(row, column).data().toString().toStdString(), c.text) << c.code;
    }
    // facts is a local of the test and the fixture's host outlives it, so the pointer is cleared
    // before facts goes away.
    host.facts = nullptr;
}

// The window's timer makes that table anew over every instrument, a slice
// of them each turn of the event loop: until the pass is over the window
// shows the last whole table, and then every instrument's change is in it,
// the list's last one's too.
TEST_F(MarketChain, PositionAccountsTakeTheInstrumentsChangesWhenTheTimersPassEnds) {
    instrument->ExtCode = "BIG";
    instrument->Params.SwiftDiv = 1000000;
    TItemGroup* instruments = group->ChildGroup;
    // Adds 1200 instruments, ids 5000 to 6199, so that one pass of the timer needs several slices.
    for (uint32_t id = 5000; id < 6200; ++id) {
        auto* more = new TCurInstr(id, instruments);
        more->DefineColumns();
        more->ExtCode = "C" + std::to_string(id);
        ASSERT_EQ(instruments->Add(more), 0);
    }
    const TWndInfo* list = TableWndInfo(wtInstruments, false);
    ASSERT_NE(list, nullptr);
    // Beyond the first slice of the list: the list's last but the chain's own.
    const int lastPlace = list->Count() - (list->Item(list->Count() - 1) == instrument ? 2 : 1);
    auto* last = dynamic_cast<TInstrument*>(list->Item(lastPlace));
    ASSERT_NE(last, nullptr);
    ASSERT_GT(lastPlace, int(500));
    TItemGroup* positions = PlannedPositions({{61, "BIG"}, {62, last->ExtCode}});
    TMarketFacts facts;
    host.facts = &facts;
    auto w = Open(wtPosAccounts, positions);
    const int column = ColIndexOf(w->Model()->Columns(), 65);
    ASSERT_GE(column, 0);
    // Looks the row up anew at each call, so it stays right if the window reorders its rows
    // between two reads.
    auto shown = [&](uint32_t id) {
        return w->Model()->index(w->Model()->RowOfId(id), column).data().toString().toStdString();
    };
    EXPECT_EQ(shown(61), "2.500000");
    EXPECT_EQ(shown(62), "2.50");
    // The two divisors change places, so the pass has to drop one code from the table and add
    // another.
    instrument->Params.SwiftDiv = 1;
    last->Params.SwiftDiv = 1000000;
    // Calls the timer's handler directly, which begins the pass without waiting for the real
    // interval.
    w->ChildTimerTimer();
    EXPECT_EQ(shown(61), "2.500000") << "the pass has just begun";
    EXPECT_EQ(shown(62), "2.50");
    // Each turn lets the window take a further slice. The limit of 50 turns makes a pass that
    // never ends fail the checks below instead of hanging the test.
    for (int turn = 0; turn < 50 && shown(62) != "2.500000"; ++turn) QApplication::processEvents();
    EXPECT_EQ(shown(61), "2.50");
    EXPECT_EQ(shown(62), "2.500000");
    host.facts = nullptr;
}

// The group is made without a parent, so there is no instrument above the deal. Even "ALL", which
// takes a deal of the chain, refuses it.
TEST_F(MarketChain, DealsWithoutInstrumentOrGroupAreOnNoTab) {
    TItemGroup* loose = MakeGroup(904, wtDeals);
    GridItem* deal = Add(*loose, 2, 1);
    EXPECT_FALSE(DealOnSheet(*deal, "ALL"));
}

// The filter compares the id given with the ObjID of the firm's organ, not with the firm's own id:
// 50 lets A through and stops B, whose organ is 60. An id of 0 filters nothing, and for wtOrders
// the same firm B passes even with 50.
TEST_F(Cells, OwnerFilterOfFirms) {
    TItemGroup* firms = MakeGroup(4, wtFirms);
    GridItem organA(nullptr, wtOrgans, 1), organB(nullptr, wtOrgans, 1);
    organA.ObjID = 50;
    organB.ObjID = 60;
    GridItem* a = Add(*firms, 1, 1, "A", [&](GridItem& i) { i.organ = &organA; });
    GridItem* b = Add(*firms, 2, 2, "B", [&](GridItem& i) { i.organ = &organB; });
    EXPECT_TRUE(PassesOwnerFilter(*a, wtFirms, 50));
    EXPECT_FALSE(PassesOwnerFilter(*b, wtFirms, 50));
    EXPECT_TRUE(PassesOwnerFilter(*b, wtFirms, 0));
    EXPECT_TRUE(PassesOwnerFilter(*b, wtOrders, 50));
}

}  // namespace
