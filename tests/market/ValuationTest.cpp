// Valuation groups and the valuation table: which group row values an
// instrument, the row the table computes for it, the list of live groups,
// and the rebuild of the whole table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/GroupRefresh.h"
#include "core/ItemReg.h"
#include "core/UserKind.h"
#include "tests/support/QuietRefreshLink.h"
#include "market/Valuation.h"
#include "tests/market/InstrumentModel.h"
#include "tests/market/ValuationRoots.h"
#include "tests/support/CatalogueLetters.h"

namespace markettest {
namespace {

// The number that ties rows to the bond: LoadValuedBond writes it into the bond, and GroupRow
// takes it by default. The bond's own group must carry another one.
constexpr std::uint32_t ValuationGroupNumber = 7;

//! The parameters of one valuation group row as the server sends them.
struct GroupRow {
    std::uint32_t ngroup = ValuationGroupNumber;
    std::uint32_t ndays = 0;
    // 0 to 3, shown by column 188 as Y, K, M and H. Ways 2 and 3 can win with a term shorter than
    // the days left.
    int nway = 0;
    double yield = 0;
    std::uint32_t d1 = 0, d2 = 0, d3 = 0;
    std::uint32_t sector = 0, group = 0;
};

class ValuationGroups : public InstrumentModel {
protected:
    //! A valuation group row of root group 11, read from a create letter.
    TMprice* AddRow(std::uint32_t id, const GroupRow& r) {
        // The values go by position, so the order of these calls is the wire order: d1 comes
        // before the way, while d2 and d3 close the letter. In the change letters further down,
        // ndays is field 3 and yield field 4.
        return As<TMprice>(Apply(ObjectFrame::Create(TMprice::RootGid, id, TMprice::Type)
                                     .Long(static_cast<std::int32_t>(r.ngroup))
                                     .Long(static_cast<std::int32_t>(r.ndays))
                                     .Double(r.yield)
                                     .Long(static_cast<std::int32_t>(r.d1))
                                     .Long(5)
                                     .Char(static_cast<char>(r.nway))
                                     .Long(static_cast<std::int32_t>(r.sector))
                                     .Long(static_cast<std::int32_t>(r.group))
                                     .Double(0)
                                     .Double(0)
                                     .Long(static_cast<std::int32_t>(r.d2))
                                     .Long(static_cast<std::int32_t>(r.d3))));
    }
    //! The golden bond valued by group 7, 92 days before its closing date.
    void LoadValuedBond() {
        // Field 15 is the closing date and field 121 the bond's own valuation group. The 92 days
        // run from 14 March 2025, the model's today, to 14 June: 17 + 30 + 31 + 14. A failed
        // assert here leaves only this helper, not the calling test.
        Load();
        Apply(ObjectFrame::Change(104, bond->ObjID, {15}).Long(D(2025, 6, 14)));
        Apply(ObjectFrame::Change(104, bond->ObjID, {121}).Long(ValuationGroupNumber));
        ASSERT_EQ(bond->DaysLeft, 92);
    }
    //! The list's item behind a row that FindMprice chose; none for none.
    const TMprice* ItemOf(const TValuationRow* row) const {
        // Rows and Items run in parallel, so the distance of the row from the start of Rows is
        // also the index of its item. This needs a pointer into the list's own storage; for one
        // outside it the expectations report and at() throws.
        if (!row) return nullptr;
        const auto rows = mprices.Rows();
        EXPECT_GE(row, rows.data());
        EXPECT_LT(row, rows.data() + rows.size());
        return mprices.Items().at(static_cast<std::size_t>(row - rows.data()));
    }
    // Packs a date as year, month and day from the high bits down, so later dates are larger
    // numbers. 14 June 2025 gives 2025 * 65536 + 6 * 256 + 14 = 132711950.
    static std::int32_t D(int y, int m, int d) { return y << 16 | m << 8 | d; }
};

// ---------------------------------------------------------------- the row of a group

struct Choice {
    const char* name;
    std::vector<GroupRow> rows;  // in the order they arrive, numbered 9001 on
    std::int32_t daysLeft;
    int chosen;  // index into rows, -1 for none
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class RowChoice : public ValuationGroups, public ::testing::WithParamInterface<Choice> {};

// Leaves the yield at 0, which is enough for choosing a row; tests that need a valuation price set
// the yield themselves.
GroupRow Row(std::uint32_t ndays, int nway, std::uint32_t ngroup = ValuationGroupNumber) {
    GroupRow r;
    r.ngroup = ngroup;
    r.ndays = ndays;
    r.nway = nway;
    return r;
}

// Feeds the case's rows through create letters and compares items rather than row contents, so
// that two rows with equal terms can still be told apart.
TEST_P(RowChoice, TheInstrumentTakesTheRowTheRuleGives) {
    const Choice& c = GetParam();
    LoadValuedBond();
    std::vector<TMprice*> items;
    for (std::size_t i = 0; i < c.rows.size(); ++i) items.push_back(AddRow(9001 + static_cast<std::uint32_t>(i), c.rows[i]));
    // Written straight into the bond after all letters are applied, so that the case's value is
    // the one FindMprice sees, a negative one included.
    bond->DaysLeft = c.daysLeft;
    const TMprice* want = c.chosen < 0 ? nullptr : items.at(static_cast<std::size_t>(c.chosen));
    EXPECT_EQ(ItemOf(bond->FindMprice()), want);
}

// With 92 days left, 30 is too short, 120 is taken, 100 replaces it as the shorter one, and 365
// does not. An equal term does not replace an earlier one, and a term of exactly 92 suffices. Way
// 2 wins with 10 days over a sufficient 100. Way 3 holds its place until a shorter sufficient term
// comes: 95 replaces 200 but not 10. For -5 days the comparison has to be signed; as an unsigned
// number it would be 4294967291, and the term of 30 would fail.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowChoice,
    ::testing::Values(
        Choice{"smallest_sufficient_term", {Row(30, 0), Row(120, 0), Row(100, 1), Row(365, 0)}, 92, 2},
        Choice{"first_of_equal_terms", {Row(100, 0), Row(100, 1)}, 92, 0},
        Choice{"term_equal_to_days_left", {Row(91, 0), Row(92, 0)}, 92, 1},
        Choice{"no_term_long_enough", {Row(30, 0), Row(60, 1)}, 92, -1},
        Choice{"other_groups_left_out", {Row(100, 0, 8), Row(365, 1)}, 92, 1},
        Choice{"weighted_average_taken_when_met", {Row(100, 0), Row(10, 2)}, 92, 1},
        Choice{"manual_replaced_by_a_later_shorter_term", {Row(200, 3), Row(95, 0)}, 92, 1},
        Choice{"manual_kept_against_a_longer_term", {Row(10, 3), Row(95, 0)}, 92, 0},
        Choice{"matured_instrument_signed_days", {Row(30, 0)}, -5, 0},
        Choice{"no_rows", {}, 92, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValuationGroups, WithoutItsOwnNumberAnInstrumentTakesItsGroupsAndWithoutBothNone) {
    LoadValuedBond();
    // The bond hands out its group as const; the cast lets the test clear the group's number
    // further down.
    auto* group = const_cast<TGroup*>(bond->GetGroup());
    ASSERT_NE(group, nullptr);
    // If both numbers were equal, both rows would match either way and the test could not tell
    // whose number was used.
    ASSERT_NE(group->MarketGroup, ValuationGroupNumber);
    TMprice* own = AddRow(9001, Row(365, 0));
    TMprice* groups = AddRow(9002, Row(365, 0, group->MarketGroup));
    EXPECT_EQ(ItemOf(bond->FindMprice()), own);
    // An own number of 0 means none, and the search falls back to the number of the bond's group.
    Apply(ObjectFrame::Change(104, bond->ObjID, {121}).Long(0));
    EXPECT_EQ(ItemOf(bond->FindMprice()), groups);
    // Both rows are still in the list, so the empty result comes from the missing number and not
    // from missing rows.
    group->MarketGroup = 0;
    EXPECT_EQ(bond->FindMprice(), nullptr);
}

// ---------------------------------------------------------------- the table's row

struct Computed {
    const char* name;
    bool instrument;  // the row is asked for the bond's number, else an unknown one
    bool groupRow;    // a valuation group row applies
};

void PrintTo(const Computed& c, std::ostream* os) { *os << c.name; }

class RowComputation : public ValuationGroups, public ::testing::WithParamInterface<Computed> {};

// Making the item with a number is what fills the row; no letter is applied to it. The three cases
// show that it takes both a known instrument and a matching group row to get valuation values,
// while name and code need the instrument alone.
TEST_P(RowComputation, TheRowCopiesTheInstrumentAndItsGroupRow) {
    const Computed& c = GetParam();
    LoadValuedBond();
    // The row's CurPrice is expected to come from this field.
    bond->Spare8 = 101.375;
    // A term of 100 covers the bond's 92 days. The values set below differ from each other, apart
    // from nothing being 0, so a swapped or uncopied field shows up.
    GroupRow r = Row(100, 0);
    r.yield = 12;
    r.d1 = 2;
    r.d2 = 3;
    r.d3 = 4;
    r.sector = 103;
    r.group = 104;
    if (c.groupRow) AddRow(9001, r);
    const std::uint32_t id = c.instrument ? bond->ObjID : 4242;
    TItemPtr item = TItemReg::NewItem(TMtable::Type, id, Root(TMtable::RootGid));
    auto* row = dynamic_cast<TMtable*>(item.get());
    ASSERT_NE(row, nullptr);

    EXPECT_EQ(row->InstrId, id);
    EXPECT_EQ(row->ObjID, id);
    // A row made singly carries no mark; the rebuild sets it on the first row of the table.
    EXPECT_EQ(row->TableChanged, 0);
    EXPECT_EQ(row->InstrName(), c.instrument ? bond->Name() : "");
    EXPECT_EQ(row->ExtCode, c.instrument ? bond->ExtCode : "");
    const bool valued = c.instrument && c.groupRow;
    EXPECT_EQ(row->GroupNum, valued ? ValuationGroupNumber : 0u);
    EXPECT_EQ(row->Yield, valued ? 12.0 : 0.0);
    EXPECT_EQ(row->Diskont1, valued ? 2u : 0u);
    EXPECT_EQ(row->Diskont2, valued ? 3u : 0u);
    EXPECT_EQ(row->Diskont3, valued ? 4u : 0u);
    EXPECT_EQ(row->SectorId, valued ? 103u : 0u);
    EXPECT_EQ(row->GroupId, valued ? 104u : 0u);
    // The bond has 92 days left in each case, yet a row without a group shows 0: the days are
    // copied only along with the group's values.
    EXPECT_EQ(row->DaysLeft, valued ? 92 : 0);
    EXPECT_EQ(row->CurPrice, valued ? 101.375 : 0.0);
    if (valued) {
        EXPECT_NE(row->ValPrice, 0.0);
        // The last argument decides about the discount: with false it is taken off, so the row's
        // price has to lie below the one computed with true.
        EXPECT_EQ(row->ValPrice, bond->ValuationPrice(0, 0, false)) << "less the discount up to 30 days";
        EXPECT_LT(row->ValPrice, bond->ValuationPrice(0, 0, true));
    } else {
        EXPECT_EQ(row->ValPrice, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RowComputation,
                         ::testing::Values(Computed{"valued_instrument", true, true},
                                           Computed{"instrument_without_group_row", true, false},
                                           Computed{"unknown_instrument", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the column numbers in display order on the table's prototype, then the letter that a
// group row shows for each way.
TEST_F(ValuationGroups, ColumnsOfBothClasses) {
    LoadValuedBond();
    TMtable* proto = dynamic_cast<TMtable*>(TItemReg::Prototype(TMtable::Type));
    ASSERT_NE(proto, nullptr);
    std::vector<int> codes;
    for (int i = 0; i < proto->ColCount(); ++i) codes.push_back(proto->Col(i)->ColId);
    EXPECT_EQ(codes, (std::vector<int>{9, 189, 231, 5, 175, 181, 182, 183, 33}));
    EXPECT_EQ(proto->SortCol(), 9);
    EXPECT_EQ(proto->Options()->Count(), 0) << "nothing travels, not even the leading fields";

    // Ways 0 to 3 arrive as items 9001 to 9004, and each way indexes its own letter, so way 2 has
    // to show M.
    for (int way = 0; way < 4; ++way) {
        GroupRow r = Row(100, way);
        TMprice* group = AddRow(9001 + static_cast<std::uint32_t>(way), r);
        EXPECT_EQ(group->FindCol(188)->Text(), std::string(1, "YKMH"[way])) << way;
    }
}

// ---------------------------------------------------------------- the list of groups

TEST_F(ValuationGroups, TheListHoldsExactlyTheLiveGroupsInArrivalOrder) {
    // Takes the list through arrival, change, deletion and logout, and asks after each step which
    // row the bond gets, since FindMprice must follow the list at once.
    LoadValuedBond();
    // The item numbers are deliberately out of sequence, so that a list sorted by number would
    // give b, c, a and fail.
    TMprice* a = AddRow(9003, Row(30, 0));
    TMprice* b = AddRow(9001, Row(100, 0));
    TMprice* c = AddRow(9002, Row(365, 0));
    EXPECT_EQ(mprices.Items(), (std::vector<TMprice*>{a, b, c})) << "as they came, not by number";
    EXPECT_EQ(ItemOf(bond->FindMprice()), b);

    // With 20 days b no longer covers the bond's 92, and of the other terms, 30 and 365, only c's
    // is long enough.
    Apply(ObjectFrame::Change(TMprice::RootGid, 9001, {3}).Long(20));  // its term now too short
    ASSERT_EQ(mprices.Rows()[1].Ndays, 20u) << "a change reaches the list's row";
    EXPECT_EQ(ItemOf(bond->FindMprice()), c);

    Root(TMprice::RootGid)->DeleteById(9001, true);  // the server deletes it
    ASSERT_EQ(Root(TMprice::RootGid)->FindById(9001), nullptr);
    // Items and Rows have to shrink together and keep their order, because a row's index is what
    // leads to its item.
    EXPECT_EQ(mprices.Items(), (std::vector<TMprice*>{a, c}));
    ASSERT_EQ(mprices.Rows().size(), 2u);
    EXPECT_EQ(mprices.Rows()[0].Ndays, 30u);
    EXPECT_EQ(mprices.Rows()[1].Ndays, 365u);
    EXPECT_EQ(ItemOf(bond->FindMprice()), c);

    // Freeing the root group takes the remaining groups out of the list, while the bond lives on
    // and has to find nothing instead of a stale row.
    FreeRoot(TMprice::RootGid);  // logout
    EXPECT_TRUE(mprices.Items().empty());
    EXPECT_TRUE(mprices.Rows().empty());
    EXPECT_EQ(bond->FindMprice(), nullptr);
}

// A group the terminal makes for its create request has no number yet: it
// is no valuation group, and the instruments do not see it.
TEST_F(ValuationGroups, AGroupMadeForACreateRequestIsNoRowOfTheList) {
    LoadValuedBond();
    TMprice* served = AddRow(9001, Row(100, 0));
    {
        // Item number 0 marks the group as not yet known to the server. The inner block ends the
        // request's life before the last check, so its going must not disturb the served row
        // either.
        TItemPtr request = TItemReg::NewItem(TMprice::Type, 0, Root(TMprice::RootGid));
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(mprices.Items(), std::vector<TMprice*>{served});
        EXPECT_EQ(ItemOf(bond->FindMprice()), served);
    }
    EXPECT_EQ(mprices.Items(), std::vector<TMprice*>{served});
}

struct KindOffer {
    TUserType kind;
    bool offered;
};

class GroupDialogOffered : public ValuationGroups, public ::testing::WithParamInterface<KindOffer> {};

// Every row shows its dialog; who may add a group is the window's rule.
TEST_P(GroupDialogOffered, ToEveryKind) {
    TMprice* group = AddRow(9001, Row(100, 0));
    // Switches the user kind for as long as this object lives, which is to the end of the test.
    AsUser as(GetParam().kind);
    EXPECT_EQ(group->Offers(TItemEntry::AddItem), GetParam().offered);
    EXPECT_EQ(group->Offers(TItemEntry::Properties), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GroupDialogOffered,
                         ::testing::Values(KindOffer{utRoot, true}, KindOffer{utOperator, true},
                                           KindOffer{utAdmin, true}, KindOffer{utTrader, true},
                                           KindOffer{utConfirming, true}, KindOffer{utBroker, true},
                                           KindOffer{utItrader, true}));

// Counts the requests that reach the host; nothing is rebuilt here. The count is compared with the
// one after loading, so requests made by the bond's own letters do not matter. The create letter
// and the change letter each add one.
TEST_F(ValuationGroups, EveryReadOfAGroupRowAsksForARebuild) {
    LoadValuedBond();
    const int before = host.valuationRebuilds;
    AddRow(9001, Row(100, 0));
    EXPECT_EQ(host.valuationRebuilds, before + 1);
    Apply(ObjectFrame::Change(TMprice::RootGid, 9001, {3}).Long(120));
    EXPECT_EQ(host.valuationRebuilds, before + 2);
}

// ---------------------------------------------------------------- the rebuild

class Rebuild : public ValuationGroups {
protected:
    // The order matters: the model's table has to be gone before the registry adds its own under
    // the same root number, and the first update has to be over, or Rebuild would do nothing.
    void SetUp() override {
        ValuationGroups::SetUp();
        // The registry's own table in place of the model's.
        FreeRoot(TMtable::RootGid);
        roots = std::make_unique<ValuationRoots>(&refresh);
        refresh.Resume();  // nothing asked for: the first full update is over
        ASSERT_FALSE(refresh.FirstUpdatePending());
    }
    // The registry and its table go before the model that the base class takes down, the reverse
    // of SetUp.
    void TearDown() override {
        roots.reset();
        ValuationGroups::TearDown();
    }
    // Reads the table afresh on each call. The pointers hold only until the next rebuild, which
    // replaces the rows, and the root must exist, so this cannot be called after a logout.
    std::vector<TMtable*> Rows() const {
        std::vector<TMtable*> rows;
        for (TItem* item : Root(TMtable::RootGid)->Items()) rows.push_back(dynamic_cast<TMtable*>(item));
        return rows;
    }

    // Members are built in this order: refresh is constructed from the link and the clock, and the
    // registry gets a pointer to refresh. Each therefore has to stand before its user, which also
    // makes it outlive that user.
    testenv::QuietRefreshLink link;
    FakeClock refreshClock;
    TGroupRefresh refresh{link, refreshClock};
    std::unique_ptr<ValuationRoots> roots;
};

TEST_F(Rebuild, AnEmptyTableIsMadeAgainWithoutMark) {
    LoadValuedBond();  // no valuation group row: no valuation price
    roots->Rebuild();
    ASSERT_NE(Root(TMtable::RootGid), nullptr);
    EXPECT_TRUE(Rows().empty());
    // Each rebuild adds one pair of window type and row, even when the table comes out empty, so
    // main.rows also serves the tests below as a count of rebuilds.
    EXPECT_EQ(main.rows, (std::vector<std::pair<int, int>>{{wtValuation, 0}}))
        << "open valuation windows stay, set to their first row";
}

TEST_F(Rebuild, TheQualifyingInstrumentsGetFreshRowsAndTheFirstIsMarked) {
    LoadValuedBond();
    GroupRow r = Row(100, 0);
    // Without a yield the valuation price would be 0 and the bond would get no row.
    r.yield = 12;
    AddRow(9001, r);
    roots->Rebuild();
    std::vector<TMtable*> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_NE(rows[0], nullptr);
    EXPECT_EQ(rows[0]->InstrId, bond->ObjID);
    EXPECT_EQ(rows[0]->TableChanged, 1);
    EXPECT_EQ(rows[0]->ValPrice, bond->ValuationPrice(0, 0, false));

    // Clearing the mark makes the later check prove that the second rebuild set it again.
    rows[0]->TableChanged = 0;  // a dialog filled its list
    Apply(ObjectFrame::Change(TMprice::RootGid, 9001, {4}).Double(14));
    roots->Rebuild();
    // The rebuild has replaced the rows, so the earlier pointers must not be used any more.
    rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Yield, 14.0) << "computed again, not kept";
    EXPECT_EQ(rows[0]->TableChanged, 1);
    EXPECT_EQ(main.rows, (std::vector<std::pair<int, int>>{{wtValuation, 0}, {wtValuation, 0}}));

    Apply(ObjectFrame::Change(TMprice::RootGid, 9001, {4}).Double(0));  // its group values it at 0
    roots->Rebuild();
    EXPECT_TRUE(Rows().empty()) << "a valuation price of 0 makes no row";
    // Brings the row back first, so that the empty table at the end is due to the missing group
    // number and not to the yield of 0.
    Apply(ObjectFrame::Change(TMprice::RootGid, 9001, {4}).Double(14));
    roots->Rebuild();
    ASSERT_EQ(Rows().size(), 1u);

    Apply(ObjectFrame::Change(104, bond->ObjID, {121}).Long(0));  // no valuation group any more
    roots->Rebuild();
    EXPECT_TRUE(Rows().empty());
}

// A dialog can compare generations to learn that its rows are out of date. The test asks only for
// growth, never for a certain number, so it does not depend on what moved the counter before.
TEST_F(Rebuild, EveryRebuildAndEveryGroupReadMovesTheGeneration) {
    LoadValuedBond();
    const std::uint64_t start = ValuationGeneration();
    GroupRow r = Row(100, 0);
    r.yield = 12;
    AddRow(9001, r);
    // Taken before any rebuild, so the growth up to here comes from reading the group row alone.
    const std::uint64_t afterRead = ValuationGeneration();
    EXPECT_GT(afterRead, start) << "a valuation group read revalues the rows";
    roots->Rebuild();
    const std::uint64_t afterRebuild = ValuationGeneration();
    EXPECT_GT(afterRebuild, afterRead);
    ASSERT_EQ(Rows().size(), 1u);

    // A rebuild that leaves no row marks none, yet the rows a dialog listed
    // are gone: the generation still tells it.
    Apply(ObjectFrame::Change(104, bond->ObjID, {121}).Long(0));
    roots->Rebuild();
    EXPECT_TRUE(Rows().empty());
    EXPECT_GT(ValuationGeneration(), afterRebuild);
}

TEST_F(Rebuild, NothingHappensDuringTheFirstFullUpdateOrAfterLogout) {
    LoadValuedBond();
    AddRow(9001, Row(100, 0));
    TItemGroup* table = Root(TMtable::RootGid);
    refresh.ResetGroupRefresh();  // a login: the first full update is pending
    roots->Rebuild();
    EXPECT_EQ(Root(TMtable::RootGid), table);
    EXPECT_TRUE(Rows().empty());
    // The telling check: a rebuild that found no rows would still have added an entry here.
    EXPECT_TRUE(main.rows.empty());

    // The old registry has to go first. Plain assignment would build the new one while the old one
    // still held the same root group.
    roots.reset();
    roots = std::make_unique<ValuationRoots>(nullptr);  // a session with the first update over
    roots->Logout();
    // After the logout there is no table to remake, and the rebuild must not bring one back.
    roots->Rebuild();
    EXPECT_EQ(Root(TMtable::RootGid), nullptr);
    EXPECT_TRUE(main.rows.empty());
}

// The read of a new instrument that asks for the rebuild has the table
// made once the instrument has joined the instruments' list: the table is
// made of every listed instrument, the newcomer among them.
TEST_F(Rebuild, ANewInstrumentsReadRebuildsTheTableOnceItHasArrived) {
    LoadValuedBond();
    // A term of 100000 days, some 273 years, covers whatever time an instrument has left.
    GroupRow r = Row(100000, 0);
    r.yield = 12;
    AddRow(9001, r);
    roots->Rebuild();
    ASSERT_EQ(Rows().size(), 1u);
    std::vector<bool> listed;
    // Stands in for the session: notes whether the newcomer can already be found at the moment of
    // the request, then rebuilds for real. An entry of false would mean the request came too
    // early.
    host.onValuationRebuild = [&] {
        listed.push_back(FindItem(wtInstruments, 1006) != nullptr);
        roots->Rebuild();
    };
    auto* later = dynamic_cast<TInstrument*>(ApplyObject(catletters::Create(
        104, 1006, TCurInstr::Type,
        {{"CloseDate", D(2025, 6, 14)}, {"KorrSwiftPrc", 1.0}, {"Kurs", 1.0}, {"MarketGroupI", ValuationGroupNumber}})));
    // The callback holds references to this test's locals and must not outlive them.
    host.onValuationRebuild = nullptr;
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(listed, std::vector<bool>{true}) << "one rebuild, after the instrument joined";
    std::vector<std::uint32_t> ids;
    for (const TMtable* row : Rows()) ids.push_back(row->InstrId);
    // Sorted because this test is about which instruments have rows, not about their order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1005, 1006}));
    // The mark belongs to the first row of the table itself, whichever instrument that is, so it
    // is read from Rows and not from the sorted numbers.
    EXPECT_EQ(Rows().at(0)->TableChanged, 1);
}

TEST_F(Rebuild, AnInstrumentArrivingLaterAddsItsOwnRow) {
    LoadValuedBond();
    GroupRow r = Row(100000, 0);
    r.yield = 12;
    AddRow(9001, r);
    // The bond keeps using row 9001 through its own number 7. The second row serves the newcomer,
    // which has no number of its own and falls back to its group's.
    r.ngroup = bond->GetGroup()->MarketGroup;  // the newcomer's, by its group
    AddRow(9002, r);
    roots->Rebuild();
    ASSERT_EQ(Rows().size(), 1u);
    auto* later = dynamic_cast<TInstrument*>(ApplyObject(InstrumentBody(104, 1006, 5000)));
    ASSERT_NE(later, nullptr);
    ASSERT_EQ(later->ValuationGroup(), r.ngroup);
    std::vector<std::uint32_t> ids;
    for (const TMtable* row : Rows()) ids.push_back(row->InstrId);
    // Not sorted here: the new row has to follow the bond's.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1005, 1006}));
    // The single entry comes from the explicit rebuild above, so the newcomer's row was added to
    // the standing table.
    EXPECT_EQ(main.rows, (std::vector<std::pair<int, int>>{{wtValuation, 0}})) << "no rebuild for it";
}

}  // namespace
}  // namespace markettest
