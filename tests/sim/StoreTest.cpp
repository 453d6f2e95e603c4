// The object store: versions from one counter, entries in version order,
// deletion records, sub-groups made from link fields, and the groups a
// super update lists.
#include <gtest/gtest.h>

#include "sim/engine/Store.h"

namespace {

// Exercises a bare Store over the built-in catalogue, with no server or exchange around it. gtest
// builds the fixture anew for each test, so a test starts from the root groups alone. The tests
// make blank objects by type and group id, take the ids of sub-groups from the link fields of the
// owners, and read versions, entries and deletion records back from the store.
class StoreTest : public ::testing::Test {
protected:
    // The tests go on using the returned reference after later creations, so the store must not
    // move an object it holds.
    sim::Object& Make(int type, std::uint32_t gid) {
        return store.Create(type, gid, sim::Catalogue::Blank(*store.catalogue().Find(type)));
    }
    sim::Store store{sim::Catalogue::Builtin()};
};

TEST_F(StoreTest, StartsWithTheTwentyOneStandardRootGroups) {
    EXPECT_EQ(store.GroupCount(), 21u);
    EXPECT_EQ(store.FindGroup(21)->wnd, 6);
    EXPECT_EQ(store.FindGroup(19)->wnd, 7);
    EXPECT_EQ(store.FindGroup(23)->wnd, 33);
    EXPECT_EQ(store.FindGroup(2)->owner, 0u);
}

TEST_F(StoreTest, LinkFieldsMakeSubGroupsOwnedByTheObject) {
    sim::Object& m = Make(17, 2);
    const auto child = static_cast<std::uint32_t>(m.Int("ChildGroup"));
    ASSERT_NE(store.FindGroup(child), nullptr);
    EXPECT_EQ(store.FindGroup(child)->wnd, 2);
    EXPECT_EQ(store.OwnerOf(child), &m);
    EXPECT_THROW(Make(48, child), sim::StoreError) << "an instrument does not live among sectors";
}

TEST_F(StoreTest, EveryChangeTakesTheNextVersionAndMovesTheEntry) {
    sim::Object& a = Make(34, 4);
    sim::Object& b = Make(34, 4);
    EXPECT_LT(a.version, b.version);
    sim::Values v = a.values;
    v.SetStr(*a.def, a.Field("LongCode"), "X");
    sim::Mask m;
    m.Set(a.Field("LongCode"));
    const sim::Mask changed = store.Change(a, v, m);
    EXPECT_EQ(changed.Bits(), std::vector<int>{a.Field("LongCode")});
    EXPECT_GT(a.version, b.version);
    const sim::Group& g = *store.FindGroup(4);
    // Still two entries after three versions: the change moves the entry of `a` to its new
    // version, which leaves `b` first.
    ASSERT_EQ(g.byVersion.size(), 2u);
    EXPECT_EQ(g.byVersion.begin()->second.id, b.id);
    EXPECT_EQ(store.After(g, b.version)->second.id, a.id);
    EXPECT_EQ(store.After(g, a.version), nullptr);
    const std::uint32_t before = store.Version();
    EXPECT_TRUE(store.Change(a, v, m).Empty()) << "the same value again is no change";
    EXPECT_EQ(store.Version(), before);
    EXPECT_TRUE(store.ChangedAfter(a, a.version).Empty());
    // `a` was created before `b`, so after b.version the one field changed since then is reported
    // and not the whole object.
    EXPECT_EQ(store.ChangedAfter(a, b.version).Bits(), std::vector<int>{a.Field("LongCode")});
}

TEST_F(StoreTest, DeletionLeavesARecordAndTakesTheSubGroupsAlong) {
    sim::Object& m = Make(17, 2);
    const auto sectors = static_cast<std::uint32_t>(m.Int("ChildGroup"));
    const sim::Object& s = Make(15, sectors);
    const auto sectorGroups = static_cast<std::uint32_t>(s.Int("ChildGroup"));
    // Copied before the deletion, since `m` and `s` refer to objects that are gone after it.
    const std::uint32_t id = m.id, sid = s.id;
    store.Delete(id);
    EXPECT_EQ(store.Find(id), nullptr);
    EXPECT_EQ(store.Find(sid), nullptr);
    EXPECT_EQ(store.FindGroup(sectors), nullptr);
    EXPECT_EQ(store.FindGroup(sectorGroups), nullptr);
    const sim::Group& g = *store.FindGroup(2);
    const auto* e = store.After(g, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->second.deleted);
    EXPECT_EQ(e->second.id, id);
    store.ForgetDeletions(2);
    EXPECT_EQ(store.After(g, 0), nullptr);
    EXPECT_EQ(g.horizon, g.lastChange);
}

TEST_F(StoreTest, ChangedGroupsComeOldestChangeFirst) {
    const std::uint32_t start = store.Version();
    // Group 4 changes first, then 3, then 4 again. Groups are ordered by their last change and
    // listed once, so 3 comes before 4.
    Make(34, 4);
    Make(44, 3);
    Make(34, 4);
    const auto changed = store.ChangedSince(start);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0]->gid, 3u);
    EXPECT_EQ(changed[1]->gid, 4u);
    EXPECT_TRUE(store.ChangedSince(store.Version()).empty());
}

TEST_F(StoreTest, RefusesWhatCannotBe) {
    EXPECT_THROW(Make(34, 999), sim::StoreError);
    // Make() dereferences the catalogue's entry for the type, so an unknown type has to go to
    // Create() directly.
    EXPECT_THROW(store.Create(250, 4, sim::Values{}), sim::StoreError);
    EXPECT_THROW(Make(34, 3), sim::StoreError) << "window types must agree";
    const sim::Object& f = Make(34, 4);
    EXPECT_THROW(store.Create(34, 4, f.values, f.id), sim::StoreError) << "ids are unique";
    EXPECT_THROW(store.Delete(123456789), sim::StoreError);
}

}  // namespace
