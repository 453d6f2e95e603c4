/*
 * Turns a run-time window type into a compile-time test item class, places such items in groups,
 * and relays item and group notices to open windows. One list of window types drives both
 * registration and creation, so the fixture's Add can only make items of registered classes. An
 * item gets its columns before its group takes it, and Settle lets queued closings and refills
 * finish before a test reads the rows. Groups belong to the fixture, accepted items to their
 * groups and windows to the test; the desk holds only weak pointers to them.
 */
#include "tests/grids/GridFakes.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "grids/GridModel.h"
#include "tests/support/SessionState.h"

namespace gridtest {

namespace {

constexpr ColSpec C(uint8_t code, uint8_t kind, int align, uint32_t mask = ColShowAlways) { return {code, kind, align, mask}; }
constexpr int L = ColAlignLeft, R = ColAlignRight, M = ColAlignCenter;

// Every class has a name (2), a quantity (3), a price (16) and a date (25).
#define COMMON C(2, ColKindText, L), C(3, ColKindUnsigned, R), C(16, ColKindFixed, R), C(25, ColKindDate, M)

constexpr ColSpec kPlain[] = {COMMON};
constexpr ColSpec kInstruments[] = {COMMON, C(229, ColKindText, L)};
constexpr ColSpec kTrdAccounts[] = {COMMON, C(119, ColKindFixed, R)};
constexpr ColSpec kPosAccounts[] = {COMMON,
                                    C(9, ColKindText, M),
                                    C(64, ColKindFixed, R),
                                    C(65, ColKindFixed, R),
                                    C(66, ColKindFixed, R),
                                    C(108, ColKindFixed, R),
                                    C(136, ColKindFixed, R),
                                    C(137, ColKindFixed, R),
                                    C(138, ColKindFixed, R),
                                    C(139, ColKindFixed, R),
                                    C(140, ColKindFixed, R)};
constexpr ColSpec kDeals[] = {COMMON, C(11, ColKindText, L), C(24, ColKindText, L)};
// Orders: code 4 for root users in windows over the type, code 5 in group windows only.
constexpr ColSpec kOrders[] = {COMMON,
                               C(11, ColKindText, L),
                               C(22, ColKindText, L),
                               C(23, ColKindText, L),
                               C(24, ColKindText, L),
                               C(4, ColKindText, L, 0x01 | ColMaskTypeWindow),
                               C(5, ColKindText, L, ~ColMaskTypeWindow)};
constexpr ColSpec kDepository[] = {COMMON, C(57, ColKindText, L)};
constexpr ColSpec kRepo[] = {COMMON,
                             C(160, ColKindText, L),
                             C(162, ColKindText, L),
                             C(164, ColKindText, L),
                             C(166, ColKindText, L),
                             C(168, ColKindText, L),
                             C(169, ColKindText, L),
                             C(170, ColKindText, L),
                             C(171, ColKindText, L)};
constexpr ColSpec kTransit[] = {COMMON, C(22, ColKindText, L), C(23, ColKindText, L), C(24, ColKindText, L),
                                C(178, ColKindText, L)};
constexpr ColSpec kMMQuots[] = {COMMON, C(246, ColKindText, M)};
// Commands: the columns of the export's golden files.
constexpr ColSpec kCommands[] = {C(44, ColKindFixed, R), C(43, ColKindText, M), C(45, ColKindUnsigned, R), C(2, ColKindText, L)};
constexpr ColSpec kBOrders[] = {COMMON, C(24, ColKindText, L), C(238, ColKindText, L), C(239, ColKindText, L)};

#undef COMMON

template <int W>
void RegisterOne() {
    // Registers under the same CodeOf value that Add later looks up; window type 5, for instance,
    // becomes code 205.
    TItemReg::Register(std::make_unique<TReg<ItemOf<TWndType(W), CodeOf(W)>>>());
}

template <int... W>
void RegisterAll(std::integer_sequence<int, W...>) {
    (RegisterOne<W>(), ...);
}

template <int W>
GridItem* NewOne(uint32_t id, TItemGroup* group) {
    return new ItemOf<TWndType(W), CodeOf(W)>(id, group);
}

// Every window type the tests open.
using TypeList = std::integer_sequence<int, wtMarkets, wtSectors, wtInstruments, wtTrdAccounts, wtPosAccounts, wtFirms,
                                       wtQuots, wtDeals, wtOrders, wtInactiveOrders, wtMessages, wtCommands,
                                       wtDepository, wtRepoInfo, wtTransit, wtInactiveTransit, wtMMQuots,
                                       wtPrelimOrders, wtPosAccOpers, wtValuation>;

// Bridges a run-time type to a template argument: the fold compares the types in turn, and the
// first match creates the item and yields true, which stops the rest. A type outside the list
// leaves the result null.
template <int... W>
GridItem* NewByType(int type, uint32_t id, TItemGroup* group, std::integer_sequence<int, W...>) {
    GridItem* made = nullptr;
    (void)((type == W ? (made = NewOne<W>(id, group), true) : false) || ...);
    return made;
}

}  // namespace

std::span<const ColSpec> SpecsOf(int wndType) {
    switch (wndType) {
        case wtInstruments: return kInstruments;
        case wtTrdAccounts: return kTrdAccounts;
        case wtPosAccounts: return kPosAccounts;
        case wtDeals: return kDeals;
        case wtOrders:
        case wtInactiveOrders: return kOrders;
        case wtDepository: return kDepository;
        case wtRepoInfo: return kRepo;
        case wtTransit:
        case wtInactiveTransit: return kTransit;
        case wtMMQuots: return kMMQuots;
        case wtPrelimOrders: return kBOrders;
        case wtCommands: return kCommands;
        // Types without columns of their own, such as firms and markets, land here.
        default: return kPlain;
    }
}

void RegisterGridClasses() {
    RegisterAll(TypeList{});
}

// ---------------------------------------------------------------- desk

void FakeDesk::DoChildAction(TChildAction action, TItemGroup* group, TItem* item) {
    // A missing group or window info gives type 0; the favourites test below can still match
    // through the item alone.
    int type = group && group->WndInfo() ? group->WndInfo()->Type() : 0;
    // A preliminary order goes to windows of its own type, whatever type its group has.
    if (item && item->WndType() == wtPrelimOrders) type = wtPrelimOrders;
    // Handlers may open windows and so reallocate the list, hence the loop over a copy. Its weak
    // pointers still turn null when a window is destroyed midway, which the check below skips.
    const auto snapshot = windows;
    for (const QPointer<TMDIChild>& w : snapshot) {
        if (!w) continue;
        // The favourites window has the instruments type but the favourites group, so the plain
        // match on type and group would miss notices that come from an instrument's own group.
        const bool favourites = w->GroupKey() == FavouritesGid && w->WndType() == wtInstruments &&
                                (type == wtFavourites || (item && item->WndType() == wtInstruments));
        if (!favourites && !(w->WndType() == type && w->ShowsGroup(group))) continue;
        switch (action) {
            case caItemAdded: w->ItemAdded(item); break;
            case caItemChanged: w->ItemChanged(item); break;
            case caItemDeleted: w->ItemDeleted(item); break;
            // A window bound to a group closes, but from the event loop, once this notice has been
            // handled; with the window as context, the call is dropped if the window dies first. A
            // window over the whole type stays open and refills.
            case caGroupReset:
                if (w->GroupKey() != 0)
                    QMetaObject::invokeMethod(w, [w] { w->CloseChild(false); }, Qt::QueuedConnection);
                else
                    w->Refill();
                break;
        }
    }
}

// ---------------------------------------------------------------- fixture

void GridFixture::SetUp() {
    // Saved before being overwritten, so that TearDown can put back the process-wide values.
    userType_ = UserType();
    langRus_ = LangRus;
    testenv::SetUserType(utTrader);
    LangRus = 1;
    RegisterGridClasses();
}

void GridFixture::TearDown() {
    Settle();
    // Newest first, because a later group may be owned by an item in an earlier one: a chain's
    // deals group goes before the instruments group that holds its owner. Slots emptied by
    // DropGroup are harmless here.
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) it->reset();
    groups_.clear();
    // Runs what freeing the groups queued, such as window closings, while the window table and the
    // registrations still exist.
    Settle();
    FreeWndInfoTable();
    TItemReg::ReleaseAll();
    testenv::SetUserType(userType_);
    LangRus = langRus_;
}

TItemGroup* GridFixture::MakeGroup(uint32_t gid, int wndType, TItem* owner) {
    groups_.push_back(std::make_unique<TItemGroup>(gid, wndType, owner));
    // The pointer survives growth of the vector, since only the owning pointers move; it ends with
    // DropGroup or TearDown.
    return groups_.back().get();
}

namespace {

template <class T>
T* Place(TItemGroup& g, uint32_t id) {
    auto* item = new T(id, &g);
    item->DefineColumns();
    item->ShortName = "N" + std::to_string(id);
    EXPECT_EQ(g.Add(item), 0);
    return item;
}

}  // namespace

// Uses four consecutive group numbers and four item numbers: (400, 1) gives groups 400 to 403 and
// items 1 to 4, the instrument being 4. Several chains share root group 2, so their ranges must
// not overlap.
TMarketChain GridFixture::MakeMarketChain(uint32_t firstGid, uint32_t firstId) {
    TMarketChain c;
    TItemGroup* markets = FindGroup(2);
    if (!markets) markets = MakeGroup(2, wtMarkets);
    c.market = Place<TMarket>(*markets, firstId);
    c.market->ChildGroup = MakeGroup(firstGid, wtSectors, c.market);
    c.sector = Place<TSector>(*c.market->ChildGroup, firstId + 1);
    c.sector->ChildGroup = MakeGroup(firstGid + 1, wtGroups, c.sector);
    c.group = Place<TGroup>(*c.sector->ChildGroup, firstId + 2);
    c.group->ChildGroup = MakeGroup(firstGid + 2, wtInstruments, c.group);
    c.instrument = Place<TCurInstr>(*c.group->ChildGroup, firstId + 3);
    // Tied to the instrument only as its owner, not as a ChildGroup like the levels above.
    c.deals = MakeGroup(firstGid + 3, wtDeals, c.instrument);
    return c;
}

void GridFixture::DropGroup(TItemGroup* group) {
    // The slot stays in the list, empty. Pointers the caller kept to the group or its items dangle
    // afterwards.
    for (auto& g : groups_)
        if (g.get() == group) g.reset();
}

GridItem* GridFixture::Add(TItemGroup& group, uint32_t id, int key, const std::string& name,
                           const std::function<void(GridItem&)>& before) {
    GridItem* item = NewByType(group.WndType(), id, &group, TypeList{});
    EXPECT_NE(item, nullptr) << "no test class for window type " << group.WndType();
    if (!item) return nullptr;
    item->SetOptions(TItemReg::Find(CodeOf(group.WndType()))->Options());
    // Set before the group takes the item, because Compare orders by key and then by number.
    item->key = key;
    // Runs before the columns are made and before the group's Add, so hidden codes, visibility,
    // organisation or favourite flags set here count from the start. It may also replace the key.
    if (before) before(*item);
    TItemReg::InitColumns(*item);
    // The name column already points at this map entry, so text written now shows through it. A
    // name that the callback put in cell 2 is overwritten; an empty name for number 7 gives
    // "item7".
    item->cells[2] = name.empty() ? "item" + std::to_string(id) : name;
    if (group.Add(item) != 0) {
        // A refused item still belongs to this method, so it is destroyed here; after a successful
        // Add the group owns it.
        DestroyItem(item);
        ADD_FAILURE() << "the group refused item " << id;
        return nullptr;
    }
    return item;
}

std::unique_ptr<TMDIChild> GridFixture::Open(int wndType, TItemGroup* group, uint32_t ownerFilter) {
    auto window = std::make_unique<TMDIChild>(host, ownerFilter, group, GetWndInfo(wndType, true));
    window->resize(900, 500);
    // Notices reach the window only from here on; earlier items must come from its own fill.
    desk.Open(window.get());
    return window;
}

void GridFixture::Settle(TMDIChild* window) {
    // Repeats because one round can schedule work for the next: an event may ask for a refill, and
    // the refill may leave changes to flush. Without a window only events are processed.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        if (window) {
            window->RunScheduledRefill();
            window->Model()->Flush();
        }
    }
    QApplication::processEvents();
}

std::vector<std::string> Column(const TMDIChild& window, int code) {
    std::vector<std::string> texts;
    // Looks the position up by code, because a column's place depends on the window's layout.
    const int column = ColIndexOf(window.Model()->Columns(), code);
    for (int row = 0; row < window.Model()->RowCountOfItems(); ++row)
        texts.push_back(window.Model()->index(row, column).data().toString().toStdString());
    return texts;
}

std::vector<uint32_t> RowIds(const TMDIChild& window) {
    std::vector<uint32_t> ids;
    // Covers the rows the model holds now, not the whole list: on the second page of 1101 deals
    // that is 101 numbers.
    for (int row = 0; row < window.Model()->RowCountOfItems(); ++row) ids.push_back(window.Model()->IdOfRow(row));
    return ids;
}

}  // namespace gridtest
