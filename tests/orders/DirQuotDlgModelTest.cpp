// The direct quotes dialog's model: the grid of a firm's quotations in a
// sector, the checks of its cells (each number read strictly, a side with
// a price and no quantity or the reverse), and the requests: each changed
// row's request goes out first, inactive; with trading open every row is
// then renewed, active, after a question when no trading row changed (its
// Cancel takes nothing back); a quotation gone while the dialog was open is
// made anew.
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/Str.h"
#include "tests/orders/QuoteEntry.h"
#include "tests/support/MarketLetters.h"

namespace entrytest {
namespace {

using Row = TDirQuotDlgModel::Row;

class DirQuotes : public QuoteEntry {
protected:
    void Type(std::function<void(std::vector<Row>&)> type, int result = 1) {
        grid.steps.push_back({std::move(type), result});
    }
    void Close(int state) {
        for (std::uint32_t id : {Share, Share2}) EntryMarket::Change(InstrumentGroup, id, 48, {{"State", state}});
    }
};

TEST_F(DirQuotes, TheGridHoldsTheSectorsInstrumentsWithTheFirmsQuotations) {
    Quote(DirQuots2, 701, Alfa, 1234.5, 1500, 1240, 20, "до пятницы");
    Quote(DirQuots2, 702, Beta, 1, 1, 2, 2);
    dirQuot.ShowFirm(Alfa, 110);
    ASSERT_EQ(grid.shown.size(), 1u);
    const auto& rows = grid.shown[0];
    ASSERT_EQ(rows.size(), 3u);  // the headings, SHARE1 and SHARE2; not the bond of another sector
    EXPECT_EQ(rows[0], (Row{"", Str(241), Str(229), Str(241), Str(229), ""}));
    EXPECT_EQ(rows[1], (Row{"SHARE1", "", "", "", "", ""}));
    EXPECT_EQ(rows[2], (Row{"SHARE2", "1 234.50", "1 500", "1 240.00", "20", "до пятницы"}));
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DirQuotes, TheFirmsFirstQuotationsAreKeptByDefault) {
    quoteControls.DirSav.checked = false;
    dirQuot.ShowFirm(Alfa, 110);
    EXPECT_TRUE(quoteControls.DirSav.checked);
    // A quotation says for itself.
    quoteControls.DirSav.checked = true;
    Quote(DirQuots2, 701, Alfa, 1, 1, 2, 2);
    dirQuot.ShowFirm(Alfa, 110);
    EXPECT_FALSE(quoteControls.DirSav.checked);
}

struct CellCase {
    const char* name;
    Row row;
    const char* text;  // "" a Str id below
    int message;
    int column;
};

class QuoteCells : public DirQuotes, public ::testing::WithParamInterface<CellCase> {};

TEST_P(QuoteCells, AreReadStrictlyAndASideIsWholeOrEmpty) {
    const CellCase& c = GetParam();
    Type([&](std::vector<Row>& rows) { rows[2] = c.row; });
    dirQuot.ShowFirm(Alfa, 110);
    ASSERT_EQ(grid.execs, 2);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{*c.text ? std::string(c.text) : Str(c.message)}));
    EXPECT_EQ(grid.cells, (std::vector<std::pair<int, int>>{{2, c.column}}));
    // What the user typed is shown again.
    EXPECT_EQ(grid.shown[1][2], c.row);
    EXPECT_TRUE(Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    DirQuotes, QuoteCells,
    ::testing::Values(
        CellCase{"BuyPriceWithoutQuantity", {"SHARE2", "101.5", "", "", "", ""}, "Buy Price or Quantity not entered", 0, 1},
        CellCase{"BuyQuantityWithoutPrice", {"SHARE2", "", "10", "", "", ""}, "Buy Price or Quantity not entered", 0, 1},
        CellCase{"SellPriceWithoutQuantity", {"SHARE2", "", "", "102", "0", ""}, "Sell Price or Quantity not entered", 0, 3},
        CellCase{"CommaInPrice", {"SHARE2", "101,5", "10", "", "", ""}, "", 768, 1},
        CellCase{"ExponentInPrice", {"SHARE2", "1e5", "10", "", "", ""}, "", 768, 1},
        CellCase{"MinusBehindThePrice", {"SHARE2", "", "", "5-", "10", ""}, "", 768, 3},
        CellCase{"MinusInQuantity", {"SHARE2", "", "", "5", "-10", ""}, "", 774, 4},
        CellCase{"PointInQuantity", {"SHARE2", "101", "1.000", "", "", ""}, "", 774, 2},
        CellCase{"LetterInQuantity", {"SHARE2", "", "", "102", "1O", ""}, "", 774, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirQuotes, WithTradingClosedTheChangedRowsGoOutInactive) {
    Close(1);
    Quote(DirQuots2, 701, Alfa, 100, 10, 101, 10);
    Type([this](std::vector<Row>& rows) {
        rows[1] = {"SHARE1", "99.5", "1 000", "", "", "до пятницы"};
        rows[2] = {"SHARE2", "", "", "", "", ""};
        quoteControls.DirSav.checked = true;
    });
    dirQuot.ShowFirm(Alfa, 110);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Str(793)}));
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 2u);
    // Byte for byte the golden frame the simulator's tests read too.
    EXPECT_EQ(sent[0].frame, marketletters::GoldenBody("client_create_direct_quotation"));
    EXPECT_EQ(sent[0].oper, 10);
    EXPECT_EQ(sent[0].gid, DirQuots1);
    EXPECT_EQ(sent[0].type, 73);
    EXPECT_EQ(sent[0].Real("BuyPrice"), 99.5);
    EXPECT_EQ(sent[0].Int("BuyQty"), 1000);
    EXPECT_EQ(sent[0].Int("SellQty"), 0);
    EXPECT_EQ(sent[0].Int("FirmId"), Alfa);
    EXPECT_EQ(sent[0].Str("Note"), "до пятницы");
    EXPECT_EQ(sent[0].Int("DirSav"), 1);
    EXPECT_EQ(sent[0].Int("Active"), 0);
    EXPECT_EQ(sent[1].oper, 6);
    EXPECT_EQ(sent[1].id, 701u);
    EXPECT_EQ(grid.execs, 1);
}

// A price may be below zero, and blanks may stand anywhere among the digits
// of a number: they are skipped.
TEST_F(DirQuotes, ANegativePriceAndBlanksAmongTheDigitsGoOutAsTheyRead) {
    Close(1);
    Type([](std::vector<Row>& rows) { rows[2] = {"SHARE2", "1 01.5", "10 00", "-5", "1 0", ""}; });
    dirQuot.ShowFirm(Alfa, 110);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Str(793)}));
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].oper, 10);
    EXPECT_EQ(sent[0].Real("BuyPrice"), 101.5);
    EXPECT_EQ(sent[0].Int("BuyQty"), 1000);
    EXPECT_EQ(sent[0].Real("SellPrice"), -5);
    EXPECT_EQ(sent[0].Int("SellQty"), 10);
}

TEST_F(DirQuotes, WithTradingClosedAChangedQuotationSendsWhatChanged) {
    Close(1);
    Quote(DirQuots2, 701, Alfa, 100, 10, 101, 10, "x");
    quoteControls.DirSav.checked = false;
    Type([](std::vector<Row>& rows) { rows[2][TDirQuotDlgModel::colSellPrice] = "101.25"; });
    dirQuot.ShowFirm(Alfa, 110);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].oper, 11);
    EXPECT_EQ(sent[0].id, 701u);
    EXPECT_TRUE(sent[0].Carries("SellPrice"));
    EXPECT_EQ(sent[0].Real("SellPrice"), 101.25);
    EXPECT_FALSE(sent[0].Carries("BuyPrice"));
    EXPECT_FALSE(sent[0].Carries("Note"));
}

TEST_F(DirQuotes, WithTradingOpenTheChangesGoFirstThenEveryRowIsRenewedActive) {
    Quote(DirQuots2, 701, Alfa, 100, 10, 101, 10);
    Quote(DirQuots1, 702, Alfa, 50, 5, 0, 0);
    Type([](std::vector<Row>& rows) {
        rows[1] = {"SHARE1", "", "", "", "", ""};
        rows[2][TDirQuotDlgModel::colBuyQty] = "20";
    });
    dirQuot.ShowFirm(Alfa, 110);
    EXPECT_TRUE(Boxes().empty());
    const std::vector<Request> sent = Requests();
    // The changes: the emptied row withdraws its quotation, the changed one
    // is changed (inactive). The renewal: the emptied row's quotation,
    // still there, is withdrawn; the changed one is withdrawn and made
    // again, active.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].oper, 6);
    EXPECT_EQ(sent[0].id, 702u);
    EXPECT_EQ(sent[1].oper, 11);
    EXPECT_EQ(sent[1].id, 701u);
    EXPECT_EQ(sent[1].Int("BuyQty"), 20);
    EXPECT_EQ(sent[1].Int("Active"), 0);
    EXPECT_EQ(sent[2].oper, 6);
    EXPECT_EQ(sent[2].id, 702u);
    EXPECT_EQ(sent[3].oper, 6);
    EXPECT_EQ(sent[3].id, 701u);
    EXPECT_EQ(sent[4].oper, 10);
    EXPECT_EQ(sent[4].gid, DirQuots2);
    EXPECT_EQ(sent[4].Int("BuyQty"), 20);
    EXPECT_EQ(sent[4].Real("SellPrice"), 101);
    EXPECT_EQ(sent[4].Int("Active"), 1);
}

// A new row with trading open: the change makes the quotation inactive;
// the renewal withdraws that one (the server's update has come meanwhile)
// and makes it again, active, so that no inactive twin stays on the server.
TEST_F(DirQuotes, ANewRowLeavesNoInactiveTwinBehind) {
    bool made = false;
    market->protocolHost.onSend = [&](const std::vector<std::uint8_t>& frame) {
        if (made || frame.size() < 2 || frame[1] != 10) return;
        made = true;
        EntryMarket::Create(DirQuots1, 703, 73,
                            {{"BuyPrice", 99.5}, {"BuyQty", 1000}, {"FirmId", Alfa}, {"DirSav", 1}, {"Active", 0}});
    };
    Type([](std::vector<Row>& rows) { rows[1] = {"SHARE1", "99.5", "1 000", "", "", ""}; });
    dirQuot.ShowFirm(Alfa, 110);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].oper, 10);
    EXPECT_EQ(sent[0].Int("Active"), 0);
    EXPECT_EQ(sent[1].oper, 6);
    EXPECT_EQ(sent[1].id, 703u);
    EXPECT_EQ(sent[2].oper, 10);
    EXPECT_EQ(sent[2].Int("Active"), 1);
}

// A row changed on an instrument open but not trading: its change goes out
// before the question, and the question's Cancel takes nothing back.
TEST_F(DirQuotes, TheChangesGoOutBeforeTheQuestion) {
    EntryMarket::Change(InstrumentGroup, Share2, 48, {{"State", 2}});
    Quote(DirQuots2, 701, Alfa, 100, 10, 101, 10);
    Type([](std::vector<Row>& rows) { rows[2][TDirQuotDlgModel::colBuyQty] = "20"; });
    boxes.answers = {IDCANCEL};
    dirQuot.ShowFirm(Alfa, 110);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Str(791)}));
    EXPECT_EQ(grid.execs, 2);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].oper, 11);
    EXPECT_EQ(sent[0].id, 701u);
    EXPECT_EQ(sent[0].Int("BuyQty"), 20);
}

TEST_F(DirQuotes, WithoutATradingChangeTheUserIsAskedFirst) {
    Quote(DirQuots2, 701, Alfa, 100, 10, 101, 10);
    Type(nullptr);
    Type(nullptr);
    boxes.answers = {IDCANCEL, IDOK};
    dirQuot.ShowFirm(Alfa, 110);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, Str(791));
    EXPECT_EQ(boxes.shown[0].caption, Str(792));
    EXPECT_EQ(boxes.shown[0].flags, static_cast<unsigned>(MB_OKCANCEL | MB_DEFBUTTON2));
    // Cancel showed the grid again and nothing went; OK renewed the quotation.
    EXPECT_EQ(grid.execs, 2);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].oper, 6);
    EXPECT_EQ(sent[1].oper, 10);
    EXPECT_EQ(sent[1].Int("Active"), 1);
}

// A quotation the server deletes while the form is up has been freed: a
// row typed over it makes it anew with the row's values; an emptied row has
// nothing left to withdraw, in the changes or in the renewal.
struct GoneQuoteCase {
    const char* name;
    bool trading;
    const char* buyPrice;  // typed over the row; "" empties it
    int created;           // create requests that go out, nothing else
};

class DirQuoteGone : public DirQuotes, public ::testing::WithParamInterface<GoneQuoteCase> {};

TEST_P(DirQuoteGone, MeanwhileIsMadeAnewOrLeft) {
    const GoneQuoteCase& c = GetParam();
    if (!c.trading) Close(1);
    Quote(DirQuots2, 701, Alfa, 100, 10, 101, 10);
    const std::string price = c.buyPrice;
    Type([price](std::vector<Row>& rows) {
        if (price.empty())
            rows[2] = {"SHARE2", "", "", "", "", ""};
        else
            rows[2][TDirQuotDlgModel::colBuyPrice] = price;
        EntryMarket::Delete(DirQuots2, 701);
    });
    dirQuot.ShowFirm(Alfa, 110);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.created));
    for (const Request& r : sent) {
        EXPECT_EQ(r.oper, 10);
        EXPECT_EQ(r.Real("BuyPrice"), 99);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DirQuoteGone,
                         ::testing::Values(GoneQuoteCase{"ClosedTypedOver", false, "99", 1},
                                           GoneQuoteCase{"ClosedEmptied", false, "", 0},
                                           GoneQuoteCase{"TradingEmptied", true, "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An instrument deleted by the server while the form is up: OK says so and
// shows the grid again without its row, the other rows as typed; nothing
// goes out for it.
TEST_F(DirQuotes, AnInstrumentGoneMeanwhileIsSaidAndItsRowLeft) {
    Close(1);
    Type([](std::vector<Row>& rows) {
        rows[1] = {"SHARE1", "10", "5", "", "", ""};
        rows[2] = {"SHARE2", "99", "7", "", "", "typed"};
        EntryMarket::Delete(InstrumentGroup, Share);
    });
    Type(nullptr);
    dirQuot.ShowFirm(Alfa, 110);
    ASSERT_EQ(grid.shown.size(), 2u);
    EXPECT_EQ(grid.shown[1], (std::vector<Row>{grid.shown[0][0], Row{"SHARE2", "99", "7", "", "", "typed"}}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{WrongIdText(), Str(793)}));
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].oper, 10);
    EXPECT_EQ(sent[0].gid, DirQuots2);
    EXPECT_EQ(sent[0].Int("BuyQty"), 7);
}

// The firm deleted while the form is up: OK says so and ends the dialog;
// no quotation goes out naming a firm that is no more.
TEST_F(DirQuotes, TheFirmGoneMeanwhileEndsTheDialogWithNothingSent) {
    Close(1);
    Quote(DirQuots2, 701, Alfa, 100, 10, 101, 10);
    Type([](std::vector<Row>& rows) {
        rows[1] = {"SHARE1", "10", "5", "", "", ""};
        rows[2] = {"SHARE2", "", "", "", "", ""};
        EntryMarket::Delete(4, Alfa);
    });
    dirQuot.ShowFirm(Alfa, 110);
    EXPECT_EQ(grid.execs, 1);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{WrongIdText()}));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(DirQuotes, ANoteIsCutToWhatTheServerKeeps) {
    Close(1);
    const std::string longNote(60, 'n');
    Type([&](std::vector<Row>& rows) { rows[1] = {"SHARE1", "1", "1", "", "", longNote}; });
    dirQuot.ShowFirm(Alfa, 110);
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Str("Note"), std::string(50, 'n'));
}

TEST_F(DirQuotes, NothingGoesWhileLoggedOut) {
    host.loggedIn = false;
    Type([](std::vector<Row>& rows) { rows[1] = {"SHARE1", "1", "1", "", "", ""}; });
    dirQuot.ShowFirm(Alfa, 110);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{TOrderDlgModel::NotConnectedText()}));
    EXPECT_EQ(grid.execs, 2);
    EXPECT_EQ(grid.shown[1][1][TDirQuotDlgModel::colBuyPrice], "1");
    EXPECT_TRUE(Requests().empty());
}

TEST_F(DirQuotes, ASectorWithoutInstrumentsSendsNothing) {
    Type(nullptr);
    dirQuot.ShowFirm(Alfa, 999);
    ASSERT_EQ(grid.shown.size(), 1u);
    EXPECT_EQ(grid.shown[0].size(), 2u);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Str(793)}));
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace entrytest
