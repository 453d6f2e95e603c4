/*
 * Builds the account tree the positions tests run on by applying create letters to the market
 * model and handing back the objects that result. The setup loads the market, adds three bonds and
 * then the trade accounts; each account carries the number of the group its positions are put in,
 * which joins the two. Tests call the same helpers later to imitate accounts and positions that
 * arrive while they run.
 */
#include "tests/documents/PositionsFixture.h"

#include "core/WndInfo.h"
#include "market/Accounts.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"

namespace positionstest {

using markettest::ApplyObject;
using markettest::ObjectFrame;

void PositionsFixture::SetUp() {
    // The base goes first: the letters below are applied to the model it prepares.
    MarketModel::SetUp();
    // The golden stock market, sector and group (instruments in 104).
    ASSERT_TRUE(As<TMarket>(Apply("object_market_full")));
    ASSERT_TRUE(As<TSector>(Apply("object_sector_full")));
    ASSERT_TRUE(As<TGroup>(Apply("object_group_full")));
    const char* bonds[][2] = {{"BOND1", "Bond one"}, {"BOND2", "Bond two"}, {"BOND3", "Bond three"}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto* bond = As<TInstrument>(ApplyObject(marketletters::InstrumentBody(104, 301 + i, 3000 + 10 * i)));
        ASSERT_TRUE(bond);
        // A file's entry names the bond by ExtCode, while the row of a position already held shows
        // the short name.
        bond->ExtCode = bonds[i][0];
        bond->ShortName = bonds[i][1];
    }
    TradeAccount(11, "ST1", 150, 1, 0);
    Position(150, 501, "", 100, 1);
    Position(150, 502, "BOND1", 250);
    TradeAccount(12, "ST2", 151, 1, 0);
    Position(151, 511, "", 50, 1);
    Position(151, 512, "", 0, 3);
    TradeAccount(13, "OWN1", 152, 1, 1);
    Position(152, 521, "", 1000, 1);
    // The sum checks compare the clients' KZT entries on the stock market with this 30: 18 for ST1
    // and 12 for ST2 just pass.
    Position(152, 522, "", 30, 2);
    Position(152, 523, "", 5, 3);
    Position(152, 524, "", 8, 4);
    TradeAccount(14, "FT1", 153, 2, 0);
    Position(153, 531, "", 0, 1);
    TradeAccount(16, "FTOWN", 154, 2, 1);
    Position(154, 541, "", 12, 2);
    TradeAccount(17, "FT2", 155, 2, 0);
    Position(155, 551, "", 0, 1);
}

TTrdAcc* PositionsFixture::TradeAccount(std::uint32_t id, const std::string& code, std::uint32_t positionsGid,
                                        int marketKind, char own) {
    ObjectFrame f = ObjectFrame::Create(19, id, TTrdAcc::Type);
    // The fields go out by position, without names, so adding or moving one shifts the meaning of
    // those after it.
    f.Long(static_cast<std::int32_t>(positionsGid)).Long(0).Text(code).Char(0);
    f.Char(0).Char(0).Char(0).Char(0);                       // ChkObj, Avtomat, Blocked, ChkLim
    f.Long(1).Long(0).Long(2).Long(1).Long(1).Long(marketKind);  // ACCKIND .. MarktType
    f.Char(1).Char(own).Char(0).Char(0).Long(0);             // ShowPos, Own, ChkPos, MngPos, STAT
    f.Char(0).Char(0).Char(1);                               // ChkPosInstr, posMSPD, Status
    return As<TTrdAcc>(Apply(f));
}

TPosAcc* PositionsFixture::Position(std::uint32_t gid, std::uint32_t id, const std::string& code, double inPos,
                                    int money) {
    ObjectFrame f = ObjectFrame::Create(gid, id, TPosAcc::Type);
    f.Text(code).Double(inPos).Double(0).Double(0).Double(0).Double(0);
    for (int i = 0; i < 8; ++i) f.Double(0);
    // At most one of the four flags is set: money 2 gives 0, 1, 0, 0, and the default 0 leaves a
    // plain instrument position.
    f.Char(money == 1).Char(money == 2).Text("").Double(0).Double(0).Char(money == 3).Char(money == 4);
    for (int i = 0; i < 8; ++i) f.Double(0);
    return As<TPosAcc>(Apply(f));
}

// Gives null when the item is missing or is not a position.
TPosAcc* PositionsFixture::PositionById(std::uint32_t id) {
    return dynamic_cast<TPosAcc*>(FindItem(wtPosAccounts, id));
}

}  // namespace positionstest
