// The item base: construction, order, names and paths, columns, the read
// steps that tell the grid windows, sub-groups and the requests an item
// sends about itself.
#include "core/Item.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "core/ColumnLink.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/ScalarOptions.h"
#include "tests/core/ItemFakes.h"

using namespace itemtest;

namespace {

class ItemTest : public ItemModel {};

TEST_F(ItemTest, ConstructorWithoutGroupRaises) {
    try {
        Instrument item(5, nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "NULL pGrp in TItem::TItem()");
    }
}

TEST_F(ItemTest, NewItemTakesGroupAndStartsClear) {
    TItemGroup* group = Root(4, wtInstruments);
    Instrument item(7, group);
    EXPECT_EQ(item.GID, 4u);
    EXPECT_EQ(item.Group(), group);
    EXPECT_FALSE(item.IsActive());
    EXPECT_FALSE(item.IsFavourite());
    EXPECT_FALSE(item.Stale);
    EXPECT_EQ(item.SortCol(), 0);
    EXPECT_EQ(item.SubGroupCount(), 0);
    EXPECT_FALSE(item.IsDeleted());
    EXPECT_TRUE(item.IsShown());
    EXPECT_EQ(item.ObjType(), 48);
}

TEST_F(ItemTest, CompareNeverAnswersZeroAndOrdersIdsUnsigned) {
    TItemGroup* group = Root(4, wtInstruments);
    std::unique_ptr<Instrument> one(Make<Instrument>(1, group, "same"));
    std::unique_ptr<Instrument> high(Make<Instrument>(0x80000000u, group, "same"));
    EXPECT_EQ(one->Compare(*one, 0), 1);
    EXPECT_EQ(one->Compare(*high, 0), -1);
    EXPECT_EQ(high->Compare(*one, 0), 1);

    // Equal sort texts fall back to the number; different texts decide.
    one->SetSortCol(2);
    high->SetSortCol(2);
    EXPECT_EQ(one->Compare(*high, 0), -1);
    high->name = "a";
    EXPECT_EQ(one->Compare(*high, 0), 1);
    EXPECT_EQ(one->Compare(*high, 2), 1);
    // A code without columns in the items, or out of range, uses the
    // number (and the sort column, respectively).
    EXPECT_EQ(one->Compare(*high, 3), -1);
    EXPECT_EQ(one->Compare(*high, 247), 1);
}

// Without a sort column the number alone decides, whatever the texts hold.
TEST_F(ItemTest, WithoutSortColumnTheNumberAloneDecides) {
    TItemGroup* group = Root(4, wtInstruments);
    std::unique_ptr<Instrument> one(Make<Instrument>(1, group, "z"));
    std::unique_ptr<Instrument> two(Make<Instrument>(2, group, "a"));
    EXPECT_EQ(one->Compare(*two, 0), -1);
    EXPECT_EQ(two->Compare(*one, 0), 1);
    EXPECT_EQ(one->Compare(*two, 2), 1);  // an explicit code still reads the texts
}

// Name takes the code-2 column, else the code-3 column, else the number; a
// code-2 column with an empty text gives "" (the number is no fallback then).
TEST_F(ItemTest, NameFallsBackFromNameToIdColumnToNumber) {
    struct Case {
        const char* name;  // column 2, nullptr for none
        const char* id;    // column 3, nullptr for none
        const char* expected;
    };
    const Case cases[] = {
        {"SBER", "S1", "SBER"}, {nullptr, "S1", "S1"}, {"", "S1", ""}, {nullptr, "", ""}, {nullptr, nullptr, "4321"},
    };
    TItemGroup* group = Root(1, wtMarkets);
    for (const Case& c : cases) {
        std::unique_ptr<Market> item(new Market(4321, group));
        std::string name = c.name ? c.name : "";
        std::string id = c.id ? c.id : "";
        if (c.id) item->AddCol(std::make_unique<TextColumn>(3, &id));
        if (c.name) item->AddCol(std::make_unique<TextColumn>(2, &name));
        EXPECT_EQ(item->Name(), c.expected) << (c.name ? c.name : "-") << "/" << (c.id ? c.id : "-");
        EXPECT_EQ(item->KindName(), std::string("1:") + c.expected);
    }
}

TEST_F(ItemTest, ItemsOfDifferentGroupsSortByGroupFirst) {
    TItemGroup* low = Root(3, wtInstruments);
    TItemGroup* high = Root(21, wtTransit);
    std::unique_ptr<Instrument> a(Make<Instrument>(900, low, "z"));
    std::unique_ptr<Instrument> b(Make<Instrument>(1, high, "a"));
    a->SetSortCol(2);
    b->SetSortCol(2);
    EXPECT_EQ(a->Compare(*b, 0), -1);
    EXPECT_EQ(b->Compare(*a, 0), 1);
}

TEST_F(ItemTest, NameKindNameAndPath) {
    TItemGroup* markets = Root(1, wtMarkets);
    std::unique_ptr<Market> bare(new Market(1234, markets));
    EXPECT_EQ(bare->Name(), "1234");  // no column 2 or 3
    EXPECT_EQ(bare->KindName(), "1:1234");

    TItemGroup* nowhere = Root(99, wtMarkets);
    std::unique_ptr<Market> loose(Make<Market>(5, nowhere, "LOOSE"));
    loose->SetGroup(nullptr);
    EXPECT_EQ(loose->GID, 0u);
    EXPECT_EQ(loose->Path(), "???");

    // Market > sector > group > instrument, each owning the next group.
    Market* market = Make<Market>(10, markets, "MKT");
    ASSERT_EQ(markets->Add(market), 0);
    EXPECT_EQ(market->Path(), "1:MKT");
    auto* sectors = new TItemGroup(100, wtSectors, market);
    market->AddSubGroup(sectors);
    Sector* sector = Make<Sector>(11, sectors, "SEC");
    ASSERT_EQ(sectors->Add(sector), 0);
    auto* groups = new TItemGroup(101, wtGroups, sector);
    sector->AddSubGroup(groups);
    using Group = TestItem<wtGroups, 46>;
    Group* grp = Make<Group>(12, groups, "GRP");
    ASSERT_EQ(groups->Add(grp), 0);
    auto* instruments = new TItemGroup(102, wtInstruments, grp);
    grp->AddSubGroup(instruments);
    Instrument* instr = Make<Instrument>(13, instruments, "INSTR");
    ASSERT_EQ(instruments->Add(instr), 0);

    EXPECT_EQ(instr->Path(), "1:MKT|2:SEC|3:GRP|4:INSTR");
    EXPECT_EQ(instruments->Path(), "4|1:MKT|2:SEC|3:GRP");
    EXPECT_EQ(instr->OwnerOfType(wtSectors), sector);
    EXPECT_EQ(instr->OwnerOfType(wtInstruments), instr);
    EXPECT_EQ(instr->OwnerOfType(wtUsers), nullptr);
    EXPECT_EQ(instr->OwnerInstrument(), nullptr);  // the owner is a group item
}

TEST_F(ItemTest, OwnerInstrumentIsACurrentInstrumentOwningTheGroup) {
    TItemGroup* instruments = Root(4, wtInstruments);
    Instrument* instr = Make<Instrument>(1, instruments, "I");
    ASSERT_EQ(instruments->Add(instr), 0);
    auto* quotes = new TItemGroup(200, wtQuots, instr);
    instr->AddSubGroup(quotes);
    using Quot = TestItem<wtQuots, 31>;
    std::unique_ptr<Quot> quote(Make<Quot>(2, quotes));
    EXPECT_EQ(quote->OwnerInstrument(), instr);
}

// What an item knows of its group's owner goes with the group: every way
// of setting the group asks the new group's owner again.
TEST_F(ItemTest, OwnerInstrumentFollowsTheItemsGroup) {
    using Quot = TestItem<wtQuots, 31>;
    TItemReg::Register(std::make_unique<TReg<Quot>>());
    TItemReg::DefineAllOptions();
    TItemGroup* instruments = Root(4, wtInstruments);
    Instrument* instr = Make<Instrument>(1, instruments, "I");
    ASSERT_EQ(instruments->Add(instr), 0);
    auto* quotes = new TItemGroup(200, wtQuots, instr);
    instr->AddSubGroup(quotes);
    TItemGroup* loose = Root(300, wtQuots);
    TItemPtr quote = TItemReg::NewItem(31, 2, quotes);
    TItemPtr other = TItemReg::NewItem(31, 3, loose);
    const struct {
        const char* step;
        std::function<void()> run;
        TItem* owner;
    } steps[] = {
        {"made in the instrument's group", [] {}, instr},
        {"SetGroup to a group without owner", [&] { quote->SetGroup(loose); }, nullptr},
        {"SetGroupId of the instrument's group", [&] { quote->SetGroupId(200); }, instr},
        {"SetGroupId of a group without owner", [&] { quote->SetGroupId(300); }, nullptr},
        {"SetGroup to the instrument's group", [&] { quote->SetGroup(quotes); }, instr},
        {"CopyFrom an item of another group", [&] { quote->CopyFrom(other.get()); }, nullptr},
        {"CopyFrom an item of the instrument's group",
         [&] {
             other->SetGroup(quotes);
             quote->CopyFrom(other.get());
         },
         instr},
    };
    for (const auto& s : steps) {
        s.run();
        EXPECT_EQ(quote->OwnerInstrument(), s.owner) << s.step;
        EXPECT_EQ(quote->OwnerInstrument(), s.owner) << s.step << ", asked again";
    }
}

TEST_F(ItemTest, ColumnsRefuseDuplicatesAndCheckIndexes) {
    TItemGroup* group = Root(4, wtInstruments);
    std::unique_ptr<Instrument> item(Make<Instrument>(1, group, "first"));
    std::string other = "second";
    try {
        item->AddCol(std::make_unique<TextColumn>(2, &other));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Adding Column already in List");
    }
    ASSERT_EQ(item->ColCount(), 1);
    EXPECT_EQ(item->Col(0)->Text(), "first");
    EXPECT_EQ(item->FindCol(3), nullptr);
    for (int bad : {-1, 1}) {
        try {
            item->Col(bad);
            FAIL() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Column index out of bounds in TItem::Col()");
        }
    }
    item->SetSortCol(246);
    for (int bad : {0, 247, 300}) {
        EXPECT_THROW(item->SetSortCol(bad), EColumnUnknown) << bad;
        EXPECT_EQ(item->SortCol(), 246);
    }
}

// Codes at the edges of every 64-code word: each is found once, refused a
// second time, and a code that only agrees in its low bits is not found.
TEST_F(ItemTest, ColumnsAreFoundByEveryCode) {
    TItemGroup* group = Root(4, wtInstruments);
    std::unique_ptr<Instrument> item(Make<Instrument>(1, group, "first"));  // holds code 2
    const std::string text = "x";
    const uint8_t codes[] = {0, 1, 63, 64, 127, 128, 191, 192, 254, 255};
    for (uint8_t code : codes) item->AddCol(std::make_unique<TextColumn>(code, &text));
    ASSERT_EQ(item->ColCount(), 1 + static_cast<int>(std::size(codes)));
    for (uint8_t code : codes) {
        ASSERT_NE(item->FindCol(code), nullptr) << int(code);
        EXPECT_EQ(item->FindCol(code)->ColId, code);
        EXPECT_THROW(item->AddCol(std::make_unique<TextColumn>(code, &text)), Exception) << int(code);
    }
    EXPECT_EQ(item->ColCount(), 1 + static_cast<int>(std::size(codes)));
    for (int absent : {3, 62, 65, 129, 253, 256, 258, 319, -1, -254})
        EXPECT_EQ(item->FindCol(absent), nullptr) << absent;
    EXPECT_EQ(item->FindCol(2)->Text(), "first");
}

TEST_F(ItemTest, PrototypeKeepsBareColumns) {
    Instrument proto(static_cast<TOpList*>(nullptr));
    proto.DefineColumns();
    ASSERT_EQ(proto.ColCount(), 1);
    EXPECT_EQ(proto.Col(0)->ColId, 2);
    try {
        proto.Col(0)->Text();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TColumn1 can't have contents");
    }
    // An object the server numbers 0 is no prototype: it lives in a group
    // and its columns show its fields.
    TItemGroup* group = Root(4, wtInstruments);
    Instrument* zero = Make<Instrument>(0, group, "Zero");
    ASSERT_EQ(group->Add(zero), 0);
    EXPECT_EQ(zero->Col(0)->Text(), "Zero");
    EXPECT_EQ(zero->Name(), "Zero");
}

TEST_F(ItemTest, SetActiveRedrawsOnlyOnChange) {
    TItemGroup* group = Root(4, wtInstruments);
    std::unique_ptr<Instrument> item(Make<Instrument>(1, group));
    item->SetActive(false);
    EXPECT_TRUE(main.actions.empty());
    item->SetActive(true);
    item->SetActive(true);
    ASSERT_EQ(main.actions.size(), 1u);
    EXPECT_EQ(main.actions[0].action, caItemChanged);
    EXPECT_EQ(main.actions[0].group, group);
    EXPECT_TRUE(item->IsAvailable());
}

// Reads through the class's option list: a change redraws the row once, a
// full object does not; the descriptors' new-item step waits for the start.
TEST_F(ItemTest, ReadFromTellsTheGridWindowsOfAChangeOnly) {
    TItemReg::Register(std::make_unique<TReg<Instrument>>());
    TItemReg::DefineAllOptions();
    TItemGroup* group = Root(4, wtInstruments);
    TItemPtr item = TItemReg::NewItem(48, 3, group);
    ScriptLetter full({int32_t{41}});
    item->ReadFrom(full, ReadFull);
    EXPECT_EQ(static_cast<TestItemBase&>(*item).value, 41);
    EXPECT_TRUE(main.actions.empty());

    ScriptLetter change({int32_t{42}});
    item->ReadFrom(change, ReadChange);
    EXPECT_EQ(static_cast<TestItemBase&>(*item).value, 42);
    ASSERT_EQ(main.actions.size(), 1u);
    EXPECT_EQ(main.actions[0].action, caItemChanged);
    EXPECT_EQ(main.actions[0].item, item.get());
}

// A descriptor that counts the read steps that follow the fields.
class StepOption final : public TOption {
public:
    StepOption(int* newItems, int* afterReads) : TOption(ofFull), newItems_(newItems), afterReads_(afterReads) {}
    void ItemToControls(TItem&) override {}
    bool Changed(const TItem&) const override { return false; }
    void ReadFrom(ILetterFields&, TItem&, int) override {}
    void WriteTo(ILetterFields&) const override {}
    void ControlsToItem(TItem&) override {}
    void OnNewItem(TItem&) override { ++*newItems_; }
    void AfterRead(TItem&) override { ++*afterReads_; }

private:
    int* newItems_;
    int* afterReads_;
};

// After the fields: link columns showing the item resolve it again only for
// the groups of some window types; the descriptors' new-item step runs for
// a full object once the first full update is over; their after-read step
// always runs.
TEST_F(ItemTest, ReadFromRelinksByGroupTypeAndRunsTheDescriptorSteps) {
    TItemReg::Register(std::make_unique<TReg<Instrument>>());
    TItemReg::DefineAllOptions();
    int newItems = 0, afterReads = 0;
    TItemReg::Find(48)->Options()->Emplace<StepOption>(&newItems, &afterReads);

    // A firm whose link column shows object 42 of the instruments.
    TItemGroup* firms = Root(10, wtFirms);
    Firm* holder = Make<Firm>(1, firms, "F");
    ASSERT_EQ(firms->Add(holder), 0);
    const uint32_t key = 42;
    holder->AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, holder, 2, &key, wtInstruments, 10));

    const std::set<int> relinking = {1, 2, 3, 4, 6, 7, 9, 10, 11, 23, 24};
    for (int type = 1; type <= MaxWndType; ++type) {
        TItemGroup* group = Root(1000 + static_cast<uint32_t>(type), type);
        TItemPtr item = TItemReg::NewItem(48, key, group);
        main.actions.clear();
        ScriptLetter letter;
        item->ReadFrom(letter, ReadFull);
        bool relinked = false;
        for (const auto& a : main.actions) relinked |= a.action == caItemChanged && a.item == holder;
        EXPECT_EQ(relinked, relinking.count(type) > 0) << "group of window type " << type;
    }
    EXPECT_EQ(newItems, 0) << "not started yet";
    EXPECT_EQ(afterReads, MaxWndType);

    main.started = true;
    TItemPtr item = TItemReg::NewItem(48, 7, Root(2000, wtInstruments));
    ScriptLetter full, change;
    item->ReadFrom(full, ReadFull);
    EXPECT_EQ(newItems, 1);
    item->ReadFrom(change, ReadChange);
    EXPECT_EQ(newItems, 1) << "a change is no new item";
    EXPECT_EQ(afterReads, MaxWndType + 2);
}

// A change of an item that link columns show goes to the main window once,
// as the item, however many columns show it: the main window knows which
// rows its windows show. An arrival still resolves each column and redraws
// its row. Items that no link column shows are not announced.
TEST_F(ItemTest, AChangeOfALinkedItemIsOneNoticeAndAnArrivalRedrawsEachRow) {
    TItemReg::Register(std::make_unique<TReg<Instrument>>());
    TItemReg::DefineAllOptions();
    TItemGroup* firms = Root(10, wtFirms);
    const uint32_t key = 42;
    std::vector<Firm*> holders;
    for (uint32_t id = 1; id <= 3; ++id) {
        Firm* holder = Make<Firm>(id, firms, "F" + std::to_string(id));
        ASSERT_EQ(firms->Add(holder), 0);
        holder->AddCol(
            std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, holder, 2, &key, wtInstruments, 10));
        holders.push_back(holder);
    }
    main.relinkLinked = false;
    TItemPtr instrument = TItemReg::NewItem(48, key, Root(4, wtInstruments));
    ScriptLetter full;
    instrument->ReadFrom(full, ReadFull);
    EXPECT_TRUE(main.linked.empty());
    EXPECT_EQ(main.Ids(caItemChanged, firms), (std::vector<uint32_t>{1, 2, 3}));

    main.actions.clear();
    ScriptLetter change;
    instrument->ReadFrom(change, ReadChange);
    EXPECT_EQ(main.linked, (std::vector<std::pair<int, uint32_t>>{{wtInstruments, key}}));
    EXPECT_TRUE(main.Ids(caItemChanged, firms).empty()) << "no row told one by one";
    EXPECT_EQ(main.Ids(caItemChanged), std::vector<uint32_t>{key}) << "the instrument's own row";

    main.linked.clear();
    TItemPtr unlinked = TItemReg::NewItem(48, 77, Root(20, wtOrders));
    ScriptLetter again;
    unlinked->ReadFrom(again, ReadChange);
    EXPECT_TRUE(main.linked.empty());
}

// An owner that arrives once the first full update is over has its
// sub-group's window reopened when the saved window list names it; before
// that the start-up reopens saved windows itself.
TEST_F(ItemTest, OwnerArrivingAfterStartOpensItsSavedSubGroupWindow) {
    TItemReg::Register(std::make_unique<TReg<testmarket::Market>>());
    TItemReg::DefineAllOptions();
    TItemGroup* markets = Root(1, wtMarkets);
    TMask mask;
    // The instruments' group gid, the orders' group gid + 100, the markets'
    // group gid + 200.
    auto create = [&](uint32_t objId, int32_t gid) {
        ScriptLetter letter({std::string("M"), gid, gid + 100, gid + 200});
        return ReceiveNewItem(testmarket::MarketCode, objId, 1, *markets, mask, letter);
    };
    ASSERT_TRUE(create(10, 500));
    EXPECT_TRUE(main.opened.empty()) << "not started yet";

    main.started = true;
    ASSERT_TRUE(create(11, 501));
    EXPECT_EQ(main.opened, (std::vector<std::pair<uint32_t, bool>>{{501, true}, {601, true}, {701, true}}));
    EXPECT_EQ(GroupPathMap().at(TPathText(FindGroup(501)->Path())), FindGroup(501));

    // A change never reopens; an owner whose sub-group ids clash has no
    // sub-groups and opens nothing.
    ScriptLetter change({std::string("M"), int32_t{501}, int32_t{601}, int32_t{701}});
    ReceiveChange(*markets->FindById(11), 2, change);
    ASSERT_TRUE(create(12, 501));
    const auto* clashing = static_cast<testmarket::Market*>(markets->FindById(12));
    EXPECT_EQ(clashing->instruments, nullptr);
    EXPECT_EQ(clashing->orders, nullptr);
    EXPECT_EQ(clashing->markets, nullptr);
    EXPECT_EQ(main.opened.size(), 3u);
}

TEST_F(ItemTest, ChangeOfAPositionAccountRedrawsItsTradeAccountToo) {
    TItemReg::Register(std::make_unique<TReg<PosAcc>>());
    TItemReg::DefineAllOptions();
    TItemGroup* accounts = Root(19, wtTrdAccounts);
    TrdAcc* account = Make<TrdAcc>(1, accounts);
    ASSERT_EQ(accounts->Add(account), 0);
    auto* positions = new TItemGroup(300, wtPosAccounts, account);
    account->AddSubGroup(positions);
    TItemPtr pos = TItemReg::NewItem(25, 2, positions);
    main.actions.clear();
    ScriptLetter change({int32_t{1}});
    pos->ReadFrom(change, ReadChange);
    ASSERT_EQ(main.actions.size(), 2u);
    EXPECT_EQ(main.actions[0].item, pos.get());
    EXPECT_EQ(main.actions[1].item, account);
    EXPECT_EQ(main.actions[1].group, accounts);
}

TEST_F(ItemTest, CopyFromTakesNumberGroupAndFieldsNotFlags) {
    TItemReg::Register(std::make_unique<TReg<Instrument>>());
    TItemReg::DefineAllOptions();
    TItemGroup* group = Root(4, wtInstruments);
    TItemGroup* other = Root(5, wtInstruments);
    TItemPtr source = TItemReg::NewItem(48, 3, group);
    static_cast<TestItemBase&>(*source).value = 77;
    source->SetVersion(9);
    source->SetFavouriteFlag(true);
    TItemPtr copy = TItemReg::NewItem(48, 4, other);
    copy->CopyFrom(source.get());
    EXPECT_EQ(copy->ObjID, 3u);
    EXPECT_EQ(copy->GID, 4u);
    EXPECT_EQ(copy->Group(), group);
    EXPECT_EQ(copy->Version(), 0);
    EXPECT_FALSE(copy->IsFavourite());
}

TEST_F(ItemTest, SubGroupChainIsOwnedAndFreedFirstToLast) {
    TItemGroup* markets = Root(1, wtMarkets);
    Market* market = Make<Market>(1, markets, "M");
    ASSERT_EQ(markets->Add(market), 0);
    for (uint32_t gid : {500u, 501u, 502u}) market->AddSubGroup(new TItemGroup(gid, wtSectors, market));
    EXPECT_EQ(market->SubGroupCount(), 3);
    EXPECT_EQ(market->SubGroup(0)->GID, 500u);
    EXPECT_EQ(market->SubGroup(2)->GID, 502u);
    EXPECT_EQ(market->SubGroup(3), nullptr);
    main.actions.clear();
    market->DeleteSubGroups();
    EXPECT_EQ(market->SubGroupCount(), 0);
    EXPECT_EQ(FindGroup(501), nullptr);
    std::vector<uint32_t> resets;
    for (const auto& a : main.actions)
        if (a.action == caGroupReset) resets.push_back(a.group ? 1 : 0);
    EXPECT_EQ(resets.size(), 3u);
}

TEST_F(ItemTest, ResortMovesTheItemToItsNewPlace) {
    TItemGroup* group = Root(4, wtInstruments);
    Instrument* a = Make<Instrument>(1, group, "a");
    Instrument* b = Make<Instrument>(2, group, "b");
    a->SetSortCol(2);
    b->SetSortCol(2);
    ASSERT_EQ(group->Add(a), 0);
    ASSERT_EQ(group->Add(b), 0);
    a->name = "c";
    main.actions.clear();
    EXPECT_EQ(a->Resort(), 0);
    EXPECT_EQ(group->Item(0), b);
    EXPECT_EQ(group->Item(1), a);
    ASSERT_EQ(main.actions.size(), 2u);
    EXPECT_EQ(main.actions[0].action, caItemDeleted);
    EXPECT_EQ(main.actions[1].action, caItemAdded);
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->FindById(1), a);  // not freed

    std::unique_ptr<Instrument> outside(Make<Instrument>(3, group));
    EXPECT_EQ(outside->Resort(), -1);
}

TEST_F(ItemTest, RequestsAndDestructionReachTheProtocolLayer) {
    TItemGroup* group = Root(4, wtInstruments);
    auto* item = Make<Instrument>(6, group);
    item->SetVersion(12);
    item->RequestUpdate();
    item->RequestDelete();
    ASSERT_EQ(protocol.getItems.size(), 1u);
    EXPECT_EQ(protocol.getItems[0], (std::vector<uint32_t>{4, 6, 12}));
    EXPECT_EQ(protocol.delActions, std::vector<uint32_t>{6});
    delete item;
    ASSERT_EQ(protocol.deletedItems.size(), 1u);
    EXPECT_EQ(protocol.deletedItems[0], item);
}

TEST_F(ItemTest, FindItemLooksInTheWindowTypeList) {
    EXPECT_EQ(FindItem(wtInstruments, 1), nullptr);  // no list yet
    TItemGroup* group = Root(4, wtInstruments);
    Instrument* item = Make<Instrument>(1, group);
    ASSERT_EQ(group->Add(item), 0);
    EXPECT_EQ(FindItem(wtInstruments, 1), item);
    EXPECT_EQ(FindItem(wtInstruments, 2), nullptr);
    EXPECT_EQ(FindItem(wtFirms, 1), nullptr);
}

TEST_F(ItemTest, BaseOperationsAnswerNothing) {
    TItemGroup* group = Root(4, wtInstruments);
    std::unique_ptr<Instrument> item(Make<Instrument>(1, group));
    EXPECT_EQ(item->DefaultActionCaption(), std::nullopt);
    EXPECT_EQ(item->ActName(1), std::nullopt);
    EXPECT_EQ(item->Firm(), nullptr);
    EXPECT_EQ(item->PosAccGroup(), nullptr);
    EXPECT_EQ(item->RowColor(), 0u);
    EXPECT_EQ(item->GetDouble1(), 0.0);
    EXPECT_EQ(item->CompareText(*item, 2), 0);
    EXPECT_TRUE(item->BelongsTo(4));
    EXPECT_FALSE(item->BelongsTo(5));
    item->SetGroupId(77);
    EXPECT_EQ(item->GID, 77u);
    EXPECT_EQ(item->Group(), nullptr);
    item->SetGroupId(4);
    EXPECT_EQ(item->Group(), group);
}

}  // namespace
