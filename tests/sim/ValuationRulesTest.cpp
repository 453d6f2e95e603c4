// The server's valuation groups: each values a sector it names and, when it
// names one, an instrument group of that sector; anything else is refused,
// whether the group is created or changed.
#include <gtest/gtest.h>

#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/ValuationRules.h"
#include "tests/sim/EngineFakes.h"

namespace {

using namespace sim;

constexpr int kValuationGroup = 84;

using simtest::NullStoreListener;

class ValuationGroups : public ::testing::Test {
protected:
    // Builds one market with two sectors, each with an instrument group of its own. The second
    // branch supplies ids that are real and of the right type but belong to the wrong sector.
    ValuationGroups() : store(Catalogue::Builtin()), exchange(store, listener, [] { return std::make_pair(0, 0); }) {
        Object& market = Make(17, 2);
        sector = Make(15, store.SubGroup(market, "ChildGroup")->gid).id;
        other = Make(15, store.SubGroup(market, "ChildGroup")->gid).id;
        group = Make(46, store.SubGroup(*store.Find(sector), "ChildGroup")->gid).id;
        othersGroup = Make(46, store.SubGroup(*store.Find(other), "ChildGroup")->gid).id;
    }
    Object& Make(int type, std::uint32_t gid) {
        return exchange.Put(type, gid, Catalogue::Blank(*store.catalogue().Find(type)));
    }
    // A groupId of 0 stands for no instrument group. The request is made as the operator, into
    // group 11.
    std::uint16_t Create(std::uint32_t sectorId, std::uint32_t groupId, std::uint32_t* id = nullptr) {
        const TypeDef& t = *store.catalogue().Find(kValuationGroup);
        Values v = Catalogue::Blank(t);
        v.SetInt(t, t.Find("SectorId"), sectorId);
        v.SetInt(t, t.Find("GroupId"), groupId);
        return exchange.Create(operatorUser, kValuationGroup, 11, std::move(v), id);
    }
    //! Changes the named field alone.
    std::uint16_t Change(std::uint32_t id, const char* field, std::uint32_t value) {
        const Object& o = *store.Find(id);
        // The copy carries the stored sector and group along, but only the marked field counts as
        // asked for.
        Values v = o.values;
        Mask m;
        v.SetInt(*o.def, o.Field(field), value);
        m.Set(o.Field(field));
        return exchange.Change(operatorUser, 11, id, v, m);
    }

    NullStoreListener listener;
    Store store;
    Exchange exchange;
    Requester operatorUser{1, "oper", 0, 2};
    std::uint32_t sector = 0, other = 0, group = 0, othersGroup = 0;
};

TEST_F(ValuationGroups, ASectorAndOneOfItsGroupsOrNoneAreTaken) {
    EXPECT_EQ(Create(sector, 0), 0);
    EXPECT_EQ(Create(sector, group), 0);
}

// An id has to be of the right type as well as exist: a group given as the sector and a sector
// given as the group get the same code as an id of 0.
TEST_F(ValuationGroups, ANewGroupNamingNoSectorOrAnotherSectorsGroupIsRefused) {
    EXPECT_EQ(Create(0, 0), kErrWrongId);
    EXPECT_EQ(Create(999, 0), kErrWrongId);
    EXPECT_EQ(Create(group, 0), kErrWrongId) << "an instrument group is no sector";
    EXPECT_EQ(Create(sector, other), kErrWrongId) << "a sector is no instrument group";
    EXPECT_EQ(Create(sector, othersGroup), kErrWrongId);
}

// The pair is judged as it would stand after the change. With the first sector and its group
// stored, neither field can move alone to the second branch. Clearing GroupId first leaves nothing
// to contradict the new sector, so the same SectorId change is then accepted.
TEST_F(ValuationGroups, AChangeIsCheckedWithWhatTheGroupKeeps) {
    std::uint32_t id = 0;
    ASSERT_EQ(Create(sector, group, &id), 0);
    EXPECT_EQ(Change(id, "GroupId", othersGroup), kErrWrongId);
    EXPECT_EQ(Change(id, "SectorId", other), kErrWrongId) << "its group stays the first sector's";
    EXPECT_EQ(store.Find(id)->Int("SectorId"), sector);
    EXPECT_EQ(Change(id, "GroupId", 0), 0);
    EXPECT_EQ(Change(id, "SectorId", other), 0);
    EXPECT_EQ(store.Find(id)->Int("SectorId"), other);
}

}  // namespace
