// The paths of owned groups, by which saved windows are opened again: every
// read of an owner enters its sub-groups' paths, and a rename enters the new
// path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ColumnLink.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/ScalarOptions.h"
#include "core/WndInfo.h"
#include "tests/core/ItemFakes.h"
#include "tests/support/TestMarket.h"

namespace {

using testmarket::ApplyUpdate;
using testmarket::Frame;

class SubGroupPaths : public itemtest::ItemModel {
protected:
    void SetUp() override {
        ItemModel::SetUp();
        testmarket::RegisterClasses();
        TItemReg::DefineAllOptions();
        Root(2, wtMarkets);
    }
    //! A market of that name in the markets' root group, and its sectors' group.
    static TItemGroup* SectorsOfMarket(const std::string& name) {
        TItemGroup* root = FindGroup(2);
        auto* market = itemtest::Make<itemtest::Market>(1001, root, name);
        EXPECT_EQ(root->Add(market), 0);
        auto* sectors = new TItemGroup(101, wtSectors, market);
        market->AddSubGroup(sectors);
        return sectors;
    }
    static TItemGroup* ByPath(const std::string& path) {
        auto it = GroupPathMap().find(path);
        return it == GroupPathMap().end() ? nullptr : it->second;
    }
};

TEST_F(SubGroupPaths, FollowTheOwnersName) {
    ApplyUpdate(Frame::NewMarket(2, 1001, "SHARES", 101, 102, 103));
    TItemGroup* instruments = FindGroup(101);
    ASSERT_NE(instruments, nullptr);
    const std::string path = instruments->Path();
    EXPECT_EQ(ByPath(path), instruments);

    // An update that keeps the name enters the path again, in place of a
    // group entered there meanwhile.
    TItemGroup* other = FindGroup(102);
    EnterGroupPath(path, *other);
    ASSERT_EQ(ByPath(path), other);
    ApplyUpdate(Frame(2, 1001, 2, 2).Mask({3}).Long(101));
    EXPECT_EQ(ByPath(path), instruments);
    // And again at the next such update.
    EnterGroupPath(path, *other);
    ApplyUpdate(Frame(2, 1001, 3, 2).Mask({3}).Long(101));
    EXPECT_EQ(ByPath(path), instruments);

    ApplyUpdate(Frame(2, 1001, 2, 2).Mask({2}).Text("EQUITIES"));
    EXPECT_NE(instruments->Path(), path);
    EXPECT_EQ(ByPath(instruments->Path()), instruments) << "the new name's path is entered";
}

// Every sub-group of an item is entered under its own path, on the first
// read and after a rename; the old paths stay with their groups.
TEST_F(SubGroupPaths, EveryOwnedGroupIsEntered) {
    ApplyUpdate(Frame::NewMarket(2, 1001, "SHARES", 101, 102, 103));
    std::vector<std::string> before;
    for (uint32_t gid : {101u, 102u, 103u}) {
        TItemGroup* group = FindGroup(gid);
        ASSERT_NE(group, nullptr) << gid;
        EXPECT_EQ(ByPath(group->Path()), group) << gid;
        before.push_back(group->Path());
    }
    ApplyUpdate(Frame(2, 1001, 2, 2).Mask({2}).Text("EQUITIES"));
    for (uint32_t gid : {101u, 102u, 103u}) {
        TItemGroup* group = FindGroup(gid);
        EXPECT_EQ(ByPath(group->Path()), group) << gid;
    }
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(ByPath(before[i]), FindGroup(101 + uint32_t(i))) << before[i];
    EXPECT_EQ(GroupPathMap().size(), 7u);  // the root's and six of the market's groups
}

// The texts entered for an owner's sub-groups are what their Path() builds
// ("<type>|<owner's path>"), whatever the owner's name holds and whatever
// longer or shorter text was built for an owner before; after a rename the
// new text is entered, taken over from a group entered there meanwhile, and
// the old one stays.
TEST_F(SubGroupPaths, EnteredTextsAreThePathsTheGroupsBuild) {
    struct Case {
        std::string name, renamed;
    };
    const std::vector<Case> cases = {
        {"SHARES", "EQUITIES"},
        {"M|1:X", "2:S|"},
        {"", "|"},
        {"A market name far longer than a short string", "B"},
        {"7", "A name as long as the one before it, and longer"},
    };
    uint32_t id = 1001, gid = 101;
    for (const Case& c : cases) {
        const std::vector<uint32_t> gids = {gid, gid + 1, gid + 2};
        auto expected = [](uint32_t g, const std::string& name) {
            return std::to_string(FindGroup(g)->WndType()) + "|" + std::to_string(wtMarkets) + ":" + name;
        };
        ApplyUpdate(Frame::NewMarket(2, id, c.name, int32_t(gid), int32_t(gid + 1), int32_t(gid + 2)));
        for (uint32_t g : gids) {
            TItemGroup* group = FindGroup(g);
            ASSERT_NE(group, nullptr) << c.name;
            EXPECT_EQ(group->Path(), expected(g, c.name)) << c.name;
            EXPECT_EQ(ByPath(expected(g, c.name)), group) << c.name;
            EnterGroupPath(expected(g, c.renamed), *FindGroup(2));
        }
        ApplyUpdate(Frame(2, id, 2, 2).Mask({2}).Text(c.renamed));
        for (uint32_t g : gids) {
            TItemGroup* group = FindGroup(g);
            EXPECT_EQ(group->Path(), expected(g, c.renamed)) << c.renamed;
            EXPECT_EQ(ByPath(expected(g, c.renamed)), group) << c.renamed;
            EXPECT_EQ(ByPath(expected(g, c.name)), group) << c.name;
        }
        ++id;
        gid += 10;
    }
}

// An arriving item enters its group's path as it stands: again after
// another group took that path over, and under the new text after an owner
// further up was renamed (the owner's own read enters only its own groups).
TEST_F(SubGroupPaths, AnArrivalEntersItsGroupsPathAsItStands) {
    ApplyUpdate(Frame::NewMarket(2, 1001, "SHARES", 101, 102, 103));
    ApplyUpdate(Frame::NewMarket(103, 2001, "BONDS", 201, 202, 203));
    TItemGroup* instruments = FindGroup(201);
    ASSERT_NE(instruments, nullptr);
    const std::string path = instruments->Path();
    EnterGroupPath(path, *FindGroup(202));
    ApplyUpdate(Frame::NewInstrument(201, 1, "I1", false));
    EXPECT_EQ(ByPath(path), instruments) << "taken back by the arrival";

    ApplyUpdate(Frame(2, 1001, 2, 2).Mask({2}).Text("EQUITIES"));
    const std::string renamed = instruments->Path();
    ASSERT_NE(renamed, path);
    EXPECT_EQ(ByPath(renamed), nullptr) << "not the renamed market's own group";
    const std::size_t entries = GroupPathMap().size();
    ApplyUpdate(Frame::NewInstrument(201, 2, "I2", false));
    EXPECT_EQ(ByPath(renamed), instruments);
    EXPECT_EQ(ByPath(path), instruments) << "the old path stays with its group";
    ApplyUpdate(Frame::NewInstrument(201, 3, "I3", false));
    EXPECT_EQ(GroupPathMap().size(), entries + 1) << "entered once";
}

// Arrivals in a group whose path stands need no new entry; whenever an
// owner up the chain is read anew, whether the letter renames it, keeps its
// name or fails after the name was read, the next arrival enters the path
// as it then stands, and one more arrival adds nothing; a group that takes
// the entry over loses it again at the next arrival.
TEST_F(SubGroupPaths, ArrivalsFollowEveryReadingOfAnOwner) {
    struct Case {
        const char* what;
        std::vector<uint8_t> letter;
        bool fails;
        std::string name;  // the market's name after the letter
    };
    ApplyUpdate(Frame::NewMarket(2, 1001, "SHARES", 101, 102, 103));
    ApplyUpdate(Frame::NewMarket(103, 2001, "BONDS", 201, 202, 203));
    TItemGroup* instruments = FindGroup(201);
    ASSERT_NE(instruments, nullptr);
    std::vector<Case> cases;
    cases.push_back({"a rename", Frame(2, 1001, 2, 2).Mask({2}).Text("EQUITIES").Body(), false, "EQUITIES"});
    cases.push_back({"the same name", Frame(2, 1001, 3, 2).Mask({2}).Text("EQUITIES").Body(), false, "EQUITIES"});
    cases.push_back({"a letter failing after the name", Frame(2, 1001, 4, 2).Mask({2, 5}).Text("STOCKS").Body(), true, "STOCKS"});
    cases.push_back({"the nearer owner renamed", Frame(103, 2001, 2, 2).Mask({2}).Text("DEBT").Body(), false, "STOCKS"});
    uint32_t id = 1;
    for (const Case& c : cases) {
        if (c.fails)
            EXPECT_THROW(ApplyUpdate(c.letter), Exception) << c.what;
        else
            ApplyUpdate(c.letter);
        const std::string path = instruments->Path();
        EXPECT_NE(path.find(c.name), std::string::npos) << c.what;
        EnterGroupPath(path, *FindGroup(202));  // taken by another group meanwhile
        ApplyUpdate(Frame::NewInstrument(201, id++, "I", false));
        EXPECT_EQ(ByPath(path), instruments) << c.what;
        const std::size_t entries = GroupPathMap().size();
        ApplyUpdate(Frame::NewInstrument(201, id++, "I", false));
        EXPECT_EQ(ByPath(path), instruments) << c.what;
        EXPECT_EQ(GroupPathMap().size(), entries) << c.what;
        EnterGroupPath(path, *FindGroup(202));
        ApplyUpdate(Frame::NewInstrument(201, id++, "I", false));
        EXPECT_EQ(ByPath(path), instruments) << c.what << ": taken back by the next arrival";
    }
}

// The group's latest entry is taken for its path only when it is that text
// exactly: texts that differ anywhere (the group's own type, an owner's
// type or name, a separator, something more before or after) leave the
// path to be entered; owners' names may hold the separators themselves.
TEST_F(SubGroupPaths, OnlyTheExactTextCountsAsTheGroupsPath) {
    TItemGroup* sectors = SectorsOfMarket("M|1:X");
    auto* sector = itemtest::Make<itemtest::Sector>(2001, sectors, "2:S|");
    ASSERT_EQ(sectors->Add(sector), 0);
    auto* instruments = new TItemGroup(201, wtInstruments, sector);
    sector->AddSubGroup(instruments);
    const std::string path = instruments->Path();
    const std::string type = std::to_string(wtInstruments);
    ASSERT_EQ(path, type + "|" + std::to_string(wtMarkets) + ":M|1:X|" + std::to_string(wtSectors) + ":2:S|");
    const std::vector<std::string> others = {
        "",
        "1" + path,
        path.substr(1),
        path + "|",
        path.substr(0, path.size() - 1),
        std::to_string(wtMarkets) + path.substr(type.size()),
        type + "|" + std::to_string(wtMarkets) + ":M|1:X|" + std::to_string(wtSectors) + ":2:T|",
        type + "|" + std::to_string(wtMarkets) + ":M|1:Y|" + std::to_string(wtSectors) + ":2:S|",
        type + "|" + std::to_string(wtSectors) + ":M|1:X|" + std::to_string(wtSectors) + ":2:S|",
        type + "|" + std::to_string(wtMarkets) + ":M|1:X:" + std::to_string(wtSectors) + ":2:S|",
        type + ":" + std::to_string(wtMarkets) + ":M|1:X|" + std::to_string(wtSectors) + ":2:S|",
        type + "|" + std::to_string(wtSectors) + ":2:S|",
        type + "|???|" + std::to_string(wtSectors) + ":2:S|",
    };
    for (const std::string& other : others) {
        ClearGroupPaths();
        EnterGroupPath(other, *instruments);
        EnterOwnPath(*instruments);
        EXPECT_EQ(ByPath(path), instruments) << other;
        EXPECT_EQ(ByPath(other), instruments) << other;
        EXPECT_EQ(GroupPathMap().size(), 2u) << other;
    }
    ClearGroupPaths();
    EnterGroupPath(path, *instruments);
    EnterOwnPath(*instruments);
    EXPECT_EQ(ByPath(path), instruments);
    EXPECT_EQ(GroupPathMap().size(), 1u);
}

// A group's path is known, for building its items' paths from, only while
// the group found its last entry to be its path since owners' names last
// may have changed: not after a text entered for it from elsewhere, an
// owner's reading or the map's clearing. An earlier entry that is its path
// again becomes the last.
TEST_F(SubGroupPaths, AGroupsPathIsKnownOnlyWhileItsLastEntryIsIt) {
    TItemGroup* sectors = SectorsOfMarket("SHARES");
    const std::string path = sectors->Path();
    const std::string other = std::to_string(wtSectors) + "|elsewhere";
    struct Step {
        const char* what;
        std::function<void()> act;
        bool known;
    };
    const std::vector<Step> steps = {
        {"not yet looked for", [] {}, false},
        {"entered by an arrival", [&] { EnterOwnPath(*sectors); }, true},
        {"another text entered for it", [&] { EnterGroupPath(other, *sectors); }, false},
        {"found again: the earlier entry becomes the last", [&] { EnterOwnPath(*sectors); }, true},
        {"a new item arrives with groups of its own",
         [] { ApplyUpdate(Frame::NewMarket(2, 1002, "BONDS", 201, 202, 203)); }, true},
        {"an owner read", [] { ApplyUpdate(Frame(2, 1002, 2, 2).Mask({2}).Text("DEBT")); }, false},
        {"checked again", [&] { EnterOwnPath(*sectors); }, true},
        {"the map cleared", [] { ClearGroupPaths(); }, false},
        {"entered again", [&] { EnterOwnPath(*sectors); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(sectors->KnownPath(), step.known ? path : std::string()) << step.what;
    }
}

// The sub-groups an owner's reading entered under their paths have them
// known at once, until owners' names may change: their first arrivals need
// no look at the owners. Not so when an owner shows another item's name
// (which changes without the owner's reading).
TEST_F(SubGroupPaths, AnOwnersReadingMakesItsSubGroupsPathsKnown) {
    ApplyUpdate(Frame::NewMarket(2, 1001, "SHARES", 101, 102, 103));
    for (uint32_t gid : {101u, 102u, 103u}) EXPECT_EQ(FindGroup(gid)->KnownPath(), FindGroup(gid)->Path()) << gid;
    ApplyUpdate(Frame(2, 1001, 2, 2).Mask({2}).Text("EQUITIES"));
    for (uint32_t gid : {101u, 102u, 103u}) EXPECT_EQ(FindGroup(gid)->KnownPath(), "") << gid;

    // An owner whose name column links to an instrument.
    struct LinkNamed final : testmarket::ModelItem {
        using ModelItem::ModelItem;
        TWndType WndType() const override { return wtMarkets; }
        void DefineColumns() override {
            AddCol(std::make_unique<TLinkColumn>(2, nullptr, nullptr, ColShowAlways, this, 2, &shown, wtInstruments, 10));
        }
        uint32_t shown = 0;
        int32_t gid = 301;
        TItemGroup* orders = nullptr;
    };
    auto* owner = itemtest::Make<LinkNamed>(2001, FindGroup(2));
    ASSERT_EQ(FindGroup(2)->Add(owner), 0);
    owner->orders = new TItemGroup(301, wtOrders, owner);
    owner->AddSubGroup(owner->orders);
    TGIDOption(&LinkNamed::gid, &LinkNamed::orders, wtOrders, 0).AfterRead(*owner);
    EXPECT_EQ(ByPath(owner->orders->Path()), owner->orders);
    EXPECT_EQ(owner->orders->KnownPath(), "");
}

// The paths of an arriving owner's sub-groups are built from its group's
// path where that is known, and are the paths they build themselves: also
// when the group's path is an earlier entry than the last one, and when
// an owner further up was renamed meanwhile.
TEST_F(SubGroupPaths, AnArrivingOwnersSubGroupsAreEnteredUnderTheirOwnPaths) {
    ApplyUpdate(Frame::NewMarket(2, 1001, "SHARES", 101, 102, 103));
    TItemGroup* markets = FindGroup(103);
    ASSERT_NE(markets, nullptr);
    auto expectEntered = [&](std::initializer_list<uint32_t> gids) {
        for (uint32_t gid : gids) {
            TItemGroup* group = FindGroup(gid);
            ASSERT_NE(group, nullptr) << gid;
            const TItem* owner = group->Owner();
            EXPECT_EQ(group->Path(), std::to_string(group->WndType()) + "|" + owner->Group()->Owner()->Path() + "|" +
                                         std::to_string(owner->WndType()) + ":" + owner->Name())
                << gid;
            EXPECT_EQ(ByPath(group->Path()), group) << gid;
        }
    };
    EnterGroupPath(std::to_string(markets->WndType()) + "|elsewhere", *markets);
    ApplyUpdate(Frame::NewMarket(103, 2001, "BONDS", 201, 202, 203));
    expectEntered({201, 202, 203});
    ApplyUpdate(Frame(2, 1001, 2, 2).Mask({2}).Text("EQUITIES"));
    ApplyUpdate(Frame::NewMarket(103, 3001, "NOTES", 301, 302, 303));
    expectEntered({301, 302, 303});
    EXPECT_NE(FindGroup(301)->Path().find("EQUITIES"), std::string::npos);
}

}  // namespace
