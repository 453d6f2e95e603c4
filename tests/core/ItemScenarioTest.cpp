// The item model under one session's worth of letters: owners with groups of
// instruments (some of them favourites) and of orders and B-orders that link
// to instruments, a duplicate number, reads that fail half-way, and the
// deletion of an owner while the grid windows show everything. Run under the
// address sanitizer it also proves that nothing is touched after it is freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ColumnLink.h"
#include "core/LetterFields.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/ScalarOptions.h"
#include "tests/core/ItemFakes.h"

using namespace itemtest;

namespace {

// An instrument: name, favourite mark, a number.
class Instr final : public TestItemBase {
public:
    using TestItemBase::TestItemBase;
    TWndType WndType() const override { return wtInstruments; }
    uint16_t ObjType() const override { return 48; }
    void DefineOptions() override {
        TItem::DefineOptions();
        Options()->Emplace<TStrOption>(&TestItemBase::name, 30, nullptr, ofFull | ofUpdate);
        Options()->Emplace<TCharOption>(&Instr::favourite, nullptr, ofFull | ofUpdate);
        Options()->Emplace<TIntOption>(&TestItemBase::value, nullptr, ofFull | ofUpdate);
    }
    // The user's favourite mark comes with the object here.
    void ReadFrom(ILetterFields& letter, int mode) override {
        TItem::ReadFrom(letter, mode);
        SetFavouriteFlag(favourite != 0);
    }
    char favourite = 0;
};

// An order or a B-order: the number of its instrument, shown by name.
template <TWndType W, uint16_t Code>
class Linking final : public TestItemBase {
public:
    using TestItemBase::TestItemBase;
    TWndType WndType() const override { return W; }
    uint16_t ObjType() const override { return Code; }
    void DefineOptions() override {
        TItem::DefineOptions();
        TOpList& list = *Options();
        list.Emplace<TUINTOption>(&Linking::instrument, nullptr, ofFull | ofUpdate);
    }
    void DefineColumns() override {
        TestItemBase::DefineColumns();
        AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, this, 2, &instrument,
                                             wtInstruments, 20));
    }
    TLinkColumn& Link() const { return static_cast<TLinkColumn&>(*FindCol(9)); }
    uint32_t instrument = 0;
};
using Ord = Linking<wtOrders, 53>;
using BOrd = Linking<wtPrelimOrders, 97>;

//! An incoming item update, written as the server writes it.
class Frame {
public:
    Frame(uint32_t gid, uint32_t objId, int32_t version, char code) {
        packet_.SetBody(&block_);
        packet_.PutLong(static_cast<int32_t>(gid));
        packet_.PutLong(static_cast<int32_t>(objId));
        packet_.PutLong(version);
        packet_.PutChar(code);
    }
    Frame& Word(uint16_t v) { return packet_.PutWord(v), *this; }
    Frame& Char(char v) { return packet_.PutChar(v), *this; }
    Frame& Long(int32_t v) { return packet_.PutLong(v), *this; }
    Frame& Text(const std::string& v) { return packet_.PutText(v), *this; }
    //! A mask field with the given descriptor bits set.
    Frame& Mask(std::initializer_list<int> bits) {
        TMask mask;
        for (int bit : bits) {
            mask.SetPos(bit);
            mask.Set();
        }
        packet_.PutMask(mask);
        return *this;
    }
    std::vector<uint8_t> Body() const { return {block_.Body(), block_.Body() + block_.BodyLength()}; }

private:
    TData block_;
    TPacket packet_;
};

//! A body without its last n bytes: a read fails half-way.
std::vector<uint8_t> Cut(std::vector<uint8_t> body, size_t n) {
    body.resize(body.size() - n);
    return body;
}

class ItemScenarioTest : public ItemModel {
protected:
    void SetUp() override {
        ItemModel::SetUp();
        TItemReg::Register(std::make_unique<TReg<GidOwner>>());
        TItemReg::Register(std::make_unique<TReg<Instr>>());
        TItemReg::Register(std::make_unique<TReg<Ord>>());
        TItemReg::Register(std::make_unique<TReg<BOrd>>());
        TItemReg::DefineAllOptions();
        Root(FavouritesGid, wtFavourites);
        Root(1, wtMarkets);
        Root(102, wtOrders);
        Root(103, wtInstruments);
        TestItemBase::OnDestroy() = [this](TItem* item) {
            EXPECT_FALSE(main.Shows(item)) << "freed while a grid window shows it: " << item->ObjID;
            freed.push_back(item->ObjID);
        };
    }

    //! The protocol layer's handling of an item update: create (1), change
    //! (2), version only (0), delete (3, B-orders too).
    void Update(const std::vector<uint8_t>& body) {
        TData block = TData::FromBody(body.data(), body.size());
        TPacket packet;
        packet.SetBody(&block);
        TMask mask;
        MaskedPacketFields fields(packet, mask);
        TItemGroup* group = FindGroup(static_cast<uint32_t>(packet.GetLong()));
        if (!group) throw Exception("Wrong GrpID in ProcInUpdate()");
        const auto objId = static_cast<uint32_t>(packet.GetLong());
        const int32_t version = packet.GetLong();
        const char code = packet.GetChar();
        if (code == 1) {
            created = ReceiveNewItem(packet.GetWord(), objId, version, *group, mask, fields);
            return;
        }
        if (code == 3) {
            if (group->FindById(objId))
                group->DeleteById(objId, true);
            else
                group->DeleteBOrderById(objId, true);
            return;
        }
        TItem* item = group->FindById(objId);
        if (!item) item = group->FindBOrder(objId);
        if (!item) throw Exception("Wrong ObjID in ProcInUpdate()");
        if (code == 0) {
            item->SetVersion(version);
            return;
        }
        packet.GetMask(mask);
        ReceiveChange(*item, version, fields);
    }
    void Update(const Frame& frame) { Update(frame.Body()); }

    void CreateOwner(uint32_t id, const std::string& name, int32_t instrGid, int32_t orderGid) {
        Update(Frame(1, id, 1, 1).Word(17).Text(name).Long(instrGid).Long(orderGid));
    }
    void CreateInstr(uint32_t gid, uint32_t id, const std::string& name, bool favourite) {
        Update(Frame(gid, id, 1, 1).Word(48).Text(name).Char(favourite ? 1 : 0).Long(0));
    }
    void CreateLinking(uint32_t gid, uint32_t id, uint16_t code, uint32_t instrument) {
        Update(Frame(gid, id, 1, 1).Word(code).Long(static_cast<int32_t>(instrument)));
    }

    std::vector<uint32_t> freed;
    bool created = false;
};

TEST_F(ItemScenarioTest, OwnerDeletedWhileEverythingIsShown) {
    main.started = true;
    CreateOwner(10, "Market", 100, 101);
    ASSERT_TRUE(created);
    CreateInstr(100, 1, "Alpha", true);
    CreateInstr(100, 2, "Beta", true);
    CreateInstr(100, 3, "Gamma", false);
    CreateLinking(101, 7, 53, 1);
    CreateLinking(101, 8, 97, 2);
    CreateLinking(101, 9, 97, 3);
    // Outside the owner: an order and a B-order that show its instruments.
    CreateLinking(102, 20, 53, 3);
    CreateLinking(102, 30, 97, 1);
    TItemGroup* instruments = FindGroup(100);
    TItemGroup* orders = FindGroup(101);
    TItemGroup* favourites = FindGroup(FavouritesGid);
    ASSERT_NE(instruments, nullptr);
    ASSERT_NE(orders, nullptr);
    ASSERT_EQ(instruments->GetCount(), 3);
    ASSERT_EQ(orders->GetCount(), 1);
    ASSERT_EQ(orders->BOrders().size(), 2u);
    ASSERT_EQ(favourites->GetCount(), 2);
    auto* outside = static_cast<Ord*>(FindGroup(102)->FindById(20));
    auto* outsideB = static_cast<BOrd*>(FindGroup(102)->FindBOrder(30));
    EXPECT_EQ(outside->Link().Text(), "Gamma");
    EXPECT_EQ(outsideB->Link().Text(), "Alpha");

    // Duplicate numbers: an instrument again in its group, in another group,
    // a B-order again. Each is refused and freed, and leaves no trace.
    const size_t favouritesShown = main.rows[favourites].size();
    for (uint32_t gid : {100u, 103u}) {
        freed.clear();
        CreateInstr(gid, 2, "Twin", true);
        EXPECT_FALSE(created);
        EXPECT_EQ(freed, std::vector<uint32_t>{2});
        EXPECT_EQ(log.lines.back(), "The same ID in TWndInfo::Add()2");
    }
    freed.clear();
    CreateLinking(101, 8, 97, 1);
    EXPECT_FALSE(created);
    EXPECT_EQ(freed, std::vector<uint32_t>{8});
    EXPECT_EQ(favourites->GetCount(), 2);
    EXPECT_EQ(main.rows[favourites].size(), favouritesShown);
    EXPECT_EQ(FindGroup(103)->GetCount(), 0);
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->FindById(2), instruments->FindById(2));
    EXPECT_EQ(static_cast<BOrd*>(orders->FindBOrder(8))->instrument, 2u);

    // A create that fails after its first sub-group was made: the owner and
    // that group go; the same object arriving whole then works.
    freed.clear();
    const auto broken = Frame(1, 11, 1, 1).Word(17).Text("Second").Long(200).Long(201).Body();
    EXPECT_THROW(Update(Cut(broken, 3)), Exception);
    EXPECT_EQ(freed, std::vector<uint32_t>{11});
    EXPECT_EQ(FindGroup(200), nullptr);
    EXPECT_EQ(FindGroup(1)->FindById(11), nullptr);
    CreateOwner(11, "Second", 200, 201);
    ASSERT_TRUE(created);
    EXPECT_NE(FindGroup(200), nullptr);

    // A change that fails after its first field: the version goes to 0 so
    // that the next refresh fetches the instrument again.
    TItem* alpha = instruments->FindById(1);
    const auto change = Frame(100, 1, 7, 2).Mask({2, 4}).Text("Alpha2").Long(99).Body();
    EXPECT_THROW(Update(Cut(change, 2)), Exception);
    EXPECT_EQ(alpha->Version(), 0);
    EXPECT_EQ(instruments->FindById(1), alpha);
    Update(change);
    EXPECT_EQ(alpha->Version(), 7);
    EXPECT_EQ(static_cast<Instr*>(alpha)->value, 99);
    EXPECT_EQ(outsideB->Link().Text(), "Alpha2");

    // The outside order now links to instrument 1; nothing has redrawn it
    // since, so its column still holds instrument 3.
    Update(Frame(102, 20, 2, 2).Mask({2}).Long(1));
    EXPECT_EQ(outside->instrument, 1u);

    // The server deletes the owner.
    freed.clear();
    main.actions.clear();
    Update(Frame(1, 10, 9, 3));

    std::sort(freed.begin(), freed.end());
    EXPECT_EQ(freed, (std::vector<uint32_t>{1, 2, 3, 7, 8, 9, 10}));
    for (const RecordingMain::Action& a : main.actions)
        EXPECT_TRUE(a.whole) << "told about a freed item: action " << a.action << " id " << a.objId;
    for (uint32_t id : {1u, 2u, 3u, 7u, 8u, 9u, 10u})
        EXPECT_EQ(std::count(freed.begin(), freed.end(), id), 1) << id;
    std::vector<uint32_t> gone = main.Ids(caItemDeleted);
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    EXPECT_EQ(gone, (std::vector<uint32_t>{1, 2, 3, 7, 8, 9, 10}));
    EXPECT_EQ(FindGroup(100), nullptr);
    EXPECT_EQ(FindGroup(101), nullptr);
    EXPECT_EQ(favourites->GetCount(), 0);
    EXPECT_TRUE(main.rows[favourites].empty());
    for (const auto& [path, group] : GroupPathMap())
        EXPECT_EQ(FindGroup(group->GID), group) << "path of a freed group: " << path;

    // What is left: the outside order and B-order, unlinked from the freed
    // instruments, and the second owner.
    EXPECT_EQ(outside->Link().ResolvedItem(), nullptr);
    EXPECT_EQ(outsideB->Link().ResolvedItem(), nullptr);
    EXPECT_EQ(outside->Link().Text(), "???");
    EXPECT_EQ(outsideB->Link().Text(), "???");
    EXPECT_EQ(GetWndInfo(wtPrelimOrders, false)->Count(), 1);
    EXPECT_EQ(GetWndInfo(wtOrders, false)->Count(), 1);
    EXPECT_EQ(GetWndInfo(wtInstruments, false)->Count(), 0);
    EXPECT_EQ(GetWndInfo(wtMarkets, false)->Count(), 1);
    ASSERT_NE(LinkIndex, nullptr);
    EXPECT_EQ(LinkIndex->Count(), 2u);

    // Letters for what is gone: the protocol layer's errors, nothing else.
    EXPECT_THROW(Update(Frame(100, 1, 10, 2).Mask({4}).Long(1)), Exception);
    EXPECT_THROW(Update(Frame(1, 10, 10, 2).Mask({2}).Text("x")), Exception);
    Update(Frame(1, 10, 10, 3));
    TestItemBase::OnDestroy() = nullptr;
}

}  // namespace
