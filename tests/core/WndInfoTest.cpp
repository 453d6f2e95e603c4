// Window-type lists: the table, insertion and its refusals, removal, the
// B-order fallback of the orders list, and the texts of the window types.
#include "core/WndInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/Str.h"
#include "core/UserKind.h"
#include "tests/core/ItemFakes.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

using namespace itemtest;

namespace {

class WndInfoTest : public ItemModel {
protected:
    void TearDown() override {
        LangRus = 1;
        ItemModel::TearDown();
    }
};

TEST_F(WndInfoTest, ListsAreMadeOnDemandForValidTypesOnly) {
    EXPECT_EQ(GetWndInfo(12, false), nullptr);
    TWndInfo* rights = GetWndInfo(12, true);
    ASSERT_NE(rights, nullptr);
    EXPECT_EQ(rights->Type(), 12);
    EXPECT_EQ(GetWndInfo(12, false), rights);
    for (int bad : {0, 36, -1}) {
        try {
            TWndInfo list(bad);
            FAIL() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Wrong WndType in TWndInfo constructor");
        }
        EXPECT_EQ(GetWndInfo(bad, false), nullptr);
    }
    EXPECT_EQ(rights->HelpContext(), 120);
    EXPECT_EQ(GetWndInfo(wtInstruments, true)->HelpContext(), 130);
}

TEST_F(WndInfoTest, AddRefusesOtherKindsAndHeldNumbersAnywhere) {
    TItemGroup* group = Root(4, wtInstruments);
    TWndInfo* list = GetWndInfo(wtInstruments, false);
    std::vector<std::unique_ptr<TItem>> items;
    for (uint32_t id : {10u, 20u, 30u, 40u, 50u}) {
        items.emplace_back(Make<Instrument>(id, group));
        ASSERT_EQ(list->Add(items.back().get()), 0);
    }
    std::unique_ptr<Firm> firm(Make<Firm>(60, group));
    EXPECT_EQ(list->Add(firm.get()), -1);
    // A held number is refused wherever it lies, not only on the search path.
    for (uint32_t id : {30u, 50u, 10u}) {
        std::unique_ptr<Instrument> twin(Make<Instrument>(id, group));
        EXPECT_EQ(list->Add(twin.get()), -1) << id;
        EXPECT_EQ(log.lines.back(), "The same ID in TWndInfo::Add()" + std::to_string(id));
        EXPECT_EQ(list->FindById(id), items[id / 10 - 1].get());
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(list->Count(), 5);
    EXPECT_EQ(list->IndexOfId(40), 3);
    EXPECT_EQ(list->IndexOf(items[1].get()), 1);
    // Leave them to their unique pointers.
    while (list->Count()) list->DeleteAt(0, false);
}

TEST_F(WndInfoTest, EqualComparisonIsRefusedWithTheLogAndTheBox) {
    class Tied final : public TestItem<wtInstruments, 48> {
    public:
        using TestItem::TestItem;
        int Compare(const TItem&, int) const override { return 0; }
    };
    TItemGroup* group = Root(4, wtInstruments);
    TWndInfo* list = GetWndInfo(wtInstruments, false);
    ASSERT_EQ(group->Add(Make<Tied>(1, group)), 0);
    std::unique_ptr<Tied> tied(Make<Tied>(2, group));
    EXPECT_EQ(list->Add(tied.get()), -1);
    log.lines.resize(std::min<size_t>(log.lines.size(), 3));  // the box logs after these
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Compare == 0 in TWndInfo::Add()",
                                                   " - Inserting item: id 2, ObjType 48",
                                                   " - Comparing item: id 1, ObjType 48"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Compare == 0 in TWndInfo::Add() - look on the system log");
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(WndInfoTest, BOrdersOfferedToTheOrdersListGoToTheirOwnList) {
    TItemGroup* orders = Root(30000, wtOrders);
    TWndInfo* list = GetWndInfo(wtOrders, false);
    EXPECT_EQ(GetWndInfo(wtPrelimOrders, false), nullptr);
    BOrder* bOrder = Make<BOrder>(5, orders);
    EXPECT_EQ(list->Add(bOrder), 0);
    EXPECT_EQ(list->Add(bOrder), 0);  // refused there, still 0 here
    TWndInfo* bOrders = GetWndInfo(wtPrelimOrders, false);
    ASSERT_NE(bOrders, nullptr);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(bOrders->Count(), 1);

    // Removal by number falls back to the B-order list; an id neither
    // holds raises, as it does in any other list.
    list->Remove(5, true);
    EXPECT_EQ(bOrders->FindById(5), nullptr);
    EXPECT_THROW(list->Remove(5, true), EWndInfoWrongItem);
    EXPECT_THROW(GetWndInfo(wtInstruments, true)->Remove(1, true), EWndInfoWrongItem);
}

TEST_F(WndInfoTest, RemovalByIdentityAndByIndex) {
    TItemGroup* group = Root(4, wtInstruments);
    TWndInfo* list = GetWndInfo(wtInstruments, false);
    Instrument* a = Make<Instrument>(1, group);
    ASSERT_EQ(list->Add(a), 0);
    std::unique_ptr<Instrument> stranger(Make<Instrument>(1, group));
    EXPECT_FALSE(list->RemoveItem(stranger.get(), true));  // same number, other item
    EXPECT_EQ(list->FindById(1), a);
    EXPECT_TRUE(list->RemoveItem(a, true));
    EXPECT_EQ(list->FindById(1), nullptr);
    for (int bad : {-1, 0, 1}) EXPECT_THROW(list->Item(bad), EWndInfoWrongIndex) << bad;
    EXPECT_THROW(list->DeleteAt(0, true), EWndInfoWrongIndex);
}

TEST_F(WndInfoTest, DeleteGroupItemsFreesOnlyThatGroupsItems) {
    TItemGroup* one = Root(4, wtInstruments);
    TItemGroup* two = Root(5, wtInstruments);
    TWndInfo* list = GetWndInfo(wtInstruments, false);
    for (uint32_t id : {1u, 2u, 3u}) ASSERT_EQ(list->Add(Make<Instrument>(id, id == 2 ? two : one)), 0);
    EXPECT_TRUE(list->HasGroup(5));
    list->DeleteGroupItems(4);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Item(0)->ObjID, 2u);
    EXPECT_FALSE(list->HasGroup(4));
    EXPECT_EQ(main.invalidates.back(), (std::pair<int, uint32_t>{wtInstruments, 4}));
    list->DeleteGroupItems(5);
}

TEST_F(WndInfoTest, TheFilteredListOwnsNothing) {
    TItemGroup* group = Root(40, wtMMQuots);
    ASSERT_EQ(group->Add(Make<MMQuote>(1, group)), 0);
    TItem* quote = group->Item(0);
    {
        TWndInfo filtered;
        EXPECT_TRUE(filtered.IsFiltered());
        EXPECT_EQ(FilteredMMList(), &filtered);
        ASSERT_EQ(filtered.Add(quote), 0);
        filtered.DeleteAt(0, true);
        ASSERT_EQ(filtered.Add(quote), 0);
    }
    EXPECT_EQ(FilteredMMList(), nullptr);
    EXPECT_EQ(GetWndInfo(wtMMQuots, false)->FindById(1), quote);
}

// The add and delete permissions, as the matrix of the window-type lists
// gives them: per window type, per user kind (root, operator, trader,
// confirming user, broker, internet trader, administrator), "A" add, "G"
// add only in a window of one group, "D" delete.
struct RightsRow {
    TWndType type;
    const char* kinds[7];
};
constexpr RightsRow kRights[] = {
    {wtMarkets, {"AD", "AD", "", "", "", "", "A"}},
    {wtSectors, {"GD", "GD", "", "", "", "", "G"}},
    {wtGroups, {"GD", "GD", "", "", "", "", "G"}},
    {wtInstruments, {"GD", "GD", "A", "", "", "", "G"}},
    {wtCurrencies, {"AD", "AD", "", "", "", "", "A"}},
    {wtCashAccounts, {"AD", "AD", "", "", "AD", "", "A"}},
    {wtTrdAccounts, {"AD", "AD", "", "", "AD", "", "A"}},
    {wtPosAccounts, {"G", "G", "G", "", "G", "", "G"}},
    {wtUsers, {"AD", "AD", "A", "", "AD", "", "AD"}},
    {wtFirms, {"AD", "AD", "", "", "AD", "", "A"}},
    {wtOrgans, {"AD", "AD", "", "", "", "", "A"}},
    {wtRights, {"AD", "AD", "AD", "", "AD", "", "AD"}},
    {wtQuots, {"GD", "D", "GD", "", "D", "", ""}},
    {wtDeals, {"G", "", "G", "", "", "", ""}},
    {wtOrders, {"GD", "D", "GD", "", "", "", ""}},
    {wtInactiveOrders, {"G", "", "G", "", "", "", ""}},
    {wtMessages, {"D", "D", "D", "", "", "", ""}},
    {wtCommands, {"AD", "AD", "", "", "", "", "A"}},
    {wtSessions, {"", "", "", "", "", "", ""}},
    {wtDepository, {"", "", "", "", "", "", ""}},
    {wtDirQuots, {"AD", "AD", "", "", "", "", "A"}},
    {wtRepoInfo, {"AD", "AD", "", "", "", "", "A"}},
    {wtTransit, {"D", "D", "", "", "D", "", ""}},
    {wtGroupParams, {"AD", "AD", "", "", "", "", "A"}},
    {wtValuation, {"AD", "AD", "", "", "", "", "A"}},
    {wtInactiveTransit, {"D", "D", "D", "D", "D", "D", "D"}},
    {wtSchedule, {"", "", "", "", "", "", ""}},
    {wtReportDescs, {"AD", "AD", "", "", "", "", "A"}},
    {wtMMQuots, {"AD", "AD", "", "", "", "", "A"}},
    {wtPrelimOrders, {"GD", "GD", "", "", "", "", "G"}},
    {wtGraf, {"AD", "AD", "", "", "", "", "A"}},
    {wtGrafHist, {"AD", "AD", "", "", "", "", "A"}},
    {wtFavourites, {"AD", "AD", "", "", "", "", "A"}},
    {wtRepoKP, {"A", "A", "", "", "", "", "A"}},
    {wtPosAccOpers, {"AD", "AD", "", "", "", "", "A"}},
};
static_assert(std::size(kRights) == MaxWndType);

constexpr TUserType kKinds[] = {utRoot, utOperator, utTrader, utConfirming, utBroker, utItrader, utAdmin};

struct RightsCase {
    TUserType kind;
    int type;
    bool inGroup;  // the active grid window shows one group
};

void PrintTo(const RightsCase& c, std::ostream* os) {
    *os << "kind " << int(c.kind) << " type " << c.type << (c.inGroup ? " in a group" : " over the type");
}

//! What the matrix allows; no user logged in may only delete type 26.
std::pair<bool, bool> Allowed(const RightsCase& c) {
    if (c.kind == utNone) return {false, c.type == wtInactiveTransit};
    const auto kind = std::find(std::begin(kKinds), std::end(kKinds), c.kind) - std::begin(kKinds);
    const std::string cell = kRights[c.type - 1].kinds[kind];
    const bool add = cell.find('A') != std::string::npos || (c.inGroup && cell.find('G') != std::string::npos);
    return {add, cell.find('D') != std::string::npos};
}

class RightsTest : public ItemModel, public ::testing::WithParamInterface<RightsCase> {
protected:
    //! The session that holds the user's kind.
    testenv::ContextSession ownSession_;
};

TEST_P(RightsTest, AddAndDeleteFollowTheMatrix) {
    const RightsCase& c = GetParam();
    ASSERT_EQ(kRights[c.type - 1].type, c.type);
    testenv::SetUserType(c.kind);
    main.active = true;
    main.activeGid = c.inGroup ? 4 : 0;
    const TWndInfo* list = GetWndInfo(c.type, true);
    const auto [add, del] = Allowed(c);
    EXPECT_EQ(list->CanAdd(), add);
    EXPECT_EQ(list->CanDelete(), del);
    // Without an active grid window nothing is added; deleting does not ask.
    main.active = false;
    EXPECT_FALSE(list->CanAdd());
    EXPECT_EQ(list->CanDelete(), del);
}

std::vector<RightsCase> AllRightsCases() {
    std::vector<RightsCase> cases;
    for (TUserType kind : {utNone, utRoot, utOperator, utTrader, utConfirming, utBroker, utItrader, utAdmin})
        for (int type = 1; type <= MaxWndType; ++type)
            for (bool inGroup : {false, true}) cases.push_back({kind, type, inGroup});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, RightsTest, ::testing::ValuesIn(AllRightsCases()),
                         [](const ::testing::TestParamInfo<RightsCase>& info) {
                             return "kind" + std::to_string(int(info.param.kind)) + "_type" +
                                    std::to_string(info.param.type) + (info.param.inGroup ? "_group" : "_all");
                         });

// A list's count of each group's items follows every way in and out.
TEST_F(WndInfoTest, GroupCountsFollowAdditionsAndRemovals) {
    TItemGroup* one = Root(4, wtInstruments);
    TItemGroup* two = Root(5, wtInstruments);
    TWndInfo* list = GetWndInfo(wtInstruments, false);
    EXPECT_FALSE(list->HasGroup(4));
    for (uint32_t id = 1; id <= 600; ++id) {
        TItemGroup* group = id % 3 ? one : two;
        ASSERT_EQ(group->Add(Make<Instrument>(id, group)), 0);
    }
    EXPECT_TRUE(list->HasGroup(4));
    EXPECT_TRUE(list->HasGroup(5));
    for (uint32_t id = 3; id <= 600; id += 3) two->DeleteById(id, true);
    EXPECT_FALSE(list->HasGroup(5));
    EXPECT_TRUE(list->HasGroup(4));
    // Positions stay exact across the list's chunks.
    for (int i = 0; i < list->Count(); ++i) ASSERT_EQ(list->IndexOf(list->Item(i)), i);
    for (int i = 0; i < list->Count(); ++i) ASSERT_EQ(list->IndexOfId(list->Item(i)->ObjID), i);
    TItem* moved = one->FindById(301);
    ASSERT_EQ(moved->Resort(), 0);
    EXPECT_EQ(list->FindById(301), moved);
    one->DeleteById(301, true);
    EXPECT_EQ(list->IndexOfId(301), -1);
    DropRoot(one);
    EXPECT_FALSE(list->HasGroup(4));
    EXPECT_EQ(list->Count(), 0);
}

// Where an item lands does not depend on the order items come in: the
// search that starts at its group's last arrival or at the end finds the
// place a search over the whole list finds, for groups that fill one after
// the other or all at once, names in or against the numbers' order, and
// after the group's last arrival has gone.
struct PlacementCase {
    const char* name;
    std::vector<uint32_t> ids;  // the order they come in; id % 3 picks the group
    bool nameAgainstId;         // names run against the numbers' order
    bool dropMiddle = false;    // the middle arrival leaves at once
};

std::ostream& operator<<(std::ostream& out, const PlacementCase& c) { return out << c.name; }

std::vector<uint32_t> Ids(uint32_t from, uint32_t to, int step) {
    std::vector<uint32_t> ids;
    for (int64_t id = from; step > 0 ? id <= to : id >= to; id += step) ids.push_back(static_cast<uint32_t>(id));
    return ids;
}

std::vector<uint32_t> Shuffled(std::vector<uint32_t> ids) {
    // A fixed walk, the same on every run.
    for (std::size_t i = ids.size(); i > 1; --i) std::swap(ids[i - 1], ids[(i * 7919u) % i]);
    return ids;
}

std::vector<PlacementCase> PlacementCases() {
    return {
        {"ascending", Ids(1, 1500, 1), false},
        {"descending", Ids(1500, 1, -1), false},
        {"names_against_numbers", Ids(1, 1500, 1), true},
        {"shuffled", Shuffled(Ids(1, 1500, 1)), false},
        {"shuffled_names_against", Shuffled(Ids(1, 1500, 1)), true},
        {"last_arrival_gone", Ids(1, 1500, 1), false, true},
        {"last_arrival_gone_shuffled", Shuffled(Ids(1, 1500, 1)), true, true},
    };
}

class WndInfoPlacementTest : public WndInfoTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(WndInfoPlacementTest, TheListStaysInTheItemsOrder) {
    const PlacementCase& c = GetParam();
    std::vector<TItemGroup*> groups{Root(4, wtInstruments), Root(5, wtInstruments), Root(6, wtInstruments)};
    TWndInfo* list = GetWndInfo(wtInstruments, false);
    auto nameOf = [&](uint32_t id) {
        const uint32_t key = c.nameAgainstId ? 100000 - id : id;
        std::string text = std::to_string(key);
        return "n" + std::string(6 - text.size(), '0') + text;
    };
    std::vector<std::tuple<uint32_t, std::string, uint32_t>> expected;  // gid, name, id
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
        const uint32_t id = c.ids[i];
        TItemGroup* group = groups[id % 3];
        Instrument* item = Make<Instrument>(id, group, nameOf(id));
        item->SetSortCol(2);
        ASSERT_EQ(group->Add(item), 0) << id;
        // The group's last arrival leaves: the next one of its group starts
        // its search elsewhere.
        if (c.dropMiddle && i == c.ids.size() / 2)
            group->DeleteById(id, true);
        else
            expected.emplace_back(group->GID, nameOf(id), id);
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(list->Count(), static_cast<int>(expected.size()));
    for (int i = 0; i < list->Count(); ++i) ASSERT_EQ(list->Item(i)->ObjID, std::get<2>(expected[i])) << i;
    // Each group in the same order.
    std::size_t next = 0;
    for (TItemGroup* group : groups)
        for (int i = 0; i < group->GetCount(); ++i, ++next) ASSERT_EQ(group->Item(i)->ObjID, std::get<2>(expected[next]));
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Orders, WndInfoPlacementTest, ::testing::ValuesIn(PlacementCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Arrivals of several groups in patterns that put a group's first item at
// the list's start, in its middle and at its end, with equal names of
// different items, items moved by a new name, and others coming and going
// before a group's last arrival in its stretch of the list (the list splits
// its stretches past a few hundred entries). After every step the list is
// what a plain sorted insertion gives: by group, name, number.
struct ArrivalStep {
    enum Kind { kAdd, kDrop, kRename, kListOnly } kind;
    uint32_t gid;
    uint32_t id;
    std::string name;
};

struct ArrivalCase {
    const char* name;
    std::vector<ArrivalStep> steps;
};

std::ostream& operator<<(std::ostream& out, const ArrivalCase& c) { return out << c.name; }

std::string Padded(uint32_t n) {
    std::string text = std::to_string(n);
    return "n" + std::string(6 - std::min<std::size_t>(6, text.size()), '0') + text;
}

// A group's items, numbered from `first`, named in or against their order.
void Fill(std::vector<ArrivalStep>& steps, uint32_t gid, uint32_t first, uint32_t count, bool against = false) {
    for (uint32_t i = 0; i < count; ++i)
        steps.push_back({ArrivalStep::kAdd, gid, first + i, Padded(against ? count - i : i)});
}

std::vector<ArrivalCase> ArrivalCases() {
    std::vector<ArrivalCase> cases;
    {
        ArrivalCase c{"groups_at_the_end", {}};
        for (uint32_t g = 0; g < 4; ++g) Fill(c.steps, 10 + g, 1000 * (g + 1), 300);
        cases.push_back(std::move(c));
    }
    {
        ArrivalCase c{"groups_at_the_start", {}};
        for (uint32_t g = 0; g < 4; ++g) Fill(c.steps, 40 - g, 1000 * (g + 1), 300, g % 2 == 1);
        cases.push_back(std::move(c));
    }
    {
        // The outer groups fill first; the middle ones then start between them.
        ArrivalCase c{"groups_in_the_middle", {}};
        Fill(c.steps, 10, 1000, 400);
        Fill(c.steps, 50, 2000, 400);
        Fill(c.steps, 30, 3000, 400);
        Fill(c.steps, 20, 4000, 300, true);
        Fill(c.steps, 40, 5000, 300);
        cases.push_back(std::move(c));
    }
    {
        // Five groups at once, round and round: each arrival lands in another
        // stretch, and the arrivals of the groups before it move its own.
        ArrivalCase c{"groups_at_once", {}};
        for (uint32_t i = 0; i < 1500; ++i) {
            const uint32_t g = (i * 3) % 5;
            c.steps.push_back({ArrivalStep::kAdd, 10 + g * 10, 10000 + i, Padded(i % 7 == 0 ? 1500 - i : i)});
        }
        cases.push_back(std::move(c));
    }
    {
        // Equal names: the numbers order them, whichever comes first.
        ArrivalCase c{"equal_names", {}};
        for (uint32_t i = 0; i < 900; ++i) {
            const uint32_t id = 5000 + (i * 7919u) % 900;
            c.steps.push_back({ArrivalStep::kAdd, 10 + (i % 2) * 10, id, Padded(id % 3)});
        }
        cases.push_back(std::move(c));
    }
    {
        // Entries before a group's last arrival come and go between its
        // arrivals: its place in its stretch is no longer what it was.
        ArrivalCase c{"others_come_and_go_before", {}};
        Fill(c.steps, 20, 1000, 200);
        for (uint32_t i = 0; i < 600; ++i) {
            c.steps.push_back({ArrivalStep::kAdd, 10, 3000 + i, Padded(600 - i)});
            if (i % 3 == 2) c.steps.push_back({ArrivalStep::kDrop, 10, 3000 + i - 1, {}});
            c.steps.push_back({ArrivalStep::kAdd, 20, 5000 + i, Padded(200 + i)});
            if (i % 5 == 4) c.steps.push_back({ArrivalStep::kDrop, 20, 1000 + i / 5, {}});
        }
        cases.push_back(std::move(c));
    }
    {
        // Items move with a new name, the group's last arrival among them,
        // and more of their groups arrive after.
        ArrivalCase c{"moved_by_a_new_name", {}};
        Fill(c.steps, 10, 1000, 300);
        Fill(c.steps, 20, 2000, 300);
        for (uint32_t i = 0; i < 300; i += 7) {
            c.steps.push_back({ArrivalStep::kRename, 10, 1000 + i, Padded(900 - i)});
            c.steps.push_back({ArrivalStep::kRename, 20, 2299 - i, Padded(i / 2)});
            c.steps.push_back({ArrivalStep::kAdd, 20, 3000 + i, Padded(400 + i)});
            c.steps.push_back({ArrivalStep::kAdd, 10, 4000 + i, Padded(i)});
        }
        cases.push_back(std::move(c));
    }
    {
        // Items of a group that the list holds and the group does not know
        // (as the B-orders of an orders group): the group's neighbours of an
        // arrival have them in between, before it, after it or both.
        ArrivalCase c{"strangers_between_neighbours", {}};
        Fill(c.steps, 20, 1000, 50);
        for (uint32_t i = 0; i < 400; ++i) {
            const uint32_t gid = i % 3 == 0 ? 20 : 10;
            c.steps.push_back({ArrivalStep::kAdd, gid, 3000 + i, Padded((i * 7919u) % 1000)});
            if (i % 4 == 1)
                c.steps.push_back({ArrivalStep::kListOnly, gid, 6000 + i, Padded((i * 104729u) % 1000)});
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

class WndInfoArrivalTest : public WndInfoTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(WndInfoArrivalTest, EveryArrivalLandsWhereAPlainSortedInsertionPutsIt) {
    TWndInfo* list = GetWndInfo(wtInstruments, true);
    std::map<uint32_t, TItemGroup*> groups;
    std::map<uint32_t, Instrument*> items;
    using Key = std::tuple<uint32_t, std::string, uint32_t>;  // group, name, number
    std::set<Key> plain;
    auto keyOf = [](const Instrument* item) { return Key{item->GID, item->name, item->ObjID}; };
    const auto& steps = GetParam().steps;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const ArrivalStep& step = steps[s];
        if (step.kind == ArrivalStep::kAdd || step.kind == ArrivalStep::kListOnly) {
            TItemGroup*& group = groups[step.gid];
            if (!group) group = Root(step.gid, wtInstruments);
            Instrument* item = Make<Instrument>(step.id, group, step.name);
            item->SetSortCol(2);
            ASSERT_EQ(step.kind == ArrivalStep::kAdd ? group->Add(item) : list->Add(item), 0) << s;
            items[step.id] = item;
            plain.insert(keyOf(item));
        } else if (step.kind == ArrivalStep::kDrop) {
            Instrument* item = items.at(step.id);
            plain.erase(keyOf(item));
            items.erase(step.id);
            item->Group()->DeleteById(step.id, true);
        } else {
            Instrument* item = items.at(step.id);
            plain.erase(keyOf(item));
            item->name = step.name;
            ASSERT_EQ(item->Resort(), 0) << s;
            plain.insert(keyOf(item));
        }
        ASSERT_EQ(list->Count(), static_cast<int>(plain.size())) << s;
        // Every step near the checked ones; the whole list now and then.
        if (s % 97 == 0 || s + 1 == steps.size()) {
            int i = 0;
            for (const Key& key : plain) ASSERT_EQ(list->Item(i++)->ObjID, std::get<2>(key)) << "step " << s << " entry " << i - 1;
        }
        if (step.kind != ArrivalStep::kDrop) {
            const Instrument* item = items.at(step.id);
            const auto at = std::distance(plain.begin(), plain.find(keyOf(item)));
            ASSERT_EQ(list->IndexOf(item), static_cast<int>(at)) << s;
        }
    }
    EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Patterns, WndInfoArrivalTest, ::testing::ValuesIn(ArrivalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An order whose comparison turns the whole order of the list around, its
// groups' order included, as the quotation lines of most instruments do.
class TurnedOrder final : public TestItem<wtOrders, 54> {
public:
    using TestItem::TestItem;
    int Compare(const TItem& other, int colCode) const override { return -TItem::Compare(other, colCode); }
};

// Groups owned by the items of one group sit in the list in their owners'
// order, or in the opposite one for a kind that compares the other way: the
// first item of such a group goes next to the items of its owner's
// neighbours, wherever it arrives. Owners without items here, items the
// list holds and their group does not know, and owners that arrive after
// their neighbours' items keep every arrival where a plain sorted insertion
// puts it, whether each place is asked for as the item comes (placed at
// once) or only at the end (all placed then).
class OwnedGroupsTest : public WndInfoTest {
protected:
    template <class Kind, class Order>
    void FillInShuffledOrder(bool askEachStep = true);
};

template <class Kind, class Order>
void OwnedGroupsTest::FillInShuffledOrder(bool askEachStep) {
    TItemGroup* owners = Root(4, wtInstruments);
    TWndInfo* list = GetWndInfo(wtOrders, true);
    struct Owned {
        Instrument* owner;
        TItemGroup* group;
    };
    std::vector<Owned> owned;
    using Key = std::tuple<std::string, uint32_t, std::string, uint32_t>;  // owner's name and number, the item's
    std::map<Key, uint32_t, Order> plain;
    uint32_t seed = 7;
    auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    auto addOwner = [&](uint32_t i) {
        Instrument* owner = Make<Instrument>(100 + i, owners, Padded((i * 7919u) % 997));
        owner->SetSortCol(2);
        ASSERT_EQ(owners->Add(owner), 0);
        auto* group = new TItemGroup(1000 + i, wtOrders, owner);
        owner->AddSubGroup(group);
        owned.push_back({owner, group});
    };
    for (uint32_t i = 0; i < 60; ++i) ASSERT_NO_FATAL_FAILURE(addOwner(i));
    uint32_t next = 50000;
    for (int step = 0; step < 1500; ++step) {
        // A few owners arrive late, between their neighbours.
        if (step % 300 == 299) {
            ASSERT_NO_FATAL_FAILURE(addOwner(60 + static_cast<uint32_t>(step / 300)));
        }
        // Every fifth owner never has items here.
        const std::size_t pick = random() % owned.size();
        if (pick % 5 == 4) continue;
        const Owned& o = owned[pick];
        const uint32_t id = next++;
        Kind* item = Make<Kind>(id, o.group, Padded(random() % 50));
        item->SetSortCol(2);
        // One in twelve the list holds and the group does not know.
        if (step % 12 == 5)
            ASSERT_EQ(list->Add(item), 0) << step;
        else
            ASSERT_EQ(o.group->Add(item), 0) << step;
        plain[Key{o.owner->name, o.owner->ObjID, item->name, id}] = id;
        if (!askEachStep) continue;
        const auto at = std::distance(plain.begin(), plain.find(Key{o.owner->name, o.owner->ObjID, item->name, id}));
        ASSERT_EQ(list->IndexOf(item), static_cast<int>(at)) << step;
    }
    int i = 0;
    for (const auto& [key, id] : plain) ASSERT_EQ(list->Item(i++)->ObjID, id) << "entry " << i - 1;
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(OwnedGroupsTest, TheFirstItemLandsBesideItsOwnersNeighbours) { FillInShuffledOrder<Order, std::less<>>(); }

TEST_F(OwnedGroupsTest, TheFirstItemLandsBesideItsOwnersNeighboursInATurnedList) {
    FillInShuffledOrder<TurnedOrder, std::greater<>>();
}

TEST_F(OwnedGroupsTest, ItemsPlacedOnlyWhenAskedLandWhereTheyWouldHaveComeOneByOne) {
    FillInShuffledOrder<Order, std::less<>>(false);
}

TEST_F(OwnedGroupsTest, ItemsPlacedOnlyWhenAskedLandWhereTheyWouldHaveComeOneByOneInATurnedList) {
    FillInShuffledOrder<TurnedOrder, std::greater<>>(false);
}

// The lists of orders, quotation lines and deals leave the places of their
// groups' arrivals until something asks for the order. Meanwhile the items
// are counted, found by number and identity, refused as twins, and leave by
// every way out (their group's removal, a removal by number put back, a
// re-sort, the group's end, a market's teardown); asked, the list is what a
// plain sorted insertion gives.
TEST_F(WndInfoTest, AListThatPlacesWhenAskedLosesNothingAndKeepsItsOrder) {
    EXPECT_FALSE(GetWndInfo(wtInstruments, true)->PlacesWhenAsked());
    std::vector<TItemGroup*> groups{Root(4, wtOrders), Root(5, wtOrders), Root(6, wtOrders)};
    TWndInfo* list = GetWndInfo(wtOrders, false);
    ASSERT_TRUE(list->PlacesWhenAsked());
    using Key = std::tuple<uint32_t, std::string, uint32_t>;  // group, name, number
    std::set<Key> plain;
    std::map<uint32_t, Order*> items;
    auto keyOf = [](const Order* item) { return Key{item->GID, item->name, item->ObjID}; };
    auto add = [&](uint32_t id, const std::string& name) {
        TItemGroup* group = groups[id % 3];
        Order* item = Make<Order>(id, group, name);
        item->SetSortCol(2);
        ASSERT_EQ(group->Add(item), 0) << id;
        items[id] = item;
        plain.insert(keyOf(item));
    };
    auto drop = [&](uint32_t id) {
        Order* item = items.at(id);
        plain.erase(keyOf(item));
        items.erase(id);
        item->Group()->DeleteById(id, true);
    };
    auto rename = [&](uint32_t id, const std::string& name) {
        Order* item = items.at(id);
        plain.erase(keyOf(item));
        item->name = name;
        ASSERT_EQ(item->Resort(), 0) << id;
        plain.insert(keyOf(item));
    };
    auto expectPlain = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(list->Count(), static_cast<int>(plain.size()));
        int i = 0;
        for (const Key& key : plain) ASSERT_EQ(list->Item(i++)->ObjID, std::get<2>(key)) << "entry " << i - 1;
        for (const auto& [id, item] : items) ASSERT_EQ(list->SpotOf(item), list->IndexOf(item)) << id;
    };

    for (const uint32_t id : Shuffled(Ids(1, 900, 1))) ASSERT_NO_FATAL_FAILURE(add(id, Padded(1000 - id)));
    EXPECT_EQ(list->Count(), 900);
    EXPECT_EQ(list->SpotOf(items[7]), TWndInfo::kWaiting);
    EXPECT_EQ(list->FindById(7), items[7]);
    EXPECT_TRUE(list->Holds(items[7]));
    EXPECT_TRUE(list->HasGroup(5));
    // A twin of a waiting item is refused.
    std::unique_ptr<Order> twin(Make<Order>(7, groups[1], "twin"));
    EXPECT_EQ(groups[1]->Add(twin.get()), -1);
    EXPECT_EQ(log.lines.back(), "The same ID in TWndInfo::Add()7");
    // Ways out while waiting.
    for (uint32_t id = 3; id <= 900; id += 30) drop(id);
    for (uint32_t id = 10; id <= 900; id += 45) ASSERT_NO_FATAL_FAILURE(rename(id, Padded(id)));
    list->Remove(20, false);
    EXPECT_EQ(list->FindById(20), nullptr);
    EXPECT_EQ(list->Count(), static_cast<int>(plain.size()) - 1);
    list->PutBack(items[20], TWndInfo::kWaiting);
    EXPECT_EQ(list->SpotOf(items[20]), TWndInfo::kWaiting);
    // One whose group id changed while it waited is found under the one it
    // was counted under.
    TItemGroup* lone = Root(7, wtOrders);
    Order* stray = Make<Order>(2000, lone, "stray");
    ASSERT_EQ(lone->Add(stray), 0);
    stray->SetGroupId(5);
    EXPECT_TRUE(list->RemoveItem(stray, false));
    EXPECT_FALSE(list->HasGroup(7));
    EXPECT_EQ(list->Count(), static_cast<int>(plain.size()));
    stray->SetGroupId(7);
    list->PutBack(stray, TWndInfo::kWaiting);
    DropRoot(lone);
    EXPECT_EQ(list->FindById(2000), nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPlain("first asked"));

    // Placed and waiting items side by side.
    for (uint32_t id = 901; id <= 1200; ++id) ASSERT_NO_FATAL_FAILURE(add(id, Padded(id % 97)));
    for (uint32_t id = 5; id <= 1200; id += 40) drop(id);
    for (uint32_t id = 11; id <= 1200; id += 50) ASSERT_NO_FATAL_FAILURE(rename(id, Padded(3 * id)));
    ASSERT_NO_FATAL_FAILURE(expectPlain("asked again"));

    // A group with waiting and placed items goes; then, in a market's
    // teardown, one with waiting items only.
    for (uint32_t id = 1201; id <= 1260; ++id) ASSERT_NO_FATAL_FAILURE(add(id, Padded(id)));
    auto forget = [&](TItemGroup* group) {
        std::erase_if(plain, [&](const Key& key) { return std::get<0>(key) == group->GID; });
        std::erase_if(items, [&](const auto& entry) { return entry.second->Group() == group; });
    };
    forget(groups[2]);
    DropRoot(groups[2]);
    EXPECT_FALSE(list->HasGroup(6));
    EXPECT_EQ(list->Count(), static_cast<int>(plain.size()));
    for (uint32_t id = 1261; id <= 1300; ++id) {
        if (id % 3 == 2) continue;  // that group is gone
        ASSERT_NO_FATAL_FAILURE(add(id, Padded(id)));
    }
    {
        TMarketTeardown teardown;
        forget(groups[0]);
        DropRoot(groups[0]);
    }
    EXPECT_FALSE(list->HasGroup(4));
    EXPECT_EQ(list->FindById(1263), nullptr);
    ASSERT_NO_FATAL_FAILURE(expectPlain("after the groups went"));
    EXPECT_TRUE(boxes.shown.empty());
}

// Two arrivals of one group that compare equal: the second is refused when
// it comes, with the log and the box of any list, though it would only
// have found its place later.
TEST_F(WndInfoTest, AListThatPlacesWhenAskedRefusesAnEqualArrivalAtOnce) {
    TItemGroup* group = Root(4, wtOrders);
    TWndInfo* list = GetWndInfo(wtOrders, false);
    for (uint32_t id = 1; id <= 5; ++id) {
        OrderByValue* item = Make<OrderByValue>(id, group);
        item->value = static_cast<int32_t>(id * 10);
        ASSERT_EQ(group->Add(item), 0);
    }
    std::unique_ptr<OrderByValue> tied(Make<OrderByValue>(9, group));
    tied->value = 30;
    EXPECT_EQ(group->Add(tied.get()), -1);
    log.lines.resize(std::min<size_t>(log.lines.size(), 3));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Compare == 0 in TWndInfo::Add()",
                                                   " - Inserting item: id 9, ObjType 53",
                                                   " - Comparing item: id 3, ObjType 53"}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(list->FindById(9), nullptr);
    EXPECT_EQ(group->FindById(9), nullptr);
    EXPECT_EQ(list->Count(), 5);
    EXPECT_EQ(list->IndexOf(group->Item(2)), 2);
}

// A comparison that answers 0 refuses the arrival wherever the equal item
// stands (the list's first, middle or last entry) and whether or not the
// arrival is the first of its group here; the log names the equal item.
TEST_F(WndInfoTest, AnEqualItemIsFoundAnywhereAndRefused) {
    struct Case {
        int32_t key;      // of the arrival; keys 0, 10, ..., 990 are held
        bool ownGroup;    // the arrival's group holds items already
        uint32_t equalId;  // the held item of that key
    };
    const Case cases[] = {
        {0, false, 100}, {0, true, 100}, {500, false, 150}, {500, true, 150}, {990, false, 199}, {990, true, 199},
    };
    // Straight into the list, and through the groups: there the arrival's
    // neighbours in its group give its place, and the equal item is one of
    // them or next to them.
    for (const bool viaGroup : {false, true}) {
        SCOPED_TRACE(viaGroup ? "through the groups" : "straight into the list");
        TItemGroup* held = Root(viaGroup ? 6 : 4, wtInstruments);
        TItemGroup* fresh = Root(viaGroup ? 7 : 5, wtInstruments);
        TWndInfo* list = GetWndInfo(wtInstruments, true);
        auto add = [&](TItem* item, TItemGroup* group) { return viaGroup ? group->Add(item) : list->Add(item); };
        for (uint32_t i = 0; i < 100; ++i) {
            // The middle held first, then both ends: the group's last arrival is
            // somewhere in the list.
            const uint32_t k = (i * 37) % 100;
            ByValue* item = Make<ByValue>(100 + k, held);
            item->value = static_cast<int32_t>(k * 10);
            ASSERT_EQ(add(item, held), 0);
        }
        for (const Case& c : cases) {
            log.lines.clear();
            boxes.shown.clear();
            TItemGroup* group = c.ownGroup ? held : fresh;
            std::unique_ptr<ByValue> arrival(Make<ByValue>(900, group));
            arrival->value = c.key;
            EXPECT_EQ(add(arrival.get(), group), -1) << c.key;
            log.lines.resize(std::min<size_t>(log.lines.size(), 3));
            EXPECT_EQ(log.lines, (std::vector<std::string>{"Compare == 0 in TWndInfo::Add()",
                                                           " - Inserting item: id 900, ObjType 48",
                                                           " - Comparing item: id " + std::to_string(c.equalId) +
                                                               ", ObjType 48"}))
                << c.key;
            EXPECT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(list->Count(), 100);
            EXPECT_EQ(group->FindById(900), nullptr);
            // Keys between the held ones still go in, and in order.
            arrival->value = c.key + 5;
            ASSERT_EQ(add(arrival.get(), group), 0) << c.key;
            EXPECT_EQ(list->IndexOf(arrival.get()), c.key / 10 + 1) << c.key;
            if (viaGroup)
                group->DeleteById(900, false);
            else
                list->RemoveItem(arrival.get(), false);
        }
        if (!viaGroup) {
            // Leave the items held straight to the groups of the next round.
            list->DeleteGroupItems(4, {});
            ASSERT_EQ(list->Count(), 0);
        }
    }
}

// The items a group knows spare the list a walk only when they are all it
// holds of the group; one it does not know is freed all the same.
TEST_F(WndInfoTest, DeleteGroupItemsFreesWhatTheGroupDoesNotKnowToo) {
    TItemGroup* group = Root(4, wtInstruments);
    TItemGroup* other = Root(5, wtInstruments);
    TWndInfo* list = GetWndInfo(wtInstruments, false);
    for (uint32_t id = 1; id <= 100; ++id) ASSERT_EQ(other->Add(Make<Instrument>(id, other)), 0);
    std::vector<TItem*> known;
    for (uint32_t id : {200u, 201u}) {
        known.push_back(Make<Instrument>(id, group));
        ASSERT_EQ(list->Add(known.back()), 0);
    }
    ASSERT_EQ(list->Add(Make<Instrument>(202, group)), 0);  // unknown to the caller
    std::vector<uint32_t> freed;
    TestItemBase::OnDestroy() = [&](TItem* item) { freed.push_back(item->ObjID); };
    list->DeleteGroupItems(4, known);
    TestItemBase::OnDestroy() = nullptr;
    EXPECT_EQ(freed, (std::vector<uint32_t>{202, 201, 200}));
    EXPECT_FALSE(list->HasGroup(4));
    EXPECT_EQ(list->Count(), 100);
    EXPECT_EQ(list->FindById(202), nullptr);
}

struct TitleCase {
    int wndType;
    const char* title[2];  // Russian, English
    const char* shortTitle[2];
    const char* element[2];
};

class WndTitleTest : public ::testing::TestWithParam<TitleCase> {
protected:
    void TearDown() override { LangRus = 1; }
};

TEST_P(WndTitleTest, TextsInBothLanguages) {
    const TitleCase& c = GetParam();
    for (int lang : {1, 0}) {
        LangRus = lang;
        const int i = lang == 1 ? 0 : 1;
        EXPECT_EQ(Title(c.wndType), c.title[i]);
        if (c.shortTitle[i]) {
            EXPECT_EQ(ShortTitle(c.wndType), c.shortTitle[i]);
        } else {
            EXPECT_THROW(ShortTitle(c.wndType), Exception);
        }
        EXPECT_EQ(ElementName(c.wndType), c.element[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WndTitleTest,
    ::testing::Values(
        TitleCase{1, {"Рынки", "Markets"}, {"Рынки", "Markets"}, {"Рынок", "Market"}},
TitleCase{2, {"Секторы рынка", "Market Sectors"}, {"Секторы", "Sectors"}, {"Сектор", "Sector"}},
        TitleCase{3, {"Группы инструментов", "Groups of Instruments"}, {"Группы", "Groups"}, {"Группа", "Group"}},
        TitleCase{4, {"Финансовые инструменты", "Instruments"}, {"Инструменты", "Instruments"}, {"Инструмент", "Instrument"}},
        TitleCase{5, {"Валюты", "Foreign Currencies"}, {"Валюты", "Foreign Currencies"}, {"Валюта", "Currency"}},
        TitleCase{6, {"Денежные счета", "Money Accounts"}, {"Денежные счета", "Money Accounts"}, {"Денежный счет", "Money account"}},
        TitleCase{7, {"Торговые счета", "Trade Accounts"}, {"Торговые счета", "Trade Accounts"}, {"Торговый счет", "Trade account"}},
        TitleCase{8, {"Позиционные счета", "Position Accounts"}, {"Позиционные счета", "Position Accounts"}, {"Позиционный счет", "Position account"}},
        TitleCase{9, {"Пользователи", "Users"}, {"Пользователи", "Users"}, {"Пользователь", "User"}},
        TitleCase{10, {"Фирмы", "Firms"}, {"Фирмы", "Firms"}, {"Контрагент", "Firm"}},
        TitleCase{11, {"Организации", "Organizations"}, {"Организации", "Organizations"}, {"Организация", "Organization"}},
        TitleCase{12, {"Права", "Rights"}, {"Права", "Rights"}, {"Права", "Rights"}},
        TitleCase{13, {"Котировки", "Quotations"}, {"Котировки", "Quotations"}, {"Котировка", "Quotation"}},
        TitleCase{14, {"Сделки", "Deals"}, {"Сделки", "Deals"}, {"Сделка", "Deal"}},
        TitleCase{15, {"Заявки", "Quotations"}, {"Заявки", "Quotations"}, {"Заявка", "Order"}},
        TitleCase{16, {"Неактивные заявки", "Non-active quotations"}, {"Неактивные заявки", "Inactive Orders"},
                  {"Заявка", "Order"}},
        TitleCase{17, {"Сообщения", "Message Board"}, {"Сообщения", "Message Board"}, {"Сообщение", "Hello!"}},
        TitleCase{18, {"Расписание торгов", "Trades Schedule"}, {"Расписание торгов", "Trades Schedule"}, {"Команда", "Command"}},
        TitleCase{19, {"История торговых сессий", "Trade history"}, {"История", "History"}, {"Сессия", "Session"}},
        TitleCase{20, {"Депозитарий", "Depository"}, {"Депозитарий", "Depository"}, {"Депозитарий", "Depository"}},
        TitleCase{21, {"Прямые котировки", "Indicative Direct Quotations"}, {"Котировки", "Quotations"}, {"Прямая котировка", "Direct quotation"}},
        TitleCase{22, {"Репо обязательства", "Repo Liabilities"}, {"Репо обязательства", "Repo Liabilities"}, {"Репо обязательство", "Repo Liabilitie"}},
        TitleCase{23, {"Транзитные приказы", "Transit Orders"}, {"Транзитные приказы", "Transit Orders"}, {"Транзитные приказы", "Transit Orders"}},
        TitleCase{24, {"Параметры групп", "Parameters of Groups"}, {"Параметры групп", "Parameters of Groups"}, {"Параметры групп", "Parameters of Groups"}},
        TitleCase{25, {"Таблица оценочных цен", "Valuation Prices Table"}, {"Таблица оценочных цен", "Valuation Prices Table"}, {"Таблица оценочных цен", "Valuation Prices Table"}},
        TitleCase{26, {"Неактивные транзитные приказы", "Non-active Transit Orders"}, {"Неактивные транзитные приказы", "Non-active Transit Orders"}, {"Неактивные транзитные приказы", "Non-active Transit Orders"}},
        TitleCase{27, {"Календарь", "Schedule"}, {nullptr, nullptr}, {"Календарь", "Schedule"}},
        TitleCase{28, {"Описание отчетов", "Reports Description"}, {nullptr, nullptr},
                  {"Описание отчетов", "Reports Description"}},
        TitleCase{29, {"Таблица обязательных котировок", "Market-makers Quotations Table"}, {"Таблица обязательных котировок", "Market-makers Quotations Table"}, {"Таблица обязательных котировок", "Market-makers Quotations Table"}},
        TitleCase{30, {"Предварительные периодические заявки", "Preliminary Periodic Quotations"}, {"Предварительные периодические заявки", "Preliminary Periodic Quotations"}, {"Предварительные периодические заявки", "Preliminary Periodic Quotations"}},
        TitleCase{31, {"Graf", "Graf"}, {"Graf", "Graf"}, {"Данные для графиков", "Данные для графиков"}},
        TitleCase{32, {"GrafHist", "GrafHist"}, {"GrafHist", "GrafHist"},
                  {"Данные для истории графиков", "Данные для истории графиков"}},
        TitleCase{33, {"Избранные финансовые инструменты", "Favourite instruments"}, {"Инструменты", "Instruments"},
                  {"Инструмент", "Instrument"}},
        TitleCase{34, {"Компенсационные платежи", "Compensatory payments"}, {"Repo Payments", "Repo Payments"},
                  {"Компенсационные платежи", "Compensatory payments"}},
        TitleCase{35, {"История зачислений/списаний", "Operations history"},
                  {"История зачислений/списаний", "Operations history"}, {"Операция", "Operation"}}));

TEST(WndTitles, EveryTypeHasATitleAndMissingTextsRaise) {
    for (int t = 1; t <= MaxWndType; ++t) {
        EXPECT_FALSE(Title(t).empty()) << t;
        EXPECT_FALSE(ElementName(t).empty()) << t;
    }
    try {
        ShortTitle(27);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "ShortTitle not defined for this type: 27");
    }
    for (int bad : {0, 36}) {
        try {
            Title(bad);
            FAIL() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Title not defined for this type");
        }
        try {
            ElementName(bad);
            FAIL() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "ElementName not defined for this type");
        }
        EXPECT_THROW(ShortTitle(bad), Exception);
    }
}

}  // namespace
