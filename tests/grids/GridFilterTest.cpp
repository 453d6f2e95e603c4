// What the windows leave out: firms of other organisations, users of other
// firms, deals of another settlement kind than the tab's, instruments of
// other sheets. Each window shows the same rows whether they came one by one
// from the server's notices or from a fill; the deals' tabs page their own
// deals. And every kind of window under QAbstractItemModelTester while
// items come, change and go and the window fills, sorts, pages and switches
// tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "core/RootGroups.h"
#include "core/WndInfo.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/Users.h"
#include "tests/grids/GridFakes.h"

namespace {

using gridtest::GridFixture;
using gridtest::GridItem;
using gridtest::RowIds;

// Two markets' chains: instrument 4 trades T+0 (no margin, settled the same
// day), instrument 14 T+2 (margin trading). Firms 1-3 belong to
// organisations 50 and 60; users of firms 1030 and 2040, and a root user.
class Filters : public GridFixture {
public:
    using GridFixture::Add;
    using GridFixture::Delete;
    using GridFixture::DropGroup;
    using GridFixture::host;
    using GridFixture::MakeGroup;
    using GridFixture::Open;

    void SetUp() override {
        GridFixture::SetUp();
        TItemReg::Register(std::make_unique<TReg<TTradUser>>());
        TItemReg::Register(std::make_unique<TReg<TRootUser>>());
        t0 = MakeMarketChain(400, 1);
        t2 = MakeMarketChain(410, 11);
        t2.instrument->Params.MarzhEnbd = 1;
        organs_[0].ObjID = 50;
        organs_[1].ObjID = 60;
    }

    GridItem* Deal(gridtest::TMarketChain& chain, uint32_t id, int key) { return Add(*chain.deals, id, key); }
    GridItem* Firm(uint32_t id, int key, uint32_t organ) {
        if (!firms) firms = MakeGroup(4, wtFirms);
        return Add(*firms, id, key, "", [&](GridItem& i) { i.organ = &organs_[organ == 50 ? 0 : 1]; });
    }
    TUser* User(uint16_t type, uint32_t id, const std::string& nick, uint32_t firm = 0) {
        if (!users) users = MakeGroup(TUser::UsersGid, wtUsers);
        TItemPtr made = TItemReg::Find(type)->New(id, users);
        auto* user = static_cast<TUser*>(made.get());
        user->NickName = nick;
        if (auto* trader = dynamic_cast<TTradUser*>(user)) trader->FirmNumber = firm;
        EXPECT_EQ(users->Add(made.release()), 0) << nick;
        return user;
    }
    //! The rows a fill of the window gives now.
    static std::vector<uint32_t> Refilled(TMDIChild& w) {
        w.Refill();
        Settle(&w);
        return RowIds(w);
    }

    gridtest::TMarketChain t0, t2;
    TItemGroup* firms = nullptr;
    TItemGroup* users = nullptr;

private:
    GridItem organs_[2] = {GridItem(nullptr, wtOrgans, 1), GridItem(nullptr, wtOrgans, 1)};
};

struct FilterCase {
    const char* name;
    //! Makes the items and opens the window.
    std::function<std::unique_ptr<TMDIChild>(Filters&)> open;
    std::vector<uint32_t> atOpen;
    //! What the server sends while the window is open.
    std::function<void(Filters&)> then;
    std::vector<uint32_t> afterwards;
    //! The numbers the rows show afterwards: each item's place in the
    //! window's whole list.
    std::vector<int> numbers;
};

std::vector<int> RowNumbers(const TMDIChild& w) {
    std::vector<int> numbers;
    const TGridModel* model = w.Model();
    for (int row = 0; row < model->RowCountOfItems(); ++row)
        numbers.push_back(model->headerData(row, Qt::Vertical, Qt::DisplayRole).toInt());
    return numbers;
}

class FilterTable : public Filters, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTable, RowsOfNoticesAreTheRowsOfAFill) {
    const FilterCase& c = GetParam();
    std::unique_ptr<TMDIChild> w = c.open(*this);
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(RowIds(*w), c.atOpen);
    c.then(*this);
    Settle(w.get());
    EXPECT_EQ(RowIds(*w), c.afterwards);
    EXPECT_EQ(RowNumbers(*w), c.numbers);
    EXPECT_EQ(Refilled(*w), c.afterwards) << "a fill shows the same rows";
    EXPECT_EQ(RowNumbers(*w), c.numbers) << "numbered as before the fill";
}

std::unique_ptr<TMDIChild> DealsOnTab(Filters& t, int tab) {
    t.Deal(t.t0, 100, 10);
    t.Deal(t.t2, 101, 20);
    t.Deal(t.t0, 102, 30);
    t.Deal(t.t2, 103, 40);
    auto w = t.Open(wtDeals);
    w->TabPanel()->setCurrentIndex(tab);
    return w;
}

void MoreDeals(Filters& t) {
    t.Deal(t.t2, 104, 5);
    t.Deal(t.t0, 105, 25);
    t.Deal(t.t0, 106, 1);
    t.Deal(t.t2, 107, 35);
    t.Delete(*t.t0.deals, 102);
    t.Delete(*t.t2.deals, 101);
}

std::unique_ptr<TMDIChild> UsersOfFirm(Filters& t, uint32_t firm) {
    t.User(TTradUser::Type, 1, "anna", 1030);
    t.User(TTradUser::Type, 2, "boris", 2040);
    t.User(TRootUser::Type, 3, "root");
    t.User(TTradUser::Type, 4, "vera", 1030);
    return t.Open(wtUsers, nullptr, firm);
}

void MoreUsers(Filters& t) {
    t.User(TTradUser::Type, 5, "alla", 1030);
    t.User(TTradUser::Type, 6, "adam", 2040);
    t.User(TTradUser::Type, 7, "zoya", 1030);
    t.Delete(*t.users, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FilterTable,
    ::testing::Values(
        FilterCase{"DealsOnTheT0Tab", [](Filters& t) { return DealsOnTab(t, 1); }, {100, 102}, MoreDeals, {106, 100, 105}, {1, 3, 4}},
        FilterCase{"DealsOnTheT2Tab", [](Filters& t) { return DealsOnTab(t, 2); }, {101, 103}, MoreDeals, {104, 107, 103}, {2, 5, 6}},
        FilterCase{"DealsOnTheAllTab",
                   [](Filters& t) { return DealsOnTab(t, 0); },
                   {100, 101, 102, 103},
                   MoreDeals,
                   {106, 104, 100, 105, 107, 103},
                   {1, 2, 3, 4, 5, 6}},
        FilterCase{"UsersOfOneFirm", [](Filters& t) { return UsersOfFirm(t, 1030); }, {1, 4}, MoreUsers, {5, 1, 7}, {2, 3, 5}},
        FilterCase{"UsersOfAnotherFirm", [](Filters& t) { return UsersOfFirm(t, 2040); }, {2}, MoreUsers, {6, 2}, {1, 4}},
        FilterCase{"UsersOfEveryFirm",
                   [](Filters& t) { return UsersOfFirm(t, 0); },
                   {1, 2, 4, 3},
                   MoreUsers,
                   {6, 5, 1, 2, 7, 3},
                   {1, 2, 3, 4, 5, 6}},
        FilterCase{"FirmsOfOneOrganisation",
                   [](Filters& t) {
                       t.Firm(1, 10, 50);
                       t.Firm(2, 20, 60);
                       t.Firm(3, 30, 50);
                       return t.Open(wtFirms, nullptr, 60);
                   },
                   {2},
                   [](Filters& t) {
                       t.Firm(4, 5, 60);
                       t.Firm(5, 25, 50);
                       t.Delete(*t.firms, 2);
                       t.Firm(6, 40, 60);
                   },
                   {4, 6},
                   {1, 5}},
        FilterCase{"FavouritesOfTheShownSheet",
                   [](Filters& t) {
                       TItemGroup* instruments = t.MakeGroup(200, wtInstruments);
                       t.MakeGroup(FavouritesGid, wtFavourites);
                       t.host.tabs = {"A", "B"};
                       t.host.sheets = {{21, "A"}, {22, "B"}, {23, "A"}, {24, "B"}, {25, "A"}};
                       for (uint32_t id = 21; id <= 23; ++id)
                           t.Add(*instruments, id, int(id), "I" + std::to_string(id),
                                 [](GridItem& i) { i.SetFavouriteFlag(true); });
                       return t.Open(wtInstruments, FindGroup(FavouritesGid));
                   },
                   {21, 23},
                   [](Filters& t) {
                       TItemGroup* instruments = FindGroup(200);
                       for (uint32_t id = 24; id <= 25; ++id)
                           t.Add(*instruments, id, int(id), "I" + std::to_string(id),
                                 [](GridItem& i) { i.SetFavouriteFlag(true); });
                       t.Delete(*instruments, 21);
                   },
                   {23, 25},
                   {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The deals window counts its pages over every deal, whichever tab is shown;
// a tab fills a page with its own stretch of deals, numbered from its first.
// A few T+0 deals among many T+2 ones fill the first of two pages and leave
// the second empty; switching tabs keeps the page.
TEST_F(Filters, EachDealTabFillsItsStretchOfThePagesOfEveryDeal) {
    for (uint32_t id = 1000; id < 2100; ++id) Deal(t2, id, int(id));
    Deal(t0, 500, 1500);
    Deal(t0, 501, 2500);
    auto w = Open(wtDeals);
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Tab {
        int tab;
        std::vector<uint32_t> firstRows;
        int rows;
    };
    auto expect = [&](const Tab& t, const char* when) {
        w->TabPanel()->setCurrentIndex(t.tab);
        Settle(w.get());
        EXPECT_EQ(w->PageCount(), 2) << when << ", tab " << t.tab;
        EXPECT_FALSE(w->PagePanel()->isHidden()) << when << ", tab " << t.tab;
        EXPECT_EQ(w->PageMemo()->text().toStdString(), "1 / 2") << when << ", tab " << t.tab;
        const std::vector<uint32_t> rows = RowIds(*w);
        EXPECT_EQ(int(rows.size()), t.rows) << when << ", tab " << t.tab;
        ASSERT_GE(rows.size(), t.firstRows.size()) << when << ", tab " << t.tab;
        EXPECT_EQ(std::vector<uint32_t>(rows.begin(), rows.begin() + long(t.firstRows.size())), t.firstRows)
            << when << ", tab " << t.tab;
    };
    const Tab before[] = {{1, {500, 501}, 2}, {2, {1000, 1001}, 1000}, {0, {1000, 1001}, 1000}};
    for (const Tab& t : before) expect(t, "opened");

    // On the T+0 tab: one T+0 deal comes in the middle, a T+2 deal at the top.
    w->TabPanel()->setCurrentIndex(1);
    Settle(w.get());
    Deal(t0, 502, 2000);
    Deal(t2, 999, 0);
    EXPECT_EQ(w->PageCount(), 2);
    Settle(w.get());
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{500, 502, 501}));
    EXPECT_EQ(w->Caption().toStdString(), Title(wtDeals) + ": " + std::to_string(w->ItemCount()));
    const Tab after[] = {{1, {500, 502, 501}, 3}, {2, {999, 1000}, 1000}, {0, {999, 1000}, 1000}};
    for (const Tab& t : after) expect(t, "after the inserts");

    // The second page of the T+2 tab holds its last deals and nothing of T+0.
    w->TabPanel()->setCurrentIndex(2);
    w->SetPage(1);
    Settle(w.get());
    const std::vector<uint32_t> second = RowIds(*w);
    ASSERT_EQ(second.size(), 101u);
    EXPECT_EQ(second.front(), 1999u);
    EXPECT_EQ(second.back(), 2099u);
    // The T+0 tab on the same page: its three deals are all on the first.
    w->TabPanel()->setCurrentIndex(1);
    Settle(w.get());
    EXPECT_EQ(w->PageIndex(), 1);
    EXPECT_EQ(w->PageMemo()->text().toStdString(), "2 / 2");
    EXPECT_EQ(RowIds(*w), std::vector<uint32_t>{});
    w->SetPage(0);
    Settle(w.get());
    EXPECT_EQ(RowIds(*w), (std::vector<uint32_t>{500, 502, 501}));
}

// ---------------------------------------------------------------- the pages of the deals' tabs

// What the deals window over every deal shows on a page of a tab is the walk
// of the deals list in its order, keeping the tab's deals: the same deals in
// the same order, whatever came, went or changed since the window was
// opened, after a fill that nobody asked from outside (the paging edit's);
// the window counts the pages of every deal.
struct DealPageCase {
    const char* name;
    //! What happens while the window is open.
    std::function<void(Filters&)> then;
};

class DealPages : public Filters, public ::testing::WithParamInterface<std::tuple<DealPageCase, int, int>> {
public:
    void SetUp() override {
        Filters::SetUp();
        t1 = MakeMarketChain(420, 21);
        t1.group->tplus_sec = 1;  // neither tab's: on the tab of every deal only
        // Deals of the three instruments, interleaved in the list's order.
        for (uint32_t id = 1000; id < 3500; ++id) Deal(ChainOf(id), id, int(id * 7 % 5000));
    }
    gridtest::TMarketChain& ChainOf(uint32_t id) { return id % 5 == 2 ? t0 : id % 5 == 3 ? t1 : t2; }
    //! What an update of an instrument or a group does when its terms changed.
    static void Bump() { TInstrOwner::TermsChanged(); }

    //! The page as a walk of every deal gives it, and the tab's count.
    static std::vector<uint32_t> WalkedPage(const std::string& sheet, int page, int& count) {
        std::vector<uint32_t> ids;
        count = 0;
        for (const TItem* deal : GetWndInfo(wtDeals, false)->Items()) {
            if (!DealOnSheet(*deal, sheet)) continue;
            if (count >= page * GridPageSize && count < (page + 1) * GridPageSize) ids.push_back(deal->ObjID);
            ++count;
        }
        return ids;
    }
    //! The page filled as the paging edit fills it.
    static void FillPage(TMDIChild& w, int page) {
        w.PageMemo()->setText(QString::number(page + 1));
        QTest::keyClick(w.PageMemo(), Qt::Key_Return);
        Settle(&w);
    }

    gridtest::TMarketChain t1;
};

TEST_P(DealPages, AreThoseOfAWalkOfEveryDeal) {
    const auto& [c, tab, page] = GetParam();
    auto w = Open(wtDeals);
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    w->TabPanel()->setCurrentIndex(tab);
    const std::string sheet = w->TabPanel()->tabText(tab).toStdString();
    Settle(w.get());
    c.then(*this);
    Settle(w.get());
    const int pages = PageCountOf(w->ItemCount());
    const int shown = std::min(page, pages - 1);
    FillPage(*w, shown);
    int count = 0;
    const std::vector<uint32_t> walked = WalkedPage(sheet, shown, count);
    EXPECT_EQ(w->PageCount(), pages) << "the pages of every deal";
    EXPECT_EQ(w->PageIndex(), shown);
    EXPECT_EQ(RowIds(*w), walked);
}

INSTANTIATE_TEST_SUITE_P(
    Deals, DealPages,
    ::testing::Combine(
        ::testing::Values(
            DealPageCase{"NothingChanged", [](Filters&) {}},
            DealPageCase{"DealsComeFirstInTheMiddleAndLast",
                         [](Filters& f) {
                             auto& t = static_cast<DealPages&>(f);
                             for (uint32_t id = 5000; id < 5030; ++id)
                                 t.Deal(t.ChainOf(id), id, id % 3 == 0 ? -int(id) : id % 3 == 1 ? 2500 + int(id) : 90000 + int(id));
                         }},
            DealPageCase{"DealsGoBeforeAndOnThePage",
                         [](Filters& f) {
                             auto& t = static_cast<DealPages&>(f);
                             for (uint32_t id = 1000; id < 3500; id += 7) t.Delete(*t.ChainOf(id).deals, id);
                         }},
            DealPageCase{"AnInstrumentTakesUpMarginTrading",
                         [](Filters& f) {
                             auto& t = static_cast<DealPages&>(f);
                             t.t0.instrument->Params.MarzhEnbd = 1;
                             DealPages::Bump();
                         }},
            DealPageCase{"AGroupSettlesAfterTwoDays",
                         [](Filters& f) {
                             auto& t = static_cast<DealPages&>(f);
                             t.t1.group->tplus_sec = 2;
                             DealPages::Bump();
                         }},
            DealPageCase{"AnInstrumentsDealsGoAtOnce",
                         [](Filters& f) {
                             auto& t = static_cast<DealPages&>(f);
                             t.DropGroup(t.t2.deals);
                             t.t2.deals = nullptr;
                         }}),
        ::testing::Values(0, 1, 2), ::testing::Values(0, 1, 2)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_Tab" + std::to_string(std::get<1>(info.param)) + "_Page" +
               std::to_string(std::get<2>(info.param));
    });

// ---------------------------------------------------------------- every kind of window under the model tester

struct KindCase {
    const char* name;
    //! Makes the first items (their numbers into `live`) and opens the window.
    std::function<std::unique_ptr<TMDIChild>(Filters&, std::vector<TItem*>& live)> open;
    //! A new item of the window's kind (or one it leaves out).
    std::function<TItem*(Filters&, uint32_t id, int key)> add;
    //! How many tabs the window switches between.
    int tabs = 0;
};

class EveryKind : public Filters, public ::testing::WithParamInterface<KindCase> {
protected:
    //! The numbers the window shows, in ascending order.
    static std::vector<uint32_t> Ids(const TMDIChild& w) {
        std::vector<uint32_t> ids = RowIds(w);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_P(EveryKind, RowsStayAValidModelAndThoseOfAFreshWindow) {
    const KindCase& c = GetParam();
    std::vector<TItem*> live;
    std::unique_ptr<TMDIChild> w = c.open(*this, live);
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::mt19937 random(515);
    uint32_t next = 5000;
    for (int step = 0; step < 160; ++step) {
        const int op = int(random() % 12);
        if (op < 4) {
            if (TItem* item = c.add(*this, next, int(random() % 3000))) live.push_back(item);
            ++next;
        } else if (op < 6 && !live.empty()) {
            const size_t k = random() % live.size();
            TItem* item = live[k];
            live.erase(live.begin() + long(k));
            Delete(*item->Group(), item->ObjID);
        } else if (op < 9 && !live.empty()) {
            TItem* item = live[random() % live.size()];
            if (auto* g = dynamic_cast<GridItem*>(item)) {
                g->cells[3] = std::to_string(random() % 100);
                if (op == 8) {
                    // A new sort key: the item moves to its place (a deletion and an addition).
                    g->key = int(random() % 3000);
                    ASSERT_EQ(g->Resort(), 0);
                    continue;
                }
            } else if (auto* u = dynamic_cast<TUser*>(item)) {
                u->UserState = char('0' + random() % 3);
            }
            MainServices().DoChildAction(caItemChanged, item->Group(), item);
        } else if (op == 9) {
            w->Refill();
        } else if (op == 10) {
            w->SortByColumn(int(random() % 3));
        } else if (c.tabs > 0) {
            w->TabPanel()->setCurrentIndex(int(random() % uint32_t(c.tabs)));
        } else {
            w->SetPage(int(random() % 2));
        }
        Settle(w.get());
        if (step % 40 == 39) {
            auto fresh = Open(w->WndType(), w->Group(), w->OwnerFilter());
            if (c.tabs > 0) fresh->TabPanel()->setCurrentIndex(w->TabPanel()->currentIndex());
            fresh->SetPage(w->PageIndex());
            Settle(fresh.get());
            // Between fills a page may lack rows that deletions pulled up,
            // never show one a fill leaves out.
            const std::vector<uint32_t> shown = Ids(*w), all = Ids(*fresh);
            ASSERT_TRUE(std::includes(all.begin(), all.end(), shown.begin(), shown.end()))
                << "step " << step << ": " << ::testing::PrintToString(shown) << " of " << ::testing::PrintToString(all);
            w->Refill();
            Settle(w.get());
            ASSERT_EQ(Ids(*w), all) << "step " << step;
            ASSERT_EQ(w->PageCount(), fresh->PageCount()) << "step " << step;
        }
    }
}

std::unique_ptr<TMDIChild> OrdersWindow(Filters& t, std::vector<TItem*>& live, bool whole) {
    TItemGroup* orders = t.MakeGroup(100, wtOrders);
    TItemGroup* others = t.MakeGroup(101, wtOrders);
    for (uint32_t id = 1; id <= 1050; ++id) live.push_back(t.Add(id % 3 ? *orders : *others, id, int(id * 7 % 3000)));
    return t.Open(wtOrders, whole ? nullptr : orders);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, EveryKind,
    ::testing::Values(
        KindCase{"OrdersOfAGroup", [](Filters& t, auto& live) { return OrdersWindow(t, live, false); },
                 [](Filters& t, uint32_t id, int key) -> TItem* { return t.Add(*FindGroup(id % 3 ? 100 : 101), id, key); }},
        KindCase{"OrdersOfEveryGroup", [](Filters& t, auto& live) { return OrdersWindow(t, live, true); },
                 [](Filters& t, uint32_t id, int key) -> TItem* { return t.Add(*FindGroup(id % 3 ? 100 : 101), id, key); }},
        KindCase{"DealsOnTheirTabs",
                 [](Filters& t, auto& live) {
                     for (uint32_t id = 1; id <= 1100; ++id) live.push_back(t.Deal(id % 4 ? t.t2 : t.t0, id, int(id)));
                     return t.Open(wtDeals);
                 },
                 [](Filters& t, uint32_t id, int key) -> TItem* { return t.Deal(id % 4 ? t.t2 : t.t0, id, key); }, 3},
        KindCase{"InstrumentsOfAGroup",
                 [](Filters& t, auto& live) {
                     TItemGroup* g = t.MakeGroup(200, wtInstruments);
                     // Numbers from 100: the chains' instruments have theirs below.
                     for (uint32_t id = 101; id <= 400; ++id)
                         live.push_back(t.Add(*g, id, int(id), "", [id](GridItem& i) {
                             i.colour = id % 5 ? 0 : ClSilver;
                             i.available = id % 2;
                         }));
                     return t.Open(wtInstruments, g);
                 },
                 [](Filters& t, uint32_t id, int key) -> TItem* { return t.Add(*FindGroup(200), id, key); }},
        KindCase{"FavouritesOnTheirSheets",
                 [](Filters& t, auto& live) {
                     TItemGroup* g = t.MakeGroup(200, wtInstruments);
                     t.MakeGroup(FavouritesGid, wtFavourites);
                     t.host.tabs = {"A", "B", "C"};
                     for (uint32_t id = 101; id <= 160; ++id) {
                         t.host.sheets[id] = t.host.tabs[id % 3];
                         live.push_back(t.Add(*g, id, int(id), "", [](GridItem& i) { i.SetFavouriteFlag(true); }));
                     }
                     return t.Open(wtInstruments, FindGroup(FavouritesGid));
                 },
                 [](Filters& t, uint32_t id, int key) -> TItem* {
                     if (id % 4) t.host.sheets[id] = t.host.tabs[id % 3];
                     return t.Add(*FindGroup(200), id, key, "", [id](GridItem& i) { i.SetFavouriteFlag(id % 5 != 0); });
                 },
                 3},
        KindCase{"TradeAccounts",
                 [](Filters& t, auto& live) {
                     TItemGroup* g = t.MakeGroup(gidTrdAccounts, wtTrdAccounts);
                     for (uint32_t id = 1; id <= 1020; ++id) live.push_back(t.Add(*g, id, int(id)));
                     return t.Open(wtTrdAccounts, g);
                 },
                 [](Filters& t, uint32_t id, int key) -> TItem* { return t.Add(*FindGroup(gidTrdAccounts), id, key); }},
        KindCase{"PositionAccountsOfAnAccount",
                 [](Filters& t, auto& live) {
                     TItemGroup* g = t.MakeGroup(951, wtPosAccounts);
                     for (uint32_t id = 1; id <= 40; ++id) live.push_back(t.Add(*g, id, int(id)));
                     return t.Open(wtPosAccounts, g);
                 },
                 [](Filters& t, uint32_t id, int key) -> TItem* { return t.Add(*FindGroup(951), id, key); }},
        KindCase{"UsersOfAFirm",
                 [](Filters& t, auto& live) {
                     for (uint32_t id = 1; id <= 80; ++id)
                         live.push_back(t.User(id % 9 ? TTradUser::Type : TRootUser::Type, id, "u" + std::to_string(id * 37 % 101),
                                               id % 2 ? 1030 : 2040));
                     return t.Open(wtUsers, nullptr, 1030);
                 },
                 [](Filters& t, uint32_t id, int key) -> TItem* {
                     return t.User(TTradUser::Type, id, "n" + std::to_string(key), id % 2 ? 1030 : 2040);
                 }},
        KindCase{"FirmsOfAnOrganisation",
                 [](Filters& t, auto& live) {
                     for (uint32_t id = 1; id <= 50; ++id) live.push_back(t.Firm(id, int(id), id % 2 ? 50 : 60));
                     return t.Open(wtFirms, nullptr, 50);
                 },
                 [](Filters& t, uint32_t id, int key) -> TItem* { return t.Firm(id, key, id % 2 ? 50 : 60); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
