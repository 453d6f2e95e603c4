#pragma once
// An instrument in its tree (the golden market, sector and group, the golden
// coupon bond 1005 of group 104), with stand-ins for the items of its
// sub-groups: orders, quotation lines and deals that record what the
// instrument asks of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/ItemGroup.h"
#include "market/Instrument.h"
#include "platform/Clock.h"
#include "tests/market/MarketModel.h"

namespace markettest {

//! What the stand-in orders were asked to do, by number.
struct OrderLog {
    std::vector<std::uint32_t> withdrawn, confirmed;
    //! The library key each confirmation was sent under, 0 none.
    std::vector<std::int32_t> confirmKeys;
    //! Runs inside a withdrawal or a confirmation, as the wait for its
    //! answer would.
    std::function<void(std::uint32_t)> whileAnswered;
};

class FakeOrder final : public TItem, public IInstrumentOrder {
public:
    FakeOrder(std::uint32_t id, TItemGroup* group, std::uint16_t type, double price, OrderLog& log)
        : TItem(id, group), type_(type), price_(price), log_(log) {}
    TWndType WndType() const override { return wtOrders; }
    std::uint16_t ObjType() const override { return type_; }
    bool ConfirmFor(std::int32_t key) override {
        const std::uint32_t id = ObjID;
        const bool sent = confirmable;
        log_.confirmed.push_back(id);
        log_.confirmKeys.push_back(key);
        if (log_.whileAnswered) log_.whileAnswered(id);  // may free this order
        return sent;
    }
    std::uint32_t OrderNumber() const override { return number; }
    std::int32_t OrderOrd() const override { return ord; }
    double OrderPrice() const override { return price_; }
    std::uint32_t OrderQuantity() const override { return quantity; }
    std::uint32_t OrderQuotQuantity() const override { return quotQuantity; }
    std::uint32_t OrderRestQuantity() const override { return rest; }
    bool ConfirmationPending() const override { return pending; }
    bool MayWithdraw() const override { return withdrawable; }
    void Withdraw() override { WithdrawFor(0); }
    void WithdrawFor(std::int32_t) override {
        const std::uint32_t id = ObjID;
        log_.withdrawn.push_back(id);
        if (log_.whileAnswered) log_.whileAnswered(id);  // may free this order
    }

    std::uint32_t number = 0;
    std::int32_t ord = 0;
    std::uint32_t quantity = 0, quotQuantity = 0, rest = 0;
    bool pending = false;
    //! The user may withdraw it.
    bool withdrawable = true;
    //! Its confirmation command sends a request.
    bool confirmable = true;

private:
    std::uint16_t type_;
    double price_;
    OrderLog& log_;
};

class FakeQuot final : public TItem, public IQuotLine {
public:
    FakeQuot(std::uint32_t id, TItemGroup* group, double price, std::int32_t buy, std::int32_t sell)
        : TItem(id, group), price_(price), buy_(buy), sell_(sell) {}
    TWndType WndType() const override { return wtQuots; }
    std::uint16_t ObjType() const override { return 31; }
    double QuotPrice() const override { return price_; }
    std::int32_t QuotBuyVolume() const override { return buy_; }
    std::int32_t QuotSellVolume() const override { return sell_; }
    std::int32_t QuotRest() const override { return 3; }
    void SetCaption(std::int32_t forcedCloseTime) override { captions.push_back(forcedCloseTime); }
    std::vector<std::int32_t> captions;

private:
    double price_;
    std::int32_t buy_, sell_;
};

class InstrumentModel : public MarketModel {
protected:
    void SetUp() override;
    void TearDown() override;

    //! The golden tree and bond; the user a trader unless the test says otherwise.
    void Load();
    //! An order of the bond's orders group.
    FakeOrder* AddOrder(std::uint32_t id, double price, std::uint16_t type = 53);
    //! A quotation line of the bond's quotation group.
    FakeQuot* AddQuot(std::uint32_t id, double price, std::int32_t buy = 10, std::int32_t sell = 20);
    //! Applies a change of the bond: the state, then more fields by the test.
    void ChangeState(int state);

    FakeClock clock;
    IClock* previousClock_ = nullptr;
    //! The session whose login gave the trading date.
    testenv::ContextSession login;
    TInstrument* bond = nullptr;
    OrderLog orders;
};

}  // namespace markettest
