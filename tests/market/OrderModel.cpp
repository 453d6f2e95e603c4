/*
 * Builds the state that the order tests start from and reads back what the terminal sends. SetUp()
 * installs the trading lists and then loads the instrument's tree; accounts and firms go into the
 * root groups 19 and 4, either as small fakes or as a server frame. Orders and lines arrive as
 * frames made from field names. Requests recorded by the fake protocol are decoded through Sent,
 * after a check that they carry a single field.
 */
#include "tests/market/OrderModel.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ItemGroup.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "market/TradingSupport.h"

namespace markettest {

namespace {

// Offers only what orders ask of an account: its name in column 2, its firm and whether it needs
// confirmation.
class FakeAccount final : public TItem, public ITradeAccountItem {
public:
    FakeAccount(std::uint32_t id, TItemGroup* group, std::string name, std::uint32_t firm, bool confirm)
        : TItem(id, group), name_(std::move(name)), firm_(firm), confirm_(confirm) {
        // The column keeps a pointer to the string, so it must be given the member and not the
        // constructor's parameter, which has been moved from.
        AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &name_, 15));
    }
    TWndType WndType() const override { return wtTrdAccounts; }
    bool RequiresConfirmation() const override { return confirm_; }
    std::uint32_t AccountFirmId() const override { return firm_; }

private:
    std::string name_;
    std::uint32_t firm_;
    bool confirm_;
};

// Stands in for a firm in the same way, with its nick and its broker's number.
class FakeFirm final : public TItem, public IFirmItem {
public:
    FakeFirm(std::uint32_t id, TItemGroup* group, std::string name, std::string nick, std::uint32_t broker)
        : TItem(id, group), name_(std::move(name)), nick_(std::move(nick)), broker_(broker) {
        AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &name_, 15));
    }
    TWndType WndType() const override { return wtFirms; }
    std::string FirmNickName() const override { return nick_; }
    std::uint32_t BrokerFirmId() const override { return broker_; }

private:
    std::string name_, nick_;
    std::uint32_t broker_;
};

}  // namespace

// The packet reads from `block`, so the block has to be filled first. Reading the mask moves the
// reader on to the first field.
OrderModel::Sent::Sent(const marketfakes::Protocol::Change& change)
    : block(TData::FromBody(change.body.data(), change.body.size())) {
    packet.SetBody(&block);
    TMask mask;
    packet.GetMask(mask);
}

namespace {

// A missing request fails the test and returns false, so the callers never index past the end. A
// wrong set of bits is reported too, but the value is still read.
bool OnlyBit(const marketfakes::Protocol& protocol, int bit, std::size_t index) {
    EXPECT_GT(protocol.changes.size(), index);
    if (protocol.changes.size() <= index) return false;
    EXPECT_EQ(protocol.changes[index].bits, (std::vector<int>{bit}));
    return true;
}

}  // namespace

std::int32_t OrderModel::SentLong(int bit, std::size_t index) {
    if (!OnlyBit(protocol, bit, index)) return -1;
    Sent sent(protocol.changes[index]);
    return sent.Long();
}

int OrderModel::SentChar(int bit, std::size_t index) {
    if (!OnlyBit(protocol, bit, index)) return -1;
    Sent sent(protocol.changes[index]);
    // Going through unsigned char keeps the result within 0 to 255, so -1 can only mean that the
    // request is missing.
    return static_cast<unsigned char>(sent.Char());
}

// The assertions return from this helper only; the test that called it runs on with the failure
// recorded.
void OrderModel::EndFirstUpdate() {
    // Nothing in flight any more, and nothing left to ask for.
    TSession* session = CurrentSession();
    ASSERT_NE(session, nullptr);
    session->Refresh.Idle();
    session->Refresh.Resume();
    ASSERT_FALSE(session->Refresh.FirstUpdatePending());
}

void OrderModel::NewLogin() {
    TSession* session = CurrentSession();
    ASSERT_NE(session, nullptr);
    session->Refresh.ResetGroupRefresh();
}

void OrderModel::SetUp() {
    InstrumentModel::SetUp();
    // The lists must be in place before Load() applies the first frames.
    InstallPart(&TSessionParts::TradingLists, &lists);
    Load();
}

void OrderModel::TearDown() {
    // The tree goes first, while the lists are still installed, and the pointer to them is cleared
    // afterwards.
    InstrumentModel::TearDown();
    InstallPart(&TSessionParts::TradingLists, nullptr);
}

// QuotQuantity is set to the full quantity, not to the rest.
TLimOrder* OrderModel::Limit(std::uint32_t id, double price, std::uint32_t quantity, std::uint32_t rest, int state,
                             std::uint32_t quot, int direction) {
    return Create<TLimOrder>(OrderGid, id, TLimOrder::Type,
                             {{"Number", id}, {"Direction", direction}, {"Price", price}, {"Quantity", quantity},
                              {"RestQuantity", rest}, {"QuotQuantity", quantity}, {"State", state}, {"QuotId", quot}});
}

TQuot* OrderModel::Line(std::uint32_t id, double price, std::uint32_t sell, std::uint32_t buy, int mark) {
    return Create<TQuot>(QuotGid, id, TQuot::Type,
                         {{"Price", price}, {"SellVolume", sell}, {"BuyVolume", buy}, {"Mark", mark}});
}

TItem* OrderModel::Account(std::uint32_t id, const std::string& name, std::uint32_t firm, bool reqConfirm) {
    TItemGroup* group = Root(19);
    auto* account = new FakeAccount(id, group, name, firm, reqConfirm);
    // The group takes over the new item; nothing here deletes it.
    EXPECT_EQ(group->Add(account), 0);
    return account;
}

TItem* OrderModel::TradeAccount(std::uint32_t id, const std::string& name, std::uint32_t positionsGid,
                                bool reqConfirm) {
    // Unlike Create(), this frame is written by position, so the values must keep the order and
    // width in which the account reads them.
    ObjectFrame f = ObjectFrame::Create(19, id, 23);
    f.Long(static_cast<std::int32_t>(positionsGid)).Long(0).Text(name).Char(reqConfirm ? 1 : 0);
    f.Char(0).Char(0).Char(0).Char(0);                          // ChkObj, Avtomat, Blocked, ChkLim
    f.Long(1).Long(0).Long(2).Long(1).Long(1).Long(1);          // ACCKIND .. MarktType
    f.Char(1).Char(0).Char(0).Char(0).Long(0).Char(0).Char(0);  // ShowPos .. posMSPD
    f.Char(0);                                                  // settlement status
    return Apply(f);
}

TItem* OrderModel::Firm(std::uint32_t id, const std::string& name, const std::string& nick, std::uint32_t broker) {
    TItemGroup* group = Root(4);
    auto* firm = new FakeFirm(id, group, name, nick, broker);
    EXPECT_EQ(group->Add(firm), 0);
    return firm;
}

void OrderModel::TwoFirms(std::uint32_t betaBroker) {
    Account(12, "ALFA-01", 7);
    Account(13, "BETA-01", 8);
    Firm(7, "Alfa", "ALFA");
    Firm(8, "Beta Invest", "BETA", betaBroker);
}

}  // namespace markettest
