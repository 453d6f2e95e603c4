// Item groups: the look-up by id, sorted insertion, refusals that leave
// nothing behind, favourites, B-orders, removal, and the destruction of a
// group while the grid windows still show it.
#include "core/ItemGroup.h"

#include <gtest/gtest.h>

#include "tests/core/ItemFakes.h"
#include "tests/support/ContextSession.h"

using namespace itemtest;

namespace {

class ItemGroupTest : public ItemModel {
protected:
    template <class List>
    std::vector<uint32_t> Ids(const List& items) {
        std::vector<uint32_t> ids;
        for (TItem* item : items) ids.push_back(item->ObjID);
        return ids;
    }
    Instrument* Favourite(uint32_t id, TItemGroup* group, const std::string& name) {
        Instrument* item = Make<Instrument>(id, group, name);
        item->SetFavouriteFlag(true);
        return item;
    }
};

// A B-order class whose comparison answers 0 from its second call on, as
// no real class does: the B-order list's search passes, the group's walk
// meets the tie.
class Tied final : public TestItem<wtPrelimOrders, 97> {
public:
    using TestItem::TestItem;
    int Compare(const TItem&, int) const override { return ++calls >= 2 ? 0 : -1; }
    static inline int calls = 0;
};

TEST_F(ItemGroupTest, SecondGroupWithTheSameIdRaisesAndKeepsTheFirst) {
    TItemGroup* first = Root(7, wtMarkets);
    struct Case {
        TItem* owner;
        const char* text;
    };
    TItemGroup* markets = Root(1, wtMarkets);
    std::unique_ptr<Market> owner(Make<Market>(42, markets));
    for (Case c : {Case{nullptr, "Item Group 7 already exists!oldOwner   new Owner 0"},
                   Case{owner.get(), "Item Group 7 already exists!oldOwner   new Owner 42"}}) {
        try {
            TItemGroup duplicate(7, wtSectors, c.owner);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.text);
        }
        EXPECT_EQ(FindGroup(7), first);
        EXPECT_EQ(first->WndType(), wtMarkets);
    }
}

// The look-up remembers the group it found last: a group that goes, or a
// new group under the id of one that went, is never answered from memory.
TEST_F(ItemGroupTest, FindGroupAnswersTheGroupThatHoldsTheIdNow) {
    TItemGroup* gone = Root(7, wtMarkets);
    TItemGroup* other = Root(8, wtMarkets);
    ASSERT_EQ(FindGroup(7), gone);
    DropRoot(gone);
    EXPECT_EQ(FindGroup(7), nullptr);
    TItemGroup* again = Root(7, wtSectors);
    EXPECT_EQ(FindGroup(7), again);
    EXPECT_EQ(FindGroup(8), other);
    EXPECT_EQ(FindGroup(7), again);
    // A duplicate that the constructor refuses leaves the first remembered.
    EXPECT_THROW(TItemGroup(7, wtMarkets, nullptr), Exception);
    EXPECT_EQ(FindGroup(7), again);
    DropRoot(again);
    EXPECT_EQ(FindGroup(7), nullptr);
    EXPECT_EQ(FindGroup(8), other);
}

TEST_F(ItemGroupTest, AddKeepsItemsSortedAndTellsTheGridWindows) {
    TItemGroup* group = Root(4, wtInstruments);
    for (uint32_t id : {5u, 0x90000000u, 1u, 3u}) ASSERT_EQ(group->Add(Make<Instrument>(id, group)), 0);
    EXPECT_EQ(Ids(group->Items()), (std::vector<uint32_t>{1, 3, 5, 0x90000000u}));
    EXPECT_EQ(main.Ids(caItemAdded, group), (std::vector<uint32_t>{5, 0x90000000u, 1, 3}));
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->Count(), 4);
    EXPECT_EQ(group->IndexOfId(5), 2);
    EXPECT_EQ(group->IndexOfId(6), -1);
    EXPECT_EQ(group->FindById(3), group->Item(1));
}

// A small group is looked through for a number, a large one keeps an
// index: every number is found, and an absent one is not, on either side
// of that size, as the group grows, shrinks to nothing and grows again.
TEST_F(ItemGroupTest, FindByIdHoldsAtEverySize) {
    TItemGroup* group = Root(4, wtInstruments);
    constexpr uint32_t n = 2 * TItemList<>::SmallMax + 3;
    std::vector<uint32_t> listed;
    auto expectAllFound = [&] {
        for (uint32_t id : listed) {
            ASSERT_NE(group->FindById(id), nullptr) << id << " of " << listed.size();
            EXPECT_EQ(group->FindById(id)->ObjID, id);
        }
        EXPECT_EQ(group->FindById(7 * n + 1), nullptr) << listed.size();
    };
    for (int round = 0; round < 2; ++round) {
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t id = (k * 7) % n + 1;  // not in their order
            ASSERT_EQ(group->Add(Make<Instrument>(id, group)), 0);
            listed.push_back(id);
            expectAllFound();
        }
        while (!listed.empty()) {
            group->DeleteById(listed.back(), true);
            EXPECT_EQ(group->FindById(listed.back()), nullptr);
            listed.pop_back();
            expectAllFound();
        }
    }
}

TEST_F(ItemGroupTest, ShownIndexCountsOnlyShownRows) {
    class Hidden final : public TestItem<wtInstruments, 48> {
    public:
        using TestItem::TestItem;
        bool IsShown() const override { return false; }
    };
    TItemGroup* group = Root(4, wtInstruments);
    Instrument* a = Make<Instrument>(1, group);
    Hidden* b = Make<Hidden>(2, group);
    Instrument* c = Make<Instrument>(3, group);
    for (TItem* item : std::initializer_list<TItem*>{a, b, c}) ASSERT_EQ(group->Add(item), 0);
    EXPECT_EQ(group->ShownIndexOf(a), 0);
    EXPECT_EQ(group->ShownIndexOf(c), 1);
    std::unique_ptr<Instrument> outside(Make<Instrument>(4, group));
    EXPECT_EQ(group->ShownIndexOf(outside.get()), -1);
}

// The rows of a grid window: the count of shown items, the item of a row
// and the row of an item agree, and follow an item whose shown state
// changes with a read or its active flag, before the windows hear of it.
TEST_F(ItemGroupTest, ShownRowsFollowReadsAndTheActiveFlag) {
    // Shown while its value is not 0 or it is active.
    class Sometimes final : public TestItem<wtInstruments, 48> {
    public:
        using TestItem::TestItem;
        bool IsShown() const override { return value != 0 || IsActive(); }
    };
    TItemReg::Register(std::make_unique<TReg<Sometimes>>());
    TItemReg::DefineAllOptions();
    Root(FavouritesGid, wtFavourites);
    TItemGroup* favourites = FindGroup(FavouritesGid);
    TItemGroup* group = Root(4, wtInstruments);
    std::vector<Sometimes*> items;
    for (uint32_t id = 1; id <= 50; ++id) {
        TItemPtr item = TItemReg::NewItem(48, id, group);
        auto* sometimes = static_cast<Sometimes*>(item.get());
        sometimes->value = static_cast<int32_t>(id % 2);
        sometimes->SetFavouriteFlag(id <= 4);
        ASSERT_EQ(group->Add(item.release()), 0);
        items.push_back(sometimes);
    }
    auto agree = [](TItemGroup* g) {
        for (int row = 0; row < g->ShownCount(); ++row) ASSERT_EQ(g->ShownIndexOf(g->ShownItemAt(row)), row) << row;
        EXPECT_EQ(g->ShownItemAt(g->ShownCount()), nullptr);
        EXPECT_EQ(g->ShownItemAt(-1), nullptr);
    };
    EXPECT_EQ(group->GetCount(), 50);
    EXPECT_EQ(group->ShownCount(), 25);
    EXPECT_EQ(favourites->ShownCount(), 2);
    agree(group);
    EXPECT_EQ(group->ShownItemAt(0), items[0]);
    EXPECT_EQ(group->ShownIndexOf(items[1]), 1) << "a hidden item: the shown rows before it";

    // A change letter shows item 2; the count has changed when the grid
    // windows are told.
    int countWhenTold = -1;
    main.onAction = [&](const RecordingMain::Action& a) {
        if (a.action == caItemChanged && a.group == group) countWhenTold = group->ShownCount();
    };
    ScriptLetter change({int32_t{7}});
    items[1]->ReadFrom(change, ReadChange);
    EXPECT_EQ(countWhenTold, 26);
    EXPECT_EQ(group->ShownIndexOf(items[1]), 1);
    EXPECT_EQ(group->ShownItemAt(1), items[1]);
    EXPECT_EQ(favourites->ShownCount(), 3);
    agree(group);
    agree(favourites);

    // The active flag shows item 4 (value 0), and hides it again.
    items[3]->SetActive(true);
    EXPECT_EQ(group->ShownCount(), 27);
    EXPECT_EQ(favourites->ShownCount(), 4);
    items[3]->SetActive(false);
    EXPECT_EQ(group->ShownCount(), 26);
    main.onAction = nullptr;

    // Removal and re-sorting keep the count.
    group->DeleteById(1, true);
    EXPECT_EQ(group->ShownCount(), 25);
    EXPECT_EQ(items[2]->Resort(), 0);
    EXPECT_EQ(group->ShownCount(), 25);
    agree(group);
    EXPECT_FALSE(TItemGroup::ShownChanged(*items[2])) << "nothing changed";
}

// The path map: a group leaves it under the paths it was entered with, and
// only where it is still the group entered.
TEST_F(ItemGroupTest, GroupsLeaveThePathMapByTheirOwnKeys) {
    TItemGroup* first = Root(4, wtInstruments);
    TItemGroup* second = Root(5, wtInstruments);
    EnterGroupPath("4", *first);
    EnterGroupPath("saved", *first);
    EnterGroupPath("saved", *first);
    EnterGroupPath("shared", *first);
    EnterGroupPath("shared", *second);  // replaces the first
    EXPECT_EQ(GroupPathMap().size(), 3u);
    DropRoot(first);
    EXPECT_EQ(GroupPathMap().size(), 1u);
    EXPECT_EQ(GroupPathMap().at("shared"), second);
    ClearGroupPaths();
    EXPECT_TRUE(GroupPathMap().empty());
    EnterGroupPath("again", *second);
    EXPECT_EQ(GroupPathMap().at("again"), second);
    DropRoot(second);
    EXPECT_TRUE(GroupPathMap().empty());
}

// A burst of groups, as a first load makes them, each entered under a path
// of its own: across every growth of the two maps each group is found by its
// id and its path, a taken id is still refused, and all leave with their
// groups.
class GroupBurst : public ItemGroupTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(GroupBurst, EveryGroupIsFoundByIdAndPathAsTheMapsGrow) {
    const uint32_t count = GetParam();
    auto byPath = [](uint32_t i) -> TItemGroup* {
        const std::string text = "4|burst:" + std::to_string(i);
        const auto entry = GroupPathMap().find(std::string_view(text));
        return entry == GroupPathMap().end() ? nullptr : entry->second;
    };
    std::vector<TItemGroup*> groups;
    for (uint32_t i = 0; i < count; ++i) {
        groups.push_back(Root(1000 + i, wtInstruments));
        EnterGroupPath("4|burst:" + std::to_string(i), *groups.back());
        // The earliest ones are still there after each growth.
        ASSERT_EQ(FindGroup(1000), groups.front()) << i;
        ASSERT_EQ(byPath(0), groups.front()) << i;
    }
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(FindGroup(1000 + i), groups[i]) << i;
        ASSERT_EQ(byPath(i), groups[i]) << i;
    }
    EXPECT_EQ(FindGroup(1000 + count), nullptr);
    EXPECT_THROW(TItemGroup(1000 + count - 1, wtMarkets, nullptr), Exception);
    EXPECT_EQ(FindGroup(1000 + count - 1), groups.back());
    for (TItemGroup* group : groups) DropRoot(group);
    EXPECT_TRUE(GroupPathMap().empty());
    EXPECT_EQ(FindGroup(1000), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Counts, GroupBurst, ::testing::Values(1u, 63u, 64u, 65u, 257u, 5000u));

// A path taken over by another group belongs to that group alone: whichever
// of the two goes first, the other's entries stay and leave with it.
TEST_F(ItemGroupTest, TakenOverPathsLeaveWithTheGroupThatHoldsThem) {
    for (const bool takerFirst : {true, false}) {
        TItemGroup* first = Root(4, wtInstruments);
        TItemGroup* second = Root(5, wtInstruments);
        EnterGroupPath("own", *first);
        EnterGroupPath("shared", *first);
        EnterGroupPath("shared", *second);
        EnterGroupPath("back", *second);
        EnterGroupPath("back", *first);  // and taken back
        EXPECT_EQ(GroupPathMap().at("shared"), second);
        EXPECT_EQ(GroupPathMap().at("back"), first);
        DropRoot(takerFirst ? second : first);
        EXPECT_EQ(GroupPathMap().size(), takerFirst ? 2u : 1u) << takerFirst;
        if (takerFirst) {
            EXPECT_EQ(GroupPathMap().at("own"), first);
            EXPECT_EQ(GroupPathMap().at("back"), first);
        } else {
            EXPECT_EQ(GroupPathMap().at("shared"), second);
        }
        DropRoot(takerFirst ? first : second);
        EXPECT_TRUE(GroupPathMap().empty()) << takerFirst;
    }
}

// A refused item is left nowhere: not among the favourites, not in any
// window-type list, so the caller can free it.
TEST_F(ItemGroupTest, RefusedItemsLeaveNoTrace) {
    Root(FavouritesGid, wtFavourites);
    TItemGroup* group = Root(4, wtInstruments);
    TItemGroup* favourites = FindGroup(FavouritesGid);
    ASSERT_EQ(group->Add(Favourite(1, group, "A")), 0);

    std::unique_ptr<Instrument> twin(Favourite(1, group, "B"));
    EXPECT_EQ(group->Add(twin.get()), -1);
    std::unique_ptr<Firm> stranger(Make<Firm>(2, group));
    EXPECT_EQ(group->Add(stranger.get()), -1);

    EXPECT_EQ(favourites->GetCount(), 1);
    EXPECT_NE(favourites->Item(0), twin.get());
    EXPECT_EQ(group->GetCount(), 1);
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->IndexOf(twin.get()), -1);
    EXPECT_EQ(GetWndInfo(wtFirms, false), nullptr);
}

// Adopt takes an item over only when the group adds it; a refused or an
// absent item stays with the caller's pointer.
TEST_F(ItemGroupTest, AdoptTakesOverOnlyWhatTheGroupAdds) {
    TItemGroup* group = Root(4, wtInstruments);
    TItemPtr first(Make<Instrument>(1, group, "A"));
    TItem* raw = first.get();
    EXPECT_EQ(group->Adopt(first), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(group->FindById(1), raw);

    TItemPtr twin(Make<Instrument>(1, group, "B"));
    TItem* twinRaw = twin.get();
    EXPECT_EQ(group->Adopt(twin), -1);
    EXPECT_EQ(twin.get(), twinRaw);
    EXPECT_EQ(group->FindById(1), raw);

    TItemPtr none;
    EXPECT_EQ(group->Adopt(none), -1);
    EXPECT_EQ(group->GetCount(), 1);
}

// A grid window that fails while it is told about a new item: the error goes
// on, and the item is left nowhere, so that the caller can free it.
TEST_F(ItemGroupTest, AddThatFailsHalfWayLeavesTheItemNowhere) {
    TItemGroup* favourites = Root(FavouritesGid, wtFavourites);
    TItemGroup* group = Root(4, wtInstruments);
    ASSERT_EQ(group->Add(Favourite(1, group, "A")), 0);
    for (TItemGroup* failing : {favourites, group}) {
        main.onAction = [failing](const RecordingMain::Action& a) {
            if (a.action == caItemAdded && a.group == failing && a.objId == 2) throw Exception("grid failed");
        };
        TItemPtr item(Favourite(2, group, "B"));
        EXPECT_THROW(group->Add(item.get()), Exception);
        main.onAction = nullptr;
        EXPECT_EQ(group->GetCount(), 1);
        EXPECT_EQ(group->FindById(2), nullptr);
        EXPECT_EQ(favourites->GetCount(), 1);
        EXPECT_EQ(GetWndInfo(wtInstruments, false)->FindById(2), nullptr);
        EXPECT_EQ(GetWndInfo(wtInstruments, false)->Count(), 1);
        EXPECT_FALSE(main.Shows(item.get()));
    }
    ASSERT_EQ(group->Add(Favourite(2, group, "B")), 0);
    EXPECT_EQ(favourites->GetCount(), 2);
}

TEST_F(ItemGroupTest, BOrderWithAnEqualComparisonIsTakenBackOut) {
    TItemGroup* orders = Root(30000, wtOrders);
    Tied::calls = 0;
    ASSERT_EQ(orders->Add(Make<Tied>(1, orders)), 0);
    std::unique_ptr<Tied> tied(Make<Tied>(2, orders));
    EXPECT_EQ(orders->Add(tied.get()), -1);
    TWndInfo* bOrders = GetWndInfo(wtPrelimOrders, false);
    EXPECT_EQ(bOrders->IndexOf(tied.get()), -1);
    EXPECT_EQ(bOrders->Count(), 1);
    ASSERT_GE(log.lines.size(), 3u);  // then the box's own lines
    EXPECT_EQ(log.lines[0], "Compare == 0 in TItemGroup::Add()");
    EXPECT_EQ(log.lines[1], " - Inserting item: id 2, ObjType 97");
    EXPECT_EQ(log.lines[2], " - Comparing item: id 1, ObjType 97");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Compare == 0 in TItemGroup::Add() - look on the system log");
}

TEST_F(ItemGroupTest, BOrdersLiveInTheirOwnListAndTheBOrderWindowType) {
    TItemGroup* orders = Root(30000, wtOrders);
    ASSERT_EQ(orders->Add(Make<Order>(5, orders)), 0);
    for (uint32_t id : {9u, 2u}) ASSERT_EQ(orders->Add(Make<BOrder>(id, orders)), 0);
    EXPECT_EQ(Ids(orders->BOrders()), (std::vector<uint32_t>{2, 9}));
    EXPECT_EQ(orders->GetCount(), 1);
    EXPECT_EQ(orders->FindById(9), nullptr);
    ASSERT_NE(orders->FindBOrder(9), nullptr);
    EXPECT_EQ(GetWndInfo(wtOrders, false)->Count(), 1);
    EXPECT_EQ(GetWndInfo(wtPrelimOrders, false)->Count(), 2);

    // A second B-order of a number the B-order list holds is refused by the
    // group too, instead of being listed with no list to free it.
    std::unique_ptr<BOrder> twin(Make<BOrder>(9, orders));
    EXPECT_EQ(orders->Add(twin.get()), -1);
    EXPECT_EQ(orders->BOrders().size(), 2u);

    main.actions.clear();
    orders->DeleteBOrderById(9, true);
    orders->DeleteBOrderById(77, true);
    EXPECT_EQ(Ids(orders->BOrders()), std::vector<uint32_t>{2});
    EXPECT_EQ(GetWndInfo(wtPrelimOrders, false)->FindById(9), nullptr);
    EXPECT_EQ(main.Ids(caItemDeleted), std::vector<uint32_t>{9});
}

TEST_F(ItemGroupTest, FavouritesAppendDuringAFullUpdateAndSortAfter) {
    Root(FavouritesGid, wtFavourites);
    TItemGroup* favourites = FindGroup(FavouritesGid);
    TItemGroup* group = Root(4, wtInstruments);
    testenv::ContextSession session;
    session.StartFullUpdate(*group);
    ASSERT_EQ(group->Add(Favourite(1, group, "C")), 0);
    ASSERT_EQ(group->Add(Favourite(2, group, "A")), 0);
    ASSERT_EQ(group->Add(Make<Instrument>(3, group, "B")), 0);  // not a favourite
    EXPECT_EQ(Ids(favourites->Items()), (std::vector<uint32_t>{1, 2}));
    session.EndFullUpdate(*group);
    ASSERT_EQ(group->Add(Favourite(4, group, "B")), 0);
    ASSERT_EQ(group->Add(Favourite(5, group, "C")), 0);  // after the equal text
    EXPECT_EQ(Ids(favourites->Items()), (std::vector<uint32_t>{4, 1, 2, 5}));
    // The please-wait dialog appends too.
    main.hidden = false;
    ASSERT_EQ(group->Add(Favourite(6, group, "A")), 0);
    EXPECT_EQ(favourites->Items().back()->ObjID, 6u);
    // Sorting: ascending, equal texts in reverse of their earlier order.
    group->SortFavourites();
    EXPECT_EQ(Ids(favourites->Items()), (std::vector<uint32_t>{6, 2, 4, 5, 1}));
    EXPECT_EQ(main.Ids(caItemAdded, favourites), (std::vector<uint32_t>{1, 2, 4, 5, 6}));
    // An instrument already listed is not listed twice.
    EXPECT_FALSE(group->AddFavourite(group->FindById(1)));
}

TEST_F(ItemGroupTest, DeleteAtLetsGoOfEverythingBeforeFreeing) {
    Root(FavouritesGid, wtFavourites);
    TItemGroup* favourites = FindGroup(FavouritesGid);
    TItemGroup* group = Root(4, wtInstruments);
    ASSERT_EQ(group->Add(Favourite(1, group, "A")), 0);
    ASSERT_EQ(group->Add(Make<Instrument>(2, group, "B")), 0);
    main.actions.clear();
    TestItemBase::OnDestroy() = [this](TItem* item) { EXPECT_FALSE(main.Shows(item)) << item->ObjID; };

    group->DeleteById(1, true);
    ASSERT_EQ(main.actions.size(), 2u);
    EXPECT_EQ(main.actions[0].group, group);
    EXPECT_EQ(main.actions[1].group, favourites);
    EXPECT_EQ(main.actions[1].action, caItemDeleted);
    EXPECT_EQ(favourites->GetCount(), 0);
    EXPECT_EQ(main.invalidates.back(), (std::pair<int, uint32_t>{wtInstruments, 4}));
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->FindById(1), nullptr);

    // An absent number does nothing at all.
    main.actions.clear();
    main.invalidates.clear();
    group->DeleteById(1, true);
    EXPECT_TRUE(main.actions.empty());
    EXPECT_TRUE(main.invalidates.empty());
    try {
        group->DeleteAt(5, true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (5)");
    }
}

// A new favourite: the favourites window hears of it first, then the windows
// of its own group; each once.
TEST_F(ItemGroupTest, NewFavouriteIsAnnouncedToTheFavouritesThenToItsGroup) {
    TItemGroup* favourites = Root(FavouritesGid, wtFavourites);
    TItemGroup* group = Root(4, wtInstruments);
    main.actions.clear();
    ASSERT_EQ(group->Add(Favourite(1, group, "A")), 0);
    ASSERT_EQ(main.actions.size(), 2u);
    EXPECT_EQ(main.actions[0].action, caItemAdded);
    EXPECT_EQ(main.actions[0].group, favourites);
    EXPECT_EQ(main.actions[1].action, caItemAdded);
    EXPECT_EQ(main.actions[1].group, group);
    // A plain instrument tells its group only.
    main.actions.clear();
    ASSERT_EQ(group->Add(Make<Instrument>(2, group, "B")), 0);
    ASSERT_EQ(main.actions.size(), 1u);
    EXPECT_EQ(main.actions[0].group, group);
}

TEST_F(ItemGroupTest, DeleteWithoutFreeKeepsTheItemForAnotherAdd) {
    TItemGroup* group = Root(4, wtInstruments);
    Instrument* item = Make<Instrument>(1, group);
    ASSERT_EQ(group->Add(item), 0);
    group->DeleteAt(0, false);
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->Count(), 0);
    EXPECT_EQ(group->Add(item), 0);
    EXPECT_EQ(group->Item(0), item);
}

// A re-sort whose new place cannot be taken (the new key ties with
// another's, or a grid window fails as it is told of the new place): the
// item goes back where it was, still listed, shown and a favourite, so that
// its list frees it in the end; a later re-sort moves it. The same in a list
// that places its groups' arrivals when asked, whether or not the item had
// its place there.
class ResortRefusedTest : public ItemGroupTest {
protected:
    template <class Kind>
    void KeepsTheItemWhereItWas(int wndType, bool placedFirst);
};

template <class Kind>
void ResortRefusedTest::KeepsTheItemWhereItWas(int wndType, bool placedFirst) {
    struct Case {
        const char* name;
        int32_t value;
        bool gridFails;
        // Where the list has it: a list that places when asked places an
        // item that waits by its key, here the key it could not move to.
        int listIndexWaiting;
    };
    const Case cases[] = {{"Tie", 30, false, 1}, {"FailingGrid", 35, true, 2}};
    TItemGroup* favourites = Root(FavouritesGid, wtFavourites);
    TItemGroup* group = Root(4, wndType);
    Kind* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = Make<Kind>(static_cast<uint32_t>(i + 1), group, std::string(1, static_cast<char>('A' + i)));
        items[i]->value = (i + 1) * 10;
        items[i]->SetFavouriteFlag(true);
        ASSERT_EQ(group->Add(items[i]), 0);
    }
    TWndInfo* list = GetWndInfo(wndType, false);
    const bool favourite = wndType == wtInstruments;  // only instruments are favourites
    Kind* moved = items[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (placedFirst) {
            ASSERT_EQ(list->IndexOf(moved), 1);
        }
        moved->value = c.value;
        if (c.gridFails) {
            main.onAction = [](const RecordingMain::Action& a) {
                if (a.action == caItemAdded && a.objId == 2) throw Exception("grid failed");
            };
            EXPECT_THROW(moved->Resort(), Exception);
            main.onAction = nullptr;
        } else {
            EXPECT_EQ(moved->Resort(), -1);
        }
        EXPECT_EQ(Ids(group->Items()), (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_EQ(group->FindById(2), moved);
        EXPECT_EQ(list->Count(), 3);
        EXPECT_EQ(list->IndexOf(moved), list->PlacesWhenAsked() ? c.listIndexWaiting : 1);
        EXPECT_EQ(list->FindById(2), moved);
        EXPECT_EQ(favourites->GetCount(), favourite ? 3 : 0);
        EXPECT_EQ(favourites->IndexOf(moved) >= 0, favourite);
        EXPECT_TRUE(main.Shows(moved));
    }
    moved->value = 35;
    EXPECT_EQ(moved->Resort(), 0);
    EXPECT_EQ(Ids(group->Items()), (std::vector<uint32_t>{1, 3, 2}));
    EXPECT_EQ(list->IndexOf(moved), 2);
}

TEST_F(ResortRefusedTest, InAListThatPlacesAtOnce) { KeepsTheItemWhereItWas<ByValue>(wtInstruments, true); }

TEST_F(ResortRefusedTest, InAListThatPlacesWhenAskedWhileItWaits) {
    KeepsTheItemWhereItWas<OrderByValue>(wtOrders, false);
}

TEST_F(ResortRefusedTest, InAListThatPlacesWhenAskedOnceItIsPlaced) {
    KeepsTheItemWhereItWas<OrderByValue>(wtOrders, true);
}

TEST_F(ItemGroupTest, PathsAndComparisons) {
    TItemGroup* three = Root(3, wtInstruments);
    TItemGroup* twentyOne = Root(21, wtTransit);
    EXPECT_EQ(three->Path(), "4");
    EXPECT_EQ(three->OwnerWndType(), 0);
    EXPECT_EQ(three->Compare(*twentyOne), -1);
    EXPECT_EQ(twentyOne->Compare(*three), 1);
    EXPECT_EQ(three->Compare(*three), 0);
    // Ids compare as unsigned numbers: a signed 32-bit difference would
    // call 0x90000000 smaller than 1.
    TItemGroup* high = Root(0x90000000u, wtInstruments);
    TItemGroup* one = Root(1, wtInstruments);
    EXPECT_EQ(one->Compare(*high), -1);
    EXPECT_EQ(high->Compare(*one), 1);

    // Owned groups follow their owners.
    TItemGroup* markets = Root(2, wtMarkets);
    Market* a = Make<Market>(10, markets, "B");
    Market* b = Make<Market>(11, markets, "A");
    ASSERT_EQ(markets->Add(a), 0);
    ASSERT_EQ(markets->Add(b), 0);
    auto* ga = new TItemGroup(500, wtSectors, a);
    auto* gb = new TItemGroup(501, wtSectors, b);
    a->AddSubGroup(ga);
    b->AddSubGroup(gb);
    EXPECT_EQ(ga->Compare(*gb), a->Compare(*b, 0));
    EXPECT_EQ(ga->Path(), "2|1:B");
    EXPECT_EQ(ga->OwnerWndType(), wtMarkets);

    EXPECT_EQ(GroupCount(three), 0);
    try {
        GroupCount(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Wrong this in TItemGroup::GetCount()");
    }
}

// The server deletes a market while windows show its instruments: its
// favourites, B-orders and paths go, and every row goes before its item.
TEST_F(ItemGroupTest, DeletingAnOwnerLetsGoOfAllItsGroupsItems) {
    Root(FavouritesGid, wtFavourites);
    TItemGroup* favourites = FindGroup(FavouritesGid);
    TItemGroup* markets = Root(1, wtMarkets);
    Market* market = Make<Market>(10, markets, "M");
    ASSERT_EQ(markets->Add(market), 0);
    auto* instruments = new TItemGroup(100, wtInstruments, market);
    market->AddSubGroup(instruments);
    auto* orders = new TItemGroup(101, wtOrders, market);
    market->AddSubGroup(orders);
    EnterGroupPath(instruments->Path(), *instruments);
    EnterGroupPath("saved elsewhere", *instruments);
    EnterGroupPath(markets->Path(), *markets);
    for (uint32_t id : {1u, 2u, 3u}) ASSERT_EQ(instruments->Add(Favourite(id, instruments, "I")), 0);
    ASSERT_EQ(orders->Add(Make<Order>(7, orders)), 0);
    ASSERT_EQ(orders->Add(Make<BOrder>(8, orders)), 0);
    ASSERT_EQ(favourites->GetCount(), 3);
    // A B-order of another group stays.
    TItemGroup* otherOrders = Root(102, wtOrders);
    ASSERT_EQ(otherOrders->Add(Make<BOrder>(9, otherOrders)), 0);

    std::vector<uint32_t> freed;
    TestItemBase::OnDestroy() = [&](TItem* item) {
        EXPECT_FALSE(main.Shows(item)) << "freed while shown: " << item->ObjID;
        freed.push_back(item->ObjID);
    };
    markets->DeleteById(10, true);

    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, (std::vector<uint32_t>{1, 2, 3, 7, 8, 10}));
    EXPECT_EQ(favourites->GetCount(), 0);
    EXPECT_EQ(FindGroup(100), nullptr);
    EXPECT_EQ(FindGroup(101), nullptr);
    EXPECT_EQ(GroupPathMap().size(), 1u);
    EXPECT_EQ(GroupPathMap().count("1"), 1u);
    EXPECT_EQ(GetWndInfo(wtPrelimOrders, false)->Count(), 1);
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->Count(), 0);
    ASSERT_EQ(protocol.deletedGroups.size(), 2u);
    // Each group's reset comes after its rows went.
    for (TItemGroup* gone : {instruments, orders}) {
        size_t lastRow = 0, reset = 0;
        for (size_t i = 0; i < main.actions.size(); ++i) {
            if (main.actions[i].group != gone) continue;
            if (main.actions[i].action == caItemDeleted) lastRow = i;
            if (main.actions[i].action == caGroupReset) reset = i;
        }
        EXPECT_LT(lastRow, reset);
        EXPECT_EQ(main.rows.count(gone), 0u);
    }
    TestItemBase::OnDestroy() = nullptr;
}

TEST_F(ItemGroupTest, DestroyingTheFavouritesGroupFreesNoInstrument) {
    Root(FavouritesGid, wtFavourites);
    TItemGroup* group = Root(4, wtInstruments);
    ASSERT_EQ(group->Add(Favourite(1, group, "A")), 0);
    ASSERT_EQ(group->Add(Favourite(2, group, "B")), 0);
    // Deleting from the favourites group itself only unlists the instrument.
    TItemGroup* favourites = FindGroup(FavouritesGid);
    favourites->DeleteById(2, true);
    EXPECT_EQ(favourites->GetCount(), 1);
    EXPECT_EQ(favourites->Item(0)->ObjID, 1u);
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->FindById(2), group->Item(1));
    DropRoot(favourites);
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->FindById(1), group->Item(0));
    // Without a favourites group, favourites are simply not listed.
    ASSERT_EQ(group->Add(Favourite(3, group, "C")), 0);
}

TEST_F(ItemGroupTest, MarketMakerQuotesAndTheFilteredList) {
    TItemGroup* quotes = Root(40, wtMMQuots);
    ASSERT_EQ(quotes->Add(Make<MMQuote>(1, quotes)), 0);
    EXPECT_TRUE(main.reshown.empty());
    {
        TWndInfo filtered;
        EXPECT_EQ(GetWndInfo(wtMMQuots, false), &filtered);
        ASSERT_EQ(filtered.Add(quotes->Item(0)), 0);
        ASSERT_EQ(quotes->Add(Make<MMQuote>(2, quotes)), 0);
        EXPECT_EQ(main.reshown, std::vector<uint32_t>{2});
        // A group made now still binds the list that owns its items.
        TItemGroup* late = Root(41, wtMMQuots);
        EXPECT_EQ(late->WndInfo(), TableWndInfo(wtMMQuots, false));
        // Quote 2 is not in the filtered list: its removal must not raise.
        quotes->DeleteById(2, true);
        quotes->DeleteById(1, true);
        EXPECT_EQ(filtered.Count(), 0);
        ASSERT_EQ(quotes->Add(Make<MMQuote>(3, quotes)), 0);
        ASSERT_EQ(filtered.Add(quotes->Item(0)), 0);
        // The group goes: the filtered list lets go of its quote too.
        DropRoot(quotes);
        EXPECT_EQ(filtered.Count(), 0);
    }
    EXPECT_EQ(GetWndInfo(wtMMQuots, false), TableWndInfo(wtMMQuots, false));
}

}  // namespace
