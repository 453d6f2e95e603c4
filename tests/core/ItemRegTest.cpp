// The item type registry and the road of incoming create and change letters.
#include "core/ItemReg.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/ColumnLink.h"
#include "core/ItemMemory.h"
#include "core/Mask.h"
#include "tests/core/ItemFakes.h"

using namespace itemtest;

namespace {

class ItemRegTest : public ItemModel {
protected:
    //! Registers the instrument class and answers its root group.
    TItemGroup* Instruments() {
        TItemReg::Register(std::make_unique<TReg<Instrument>>());
        TItemReg::DefineAllOptions();
        return Root(4, wtInstruments);
    }
    //! Answers the result of a create letter carrying a value.
    bool Create(TItemGroup* group, uint32_t objId, int32_t version, int32_t value) {
        ScriptLetter letter({value});
        return ReceiveNewItem(48, objId, version, *group, mask, letter);
    }
    TMask mask;
};

// An abstract-looking class: answers the code of abstract classes.
class Abstract final : public TestItemBase {
public:
    using TestItemBase::TestItemBase;
    TWndType WndType() const override { return wtUsers; }
};

std::string RegisterError(std::unique_ptr<TItemReg> reg) {
    try {
        TItemReg::Register(std::move(reg));
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no exception";
}

TEST_F(ItemRegTest, WrongAndDuplicateCodesRaiseWithTheirTexts) {
    EXPECT_EQ(RegisterError(std::make_unique<TReg<Abstract>>()), "Wrong ObjType in TItemReg::Register()");
    EXPECT_EQ(RegisterError(std::make_unique<TReg<TestItem<wtUsers, 256>>>()),
              "Wrong ObjType in TItemReg::Register()");
    TItemReg::Register(std::make_unique<TReg<Market>>());
    using OtherMarket = TestItem<wtSectors, 17>;
    EXPECT_EQ(RegisterError(std::make_unique<TReg<OtherMarket>>()), "Duplicate ObjType in TItemReg::Register()");
    // The first registration stands.
    EXPECT_EQ(TItemReg::Prototype(17)->WndType(), wtMarkets);
}

TEST_F(ItemRegTest, UnregisteredCodesAnswerNone) {
    TItemReg::Register(std::make_unique<TReg<Market>>());
    TItemGroup* group = Root(1, wtMarkets);
    for (unsigned code : {0u, 1u, 255u, 256u, 65535u}) {
        EXPECT_EQ(TItemReg::Find(code), nullptr) << code;
        EXPECT_EQ(TItemReg::Prototype(code), nullptr) << code;
        EXPECT_EQ(TItemReg::NewItem(code, 5, group), nullptr) << code;
    }
}

TEST_F(ItemRegTest, NewItemHasTheClassListAndLiveColumns) {
    TItemReg::Register(std::make_unique<TReg<Instrument>>());
    TItemGroup* group = Root(4, wtInstruments);
    TItemPtr item = TItemReg::NewItem(48, 9, group);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(dynamic_cast<Instrument*>(item.get()), nullptr);
    EXPECT_EQ(item->Options(), TItemReg::Find(48)->Options());
    EXPECT_EQ(item->ObjID, 9u);
    EXPECT_EQ(item->Group(), group);
    static_cast<TestItemBase&>(*item).name = "live";
    EXPECT_EQ(item->Col(0)->Text(), "live");
    // The prototype: number 0, no group, bare columns.
    TItem* proto = TItemReg::Prototype(48);
    EXPECT_EQ(proto->ObjID, 0u);
    EXPECT_EQ(proto->Group(), nullptr);
    EXPECT_THROW(proto->Col(0)->Text(), Exception);
    // A class's new item needs a group.
    EXPECT_THROW(TItemReg::NewItem(48, 10, nullptr), Exception);
}

TEST_F(ItemRegTest, DefineAllOptionsRunsInCodeOrder) {
    // The lists live as long as the program: an earlier run of this or
    // another case left its codes there.
    for (auto* list : {&Sector::DefineOrder(), &Market::DefineOrder(), &Firm::DefineOrder()}) list->clear();
    // Registered market first; the sector's list still fills first.
    TItemReg::Register(std::make_unique<TReg<Market>>());
    TItemReg::Register(std::make_unique<TReg<Sector>>());
    TItemReg::Register(std::make_unique<TReg<Firm>>());
    EXPECT_EQ(TItemReg::Find(17)->Options()->Count(), 0);
    TItemReg::DefineAllOptions();
    std::vector<uint16_t> seen;
    for (auto* list : {&Sector::DefineOrder(), &Market::DefineOrder(), &Firm::DefineOrder()})
        seen.insert(seen.end(), list->begin(), list->end());
    EXPECT_EQ(seen, (std::vector<uint16_t>{15, 17, 34}));
    // Two placeholders, the value, the sub-group id.
    EXPECT_EQ(TItemReg::Find(17)->Options()->Count(), 4);
    EXPECT_EQ(TItemReg::Find(34)->Options()->Count(), 3);
}

TEST_F(ItemRegTest, TypeCodeTableIsComplete) {
    auto codes = ItemTypeCodes();
    ASSERT_EQ(codes.size(), 54u);
    std::set<std::string> names;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(codes[i - 1].code, codes[i].code);
        }
        EXPECT_GE(codes[i].wndType, 1);
        EXPECT_LE(codes[i].wndType, MaxWndType);
        EXPECT_NE(codes[i].wndType, wtFavourites);
        names.insert(codes[i].className);
    }
    EXPECT_EQ(names.size(), 54u);
    EXPECT_EQ(codes.front().code, 5);
    EXPECT_EQ(codes.back().code, 120);
    EXPECT_EQ(std::string(codes[19].className), "TCurInstr");
    EXPECT_EQ(codes[19].code, 48);
    EXPECT_EQ(codes[19].wndType, wtInstruments);
}

// The wire codes, their classes and window types, written out once more by
// hand: a slip in either copy shows here.
TEST(ItemTypeCodes, EveryCodeWithItsClassAndWindowType) {
    const char* const expected =
        "5 TRootUser 9;6 TOperUser 9;7 TTradUser 9;9 TConfUser 9;10 TAdminUser 9;15 TSector 2;17 TMarket 1;"
        "21 TCashAcc 6;23 TTrdAcc 7;25 TPosAcc 8;27 TDeal 14;31 TQuot 13;34 TFirm 10;36 TRight 12;"
        "39 TSentMsg 17;40 TRcvdMsg 17;41 TDirDeal 14;44 TOrgan 11;46 TGroup 3;48 TCurInstr 4;50 TCurr 5;"
        "53 TLimOrder 15;54 TTrdOrder 15;55 TDirOrder 15;59 TDelLimOrder 16;60 TDelTrdOrder 16;"
        "61 TDelDirOrder 16;63 TInstrCmd 18;64 TSectorCmd 18;67 TTrdSesn 19;68 TAucSesn 19;70 TDepoMsg 20;"
        "73 TFirmDirQuot 21;74 TBestDirQuot 21;75 TAvgDirQuot 21;77 TRepoOrder 15;78 TDelRepoOrder 16;"
        "79 TRepoDeal 14;80 TRepoInfo 22;82 TTransit 23;84 TMprice 24;86 TMtable 25;87 TItradUser 9;"
        "88 TBrokUser 9;89 TDelTransit 26;91 TSchedule 27;93 TRepdesc 28;95 TNtrade 29;97 TBLimOrder 30;"
        "99 TGraf 31;101 TGrafHist 32;105 TMarketCmd 18;110 TRepoKP 34;120 TPosAccOperation 35;";
    std::string actual;
    for (const TItemTypeCode& row : ItemTypeCodes())
        actual += std::to_string(row.code) + " " + row.className + " " + std::to_string(row.wndType) + ";";
    EXPECT_EQ(actual, expected);
}

TEST_F(ItemRegTest, StartUpCheckNamesMissingAndMisplacedClasses) {
    TItemReg::Register(std::make_unique<TReg<Market>>());
    using WrongFirm = TestItem<wtOrgans, 34>;  // a firm must answer type 10
    TItemReg::Register(std::make_unique<TReg<WrongFirm>>());
    const uint16_t expected[] = {15, 17, 34};
    EXPECT_EQ(MissingItemClasses(expected), (std::vector<uint16_t>{15, 34}));
}

// The start-up's one call: the units in their order, then the check.
TEST_F(ItemRegTest, RegistrationCallRunsTheUnitsInOrderAndChecks) {
    static std::vector<int> ran;
    ran.clear();
    const TItemClassUnit units[] = {
        [] {
            ran.push_back(1);
            TItemReg::Register(std::make_unique<TReg<Market>>());
            TItemReg::Register(std::make_unique<TReg<Sector>>());
        },
        [] {
            ran.push_back(2);
            TItemReg::Register(std::make_unique<TReg<Firm>>());
        },
    };
    const uint16_t present[] = {15, 17, 34};
    EXPECT_NO_THROW(RegisterItemClasses(units, present));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_NE(TItemReg::Find(34), nullptr);

    TItemReg::ReleaseAll();
    const uint16_t more[] = {15, 17, 34, 48, 53};
    try {
        RegisterItemClasses(units, more);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Item classes missing: 48 53");
    }
    // A unit registering twice stops the start-up with the registry's text.
    try {
        RegisterItemClasses(std::span(units, 1), present);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Duplicate ObjType in TItemReg::Register()");
    }
}

// The road of a create letter.
TEST_F(ItemRegTest, CreateLetterAddsTheItemAndEntersThePath) {
    TItemGroup* group = Instruments();
    ASSERT_TRUE(Create(group, 77, 3, 5));
    TItem* item = group->FindById(77);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Version(), 3);
    EXPECT_EQ(static_cast<TestItemBase*>(item)->value, 5);
    EXPECT_EQ(static_cast<TestItemBase*>(item)->arrived, 1);
    EXPECT_EQ(mask.Pos(), 0);
    EXPECT_EQ(GroupPathMap().at("4"), group);
    EXPECT_EQ(main.Ids(caItemAdded, group), std::vector<uint32_t>{77});

    // An unregistered code creates nothing.
    ScriptLetter other({int32_t{1}});
    EXPECT_FALSE(ReceiveNewItem(49, 78, 1, *group, mask, other));
    EXPECT_EQ(group->GetCount(), 1);
}

TEST_F(ItemRegTest, CreateLetterOfAHeldNumberFreesTheNewItem) {
    TItemGroup* group = Instruments();
    ASSERT_TRUE(Create(group, 7, 1, 1));
    TItem* held = group->FindById(7);
    EXPECT_FALSE(Create(group, 7, 2, 2));
    EXPECT_EQ(group->FindById(7), held);
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->Count(), 1);
    EXPECT_EQ(log.lines.back(), "The same ID in TWndInfo::Add()7");
    // The fixture's leak check counts the refused item as freed.
}

// A create whose read fails half-way frees the item and the sub-group it
// already made, so the next correct create of the object works.
TEST_F(ItemRegTest, FailedCreateFreesTheItemAndItsSubGroup) {
    using Owner = TestItem<wtMarkets, 17, wtSectors>;
    // Value, then the sub-group id, then a failing extra descriptor.
    class Failing final : public Owner {
    public:
        using Owner::Owner;
        void DefineOptions() override {
            Owner::DefineOptions();
            Options()->Emplace<LongOption>([](TItem& item) -> int32_t& { return static_cast<TestItemBase&>(item).value; },
                                           ofFull);
        }
    };
    TItemReg::Register(std::make_unique<TReg<Failing>>());
    TItemReg::DefineAllOptions();
    TItemGroup* markets = Root(1, wtMarkets);
    const std::size_t whole = TestItemBase::WholeCount();
    ScriptLetter broken({int32_t{1}, int32_t{600}, ScriptLetter::Fail{}});
    EXPECT_THROW(ReceiveNewItem(17, 9, 1, *markets, mask, broken), Exception);
    EXPECT_EQ(TestItemBase::WholeCount(), whole);
    EXPECT_EQ(FindGroup(600), nullptr);
    EXPECT_EQ(markets->GetCount(), 0);
    EXPECT_TRUE(main.Ids(caItemAdded).empty());

    ScriptLetter good({int32_t{1}, int32_t{600}, int32_t{3}});
    ASSERT_TRUE(ReceiveNewItem(17, 9, 2, *markets, mask, good));
    TItem* market = markets->FindById(9);
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(FindGroup(600), market->SubGroup(0));
}

TEST_F(ItemRegTest, FailedChangeClearsTheVersion) {
    TItemGroup* group = Instruments();
    ASSERT_TRUE(Create(group, 7, 5, 1));
    TItem* item = group->FindById(7);

    ScriptLetter change({int32_t{2}});
    ReceiveChange(*item, 6, change);
    EXPECT_EQ(item->Version(), 6);
    EXPECT_EQ(static_cast<TestItemBase*>(item)->value, 2);

    ScriptLetter broken({ScriptLetter::Fail{}});
    EXPECT_THROW(ReceiveChange(*item, 7, broken), Exception);
    EXPECT_EQ(item->Version(), 0);
    EXPECT_EQ(group->FindById(7), item);
}

// A class whose items take as many extra text columns as `Extra` says when
// they are made, after a link column; `Repeat` adds one code twice.
class Shaped final : public TestItem<wtDeals, 60> {
public:
    using TestItem::TestItem;
    void DefineColumns() override {
        TestItem::DefineColumns();
        AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, this, 2, &key, wtInstruments, 10));
        for (int i = 0; i < Extra; ++i) AddCol(std::make_unique<TextColumn>(static_cast<uint8_t>(100 + i), &name));
        if (Repeat) AddCol(std::make_unique<TextColumn>(9, &name));
    }
    static inline int Extra = 0;
    static inline bool Repeat = false;
    uint32_t key = 77;
};

struct BlockCase {
    const char* name;
    std::vector<int> extras;  // one item per entry, made in turn
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class ColumnBlockTest : public ItemRegTest, public ::testing::WithParamInterface<BlockCase> {
protected:
    void TearDown() override {
        Shaped::Extra = 0;
        Shaped::Repeat = false;
        ItemRegTest::TearDown();
    }
};

// Each item's columns are its class's, in order, working; those of an item
// made after one of the same shape or a larger one lie in one block, next to
// each other; columns beyond what the class has learnt stand apart, and the
// next item's block holds them too. Every item frees its columns.
TEST_P(ColumnBlockTest, ItemsCarveTheirColumnsFromOneBlock) {
    TItemReg::Register(std::make_unique<TReg<Shaped>>());
    TItemGroup* group = Root(60, wtDeals);
    std::vector<TItemPtr> items;
    int most = -1;
    for (int extra : GetParam().extras) {
        SCOPED_TRACE(::testing::Message() << "item " << items.size() << " with " << extra << " extra columns");
        Shaped::Extra = extra;
        items.push_back(TItemReg::NewItem(60, static_cast<uint32_t>(items.size() + 1), group));
        TItem& item = *items.back();
        static_cast<Shaped&>(item).name = "row";
        ASSERT_EQ(item.ColCount(), 2 + extra);
        EXPECT_EQ(item.Col(0)->ColId, 2);
        ASSERT_EQ(item.Col(1)->ColId, 9);
        EXPECT_TRUE(item.Col(1)->IsLink());
        EXPECT_NE(item.Col(1)->AsLink(), nullptr);
        EXPECT_EQ(item.LinkColPositions(), 2u);
        for (int c = 0; c < extra; ++c) {
            EXPECT_EQ(item.Col(2 + c)->ColId, 100 + c);
            EXPECT_EQ(item.Col(2 + c)->Text(), "row");
            EXPECT_FALSE(item.Col(2 + c)->IsLink());
        }
        // The columns that the block held: as many as the largest item before.
        const int held = ZARQ_ITEM_MEMORY_BYPASS || most < 0 ? 0 : std::min(item.ColCount(), 2 + most);
        for (int c = 0; c < item.ColCount(); ++c) EXPECT_EQ(item.Col(c)->InBlock(), c < held) << "column " << c;
        for (int c = 1; c < held; ++c)
            EXPECT_GT(reinterpret_cast<const char*>(item.Col(c)), reinterpret_cast<const char*>(item.Col(c - 1)));
        most = std::max(most, extra);
    }
    items.clear();
    LinkColumnsRelink(77);  // the link columns left the index with their items
}

INSTANTIATE_TEST_SUITE_P(Shapes, ColumnBlockTest,
                         ::testing::Values(BlockCase{"same", {3, 3, 3}}, BlockCase{"fewer_later", {6, 2, 0}},
                                           BlockCase{"more_later", {1, 5, 5}},
                                           BlockCase{"grows_each_time", {0, 2, 4, 8}},
                                           BlockCase{"many", {60, 60}}),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

// A column refused while the block is open fails the item's making with its
// text; the item, its block and the columns made so far are freed.
TEST_F(ColumnBlockTest, RefusedColumnFailsTheItemAndFreesItsBlock) {
    TItemReg::Register(std::make_unique<TReg<Shaped>>());
    TItemGroup* group = Root(60, wtDeals);
    Shaped::Extra = 4;
    TItemPtr first = TItemReg::NewItem(60, 1, group);
    Shaped::Repeat = true;
    try {
        TItemReg::NewItem(60, 2, group);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Adding Column already in List");
    }
    Shaped::Repeat = false;
    TItemPtr third = TItemReg::NewItem(60, 3, group);
    EXPECT_EQ(third->ColCount(), 6);
    EXPECT_EQ(third->Col(0)->InBlock(), !ZARQ_ITEM_MEMORY_BYPASS);
}

// Shaped, but leaving its columns until they are asked for.
class Deferred final : public TestItem<wtDeals, 61> {
public:
    using TestItem::TestItem;
    bool MakesColumnsWhenAsked() const override { return true; }
    void DefineColumns() override {
        TestItem::DefineColumns();
        AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, this, 2, &key, wtInstruments, 10));
        AddCol(std::make_unique<TextColumn>(100, &name));
    }
    uint32_t key = 77;
};

struct AskCase {
    const char* name;
    std::function<void(const TItem&)> ask;
};
void PrintTo(const AskCase& c, std::ostream* os) { *os << c.name; }

class DeferredColumnsTest : public ItemRegTest, public ::testing::WithParamInterface<AskCase> {};

// A class that leaves its columns makes its items without them: no column,
// no link column in the index. Whichever column call comes first makes them,
// the class's own in order, in one block once the class has learnt its size,
// and a link column made now shows the item it links to as it stands.
TEST_P(DeferredColumnsTest, TheFirstColumnCallMakesTheClasssColumns) {
    TItemGroup* instruments = Instruments();
    ASSERT_TRUE(Create(instruments, 77, 1, 5));
    static_cast<Instrument*>(instruments->FindById(77))->name = "KZTK";
    TItemReg::Register(std::make_unique<TReg<Deferred>>());
    TItemGroup* group = Root(61, wtDeals);
    TItemPtr first = TItemReg::NewItem(61, 1, group);
    first->ColCount();  // the class learns the size of its columns
    TItemPtr item = TItemReg::NewItem(61, 2, group);
    static_cast<Deferred&>(*item).name = "row";
    EXPECT_TRUE(item->ColumnsLeft());
    ASSERT_NE(LinkIndex, nullptr);
    EXPECT_EQ(LinkIndex->ColumnsOf(77).size(), 1u);  // the first item's alone

    GetParam().ask(*item);

    EXPECT_FALSE(item->ColumnsLeft());
    ASSERT_GE(item->ColCount(), 3);
    EXPECT_EQ(item->Col(0)->ColId, 2);
    EXPECT_EQ(item->Col(1)->ColId, 9);
    EXPECT_EQ(item->Col(2)->ColId, 100);
    EXPECT_EQ(item->LinkColPositions(), 2u);
    EXPECT_EQ(item->Col(1)->Text(), "KZTK");
    EXPECT_EQ(item->Col(2)->Text(), "row");
    EXPECT_EQ(item->Col(2)->InBlock(), !ZARQ_ITEM_MEMORY_BYPASS);
    EXPECT_EQ(LinkIndex->ColumnsOf(77).size(), 2u);
    // Added to a class's columns, never ahead of them.
    const int before = item->ColCount();
    item->AddCol(std::make_unique<TextColumn>(101, &static_cast<Deferred&>(*item).name));
    ASSERT_EQ(item->ColCount(), before + 1);
    EXPECT_EQ(item->Col(before)->ColId, 101);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DeferredColumnsTest,
    ::testing::Values(AskCase{"count", [](const TItem& i) { i.ColCount(); }},
                      AskCase{"find", [](const TItem& i) { EXPECT_NE(i.FindCol(100), nullptr); }},
                      AskCase{"position", [](const TItem& i) { EXPECT_EQ(i.Col(0)->ColId, 2); }},
                      AskCase{"links", [](const TItem& i) { EXPECT_EQ(i.LinkColPositions(), 2u); }},
                      AskCase{"far_links", [](const TItem& i) { EXPECT_FALSE(i.LinksFar()); }},
                      AskCase{"name", [](const TItem& i) { EXPECT_EQ(i.Name(), "row"); }},
                      AskCase{"prefetch", [](const TItem& i) { i.PrefetchColumnList(); }},
                      AskCase{"add",
                              [](const TItem& i) {
                                  const_cast<TItem&>(i).AddCol(std::make_unique<TextColumn>(
                                      102, &static_cast<const Deferred&>(i).name));
                                  EXPECT_EQ(i.Col(3)->ColId, 102);
                              }}),
    [](const ::testing::TestParamInfo<AskCase>& info) { return info.param.name; });

// An item whose columns were never asked for goes without leaving anything
// in the index, and a linked item's arrival and departure meanwhile reach
// only the columns that exist.
TEST_F(DeferredColumnsTest, AnItemNeverAskedGoesCleanly) {
    TItemReg::Register(std::make_unique<TReg<Deferred>>());
    TItemGroup* group = Root(61, wtDeals);
    TItemPtr item = TItemReg::NewItem(61, 1, group);
    TItemGroup* instruments = Instruments();
    ASSERT_TRUE(Create(instruments, 77, 1, 5));
    EXPECT_TRUE(!LinkIndex || LinkIndex->ColumnsOf(77).empty()) << "no column waits for the instrument";
    instruments->DeleteById(77, true);
    EXPECT_TRUE(item->ColumnsLeft());
    item.reset();
}

}  // namespace
