// The demo market (sim/scenarios/demo.json) and the generated one, as the
// terminal will meet them on any day: users who may use the terminal, a
// trading date and calendar that count from the day the simulator starts,
// instruments whose volumes and valuations are not 0, and the README's
// example commands.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "sim/engine/Control.h"
#include "tests/sim/SimFixture.h"

namespace {

std::string DemoPath() { return std::string(ZARQ_SOURCE_DIR) + "/sim/scenarios/demo.json"; }

constexpr std::int32_t Date(int y, int m, int d) { return (y << 16) | (m << 8) | d; }

std::vector<const sim::Object*> Members(sim::Server& s, std::uint32_t gid) {
    std::vector<const sim::Object*> out;
    for (std::uint32_t id : s.store().FindGroup(gid)->members) out.push_back(s.store().Find(id));
    return out;
}

std::vector<const sim::Object*> OfType(sim::Server& s, int type) {
    std::vector<const sim::Object*> out;
    for (const auto& [gid, g] : s.store().Groups())
        for (std::uint32_t id : g.members)
            if (const sim::Object* o = s.store().Find(id); o->Type() == type) out.push_back(o);
    return out;
}

//! A server whose clock says `date`, with the demo loaded.
struct DemoOn {
    explicit DemoOn(std::int32_t date) : server(Config(date)) { keys = sim::LoadScenarioFile(server, DemoPath()); }
    static sim::ServerConfig Config(std::int32_t date) {
        sim::ServerConfig c;
        c.now = [date] { return std::make_pair(simtest::kTime, date); };
        return c;
    }
    sim::Server server;
    std::map<std::string, std::uint32_t> keys;
};

TEST(Demo, LoadsWithAUserOfEveryKindAndAnOrderBook) {
    sim::Server server;
    const auto keys = sim::LoadScenarioFile(server, DemoPath());
    std::set<int> kinds;
    for (const sim::Object* u : Members(server, 5)) kinds.insert(sim::UserKindOfType(u->Type()));
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(Members(server, 2).size(), 4u) << "shares, bonds, automatic repo and repo";
    const sim::Object& kztk = *server.store().Find(keys.at("kztk"));
    const auto quotes = Members(server, static_cast<std::uint32_t>(kztk.Int("QuotGroup")));
    EXPECT_EQ(quotes.size(), 4u) << "one line for each price of the book";
    for (const sim::Object* o : Members(server, static_cast<std::uint32_t>(kztk.Int("OrderGroup")))) {
        const sim::Object* line = server.store().Find(static_cast<std::uint32_t>(o->Int("QuotId")));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Real("Price"), o->Real("Price"));
    }
    EXPECT_EQ(Members(server, static_cast<std::uint32_t>(kztk.Int("DealGroup"))).size(), 2u);
}

TEST(Demo, EveryUserLogsInWithItsNickAsPassword) {
    sim::Simulator simulator;
    sim::LoadScenarioFile(simulator.server(), DemoPath());
    const auto nicks = simulator.server().store().FindGroup(5)->members;
    std::vector<std::string> users;
    for (std::uint32_t id : nicks) users.push_back(simulator.server().store().Find(id)->Str("NickName"));
    const std::uint16_t port = simulator.Start();
    for (const std::string& nick : users) {
        raw::Client c;
        c.Connect(port);
        EXPECT_GT(c.LogIn(nick, nick, false).kind, 0) << nick;
    }
}

// After the first load the terminal ends itself for a user whose status
// bit 0 (AccessMask) is clear; root and operators are not checked, the
// demo gives it to them all the same.
TEST(Demo, EveryUserMayUseTheTerminal) {
    DemoOn demo(Date(2026, 5, 20));
    const auto users = Members(demo.server, 5);
    ASSERT_EQ(users.size(), 9u);
    for (const sim::Object* u : users) EXPECT_EQ(u->Int("AccessMask") & 1, 1) << u->Str("NickName");
}

TEST(Demo, GeneratedTraderMayUseTheTerminal) {
    sim::Server server;
    sim::MarketSize size;
    size.instruments = 3;
    size.orders = 6;
    const auto m = sim::GenerateMarket(server, size);
    EXPECT_EQ(server.store().Find(m.user)->Int("AccessMask") & 1, 1);
}

class DemoDays : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(DemoDays, TradingDateAndCalendarCountFromTheStart) {
    const std::int32_t today = GetParam();
    DemoOn demo(today);
    EXPECT_EQ(demo.server.TradeDate(), today);
    std::vector<std::int32_t> days;
    for (const sim::Object* d : Members(demo.server, 13)) days.push_back(static_cast<std::int32_t>(d->Int("Date")));
    std::sort(days.begin(), days.end());
    ASSERT_FALSE(days.empty());
    EXPECT_LT(days.front(), today) << "days before the trading date";
    // The terminal warns root and operators when the last day is fewer
    // than 6 days after the trading date.
    EXPECT_GE(days.back(), sim::AddDays(today, 6));
    for (std::size_t i = 1; i < days.size(); ++i) EXPECT_EQ(days[i], sim::AddDays(days[i - 1], 1)) << "one a date";
    for (const sim::Object* d : Members(demo.server, 13)) {
        const auto date = static_cast<std::int32_t>(d->Int("Date"));
        const int wd = sim::Weekday(date);
        if (wd == 0 || wd == 6 || (date & 0xFFFF) == Date(0, 1, 1)) {
            EXPECT_EQ(d->Int("Holiday"), 1) << date;
        }
    }
    const sim::Object& bond = *demo.server.store().Find(demo.keys.at("bond"));
    EXPECT_LT(bond.Int("LastPayDate"), today);
    EXPECT_GT(bond.Int("NextPayDate"), today);
    EXPECT_GT(bond.Int("CloseDate"), today);
    for (const sim::Object* o : OfType(demo.server, 53)) EXPECT_EQ(o->Int("RegDate"), today);
    for (const sim::Object* d : OfType(demo.server, 27)) EXPECT_EQ(d->Int("Date"), today);
}

INSTANTIATE_TEST_SUITE_P(Starts, DemoDays,
                         ::testing::Values(Date(2025, 3, 14), Date(2026, 12, 30), Date(2028, 2, 29), Date(2031, 1, 1)),
                         [](const auto& info) {
                             return std::to_string(info.param >> 16) + "_" + std::to_string((info.param >> 8) & 0xFF) +
                                    "_" + std::to_string(info.param & 0xFF);
                         });

TEST(Demo, RelativeDatesAndWeekdays) {
    EXPECT_EQ(sim::ParseDate("today", Date(2024, 2, 28)), Date(2024, 2, 28));
    EXPECT_EQ(sim::ParseDate("today+1", Date(2024, 2, 28)), Date(2024, 2, 29));
    EXPECT_EQ(sim::ParseDate("today+2", Date(2024, 2, 28)), Date(2024, 3, 1));
    EXPECT_EQ(sim::ParseDate("today-1", Date(2025, 1, 1)), Date(2024, 12, 31));
    EXPECT_EQ(sim::ParseDate("today+366", Date(2024, 1, 1)), Date(2025, 1, 1));
    EXPECT_EQ(sim::Weekday(Date(1970, 1, 1)), 4);
    EXPECT_EQ(sim::Weekday(Date(2025, 3, 14)), 5);
    EXPECT_EQ(sim::Weekday(Date(1969, 12, 28)), 0);
    for (const char* bad : {"today+", "today*2", "todayx", "today+1d", "yesterday"})
        EXPECT_THROW(sim::ParseDate(bad, Date(2025, 1, 1)), std::runtime_error) << bad;
}

TEST(Demo, CalendarMistakesNameTheCalendar) {
    for (const char* text : {R"({"calendar": {"from": "today", "to": "today-1"}})",
                             R"({"calendar": {"from": "today", "to": "today+9", "holidays": ["13-01"]}})",
                             R"({"calendar": {"to": "today+9"}})"}) {
        sim::Server server;
        try {
            sim::LoadScenario(server, nlohmann::json::parse(text));
            ADD_FAILURE() << "loaded " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("scenario: calendar: ", 0), 0u) << e.what();
        }
    }
}

// The money volume of `qty` at `price` and the manual valuation price, as
// the terminal works them out (conversion rate, its base, the corrections).
struct Worth {
    double volume = 0, valuation = 0;
};

Worth WorthOf(const sim::Object& i, double price, double qty) {
    const double koeff0 = i.Real("koeff0");
    const double rate = koeff0 == 0 ? i.Real("Kurs") : i.Real("Kurs") / koeff0;
    const double div = static_cast<double>(static_cast<long>(i.Real("SwiftDiv")));
    const double count = i.Real("KorrSwiftCnt") / (div == 0 ? 1 : div);
    const double atom = static_cast<double>(i.Int("Atom"));
    return {count * qty * rate * (price + i.Real("AccInt")) * i.Real("KorrSwiftPrc") * atom,
            (i.Real("MarketPrice") + i.Real("AccInt")) * rate * i.Real("KorrSwiftPrc")};
}

void ExpectWorth(sim::Server& server) {
    const auto instruments = OfType(server, 48);
    ASSERT_FALSE(instruments.empty());
    for (const sim::Object* i : instruments) {
        const double price = i->Real("OpeningPrice");
        EXPECT_GT(price, 0) << i->Str("Name");
        const Worth w = WorthOf(*i, price, 10);
        EXPECT_GT(w.volume, 0) << i->Str("Name");
        EXPECT_GT(w.valuation, 0) << i->Str("Name");
        EXPECT_EQ(i->Real("Kurs"), 1.0) << i->Str("Name") << " trades in tenge";
    }
}

TEST(Demo, HoldsDepositoryMessagesTransitOrdersADatedBondAndAnAutomaticRepoMarket) {
    sim::Server server;
    const auto keys = sim::LoadScenarioFile(server, DemoPath());
    // Messages of every colour: waiting, sent with an answer, received,
    // refused, without a status.
    std::set<std::int64_t> statuses;
    std::set<std::string> references, pairs;
    for (const sim::Object* m : Members(server, 9)) {
        statuses.insert(static_cast<std::int16_t>(m->Int("Status")));
        references.insert(m->Str("Reference"));
        if (!m->Str("PairReference").empty()) pairs.insert(m->Str("PairReference"));
    }
    EXPECT_EQ(statuses, (std::set<std::int64_t>{-2, -1, 0, 5, 999}));
    for (const std::string& pair : pairs) EXPECT_TRUE(references.count(pair)) << pair;
    // A transit order in every state, current and removed.
    std::set<std::int64_t> states;
    for (std::uint32_t gid : {10u, 12u})
        for (const sim::Object* t : Members(server, gid)) states.insert(t->Int("State"));
    EXPECT_EQ(states.size(), 14u);
    EXPECT_EQ(*states.rbegin(), 13);
    // The bond paying by its schedule: five dates, three base-36 characters
    // each with the date before it.
    const sim::Object& dated = *server.store().Find(keys.at("dated"));
    EXPECT_EQ(dated.Str("DatesText").size(), 5u * 6u);
    EXPECT_EQ(dated.Int("Flags", 4), 1) << "payments by the list";
    bool kred = false;
    for (const sim::Object* m : Members(server, 2)) kred = kred || m->Int("Kred") == 1;
    EXPECT_TRUE(kred);
}

// The trading schedule: a command of every kind of target, an auction with
// its parameters, a switched-off one and a general one.
TEST(Demo, HoldsScheduledCommandsOfEveryKind) {
    sim::Server server;
    sim::LoadScenarioFile(server, DemoPath());
    std::set<int> types, auctions;
    bool disabled = false, general = false;
    for (const sim::Object* c : Members(server, 7)) {
        types.insert(c->Type());
        auctions.insert(static_cast<int>(c->Int("AuctionType")));
        disabled = disabled || c->Int("Disabled") == 1;
        general = general || (c->Type() == 63 && c->Int("TargetId") == 0);
        EXPECT_GE(c->Int("Time"), 0);
    }
    EXPECT_EQ(types, (std::set<int>{63, 64, 105}));
    EXPECT_EQ(auctions, (std::set<int>{18, 255}));
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(general);
}

// What the direct, two-sided and obligation dialogs read of a sector: the
// two-sided orders allowed, a closing date (a direct order's quantity then
// a multiple of the nominal; the shares have none, so the staff can edit
// them without one) and pay dates.
TEST(Demo, SectorsCarryTheFlagsOfTheDirectAndTwoSidedDialogs) {
    DemoOn demo(Date(2026, 5, 20));
    struct Case {
        const char* sector;
        std::int64_t twoSided, clearing, tplus;
    } cases[] = {{"main", 1, 0, 0}, {"debt", 1, 1, 1}};
    for (const Case& c : cases) {
        const sim::Object& sector = *demo.server.store().Find(demo.keys.at(c.sector));
        EXPECT_EQ(sector.Int("BLimOrderEnabled"), c.twoSided) << c.sector;
        EXPECT_EQ(sector.Int("Clearing"), c.clearing) << c.sector;
        EXPECT_EQ(sector.Int("Tplus"), c.tplus) << c.sector;
    }
}

// A direct order of ALFA to BETA waits for BETA's answer: live, of ALFA's
// trader and account, paid on the trading date, of a quantity its sector's
// nominal check lets through. BETA's trader meets it; ALFA cannot.
TEST(Demo, HoldsARestingDirectOrderThatBETAMeets) {
    const std::int32_t today = Date(2026, 5, 20);
    DemoOn demo(today);
    sim::Server& s = demo.server;
    const auto directs = OfType(s, 55);
    ASSERT_EQ(directs.size(), 1u);
    const sim::Object& order = *directs[0];
    EXPECT_EQ(order.id, demo.keys.at("direct"));
    EXPECT_EQ(order.Int("State"), 1) << "live, waiting for nobody but BETA";
    EXPECT_EQ(order.Int("FromFirmId"), demo.keys.at("alfa"));
    EXPECT_EQ(order.Int("ToFirmId"), demo.keys.at("beta"));
    EXPECT_EQ(order.Int("AnsweredId"), 0);
    EXPECT_EQ(order.Int("UserId"), demo.keys.at("trader"));
    EXPECT_EQ(order.Int("TrdAccId"), demo.keys.at("alfa01"));
    EXPECT_EQ(order.Int("PayDate"), today);
    EXPECT_EQ(order.Int("RestQuantity"), order.Int("Quantity"));
    const sim::Object* instr = s.store().OwnerOf(order.gid);
    ASSERT_TRUE(instr && instr->Type() == 48);
    EXPECT_EQ(order.gid, static_cast<std::uint32_t>(instr->Int("OrderGroup")));
    EXPECT_EQ(instr->Int("OrderKinds", 2), 1) << "the instrument trades directly";
    const auto nominal = static_cast<std::int64_t>(instr->Real("Nominal"));
    ASSERT_NE(nominal, 0);
    EXPECT_EQ(order.Int("Quantity") % nominal, 0);

    auto answer = [&](const char* user, const char* firm) {
        const sim::TypeDef& t = *s.store().catalogue().Find(55);
        sim::Values v = sim::Catalogue::Blank(t);
        v.SetInt(t, t.Find("Direction"), 1 - order.Int("Direction"));
        v.SetReal(t, t.Find("Price"), order.Real("Price"));
        v.SetInt(t, t.Find("Quantity"), order.Int("Quantity"));
        v.SetInt(t, t.Find("AnsweredId"), order.id);
        v.SetInt(t, t.Find("ToFirmId"), order.Int("FromFirmId"));
        return s.exchange().Create({demo.keys.at(user), user, demo.keys.at(firm), 3}, 55, order.gid, std::move(v), nullptr);
    };
    EXPECT_EQ(answer("itrader", "alfa"), sim::kErrPairMismatch) << "ALFA does not meet its own order";
    const std::size_t deals = Members(s, static_cast<std::uint32_t>(instr->Int("DealGroup"))).size();
    const std::uint32_t id = order.id;
    EXPECT_EQ(answer("trader2", "beta"), 0);
    EXPECT_EQ(s.store().Find(id), nullptr) << "met";
    EXPECT_EQ(Members(s, static_cast<std::uint32_t>(instr->Int("DealGroup"))).size(), deals + 2) << "a deal pair";
}

// Repo orders of BETA addressed to ALFA rest on both repo markets: on the
// bond repo its close price is the one the repo dialogs' chain gives for
// its rate and term (the current market price raised by nothing, grown by
// 9 % over 14 days, to the sector's 2 decimals, in a year of 365 or 366
// days alike); ALFA meets each on its own terms, the automatic one's price
// being the rate. The obligations: a bond repo ALFA may prolong (no
// automatic repo) and an automatic one with a pledge ALFA executes before
// its planned date.
TEST(Demo, HoldsRepoOrdersALFAMeetsAndObligationsToProlongAndToExecute) {
    const std::int32_t today = Date(2026, 5, 20);
    DemoOn demo(today);
    sim::Server& s = demo.server;
    const auto repos = OfType(s, 77);
    ASSERT_EQ(repos.size(), 2u);
    for (const sim::Object* order : repos) {
        const sim::Object* instr = s.store().OwnerOf(order->gid);
        ASSERT_TRUE(instr && instr->Type() == 48);
        SCOPED_TRACE(instr->Str("Name"));
        EXPECT_EQ(order->Int("State"), 1);
        EXPECT_EQ(order->Int("FromFirmId"), demo.keys.at("beta"));
        EXPECT_EQ(order->Int("ToFirmId"), demo.keys.at("alfa"));
        EXPECT_EQ(order->Int("TrdAccId"), demo.keys.at("betaRepo"));
        EXPECT_GT(order->Int("CloseDate"), today);
        if (instr->id == demo.keys.at("bondRepo")) {
            const double open = instr->Real("Spare8");
            EXPECT_DOUBLE_EQ(order->Real("Price"), open);
            for (int basis : {365, 366})
                EXPECT_DOUBLE_EQ(order->Real("ClosePrice"),
                                 std::round((open + order->Real("RepoTax") * 0.01 * open * 14 / basis) * 100) / 100)
                    << basis;
        } else {
            EXPECT_EQ(instr->id, demo.keys.at("kztk7"));
            EXPECT_DOUBLE_EQ(order->Real("Price"), order->Real("RepoTax"));
        }
    }
    const std::uint32_t trading[] = {demo.keys.at("repoDebt"), demo.keys.at("autorepo")};
    for (std::uint32_t sector : trading) {
        const auto obligations = Members(s, static_cast<std::uint32_t>(s.store().Find(sector)->Int("RepoGroup")));
        ASSERT_EQ(obligations.size(), 1u);
        const sim::Object& o = *obligations[0];
        EXPECT_EQ(o.Int("State"), 0);
        EXPECT_EQ(o.Int("SellerStatus"), 0);
        EXPECT_EQ(o.Int("BuyerStatus"), 0);
        EXPECT_GT(o.Int("PlannedCloseDate"), today);
        const bool automatic = sector == demo.keys.at("autorepo");
        EXPECT_EQ(o.Int("CollInstrId") != 0, automatic);
        EXPECT_EQ(o.Int(automatic ? "BuyerFirmId" : "SellerFirmId"), demo.keys.at("alfa"));
    }
    for (const sim::Object* m : Members(s, 2))
        EXPECT_EQ(m->Int("Kred"), m->Str("Name") == "REPO" ? 1 : 0) << m->Str("Name");

    for (const sim::Object* order : repos) {
        const sim::TypeDef& t = *s.store().catalogue().Find(77);
        sim::Values v = sim::Catalogue::Blank(t);
        for (const char* field : {"Price", "ClosePrice"}) v.SetReal(t, t.Find(field), order->Real(field));
        for (const char* field : {"Quantity", "CloseDate", "CurrGrp"}) v.SetInt(t, t.Find(field), order->Int(field));
        v.SetInt(t, t.Find("Direction"), 1 - order->Int("Direction"));
        v.SetInt(t, t.Find("AnsweredId"), order->id);
        v.SetInt(t, t.Find("ToFirmId"), order->Int("FromFirmId"));
        v.SetInt(t, t.Find("TrdAccId"), demo.keys.at("alfaRepo"));
        const std::uint32_t id = order->id, gid = order->gid;
        EXPECT_EQ(s.exchange().Create({demo.keys.at("trader"), "trader", demo.keys.at("alfa"), 3}, 77, gid, std::move(v),
                                      nullptr),
                  0);
        EXPECT_EQ(s.store().Find(id), nullptr) << "met";
    }
}

// The market makers' obligations and the firms' direct quotations the
// obligation and direct quotes dialogs show: each obligation on an
// instrument whose sector takes two-sided orders and that is marked as
// market-made, of a known firm, running on the trading date.
TEST(Demo, HoldsObligationsAndDirectQuotationsOfBothFirms) {
    const std::int32_t today = Date(2026, 5, 20);
    DemoOn demo(today);
    sim::Server& s = demo.server;
    const auto obligations = Members(s, 15);
    ASSERT_FALSE(obligations.empty());
    std::set<std::int64_t> obliged;
    for (const sim::Object* o : obligations) {
        ASSERT_EQ(o->Type(), 95);
        const sim::Object* instr = s.store().Find(static_cast<std::uint32_t>(o->Int("InstrId")));
        ASSERT_TRUE(instr && instr->Type() == 48) << o->id;
        EXPECT_EQ(instr->Int("Flags", 2), 1) << instr->Str("Name") << " is market-made";
        const sim::Object* group = s.store().OwnerOf(instr->gid);
        const sim::Object* sector = group ? s.store().OwnerOf(group->gid) : nullptr;
        ASSERT_TRUE(sector && sector->Type() == 15) << instr->Str("Name");
        EXPECT_EQ(sector->Int("BLimOrderEnabled"), 1) << sector->Str("Name");
        const sim::Object* firm = s.store().Find(static_cast<std::uint32_t>(o->Int("FirmId")));
        ASSERT_TRUE(firm && firm->Type() == 34) << o->id;
        obliged.insert(o->Int("FirmId"));
        EXPECT_LE(o->Int("StartDate"), today);
        EXPECT_GE(o->Int("EndDate"), today);
    }
    const std::set<std::int64_t> firms{demo.keys.at("alfa"), demo.keys.at("beta")};
    EXPECT_EQ(obliged, firms);
    std::set<std::int64_t> quoting;
    for (const sim::Object* q : OfType(s, 73)) {
        quoting.insert(q->Int("FirmId"));
        EXPECT_EQ(q->Int("Active"), 1);
    }
    EXPECT_EQ(quoting, firms);
    EXPECT_FALSE(OfType(s, 74).empty()) << "the server's best row of the quoted instruments";
}

TEST(Demo, InstrumentsHaveVolumesAndValuations) {
    DemoOn demo(Date(2026, 5, 20));
    ExpectWorth(demo.server);
    const sim::Object& kztk = *demo.server.store().Find(demo.keys.at("kztk"));
    EXPECT_DOUBLE_EQ(WorthOf(kztk, 1850, 10).volume, 18500);
}

// The valuation groups (root group 11) value the government bonds by a
// fixed yield and the blue chips by their weighted average price, each row
// naming the sector and group of its instruments; the terminal derives its
// valuation table from them.
TEST(Demo, ValuationGroupsValueTheBondsAndTheBlueChips) {
    DemoOn demo(Date(2026, 5, 20));
    std::map<std::int64_t, const sim::Object*> byNumber;
    for (const sim::Object* row : Members(demo.server, 11)) {
        ASSERT_EQ(row->Type(), 84);
        byNumber[row->Int("NGroup")] = row;
    }
    ASSERT_EQ(byNumber.size(), 3u);
    struct Want {
        const char* group;
        const char* sector;
        std::int64_t number;
        std::int64_t way;
        std::vector<const char*> instruments;
    };
    for (const Want& w : {Want{"govt", "debt", 1, 0, {"bond", "bill"}}, Want{"blue", "main", 2, 2, {"kztk", "hsbk"}}}) {
        SCOPED_TRACE(w.group);
        const sim::Object& group = *demo.server.store().Find(demo.keys.at(w.group));
        EXPECT_EQ(group.Int("MarketGroup"), w.number);
        ASSERT_TRUE(byNumber.contains(w.number));
        const sim::Object& row = *byNumber[w.number];
        EXPECT_EQ(row.Int("Nway"), w.way);
        EXPECT_EQ(row.Int("SectorId"), demo.keys.at(w.sector));
        EXPECT_EQ(row.Int("GroupId"), demo.keys.at(w.group));
        EXPECT_GT(row.Int("Ndiskont1"), 0);
        for (const char* key : w.instruments) {
            const sim::Object& instrument = *demo.server.store().Find(demo.keys.at(key));
            EXPECT_EQ(instrument.Int("MarketGroupI"), 0) << key << " is valued by its group";
            EXPECT_GT(instrument.Real("AverPrice"), 0) << key;
        }
    }
    EXPECT_EQ(demo.server.store().Find(demo.keys.at("second"))->Int("MarketGroup"), 0);
    // The pledges of automatic repo: a group of that sector values a bond
    // of its own choosing.
    ASSERT_TRUE(byNumber.contains(3));
    const sim::Object& pledges = *byNumber[3];
    EXPECT_EQ(pledges.Int("SectorId"), demo.keys.at("autorepo"));
    EXPECT_EQ(pledges.Int("GroupId"), demo.keys.at("repoGroup"));
    EXPECT_EQ(pledges.Int("Nway"), 2);
    const sim::Object& pledge = *demo.server.store().Find(demo.keys.at("dated"));
    EXPECT_EQ(pledge.Int("MarketGroupI"), 3);
    EXPECT_GT(pledge.Real("AverPrice"), 0) << "valued by its weighted average price";
}

TEST(Demo, GeneratedInstrumentsTradeAndHaveVolumes) {
    sim::Server server(DemoOn::Config(Date(2026, 5, 20)));
    sim::MarketSize size;
    size.instruments = 150;
    size.orders = 300;
    sim::GenerateMarket(server, size);
    ExpectWorth(server);
    const auto currencies = Members(server, 8);
    ASSERT_EQ(currencies.size(), 1u);
    for (const sim::Object* i : OfType(server, 48)) {
        EXPECT_EQ(i->Int("State"), 3) << "trading";
        EXPECT_EQ(static_cast<std::uint32_t>(i->Int("ContrCurrId")), currencies[0]->id);
        EXPECT_EQ(i->Int("InstrType"), 1);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(i->Int("OrderKinds", k), 1);
    }
    for (const sim::Object* o : OfType(server, 53)) {
        EXPECT_DOUBLE_EQ(o->Real("VolContr"), o->Real("Price") * static_cast<double>(o->Int("Quantity")));
        EXPECT_EQ(o->Int("RegDate"), Date(2026, 5, 20));
    }
    sim::GenerateMarket(server, size);
    EXPECT_EQ(Members(server, 8).size(), 1u) << "a second market trades in the same tenge";
}

// The examples of the README's "Driving faults by hand" that act on
// objects, as written there, on the demo.
TEST(Demo, ReadmeObjectExamplesWork) {
    std::ifstream readme(std::string(ZARQ_SOURCE_DIR) + "/sim/README.md");
    ASSERT_TRUE(readme);
    std::map<std::string, std::string> examples;
    for (std::string line; std::getline(readme, line);) {
        const std::string command = line.substr(0, line.find('#'));
        for (const char* verb : {"create ", "change "})
            if (line.rfind(verb, 0) == 0) examples[verb] = command.substr(0, command.find_last_not_of(' ') + 1);
    }
    ASSERT_EQ(examples.size(), 2u) << "the README shows a create and a change";
    DemoOn demo(Date(2026, 5, 20));
    const std::string changed = sim::RunCommand(demo.server, examples["change "]);
    EXPECT_EQ(changed, "changed 1 field(s)\n") << examples["change "];
    const sim::Object& kztk = *demo.server.store().Find(demo.keys.at("kztk"));
    EXPECT_EQ(kztk.Int("State"), 5) << "KZTK is paused";
    EXPECT_EQ(examples["change "].find("change " + std::to_string(kztk.id) + " "), 0u);
    const std::string created = sim::RunCommand(demo.server, examples["create "]);
    EXPECT_EQ(created.rfind("created TRcvdMsg ", 0), 0u) << created;
}


// The demo keeps its members apart: who may withdraw which order (a state
// change adding the user's removal bit) and on whose account a new order
// may be entered. Refusals: 1000 no rights, 1702 no rights on the account.
struct WithdrawalRight {
    const char* nick;
    const char* firm;  // key of the user's firm, "" for none
    int kind;
    const char* organ;  // a confirming user's organisation, "" for none
    std::int64_t number;
    std::uint16_t code;
};

class DemoWithdrawals : public ::testing::TestWithParam<WithdrawalRight> {};

TEST_P(DemoWithdrawals, OnlyTheOwnFirmAndStaffWithdraw) {
    const WithdrawalRight& c = GetParam();
    DemoOn demo(Date(2026, 5, 20));
    sim::Server& s = demo.server;
    const sim::Object* order = nullptr;
    for (const sim::Object* o : OfType(s, 53))
        if (o->Int("Number") == c.number) order = o;
    ASSERT_NE(order, nullptr);
    const sim::Requester who{demo.keys.at(c.nick), c.nick, *c.firm ? demo.keys.at(c.firm) : 0, c.kind,
                             *c.organ ? demo.keys.at(c.organ) : 0};
    sim::Values v = order->values;
    const int state = order->Field("State");
    v.SetInt(*order->def, state, order->Int("State") | 8);
    sim::Mask m;
    m.Set(state);
    const std::uint32_t id = order->id, gid = order->gid;
    EXPECT_EQ(s.exchange().Change(who, gid, id, v, m), c.code) << c.nick << " " << c.number;
    EXPECT_EQ(s.store().Find(id) != nullptr, c.code != 0) << "a refused withdrawal leaves the order live";
}

INSTANTIATE_TEST_SUITE_P(
    Demo, DemoWithdrawals,
    ::testing::Values(WithdrawalRight{"trader", "alfa", 3, "", 101, 0}, WithdrawalRight{"trader", "alfa", 3, "", 103, 1000},
                      WithdrawalRight{"trader2", "beta", 3, "", 103, 0}, WithdrawalRight{"broker", "beta", 6, "", 101, 1000},
                      WithdrawalRight{"broker", "beta", 6, "", 106, 0}, WithdrawalRight{"itrader", "gamma", 7, "", 101, 1000},
                      WithdrawalRight{"conf", "", 4, "alfaOrg", 104, 0}, WithdrawalRight{"conf", "", 4, "alfaOrg", 102, 1000},
                      WithdrawalRight{"oper", "", 2, "", 103, 0}, WithdrawalRight{"root", "", 1, "", 102, 0},
                      WithdrawalRight{"admin", "", 8, "", 102, 1000}),
    [](const auto& info) { return std::string(info.param.nick) + "_" + std::to_string(info.param.number); });

TEST(Demo, AnOrderOnAnotherFirmsAccountIsRefused) {
    DemoOn demo(Date(2026, 5, 20));
    sim::Server& s = demo.server;
    const sim::Object& kztk = *s.store().Find(demo.keys.at("kztk"));
    auto order = [&](const char* account) {
        const sim::TypeDef& t = *s.store().catalogue().Find(53);
        sim::Values v = sim::Catalogue::Blank(t);
        v.SetInt(t, t.Find("TrdAccId"), demo.keys.at(account));
        v.SetInt(t, t.Find("Direction"), 0);
        v.SetReal(t, t.Find("Price"), 1840.0);
        v.SetInt(t, t.Find("Quantity"), 1);
        return s.exchange().Create({demo.keys.at("trader"), "trader", demo.keys.at("alfa"), 3}, 53,
                                   static_cast<std::uint32_t>(kztk.Int("OrderGroup")), std::move(v), nullptr);
    };
    EXPECT_EQ(order("beta01"), sim::kErrNoAccountRights);
    EXPECT_EQ(order("alfa01"), 0);
}

}  // namespace
