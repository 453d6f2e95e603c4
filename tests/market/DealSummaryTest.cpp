// The deal summaries the printed reports walk: a firm's totals, the firms
// with deals, a firm's deals one by one, whether a deal of a kind exists,
// and the instruments of a sector.
#include <gtest/gtest.h>

#include <string>

#include "market/Instrument.h"
#include "tests/market/InstrumentModel.h"

namespace markettest {
namespace {

// Hands its constructor's values back through the deal row interface, so the summaries are tested
// against that interface alone, without the real deal classes and their letters.
class FakeDeal final : public TItem, public IDealRow {
public:
    FakeDeal(std::uint32_t id, TItemGroup* group, std::uint32_t firm, std::uint32_t account, int kind, int direction,
             std::uint32_t quantity, double price, int state, bool direct = false)
        : TItem(id, group), firm_(firm), account_(account), kind_(kind), direction_(direction), quantity_(quantity),
          price_(price), state_(state), direct_(direct) {}
    TWndType WndType() const override { return wtDeals; }
    std::uint16_t ObjType() const override { return direct_ ? 41 : 27; }
    int DealState() const override { return state_; }
    std::uint32_t DealFirmId() const override { return firm_; }
    std::uint32_t DealTrdAccId() const override { return account_; }
    int DealKind() const override { return kind_; }
    int DealDirection() const override { return direction_; }
    std::uint32_t DealQuantity() const override { return quantity_; }
    double DealPrice() const override { return price_; }
    // The serial equals the object number, so a row with serial 3 can be traced straight to deal 3
    // of the set-up.
    std::uint32_t DealSerial() const override { return ObjID; }
    std::string DealAccountName() const override { return "ACC" + std::to_string(account_); }
    std::string DealUserNick() const override { return "trader"; }
    bool IsDirectDeal() const override { return direct_; }
    // The direct-deal texts are returned for every deal, direct or not. An empty partner in a row
    // therefore shows that the walk left the text out, not that the deal had none.
    std::string DealPartnerFirm() const override { return "PARTNER"; }
    std::string DealSettleDateText() const override { return "20.03.2025"; }
    std::string DealSettlementsText() const override { return "DVP"; }

private:
    std::uint32_t firm_, account_;
    int kind_, direction_;
    std::uint32_t quantity_;
    double price_;
    int state_;
    bool direct_;
};

// Firms of group 4 by number.
class FakeFirm final : public TItem {
public:
    using TItem::TItem;
    // The tests look firms up by this window type and their number.
    TWndType WndType() const override { return wtFirms; }
};

class DealSummaries : public InstrumentModel {
protected:
    void SetUp() override {
        InstrumentModel::SetUp();
        Load();
        for (std::uint32_t id : {7u, 8u, 9u}) ASSERT_EQ(Root(4)->Add(new FakeFirm(id, Root(4))), 0);
        // After the number come firm, account, kind, direction, quantity and price; direction 0
        // counts as bought and 1 as sold. Firm 7 thus has 10 bought and 4 sold of kind 0, and 5
        // bought of kind 1. The totals below depend on these numbers.
        Deal(1, 7, 70, 0, 0, 10, 100);
        Deal(2, 7, 71, 0, 1, 4, 101);
        Deal(3, 7, 70, 1, 0, 5, 99, 0, true);
        Deal(4, 8, 80, 0, 0, 3, 100, 1);  // waits for confirmation
        Deal(5, 9, 90, 1, 1, 2, 98, 0, false);  // a repo deal
    }
    void Deal(std::uint32_t id, std::uint32_t firm, std::uint32_t account, int kind, int direction, std::uint32_t qty,
              double price, int state = 0, bool direct = false) {
        ASSERT_EQ(bond->DealGroup->Add(new FakeDeal(id, bond->DealGroup, firm, account, kind, direction, qty, price,
                                                    state, direct)),
                  0);
    }
};

TEST_F(DealSummaries, TotalsOfAFirmByKindAndAccount) {
    TFirmDealTotals t;
    t.firm = FindItem(wtFirms, 7);
    t.ordinaryOnly = true;
    t.kind = 1;  // ignored with ordinary only
    EXPECT_TRUE(bond->SumFirmDeals(t));
    EXPECT_EQ(t.buyQuantity, 10u);
    // The amounts are quantity times price: 10 at 100 gives 1000, and 4 at 101 gives 404. Deal 3
    // is of kind 1 and stays out.
    EXPECT_EQ(t.sellQuantity, 4u);
    EXPECT_DOUBLE_EQ(t.buyAmount, 1000);
    EXPECT_DOUBLE_EQ(t.sellAmount, 404);
    t.ordinaryOnly = false;
    EXPECT_TRUE(bond->SumFirmDeals(t));
    // Kind 1 now counts and only deal 3 matches. The sums start again at each call: 5, not 15.
    EXPECT_EQ(t.buyQuantity, 5u);
    EXPECT_EQ(t.sellQuantity, 0u);
    // A stand-alone item with the account's number and window type is enough for the filter; it is
    // not added to any group here.
    struct Account final : public TItem {
        using TItem::TItem;
        TWndType WndType() const override { return wtTrdAccounts; }
    } account(71, Root(19));
    t.account = &account;
    t.ordinaryOnly = true;
    EXPECT_TRUE(bond->SumFirmDeals(t));
    EXPECT_EQ(t.buyQuantity, 0u);
    // Account 71 has deal 2 alone, so the 10 bought on account 70 drop out.
    EXPECT_EQ(t.sellQuantity, 4u);
}

TEST_F(DealSummaries, FirmsWithDealsSkipThoseWithOnlyUnconfirmedOnes) {
    TFirmDealTotals t;
    // This leaves out firm 9 as well, whose one deal is of kind 1; firm 8 falls out because its
    // only deal has state 1. The structure doubles as the cursor, its firm moving on with each
    // call.
    t.ordinaryOnly = true;
    std::vector<std::uint32_t> firms;
    while (bond->NextFirmWithDeals(t)) firms.push_back(t.firm->ObjID);
    EXPECT_EQ(firms, (std::vector<std::uint32_t>{7}));
}

TEST_F(DealSummaries, AFirmsDealsOneByOneWithTheDirectDealsTexts) {
    TFirmDealRow row;
    row.firm = FindItem(wtFirms, 7);
    row.kind = 1;
    ASSERT_TRUE(bond->NextFirmDeal(row));
    EXPECT_EQ(row.serial, 3u);
    // Deal 3 is firm 7's only deal of kind 1: 5 at 99 makes 495. The next call on the same row
    // therefore finds nothing.
    EXPECT_DOUBLE_EQ(row.amount, 495);
    EXPECT_EQ(row.accountName, "ACC70");
    EXPECT_EQ(row.partnerFirm, "PARTNER");
    EXPECT_EQ(row.settlements, "DVP");
    EXPECT_FALSE(bond->NextFirmDeal(row));
    // A new row starts the walk from the beginning; the one above has already reached its end.
    TFirmDealRow repo;
    repo.firm = FindItem(wtFirms, 9);
    repo.kind = 1;
    ASSERT_TRUE(bond->NextFirmDeal(repo));
    EXPECT_EQ(repo.partnerFirm, "") << "repo deals carry no direct-deal texts";
}

TEST_F(DealSummaries, HasDealByFirmAccountOrAny) {
    EXPECT_TRUE(bond->HasDeal(nullptr, 1));
    EXPECT_TRUE(bond->HasDeal(FindItem(wtFirms, 7), 0));
    EXPECT_FALSE(bond->HasDeal(FindItem(wtFirms, 8), 0)) << "only a deal that waits";
    // An instrument is neither a firm nor an account, and is refused with an exception rather than
    // answered with false.
    EXPECT_THROW(bond->HasDeal(bond, 0), Exception);
    bond->DealGroup = nullptr;
    EXPECT_THROW(bond->HasDeal(nullptr, 0), Exception);
    // The link to the deal group is restored by the group's number, so the instrument is whole
    // again when the test ends.
    bond->DealGroup = FindGroup(2001);
}

TEST_F(DealSummaries, InstrumentsOfASector) {
    // The second instrument is placed in the bond's sector under another group, and the cursor
    // must return both.
    ApplyObject(InstrumentBody(104, 1006, 3001));
    TSectorInstrCursor cursor;
    cursor.sector = bond->GetSector();
    std::vector<std::uint32_t> found;
    while (NextInstrOfSector(cursor)) found.push_back(cursor.instrument->ObjID);
    EXPECT_EQ(found, (std::vector<std::uint32_t>{1005, 1006}));
    // No quote from the firm is an ordinary null result; only a missing quote group, tried next,
    // raises.
    EXPECT_EQ(bond->FindFirmDirQuot(7), nullptr);
    TItemGroup* quotes = bond->DirQuotGroup;
    bond->DirQuotGroup = nullptr;
    EXPECT_THROW(bond->FindFirmDirQuot(7), Exception) << "an instrument without the group raises";
    bond->DirQuotGroup = quotes;
}

}  // namespace
}  // namespace markettest
