// Direct quotations and market-maker obligations as the server sends them:
// their columns, the order of a quotation group ("Avg/Total", "The Best",
// the firms by name, unknown firms by number; never equal), the rows shown,
// the dialogs their commands open, the obligation list that never holds a
// freed obligation, the violation letters and colours, and the two-sided
// order an obligation opens only on an instrument open to both sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/DirQuots.h"
#include "market/Ntrade.h"
#include "tests/market/OrderModel.h"

namespace markettest {
namespace {

std::string Col(const TItem& item, int code) {
    const TColumn1* c = item.FindCol(code);
    return c ? c->Text() : std::string("<none>");
}

// Puts two known firms, 7 and 8, and an obligation list of its own on top of the order model. Firm
// 99 is left out on purpose: the tests use it as the firm the terminal does not know.
class Quotes : public OrderModel {
protected:
    void SetUp() override {
        OrderModel::SetUp();
        Firm(7, "Alfa", "ALFA");
        Firm(8, "Beta Invest", "BETA");
        dirGid = bond->DirQuotGroup->GID;
        // Installed before a test creates its first obligation: the tests then read through this
        // list what the items have entered into it.
        InstallPart(&TSessionParts::NtradeList, &obligations);
    }
    void TearDown() override {
        // The base goes first, while the list is still installed, so whatever it lets go can still
        // reach the list. The pointer is cleared after that, before the fixture's member dies with
        // it.
        OrderModel::TearDown();
        InstallPart(&TSessionParts::NtradeList, nullptr);
    }
    // RegDate packs the year into the high 16 bits and the month and day into a byte each: 0x07E9,
    // 3, 14. RegTime holds the hour above the minute, 10 and 5, in the same manner.
    TFirmDirQuot* FirmQuote(std::uint32_t id, std::uint32_t firm, double buy, std::uint32_t buyQty, double sell,
                            std::uint32_t sellQty, int active = 1) {
        return Create<TFirmDirQuot>(dirGid, id, TFirmDirQuot::Type,
                                    {{"BuyPrice", buy}, {"SellPrice", sell}, {"BuyQty", buyQty}, {"SellQty", sellQty},
                                     {"FirmId", firm}, {"Note", "до пятницы"}, {"Active", active},
                                     {"RegDate", 0x07E9030E}, {"RegTime", 10 << 16 | 5 << 8}});
    }
    // An instrument of 0 stands for the bond; another number, such as 777, makes an obligation
    // that a search for the bond must pass over. The 2.5 is the figure NtradeLastDealDisp is
    // expected to find.
    TNtrade* Obligation(std::uint32_t id, int status, std::uint32_t instrument = 0) {
        return Create<TNtrade>(15, id, TNtrade::Type,
                               {{"InstrId", instrument ? instrument : bond->ObjID}, {"FirmId", 7}, {"MinQty", 1000},
                                {"SpredPC", 1.5}, {"ViolationStatus", status}, {"LastDealPriceDisp", 2.5}});
    }

    std::uint32_t dirGid = 0;
    // Owned by the fixture; the session part holds its address, which is why TearDown has to take
    // it back.
    TNtradeList obligations;
};

TEST_F(Quotes, AFirmsQuotationShowsItsFirmPricesNoteAndState) {
    TFirmDirQuot* q = FirmQuote(501, 8, 99.5, 1000, 101.25, 2500);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(Col(*q, 14), "Beta Invest");
    EXPECT_EQ(Col(*q, 31), "99.5000");
    EXPECT_EQ(Col(*q, 32), "101.2500");
    EXPECT_EQ(Col(*q, 47), "1 000");
    EXPECT_EQ(Col(*q, 48), "2 500");
    EXPECT_EQ(Col(*q, 82), "до пятницы");
    EXPECT_EQ(Col(*q, 228), "+");
    EXPECT_TRUE(q->IsShown());
    EXPECT_EQ(q->OwnerInstrument(), bond);
    // Inactive: kept in its group, not shown.
    q = Change<TFirmDirQuot>(dirGid, 501, TFirmDirQuot::Type, {{"Active", 0}});
    // The test goes on with the item Change returned, and the group must hold that same one under
    // 501.
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(Col(*q, 228), "-");
    EXPECT_FALSE(q->IsShown());
    EXPECT_EQ(bond->DirQuotGroup->FindById(501), q);
}

TEST_F(Quotes, TheServersRowsCarryTheirLabelsAndColoursAlways) {
    auto* best = Create<TBestDirQuot>(dirGid, 511, TBestDirQuot::Type, {{"BuyPrice", 100.0}, {"SellQty", 7}});
    auto* avg = Create<TAvgDirQuot>(dirGid, 512, TAvgDirQuot::Type, {{"BuyPrice", 99.0}});
    ASSERT_NE(best, nullptr);
    ASSERT_NE(avg, nullptr);
    EXPECT_EQ(Col(*best, 14), "The Best");
    EXPECT_EQ(Col(*avg, 14), "Avg/Total");
    EXPECT_EQ(Col(*best, 31), "100.0000");
    EXPECT_EQ(Col(*best, 48), "7");
    // These rows have no note column at all, which is not the same as an empty note.
    EXPECT_EQ(Col(*best, 82), "<none>");
    EXPECT_EQ(best->RowColor(), 0x0000FFu);
    EXPECT_EQ(avg->RowColor(), 0x008000u);
    // Neither row was sent an Active field, yet both count as active and are shown, unlike a
    // firm's quotation with Active 0.
    EXPECT_TRUE(best->IsActive());
    EXPECT_TRUE(avg->IsShown());
}

TEST_F(Quotes, AGroupKeepsAvgTheBestAndTheFirmsByNameNeverEqual) {
    FirmQuote(503, 8, 1, 1, 2, 2);    // "Beta Invest"
    // The key is built from the quotation's number, 502, and not from the firm's number, 99.
    FirmQuote(502, 99, 1, 1, 2, 2);   // an unknown firm: "ID502"
    FirmQuote(504, 7, 1, 1, 2, 2);    // "Alfa"
    Create(dirGid, 511, TBestDirQuot::Type, {});
    Create(dirGid, 512, TAvgDirQuot::Type, {});
    std::vector<TDirQuot*> rows;
    // The rows are fetched in neither sorted nor creation order; the indexes in the order list
    // below refer to this sequence, so 4 is row 512 and 1 is row 502.
    for (std::uint32_t id : {504u, 502u, 503u, 511u, 512u})
        rows.push_back(dynamic_cast<TDirQuot*>(bond->DirQuotGroup->FindById(id)));
    for (TDirQuot* r : rows) ASSERT_NE(r, nullptr);
    std::vector<std::string> keys;
    for (TDirQuot* r : rows) keys.push_back(r->SortKey());
    EXPECT_EQ(keys, (std::vector<std::string>{"Alfa", "ID502", "Beta Invest", "!", " "}));
    // The substitute key serves the sorting alone: the firm column of the unknown firm stays
    // empty.
    EXPECT_EQ(Col(*rows[1], 14), "");
    // Byte order: " " < "!" < "Alfa" < "Beta Invest" < "ID502"; never 0, even with itself.
    const std::vector<int> order = {4, 3, 0, 2, 1};
    // Every ordered pair is compared both ways. With i = 0 and j = 1, " " against "!" gives -1,
    // and the reverse gives 1; i = j also gives 1.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = 0; j < order.size(); ++j)
            EXPECT_EQ(rows[order[i]]->Compare(*rows[order[j]], 0), i < j ? -1 : 1) << i << " " << j;
}

TEST_F(Quotes, BuyAndSellOpenTheDirectDialogOnTheOtherSide) {
    TFirmDirQuot* q = FirmQuote(502, 99, 99.5, 10, 101, 20);
    EXPECT_EQ(q->ActName(1), Str(117));
    EXPECT_EQ(q->ActName(2), Str(118));
    EXPECT_EQ(q->ActName(3), std::nullopt);
    // A firm the terminal does not know is still addressed by its number.
    EXPECT_EQ(q->BuyerFirmId(), 99);
    EXPECT_EQ(q->SellerFirmId(), 99);
    q->DoAction(1);
    q->DoAction(2);
    q->DoAction(3);
    ASSERT_EQ(orderDialogs.shows.size(), 2u);
    // Command 1 must pass quote direction 0 and command 2 direction 1, hence n on both sides.
    // Command 3 has no name and opens nothing, so the count stays at two.
    for (int n = 0; n < 2; ++n) {
        const TDlgShow& s = orderDialogs.shows[static_cast<std::size_t>(n)].show;
        EXPECT_EQ(orderDialogs.shows[static_cast<std::size_t>(n)].dialog, "direct");
        EXPECT_EQ(s.mode, 0);
        EXPECT_EQ(s.instrumentId, bond->ObjID);
        EXPECT_EQ(s.source.gid, dirGid);
        EXPECT_EQ(s.source.objId, 502u);
        EXPECT_EQ(s.quoteDirection, n);
    }
    // Adding or editing any row runs the direct quotes command.
    auto* best = Create<TBestDirQuot>(dirGid, 511, TBestDirQuot::Type, {});
    best->AddItem();
    q->Properties();
    EXPECT_EQ(orderDialogs.shows.size(), 4u);
    EXPECT_EQ(orderDialogs.shows[2].dialog, "dirquotcmd");
    EXPECT_EQ(orderDialogs.shows[3].dialog, "dirquotcmd");
}

struct StatusCase {
    int status;
    const char* letter;
    std::uint32_t color;
};

class Violations : public Quotes, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Violations, ShowTheirLetterAndColour) {
    const StatusCase& c = GetParam();
    TNtrade* n = Obligation(601, c.status);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Col(*n, 235), c.letter);
    EXPECT_EQ(n->RowColor(), c.color);
}

// Letter and colour part ways: from 2 on each status listed shows "V", but 2, 3 and 5 are coloured
// while 6 and 9 fall back to 0.
INSTANTIATE_TEST_SUITE_P(Obligations, Violations,
                         ::testing::Values(StatusCase{0, "N", 0}, StatusCase{1, "S", 0x0000FF},
                                           StatusCase{2, "V", 0x000080}, StatusCase{3, "V", 0x000080},
                                           StatusCase{5, "V", 0x000080}, StatusCase{6, "V", 0},
                                           StatusCase{9, "V", 0}));

TEST_F(Quotes, AnObligationShowsItsInstrumentFirmAndFigures) {
    TNtrade* n = Obligation(601, 0);
    // The change names no MinQty or SpredPC, so columns 86 and 211 below still show the 1000 and
    // 1.5 the obligation was created with.
    n = Change<TNtrade>(15, 601, TNtrade::Type,
                        {{"BuyPrice", 99.5}, {"BuyQty", 1500}, {"SellPrice", 100.0}, {"CurSpread", 0.5},
                         {"StartDate", 0x07E90301}, {"EndDate", 0x07E9031F}});
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(Col(*n, 9), bond->Name());
    EXPECT_EQ(Col(*n, 14), "Alfa");
    EXPECT_EQ(Col(*n, 140), "1 500");
    EXPECT_EQ(Col(*n, 86), "1 000");
    EXPECT_EQ(Col(*n, 210), "0.5000");
    EXPECT_EQ(Col(*n, 211), "1.5000");
    EXPECT_EQ(Col(*n, 236), "01.03.2025");
    EXPECT_EQ(Col(*n, 237), "31.03.2025");
    EXPECT_EQ(Col(*n, 246), "");
    EXPECT_EQ(n->OwnerInstrument(), bond);
    EXPECT_TRUE(n->BelongsTo(15));
    EXPECT_FALSE(n->BelongsTo(4));
}

TEST_F(Quotes, TheListHoldsEveryObligationUntilItIsFreed) {
    // The obligation of the other instrument comes first, so a look-up that just took the head of
    // the list would fail here.
    Obligation(601, 0, 777);
    Obligation(602, 0);
    Obligation(603, 0);
    ASSERT_EQ(obligations.Items().size(), 3u);
    // Both 602 and 603 are for the bond and the earlier one answers; once 602 is freed, 603 takes
    // its place, and after that nothing is found and the figure is 0.
    EXPECT_EQ(obligations.ForInstrument(bond->ObjID)->ObjID, 602u);
    EXPECT_EQ(NtradeLastDealDisp(bond->ObjID), 2.5);
    EXPECT_EQ(NtradeLastDealDisp(12345), 0);
    Delete(15, 602);
    ASSERT_EQ(obligations.Items().size(), 2u);
    EXPECT_EQ(obligations.ForInstrument(bond->ObjID)->ObjID, 603u);
    Delete(15, 603);
    EXPECT_EQ(obligations.ForInstrument(bond->ObjID), nullptr);
    EXPECT_EQ(NtradeLastDealDisp(bond->ObjID), 0);
    // The prototype never joins.
    EXPECT_EQ(obligations.Items().size(), 1u);
}

TEST_F(Quotes, ObligationsOrderByTheirColumnTextThenByNumber) {
    TNtrade* a = Obligation(601, 0);
    TNtrade* b = Obligation(602, 1);
    TNtrade* c = Obligation(603, 0);
    EXPECT_EQ(a->Compare(*c, 0), -1);  // the same instrument: by number
    EXPECT_EQ(c->Compare(*a, 0), 1);
    // Compared with itself a row gives 1, not 0; a tie in text never makes two rows equal.
    EXPECT_EQ(a->Compare(*a, 0), 1);
    EXPECT_EQ(a->Compare(*b, 235), -1);  // "N" < "S"
    // The text decides before the number: "S" comes after "N" although 602 is below 603.
    // CompareText leaves the number out, so it does answer 0 for equal letters.
    EXPECT_EQ(b->Compare(*c, 235), 1);
    EXPECT_EQ(a->CompareText(*c, 235), 0);
    EXPECT_EQ(a->CompareText(*b, 235), -1);
}

TEST_F(Quotes, TheDefaultActionNeedsAnInstrumentOpenToBothSides) {
    TNtrade* n = Obligation(601, 0);
    TSector* sector = bond->GetSector();
    ASSERT_NE(sector, nullptr);
    // The caption follows the sector's switch: with it off no default action is offered.
    sector->BLimOrderEnabled = 0;
    EXPECT_EQ(n->DefaultActionCaption(), std::nullopt);
    sector->BLimOrderEnabled = 1;
    EXPECT_EQ(n->DefaultActionCaption(), std::string("Подать двойную заявку"));

    AsUser trader(utTrader);
    ChangeState(3);
    bond->SetActive(true);
    // State and activity are set right first, so the blocked flag is the one thing left to refuse
    // the order.
    bond->Flags[0] = 1;  // blocked
    n->DefaultAction();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(865));
    EXPECT_TRUE(orderDialogs.shows.empty());
    bond->Flags[0] = 0;
    n->DefaultAction();
    ASSERT_EQ(orderDialogs.shows.size(), 1u);
    EXPECT_EQ(orderDialogs.shows[0].dialog, "border");
    EXPECT_EQ(orderDialogs.shows[0].show.instrumentId, bond->ObjID);
    EXPECT_EQ(orderDialogs.shows[0].show.source.objId, 601u);
    EXPECT_EQ(orderDialogs.shows[0].show.source.gid, 15u);
    // An instrument that is not active is refused as a blocked one.
    bond->SetActive(false);
    // The flag is clear by now, so the refusal comes from the inactivity alone: a second box is
    // shown and the dialog count stays at one.
    n->DefaultAction();
    EXPECT_EQ(orderDialogs.shows.size(), 1u);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, Str(865));
}

TEST_F(Quotes, AddAndPropertiesOpenTheObligationDialog) {
    TNtrade* n = Obligation(601, 0);
    n->AddItem();
    n->Properties();
    ASSERT_EQ(orderDialogs.shows.size(), 2u);
    // Adding passes item number 0, for there is no obligation yet, while properties pass 601; both
    // hand the dialog the firm of the row, 7.
    EXPECT_EQ(orderDialogs.shows[0].show.item.objId, 0u);
    EXPECT_EQ(orderDialogs.shows[1].show.item.objId, 601u);
    EXPECT_EQ(orderDialogs.ntradeFirms, (std::vector<std::uint32_t>{7, 7}));
    // Properties put the obligation's values into the dialog's controls first.
    EXPECT_EQ(orderfakes::Dialogs::Edit(orderDialogs.ntrade.MinQty).Text(), "1000");
    EXPECT_EQ(orderfakes::Dialogs::Edit(orderDialogs.ntrade.SpredPC).Text(), "1.5000");
}

}  // namespace
}  // namespace markettest
