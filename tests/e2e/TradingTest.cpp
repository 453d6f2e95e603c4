// The trading objects end to end: the simulator's exchange makes orders,
// their quotation lines, removed orders, deals, direct and repo orders met
// into deal pairs and an obligation with its payments; a trader of the
// market logs in over the real socket with every instrument selected, and
// the terminal then holds every one of them with the fields the server
// holds, in the session's lists, and follows the server's later changes.
#include <map>

#include "core/SessionContext.h"
#include "market/MarketHost.h"
#include "market/TradingLists.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/Scenario.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/NullMarket.h"

namespace e2e {
namespace {

// A main window in which every instrument is selected: their orders, lines
// and deals are loaded.
class EverySelected final : public testenv::NullMarketDesk {
public:
    EverySelected() : previous_(InstallPart(&TSessionParts::MarketDesk, this)) {}
    ~EverySelected() override { InstallPart(&TSessionParts::MarketDesk, previous_); }
    EverySelected(const EverySelected&) = delete;
    EverySelected& operator=(const EverySelected&) = delete;
    bool InstrSelected(std::uint32_t) const override { return true; }
    void SetQuotCaption(std::uint32_t, const std::string&, bool) override {}
    TItem* ActiveFirmDirQuot() const override { return nullptr; }

private:
    IMarketDesk* previous_;
};

// The session's lists installed for the test.
class InstalledLists {
public:
    InstalledLists() : previous_(InstallPart(&TSessionParts::TradingLists, &lists)) { lists.NewLogin(); }
    ~InstalledLists() { InstallPart(&TSessionParts::TradingLists, previous_); }
    InstalledLists(const InstalledLists&) = delete;
    InstalledLists& operator=(const InstalledLists&) = delete;
    TTradingLists lists;

private:
    TTradingLists* previous_;
};

// Every class of trading object the exchange made, with the count the
// server holds: lines, live and removed limit, direct and repo orders,
// deals of the three kinds, the obligation and its payments.
constexpr int kTradingClasses[] = {31, 53, 55, 59, 61, 77, 78, 27, 41, 79, 80, 110};

//! The counts of the trading classes alone.
std::map<int, int> OfTrading(const std::map<int, int>& counts) {
    std::map<int, int> out;
    for (int type : kTradingClasses) out[type] = counts.count(type) ? counts.at(type) : 0;
    return out;
}

class Trading : public E2eTest {
protected:
    using Fields = std::vector<std::pair<const char*, double>>;

    //! An order request of the trader's firm (mine) or of the other firm.
    std::uint32_t Order(sim::Server& s, int type, bool mine, const Fields& fields) {
        const sim::TypeDef& t = *s.store().catalogue().Find(type);
        sim::Values v = sim::Catalogue::Blank(t);
        for (const auto& [name, value] : fields) {
            const int f = t.Find(name);
            if (f < 0) {
                ADD_FAILURE() << t.cls << " has no " << name;
                continue;
            }
            if (t.fields[static_cast<std::size_t>(f)].layout.at(0) == sim::Prim::Double)
                v.SetReal(t, f, value);
            else
                v.SetInt(t, f, static_cast<std::int64_t>(value));
        }
        std::uint32_t id = 0;
        EXPECT_EQ(s.exchange().Create(Who(mine), type, orderGroup, std::move(v), &id), 0) << t.cls;
        return id;
    }
    sim::Requester Who(bool mine) const {
        sim::Requester who;
        who.userId = keys.at(mine ? "trader" : "oper");
        who.firmId = keys.at(mine ? "firm" : "blockedFirm");
        who.kind = mine ? 3 : 2;
        return who;
    }
    //! A change of one integer field by the other firm's user.
    std::uint16_t Change(sim::Server& s, std::uint32_t id, const char* field, std::int64_t value, bool mine = false) {
        sim::Object& o = *s.store().Find(id);
        sim::Values v = o.values;
        const int f = o.Field(field);
        v.SetInt(*o.def, f, value);
        sim::Mask m;
        m.Set(f);
        return s.exchange().Change(Who(mine), o.gid, o.id, v, m);
    }

    //! The market's trading: every kind of order, line, deal and obligation.
    void Trade() {
        OnServer([&](sim::Server& s) {
            const sim::Object& instr = *s.store().Find(keys.at("instr"));
            orderGroup = s.store().SubGroup(instr, "OrderGroup")->gid;
            const double firm = keys.at("firm");
            const double closeDate = sim::AddDays(simtest::kTradeDate, 30);
            // Limit orders on both sides, two of one price on one line; one
            // withdrawn; one partly filled by a crossing order (a deal pair).
            Order(s, 53, true, {{"Direction", 0}, {"Price", 99.5}, {"Quantity", 10}});
            Order(s, 53, false, {{"Direction", 1}, {"Price", 101}, {"Quantity", 5}});
            Order(s, 53, true, {{"Direction", 1}, {"Price", 101}, {"Quantity", 7}});
            withdrawn = Order(s, 53, true, {{"Direction", 0}, {"Price", 98}, {"Quantity", 3}});
            EXPECT_EQ(Change(s, withdrawn, "State", 9, true), 0);
            Order(s, 53, false, {{"Direction", 1}, {"Price", 99.5}, {"Quantity", 4}});
            live = Order(s, 53, true, {{"Direction", 0}, {"Price", 97}, {"Quantity", 2}});
            // Direct orders: one to the trader's firm waiting, one met.
            Order(s, 55, false, {{"Direction", 0}, {"Price", 99}, {"Quantity", 10}, {"ToFirmId", firm}});
            const std::uint32_t direct =
                Order(s, 55, false, {{"Direction", 0}, {"Price", 99.25}, {"Quantity", 8}, {"ToFirmId", firm}});
            Order(s, 55, true, {{"Direction", 1}, {"Price", 99.25}, {"Quantity", 8}, {"AnsweredId", double(direct)}});
            // Repo orders: one waiting, one met into legs and an obligation.
            Order(s, 77, false, {{"Direction", 1}, {"Price", 7.5}, {"Quantity", 20}, {"ToFirmId", firm}, {"CloseDate", closeDate}});
            const std::uint32_t repo = Order(s, 77, false,
                                             {{"Direction", 1}, {"Price", 7.25}, {"Quantity", 50}, {"ToFirmId", firm},
                                              {"CloseDate", closeDate}, {"ZalogCnt", 3}});
            // The answer meets the order on its closing terms.
            Order(s, 77, true,
                  {{"Direction", 0}, {"Price", 7.25}, {"Quantity", 50}, {"AnsweredId", double(repo)}, {"CloseDate", closeDate}});
            // The obligation's payments.
            const sim::Object& sector = *s.store().Find(keys.at("sector"));
            const sim::Group& obligations = *s.store().SubGroup(sector, "RepoGroup");
            EXPECT_EQ(obligations.members.size(), 1u);
            if (obligations.members.empty()) return;
            const sim::Object& obligation = *s.store().Find(*obligations.members.begin());
            const sim::TypeDef& t = *s.store().catalogue().Find(110);
            const std::uint32_t payments = s.store().SubGroup(obligation, "PaymentsGroup")->gid;
            for (double amount : {120.5, 80.25}) {
                sim::Values v = sim::Catalogue::Blank(t);
                v.SetReal(t, t.Find("BuyerObligation"), amount);
                payment = s.exchange().Put(110, payments, v).id;
            }
            EXPECT_EQ(Change(s, payment, "State", 2), 0);
        });
    }

    //! The count of the terminal's items by class.
    static std::map<int, int> Classes() {
        std::map<int, int> out;
        for (const auto& [gid, group] : GroupMap())
            for (TItem* item : group->Items()) ++out[item->ObjType()];
        return out;
    }
    //! The count of the server's objects by class.
    std::map<int, int> ServerClasses() {
        return OnServer([](sim::Server& s) {
            std::map<int, int> out;
            for (const auto& [gid, g] : s.store().Groups())
                for (std::uint32_t id : g.members) ++out[s.store().Find(id)->Type()];
            return out;
        });
    }

    EverySelected desk;
    InstalledLists installed;
    std::uint32_t orderGroup = 0, withdrawn = 0, live = 0, payment = 0;
};

TEST_F(Trading, LoadWithTheServersFields) {
    Trade();
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
    const std::map<int, int> there = OfTrading(ServerClasses());
    for (const auto& [type, count] : there) EXPECT_GT(count, 0) << "the server made no object of type " << type;
    EXPECT_EQ(OfTrading(Classes()), there);
    // The session's lists hold each once.
    const TTradingLists& lists = installed.lists;
    int orders = 0;
    for (int type : {53, 55, 59, 61, 77, 78}) orders += there.at(type);
    EXPECT_EQ(lists.Orders.Count(), static_cast<std::size_t>(orders));
    EXPECT_EQ(lists.Deals.Count(), static_cast<std::size_t>(there.at(27) + there.at(41) + there.at(79)));
    EXPECT_EQ(lists.RepoInfos.Count(), 1u);
    EXPECT_TRUE(boxes.shown.empty());
}

// After the load the server's changes reach the terminal: a withdrawal
// moves the order to the removed ones and requotes its line, a crossing
// order trades, a payment is paid; the replica stays equal to the store.
TEST_F(Trading, FollowTheServersChanges) {
    Trade();
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    ASSERT_EQ(Differences("trader"), std::vector<std::string>{});
    // The server tells its sessions in this order: once the withdrawal is
    // here, so is everything before it.
    OnServer([&](sim::Server& s) {
        EXPECT_EQ(Change(s, payment, "State", 3), 0);
        Order(s, 53, false, {{"Direction", 0}, {"Price", 101}, {"Quantity", 3}});
        EXPECT_EQ(Change(s, live, "State", 9, true), 0);
    });
    const std::map<int, int> there = OfTrading(ServerClasses());
    ASSERT_TRUE(RunUntil([&] { return !Find(orderGroup, live) && OfTrading(Classes()) == there; }));
    EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
    EXPECT_EQ(Find(orderGroup, live), nullptr) << "the withdrawn order left its group";
    const std::size_t deals = static_cast<std::size_t>(there.at(27) + there.at(41) + there.at(79));
    EXPECT_EQ(installed.lists.Deals.Count(), deals);
}

}  // namespace
}  // namespace e2e
