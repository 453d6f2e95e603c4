// The item model under one session's worth of letters: owners with groups of
// instruments (some of them favourites) and of orders and B-orders that link
// to instruments, a duplicate number, reads that fail half-way, and the
// deletion of an owner while the grid windows show everything. Run under the
// address sanitizer it also proves that nothing is touched after it is freed.
//
// The session is cut into named steps; each test runs the steps it needs,
// the last one the whole session.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ColumnLink.h"
#include "tests/core/ItemFakes.h"
#include "tests/support/TestMarket.h"

using namespace itemtest;
using testmarket::Frame;

namespace {

//! A body without its last n bytes: a read fails half-way.
std::vector<uint8_t> Cut(std::vector<uint8_t> body, size_t n) {
    body.resize(body.size() - n);
    return body;
}

class ItemScenarioTest : public ItemModel {
protected:
    void SetUp() override {
        ItemModel::SetUp();
        testmarket::RegisterClasses();
        TItemReg::DefineAllOptions();
        Root(FavouritesGid, wtFavourites);
        Root(1, wtMarkets);
        Root(102, wtOrders);
        Root(103, wtInstruments);
        TestItemBase::OnDestroy() = [this](TItem* item) {
            EXPECT_FALSE(main.Shows(item)) << "freed while a grid window shows it: " << item->ObjID;
            freed.push_back(item->ObjID);
        };
        main.started = true;
    }
    void TearDown() override {
        TestItemBase::OnDestroy() = nullptr;
        ItemModel::TearDown();
    }

    void Update(const std::vector<uint8_t>& body) { created = testmarket::ApplyUpdate(body).created; }
    void Update(const Frame& frame) { Update(frame.Body()); }
    void CreateOwner(uint32_t id, const std::string& name, int32_t instrGid, int32_t orderGid, int32_t marketGid) {
        Update(Frame::NewMarket(1, id, name, instrGid, orderGid, marketGid));
    }
    void CreateInstr(uint32_t gid, uint32_t id, const std::string& name, bool favourite) {
        Update(Frame::NewInstrument(gid, id, name, favourite));
    }
    void CreateLinking(uint32_t gid, uint32_t id, uint16_t code, uint32_t instrument) {
        Update(Frame::NewLinking(gid, id, code, instrument));
    }

    // The steps, in the order of the session.

    //! Market 10 with instruments 1-3 (1 and 2 favourites) in group 100, an
    //! order and two B-orders in group 101; outside it, an order and a
    //! B-order that show its instruments.
    void MarketArrives() {
        CreateOwner(10, "Market", 100, 101, 104);
        ASSERT_TRUE(created);
        CreateInstr(100, 1, "Alpha", true);
        CreateInstr(100, 2, "Beta", true);
        CreateInstr(100, 3, "Gamma", false);
        CreateLinking(101, 7, testmarket::OrderCode, 1);
        CreateLinking(101, 8, testmarket::BOrderCode, 2);
        CreateLinking(101, 9, testmarket::BOrderCode, 3);
        CreateLinking(102, 20, testmarket::OrderCode, 3);
        CreateLinking(102, 30, testmarket::BOrderCode, 1);
        instruments = FindGroup(100);
        orders = FindGroup(101);
        favourites = FindGroup(FavouritesGid);
        ASSERT_NE(instruments, nullptr);
        ASSERT_NE(orders, nullptr);
        ASSERT_EQ(instruments->GetCount(), 3);
        ASSERT_EQ(orders->GetCount(), 1);
        ASSERT_EQ(orders->BOrders().size(), 2u);
        ASSERT_EQ(favourites->GetCount(), 2);
        outside = static_cast<testmarket::Order*>(FindGroup(102)->FindById(20));
        outsideB = static_cast<testmarket::BOrder*>(FindGroup(102)->FindBOrder(30));
        ASSERT_NE(outside, nullptr);
        ASSERT_NE(outsideB, nullptr);
        EXPECT_EQ(outside->Link().Text(), "Gamma");
        EXPECT_EQ(outsideB->Link().Text(), "Alpha");
    }

    //! An instrument's number again in its group and in another group, a
    //! B-order's again: each is refused and freed, and leaves no trace.
    void DuplicatesAreRefused() {
        const size_t favouritesShown = main.rows[favourites].size();
        for (uint32_t gid : {100u, 103u}) {
            freed.clear();
            CreateInstr(gid, 2, "Twin", true);
            EXPECT_FALSE(created);
            EXPECT_EQ(freed, std::vector<uint32_t>{2});
            EXPECT_EQ(log.lines.back(), "The same ID in TWndInfo::Add()2");
        }
        freed.clear();
        CreateLinking(101, 8, testmarket::BOrderCode, 1);
        EXPECT_FALSE(created);
        EXPECT_EQ(freed, std::vector<uint32_t>{8});
        EXPECT_EQ(favourites->GetCount(), 2);
        EXPECT_EQ(main.rows[favourites].size(), favouritesShown);
        EXPECT_EQ(FindGroup(103)->GetCount(), 0);
        EXPECT_EQ(GetWndInfo(wtInstruments, false)->FindById(2), instruments->FindById(2));
        EXPECT_EQ(static_cast<testmarket::BOrder*>(orders->FindBOrder(8))->instrument, 2u);
    }

    //! A create that fails after its first sub-group was made: the owner and
    //! that group go; the same object arriving whole then works.
    void CreateFailsHalfWay() {
        freed.clear();
        const auto broken = Frame::NewMarket(1, 11, "Second", 200, 201, 204).Body();
        EXPECT_THROW(Update(Cut(broken, 8)), Exception);  // in the orders' group id
        EXPECT_EQ(freed, std::vector<uint32_t>{11});
        EXPECT_EQ(FindGroup(200), nullptr);
        EXPECT_EQ(FindGroup(201), nullptr);
        EXPECT_EQ(FindGroup(1)->FindById(11), nullptr);
        CreateOwner(11, "Second", 200, 201, 204);
        ASSERT_TRUE(created);
        EXPECT_NE(FindGroup(200), nullptr);
    }

    //! A change that fails after its first field: the version goes to 0 so
    //! that the next refresh fetches the instrument again.
    void ChangeFailsHalfWay() {
        TItem* alpha = instruments->FindById(1);
        const auto change = Frame(100, 1, 7, 2).Mask({2, 3}).Text("Alpha2").Char(5).Body();
        EXPECT_THROW(Update(Cut(change, 1)), Exception);
        EXPECT_EQ(alpha->Version(), 0);
        EXPECT_EQ(instruments->FindById(1), alpha);
        Update(change);
        EXPECT_EQ(alpha->Version(), 7);
        EXPECT_EQ(static_cast<testmarket::Instrument*>(alpha)->favourite, 5);
        EXPECT_EQ(outsideB->Link().Text(), "Alpha2");
    }

    //! The outside order now links to instrument 1; nothing has redrawn it
    //! since, so its column still holds instrument 3.
    void OutsideOrderMoves() {
        Update(Frame(102, 20, 2, 2).Mask({2}).Long(1));
        EXPECT_EQ(outside->instrument, 1u);
    }

    //! The server deletes market 10: everything it holds goes, each item once
    //! and only after the grid windows let go of it.
    void OwnerDeleted() {
        freed.clear();
        main.actions.clear();
        Update(Frame(1, 10, 9, 3));

        std::sort(freed.begin(), freed.end());
        EXPECT_EQ(freed, (std::vector<uint32_t>{1, 2, 3, 7, 8, 9, 10}));
        for (const RecordingMain::Action& a : main.actions)
            EXPECT_TRUE(a.whole) << "told about a freed item: action " << a.action << " id " << a.objId;
        std::vector<uint32_t> gone = main.Ids(caItemDeleted);
        std::sort(gone.begin(), gone.end());
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
        EXPECT_EQ(gone, (std::vector<uint32_t>{1, 2, 3, 7, 8, 9, 10}));
        EXPECT_EQ(FindGroup(100), nullptr);
        EXPECT_EQ(FindGroup(101), nullptr);
        EXPECT_EQ(FindGroup(104), nullptr);
        EXPECT_EQ(favourites->GetCount(), 0);
        EXPECT_TRUE(main.rows[favourites].empty());
        for (const auto& [path, group] : GroupPathMap())
            EXPECT_EQ(FindGroup(group->GID), group) << "path of a freed group: " << path;
    }

    //! What is left: the outside order and B-order, unlinked from the freed
    //! instruments, and the second owner.
    void TheRestStands() {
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
    }

    //! Letters for what is gone: the protocol layer's errors, nothing else.
    void LettersForTheGone() {
        EXPECT_THROW(Update(Frame(100, 1, 10, 2).Mask({3}).Char(1)), Exception);
        EXPECT_THROW(Update(Frame(1, 10, 10, 2).Mask({2}).Text("x")), Exception);
        Update(Frame(1, 10, 10, 3));
    }

    std::vector<uint32_t> freed;
    bool created = false;
    TItemGroup* instruments = nullptr;
    TItemGroup* orders = nullptr;
    TItemGroup* favourites = nullptr;
    testmarket::Order* outside = nullptr;
    testmarket::BOrder* outsideB = nullptr;
};

TEST_F(ItemScenarioTest, MarketArrivesAndIsShown) { ASSERT_NO_FATAL_FAILURE(MarketArrives()); }

TEST_F(ItemScenarioTest, DuplicateNumbersAreRefusedWithoutTrace) {
    ASSERT_NO_FATAL_FAILURE(MarketArrives());
    DuplicatesAreRefused();
}

TEST_F(ItemScenarioTest, CreateThatFailsHalfWayLeavesNothing) {
    ASSERT_NO_FATAL_FAILURE(MarketArrives());
    CreateFailsHalfWay();
}

TEST_F(ItemScenarioTest, ChangeThatFailsHalfWayAsksForTheItemAgain) {
    ASSERT_NO_FATAL_FAILURE(MarketArrives());
    ChangeFailsHalfWay();
}

TEST_F(ItemScenarioTest, OwnerDeletedWhileEverythingIsShown) {
    ASSERT_NO_FATAL_FAILURE(MarketArrives());
    {
        SCOPED_TRACE("duplicates");
        DuplicatesAreRefused();
    }
    {
        SCOPED_TRACE("create fails half-way");
        ASSERT_NO_FATAL_FAILURE(CreateFailsHalfWay());
    }
    {
        SCOPED_TRACE("change fails half-way");
        ChangeFailsHalfWay();
    }
    {
        SCOPED_TRACE("outside order moves");
        OutsideOrderMoves();
    }
    {
        SCOPED_TRACE("owner deleted");
        OwnerDeleted();
    }
    {
        SCOPED_TRACE("what is left");
        ASSERT_NO_FATAL_FAILURE(TheRestStands());
    }
    SCOPED_TRACE("letters for the gone");
    LettersForTheGone();
}

}  // namespace
