#include "tests/market/InstrumentModel.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "tests/support/SessionState.h"

namespace markettest {

void InstrumentModel::SetUp() {
    MarketModel::SetUp();
    previousClock_ = InstallPart(&TProgramParts::Clock, &clock);
}

void InstrumentModel::TearDown() {
    // The tree is deleted while the fake clock is still installed; the previous clock returns only
    // afterwards.
    MarketModel::TearDown();
    InstallPart(&TProgramParts::Clock, previousClock_);
    testenv::SetServerDate(0);
    testenv::SetServerTime(0);
}

void InstrumentModel::Load() {
    login.session.State.TradeDate = 0x07E9030E;  // 14 March 2025
    testenv::SetServerTime(12 << 16);
    Apply("object_market_full");
    Apply("object_sector_full");
    Apply("object_group_full");
    bond = As<TInstrument>(Apply("object_instrument_full"));
    ASSERT_NE(bond, nullptr);
}

FakeOrder* InstrumentModel::AddOrder(std::uint32_t id, double price, std::uint16_t type) {
    auto* order = new FakeOrder(id, bond->OrderGroup, type, price, orders);
    EXPECT_EQ(bond->OrderGroup->Add(order), 0);
    return order;
}

FakeQuot* InstrumentModel::AddQuot(std::uint32_t id, double price, std::int32_t buy, std::int32_t sell) {
    auto* quot = new FakeQuot(id, bond->QuotGroup, price, buy, sell);
    EXPECT_EQ(bond->QuotGroup->Add(quot), 0);
    return quot;
}

void InstrumentModel::ChangeState(int state) {
    Apply(ObjectFrame::Change(104, bond->ObjID, {TInstrument::StateBit}).Char(static_cast<char>(state)));
}

}  // namespace markettest
