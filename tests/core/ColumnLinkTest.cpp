#include "core/ColumnLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/MainServices.h"
#include "core/SessionContext.h"
#include "core/WndInfo.h"
#include "tests/core/ColumnTestItems.h"
#include "tests/support/NullCore.h"

using columntest::LangGuard;
using columntest::TestItem;

namespace {

// Records the rows the grid windows are told to redraw.
class RecordingServices : public testenv::NullMainServices {
public:
    RecordingServices() : previous_(InstallPart(&TSessionParts::MainServices, this)) {}
    ~RecordingServices() override { InstallPart(&TSessionParts::MainServices, previous_); }
    void DoChildAction(TChildAction action, TItemGroup*, TItem* item) override {
        calls.push_back({action, item});
        if (failRedraw) throw Exception("grid failed");
    }
    bool failRedraw = false;
    void DoChildInvalidate(int, uint32_t) override {}
    void ReshowMMQuotes(TItem&) override {}
    void OpenWindow(TItemGroup&, bool) override {}
    bool Started() const override { return true; }
    bool Hidden() const override { return false; }
    bool ActiveChild(uint32_t&) const override { return false; }

    struct Call {
        TChildAction action;
        TItem* item;
    };
    std::vector<Call> calls;

    int ChangesOf(const TItem* item) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [item](const Call& c) {
            return c.action == caItemChanged && c.item == item;
        }));
    }

private:
    IMainServices* previous_;
};

// An instrument with a name column (code 2) and a centred code column (9).
class Instrument : public TestItem {
public:
    Instrument(uint32_t id, std::string n) : TestItem(id, wtInstruments), name(std::move(n)) {
        AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &name, 20));
        AddCol(std::make_unique<TStrColumn>(9, ColShowAlways, &name, 20));
    }
    std::string name;
};

// A deal that links to its instrument by number, with an alternative number
// used while its flag is set.
class Deal : public TestItem {
public:
    explicit Deal(uint32_t id, uint32_t instrument, uint8_t linkedCode = 2)
        : TestItem(id, wtDeals), instrId(instrument) {
        AddCol(std::make_unique<TLinkColumn>(9, &useAlt, &altId, ColShowAlways, this, linkedCode, &instrId,
                                             wtInstruments, 20));
    }
    TLinkColumn& Link() const { return static_cast<TLinkColumn&>(*FindCol(9)); }

    uint32_t instrId;
    uint32_t altId = 0;
    uint8_t useAlt = 0;
};

class LinkColumnTest : public ::testing::Test {
protected:
    void TearDown() override { FreeWndInfoTable(); }

    //! Hands an instrument to its window-type list, as its arrival does.
    Instrument* Arrive(uint32_t id, const std::string& name) {
        auto* item = new Instrument(id, name);
        EXPECT_EQ(GetWndInfo(wtInstruments, true)->Add(item), 0);
        return item;
    }
    //! Deletes an instrument the way its group does: unlink, then free.
    void Delete(Instrument* item) {
        LinkColumnsUnlink(item->ObjID);
        EXPECT_TRUE(GetWndInfo(wtInstruments, false)->RemoveItem(item, true));
    }

    RecordingServices services;
};

TEST_F(LinkColumnTest, FixedTextsForNumbersZeroAndMoneyPositions) {
    struct Case {
        uint32_t number;
        const char* text;
    };
    const Case cases[] = {{0, ""}, {500, "KZT"}, {501, "KZT (клиентский счет)"}, {77, "???"}};
    for (int lang : {1, 0}) {
        LangGuard guard(lang);
        for (const Case& c : cases) {
            Deal deal(1, c.number);
            EXPECT_EQ(deal.Link().Text(), c.text) << c.number;
            EXPECT_EQ(deal.Link().Align(), ColAlignCenter);
            EXPECT_EQ(deal.Link().Kind, ColKindLetter);
        }
    }
}

TEST_F(LinkColumnTest, ShowsTheLinkedColumnAndItsAlignment) {
    Arrive(7, "Bonds");
    Deal byName(1, 7, 2), byCode(2, 7, 9);
    EXPECT_EQ(byName.Link().Text(), "Bonds");
    EXPECT_EQ(byName.Link().Align(), ColAlignLeft);
    EXPECT_EQ(byCode.Link().Align(), ColAlignCenter);
}

TEST_F(LinkColumnTest, ArrivalRelinksAndRedrawsTheRows) {
    Deal deal(1, 7), other(2, 8);
    EXPECT_EQ(deal.Link().Text(), "???");
    Arrive(7, "Bonds");
    services.calls.clear();
    LinkColumnsRelink(7);
    EXPECT_EQ(services.ChangesOf(&deal), 1);
    EXPECT_EQ(services.ChangesOf(&other), 0);
    EXPECT_NE(deal.Link().ResolvedColumn(), nullptr);
    EXPECT_EQ(deal.Link().Text(), "Bonds");
}

// A main window that does not know which rows show an item has each column
// showing it resolve again and its row redrawn.
TEST_F(LinkColumnTest, ALinkedChangeByDefaultRedrawsEveryRowShowingTheItem) {
    Instrument* bonds = Arrive(7, "Bonds");
    Deal a(1, 7), b(2, 7), other(3, 8);
    services.calls.clear();
    services.DoLinkedChange(*bonds);
    EXPECT_EQ(services.ChangesOf(&a), 1);
    EXPECT_EQ(services.ChangesOf(&b), 1);
    EXPECT_EQ(services.ChangesOf(&other), 0);
}

TEST_F(LinkColumnTest, RelinkOfZeroOrAnUnknownNumberDoesNothing) {
    Deal deal(1, 0);
    LinkColumnsRelink(0);
    LinkColumnsRelink(12345);
    LinkColumnsUnlink(12345);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(LinkColumnTest, DeletionForgetsTheItemBeforeItIsFreed) {
    Instrument* bonds = Arrive(7, "Bonds");
    Deal a(1, 7), b(2, 7), c(3, 8);
    EXPECT_EQ(a.Link().ResolvedItem(), bonds);
    services.calls.clear();
    Delete(bonds);
    EXPECT_EQ(services.ChangesOf(&a), 1);
    EXPECT_EQ(services.ChangesOf(&b), 1);
    EXPECT_EQ(services.ChangesOf(&c), 0);
    EXPECT_EQ(a.Link().ResolvedItem(), nullptr);
    EXPECT_EQ(a.Link().ResolvedColumn(), nullptr);
    EXPECT_EQ(a.Link().Compare(b.Link()), -1);  // no resolution left to read
    EXPECT_EQ(a.Link().Text(), "???");
}

// A redraw that fails must not leave the other columns holding the item
// that is about to be freed.
TEST_F(LinkColumnTest, FailingRedrawStillUnlinksEveryColumn) {
    Instrument* bonds = Arrive(7, "Bonds");
    Deal a(1, 7), b(2, 7);
    ASSERT_EQ(b.Link().ResolvedItem(), bonds);
    services.failRedraw = true;
    EXPECT_THROW(LinkColumnsUnlink(7), Exception);
    services.failRedraw = false;
    EXPECT_EQ(a.Link().ResolvedItem(), nullptr);
    EXPECT_EQ(b.Link().ResolvedItem(), nullptr);
    Delete(bonds);
}

TEST_F(LinkColumnTest, TwoColumnsUnderOneNumberAreBothFound) {
    Deal a(1, 7);
    Deal b(2, 7);
    auto columns = LinkIndex->ColumnsOf(7);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_NE(std::find(columns.begin(), columns.end(), &a.Link()), columns.end());
    EXPECT_NE(std::find(columns.begin(), columns.end(), &b.Link()), columns.end());
    EXPECT_TRUE(LinkIndex->ColumnsOf(8).empty());
}

TEST_F(LinkColumnTest, AlternativeNumberFollowedButMoneyOnlyInTheMainField) {
    Arrive(7, "Bonds");
    Arrive(8, "Shares");
    Deal deal(1, 7);
    deal.altId = 8;
    deal.useAlt = 1;
    EXPECT_EQ(deal.Link().Text(), "Shares");
    deal.altId = 500;
    EXPECT_EQ(deal.Link().Text(), "???");
    deal.instrId = 500;
    deal.altId = 8;
    EXPECT_EQ(deal.Link().Text(), "KZT");
    deal.instrId = 7;
    deal.altId = 0;
    EXPECT_EQ(deal.Link().Text(), "");
}

// A repo obligation links its account columns by its collateral id, a
// 32-bit number: every value but 0 switches the column, a multiple of 256
// as well.
TEST_F(LinkColumnTest, ThirtyTwoBitConditionCountsEveryBit) {
    Arrive(7, "Seller");
    Arrive(8, "Buyer");
    struct Obligation : TestItem {
        Obligation() : TestItem(1, wtRepoInfo) {
            AddCol(std::make_unique<TLinkColumn>(164, &collateral, &buyer, ColShowAlways, this, 2, &seller,
                                                 wtInstruments, 6));
        }
        uint32_t seller = 7, buyer = 8;
        int32_t collateral = 0;
    } obligation;
    TLinkColumn& link = static_cast<TLinkColumn&>(*obligation.FindCol(164));
    for (int32_t collateral : {0, 1, 256, 512, 65536, 0x01000000, -1}) {
        obligation.collateral = collateral;
        EXPECT_EQ(link.Text(), collateral ? "Buyer" : "Seller") << collateral;
    }
}

TEST_F(LinkColumnTest, ColumnFollowingItsAlternativeIsReachedByItsDeletion) {
    Instrument* shares = Arrive(8, "Shares");
    Deal deal(1, 7);
    deal.altId = 8;
    deal.useAlt = 1;
    EXPECT_EQ(deal.Link().Text(), "Shares");
    EXPECT_EQ(deal.Link().IndexedKey(), 8u);
    Delete(shares);
    EXPECT_EQ(deal.Link().ResolvedItem(), nullptr);
}

TEST_F(LinkColumnTest, ChangedNumberIsReKeyedWhenTheColumnResolves) {
    Arrive(7, "Bonds");
    Instrument* shares = Arrive(8, "Shares");
    Deal deal(1, 7);
    deal.instrId = 8;  // the deal was read again with another instrument
    EXPECT_EQ(deal.Link().Text(), "Shares");
    EXPECT_EQ(deal.Link().IndexedKey(), 8u);
    services.calls.clear();
    LinkColumnsRelink(7);
    EXPECT_EQ(services.ChangesOf(&deal), 0);
    Delete(shares);  // must reach the column, which holds the deleted item
    EXPECT_EQ(services.ChangesOf(&deal), 1);
    EXPECT_EQ(deal.Link().ResolvedItem(), nullptr);
}

TEST_F(LinkColumnTest, ResortMovesColumnsWhoseNumberChanged) {
    Deal single(1, 7);
    single.instrId = 9;
    EXPECT_EQ(single.Link().IndexedKey(), 7u);
    single.NoteLinkNumbers();
    EXPECT_EQ(LinkIndex->NotedCount(), 1u);
    EXPECT_EQ(single.Link().IndexedKey(), 7u) << "noted, not yet moved";
    LinkColumnsResort();
    EXPECT_EQ(single.Link().IndexedKey(), 9u);
    EXPECT_TRUE(LinkIndex->ColumnsOf(7).empty());

    std::vector<std::unique_ptr<Deal>> deals;
    for (uint32_t i = 0; i < 20; ++i) deals.push_back(std::make_unique<Deal>(10 + i, i % 4 + 1));
    for (uint32_t i = 0; i < 20; i += 3) {
        deals[i]->instrId = 100 - i;
        deals[i]->NoteLinkNumbers();
    }
    deals[1]->NoteLinkNumbers();  // unchanged: not noted
    EXPECT_EQ(LinkIndex->NotedCount(), 7u);
    LinkColumnsResort();
    for (const auto& d : deals) EXPECT_EQ(d->Link().IndexedKey(), d->instrId);
    EXPECT_EQ(LinkIndex->Count(), 21u);
    Arrive(100, "Moved");
    services.calls.clear();
    LinkColumnsRelink(100);
    EXPECT_EQ(services.ChangesOf(deals[0].get()), 1);
    EXPECT_EQ(deals[0]->Link().Text(), "Moved");
}

// An item's link columns are noted wherever they stand among its columns:
// first, in the middle, about the 31st and past it, alone and together;
// the plain columns around them are not.
TEST_F(LinkColumnTest, LinkColumnsAreNotedWhereverTheyStand) {
    class Wide : public TestItem {
    public:
        Wide(uint32_t id, const std::vector<int>& linkPositions) : TestItem(id, wtDeals), keys(50, 7) {
            for (int i = 0; i < 50; ++i) {
                const auto code = static_cast<uint8_t>(i + 1);
                if (std::find(linkPositions.begin(), linkPositions.end(), i) != linkPositions.end())
                    AddCol(std::make_unique<TLinkColumn>(code, nullptr, nullptr, ColShowAlways, this, 2,
                                                         &keys[static_cast<size_t>(i)], wtInstruments, 20));
                else
                    AddCol(std::make_unique<TStrColumn>(code, ColShowAlways, &text, 5));
            }
        }
        std::vector<uint32_t> keys;
        std::string text = "x";
    };
    const std::vector<std::vector<int>> cases = {{0}, {5}, {30}, {31}, {32}, {49}, {3, 30}, {30, 31}, {0, 20, 45}};
    for (const auto& positions : cases) {
        Wide item(1, positions);
        for (uint32_t& key : item.keys) key = 9;
        item.NoteLinkNumbers();
        EXPECT_EQ(LinkIndex->NotedCount(), positions.size()) << positions.back();
        LinkColumnsResort();
        for (int position : positions) {
            auto* link = item.Col(position)->AsLink();
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->IndexedKey(), 9u) << position;
        }
        EXPECT_EQ(LinkIndex->ColumnsOf(9).size(), positions.size()) << positions.back();
    }
}

// Only noted columns are looked at: a number changed without a note stays
// under its old key until the column resolves; a noted column that goes
// leaves the noted list.
TEST_F(LinkColumnTest, ResortLooksOnlyAtNotedColumns) {
    Deal quiet(1, 7), noted(2, 7), gone(3, 7);
    quiet.instrId = 8;
    noted.instrId = 8;
    noted.NoteLinkNumbers();
    {
        Deal leaving(4, 7);
        leaving.instrId = 9;
        leaving.NoteLinkNumbers();
        EXPECT_EQ(LinkIndex->NotedCount(), 2u);
    }
    EXPECT_EQ(LinkIndex->NotedCount(), 1u);
    LinkColumnsResort();
    EXPECT_EQ(LinkIndex->NotedCount(), 0u);
    EXPECT_EQ(noted.Link().IndexedKey(), 8u);
    EXPECT_EQ(quiet.Link().IndexedKey(), 7u);
    (void)quiet.Link().Text();  // resolving moves it
    EXPECT_EQ(quiet.Link().IndexedKey(), 8u);
    EXPECT_EQ(gone.Link().IndexedKey(), 7u);
}

TEST_F(LinkColumnTest, LastColumnFreesTheIndexAndTheNextMakesANewOne) {
    EXPECT_EQ(LinkIndex, nullptr);
    {
        Deal a(1, 7);
        ASSERT_NE(LinkIndex, nullptr);
        {
            Deal b(2, 7);
            EXPECT_EQ(LinkIndex->Count(), 2u);
        }
        EXPECT_EQ(LinkIndex->Count(), 1u);
        EXPECT_EQ(LinkIndex->ColumnsOf(7).size(), 1u);
    }
    EXPECT_EQ(LinkIndex, nullptr);
    LinkColumnsRelink(7);  // no index: nothing happens
    LinkColumnsUnlink(7);
    LinkColumnsResort();
    Deal c(3, 7);
    ASSERT_NE(LinkIndex, nullptr);
    EXPECT_EQ(LinkIndex->Count(), 1u);
}

TEST_F(LinkColumnTest, DestroyedOwnerLeavesNoEntryBehind) {
    Arrive(7, "Bonds");
    auto deal = std::make_unique<Deal>(1, 7);
    Deal kept(2, 7);
    TItem* gone = deal.get();
    deal.reset();
    services.calls.clear();
    LinkColumnsRelink(7);
    EXPECT_EQ(services.ChangesOf(gone), 0);
    EXPECT_EQ(services.ChangesOf(&kept), 1);
}

TEST_F(LinkColumnTest, PrototypeKeepsABareCopyAndNoIndexEntry) {
    TestItem prototype(0);
    uint32_t number = 7;
    prototype.AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, &prototype, 2, &number,
                                                   wtInstruments, 20));
    EXPECT_EQ(LinkIndex, nullptr);
    ASSERT_NE(prototype.FindCol(9), nullptr);
    EXPECT_EQ(prototype.FindCol(9)->Kind, ColKindLetter);
    EXPECT_EQ(prototype.FindCol(9)->Width, 20);
}

TEST_F(LinkColumnTest, CompareByTheLinkedColumns) {
    Arrive(7, "Bonds");
    Arrive(8, "Shares");
    Deal a(1, 7), b(2, 8), none(3, 9);
    std::string text = "x";
    TStrColumn plain(9, ColShowAlways, &text, 5);
    EXPECT_EQ(a.Link().Compare(b.Link()), -1);
    EXPECT_EQ(b.Link().Compare(a.Link()), 1);
    EXPECT_EQ(a.Link().Compare(a.Link()), 0);
    EXPECT_EQ(a.Link().Compare(plain), 1);
    EXPECT_EQ(none.Link().Compare(a.Link()), -1);
    EXPECT_EQ(a.Link().Compare(none.Link()), 1);
}

// A right on an object: the object pointer, its window type and the owner's
// object type are set by the test.
class Right : public TestItem, public IRightObject {
public:
    Right(uint32_t id, uint32_t objectNumber) : TestItem(id, wtRights), number(objectNumber) {
        AddCol(std::make_unique<TRtObjColumn>(&number, ColShowAlways, this));
    }
    TItem* Object() const override { return object; }
    uint16_t OwnerType() const override { return ownerType; }
    int ObjectWndType() const override { return objectWndType; }
    TLinkColumn& Column() const { return static_cast<TLinkColumn&>(*FindCol(27)); }

    uint32_t number;
    TItem* object = nullptr;
    int objectWndType = 0;
    uint16_t ownerType = 7;
};

TEST_F(LinkColumnTest, RightsObjectFixedKinds) {
    struct Case {
        uint32_t number;
        const char* rus;
        const char* eng;
    };
    const Case cases[] = {{1, "Все типы данных", "Main Board"},
                          {3, "Организации", "Organizations"},
                          {4, "Фирмы", "Firms"},
                          {5, "Пользователи", "Users"}};
    for (const Case& c : cases) {
        Right right(1, c.number);
        LangGuard guard(1);
        EXPECT_EQ(right.Column().Text(), c.rus);
        LangRus = 0;
        EXPECT_EQ(right.Column().Text(), c.eng);
        EXPECT_EQ(right.Column().Align(), ColAlignLeft);
        EXPECT_EQ(right.Column().ColId, 27);
        EXPECT_EQ(right.Column().Width, 20);
    }
}

// A system area is a right of window type 0 numbered 1, 3, 4 or 5; a right
// that names a window type is on an object of that type, whatever its
// number, a low one included.
struct AreaOrObjectCase {
    uint32_t number;
    int objectWndType;
    bool objectHeld;
    const char* text;
};

class RightsObjectAreaOrObject : public LinkColumnTest, public ::testing::WithParamInterface<AreaOrObjectCase> {};

TEST_P(RightsObjectAreaOrObject, TheWindowTypeDecides) {
    const AreaOrObjectCase& c = GetParam();
    LangGuard guard(1);
    Instrument* held = c.objectHeld ? Arrive(c.number, "KZTK") : nullptr;
    Right right(9, c.number);
    right.objectWndType = c.objectWndType;
    right.object = held;
    EXPECT_EQ(right.Column().Text(), c.text);
    EXPECT_EQ(right.Column().ResolvedItem(), held);
}

INSTANTIATE_TEST_SUITE_P(Ids, RightsObjectAreaOrObject,
                         ::testing::Values(AreaOrObjectCase{1, 0, false, "Все типы данных"},
                                           AreaOrObjectCase{2, 0, false, "???"},  // no area has that number
                                           AreaOrObjectCase{3, 0, false, "Организации"},
                                           AreaOrObjectCase{4, 0, false, "Фирмы"},
                                           AreaOrObjectCase{5, 0, false, "Пользователи"},
                                           AreaOrObjectCase{1, wtInstruments, true, "I> KZTK"},
                                           AreaOrObjectCase{2, wtInstruments, true, "I> KZTK"},
                                           AreaOrObjectCase{3, wtInstruments, true, "I> KZTK"},
                                           AreaOrObjectCase{5, wtInstruments, true, "I> KZTK"},
                                           AreaOrObjectCase{6, wtInstruments, true, "I> KZTK"},
                                           AreaOrObjectCase{2, wtInstruments, false, "I> ???"}));

TEST_F(LinkColumnTest, RightsObjectByNameWithTheKindPrefix) {
    Instrument* bonds = Arrive(70, "Bonds");
    Right onType(1, 70);
    onType.objectWndType = wtInstruments;
    onType.object = bonds;
    EXPECT_EQ(onType.Column().Text(), "I> Bonds");
    onType.ownerType = 6;  // rights of that owner kind show no prefix
    EXPECT_EQ(onType.Column().Text(), "Bonds");

    Right byObject(2, 70);  // the kind taken from the object itself
    byObject.object = bonds;
    EXPECT_EQ(byObject.Column().Text(), "I> Bonds");
    EXPECT_EQ(byObject.Column().WndType(), wtInstruments);

    Right unknown(3, 71);  // no object: nothing resolves, no kind known
    EXPECT_EQ(unknown.Column().Text(), "???");
    unknown.objectWndType = wtMarkets;
    EXPECT_EQ(unknown.Column().Text(), "M> ???");  // the kind from the right, still no object
}

// A right read again with another object that is not loaded yet: the re-sort
// still moves its column to the new number, so the object's arrival redraws
// the row, and the column lets go of the old object it no longer shows.
TEST_F(LinkColumnTest, ResortMovesARightsColumnWhoseObjectIsNotLoaded) {
    Instrument* bonds = Arrive(70, "Bonds");
    Right right(1, 70);
    right.object = bonds;
    EXPECT_EQ(right.Column().Text(), "I> Bonds");
    right.number = 71;
    right.object = nullptr;
    right.NoteLinkNumbers();
    LinkColumnsResort();
    EXPECT_EQ(right.Column().IndexedKey(), 71u);
    EXPECT_EQ(right.Column().ResolvedItem(), nullptr);
    EXPECT_TRUE(LinkIndex->ColumnsOf(70).empty());

    right.object = Arrive(71, "Shares");
    services.calls.clear();
    LinkColumnsRelink(71);
    EXPECT_EQ(services.ChangesOf(&right), 1);
    EXPECT_EQ(right.Column().Text(), "I> Shares");

    right.number = 0;  // no object at all: moved too, holding nothing
    right.NoteLinkNumbers();
    LinkColumnsResort();
    EXPECT_EQ(right.Column().IndexedKey(), 0u);
    EXPECT_EQ(right.Column().ResolvedItem(), nullptr);
}

TEST_F(LinkColumnTest, RightsObjectColumnRefusesAnOwnerThatIsNoRight) {
    TestItem notARight(5);
    uint32_t number = 70;
    try {
        TRtObjColumn col(&number, ColShowAlways, &notARight);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Wrong Owner type in TRtObjColumn ructor");
    }
    EXPECT_EQ(LinkIndex, nullptr);
}

// Random creation, destruction, number changes, resolutions and re-sorts:
// afterwards every column is found under exactly the number it is indexed
// under, and, after a re-sort, under its present number.
TEST_F(LinkColumnTest, IndexStaysConsistentUnderRandomChanges) {
    std::mt19937 random(12345);
    std::vector<std::unique_ptr<Deal>> deals;
    auto number = [&] { return static_cast<uint32_t>(random() % 12); };
    for (int step = 0; step < 3000; ++step) {
        const unsigned op = random() % 5;
        if (op == 0 || deals.empty()) {
            deals.push_back(std::make_unique<Deal>(static_cast<uint32_t>(step + 1), number()));
        } else {
            auto& deal = deals[random() % deals.size()];
            if (op == 1) {
                deal = std::move(deals.back());
                deals.pop_back();
            } else if (op == 2) {
                deal->instrId = number();
                deal->NoteLinkNumbers();
            } else if (op == 3) {
                (void)deal->Link().Text();
            } else {
                LinkColumnsResort();
            }
        }
        if (step % 100 != 0) continue;
        std::size_t found = 0;
        for (uint32_t key = 0; key < 12; ++key) {
            for (TLinkColumn* column : LinkIndex ? LinkIndex->ColumnsOf(key) : std::vector<TLinkColumn*>{}) {
                EXPECT_EQ(column->IndexedKey(), key);
                ++found;
            }
        }
        EXPECT_EQ(found, deals.size());
        EXPECT_EQ(LinkIndex ? LinkIndex->Count() : 0u, deals.size());
    }
    LinkColumnsResort();
    for (const auto& deal : deals) EXPECT_EQ(deal->Link().IndexedKey(), deal->instrId);
}

}  // namespace
