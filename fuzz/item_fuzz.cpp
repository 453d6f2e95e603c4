// Feeds arbitrary item updates (create, change, version only, delete) into
// the shared test model (tests/support/TestMarket.h: owners that make groups
// of instruments, orders and nested owners, instruments that are favourites,
// orders, B-orders and market-maker quotes with link columns), with quotes
// under a filtered list and one more class with a field descriptor of every
// kind whose dialog is filled and read back after each letter.
//
// The input is a row of letters, each a two-byte length (little-endian, its
// top bit set while a full update runs) and that many bytes of body. A letter may fail only with the program's own
// exceptions. A grid window is told about an item only while the item is
// whole, and never still shows an item when it is freed. After every letter
// the item it created or changed is whole, listed in its group and in the
// list of its kind, and its links live. The whole model (groups, rows, lists
// and link columns refer to live items only, each in the place its list
// gives it) is looked at whenever the letters since the last look are as
// many as the items it holds, and once more at the end. A letter adds at
// most one item, so the looks come at least at each doubling of the model
// and all of them cost about as much as a few looks at the end; a look after
// every letter made a run cost the square of its letters. Then every group
// goes and must take every item, link column and path with it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ColumnLink.h"
#include "core/CompoundOptions.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/LetterFields.h"
#include "core/MainServices.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "core/WndInfo.h"
#include "tests/support/ContextSession.h"
#include "tests/support/TestMarket.h"
#include "tests/support/NullCore.h"

namespace {

using testmarket::ModelItem;

void Check(bool ok) {
    if (!ok) std::abort();
}

// The grid windows: the rows each group's window holds.
class FuzzMain final : public testenv::NullMainServices {
public:
    void DoChildAction(TChildAction action, TItemGroup* group, TItem* item) override {
        Check(group != nullptr);
        Check(!item || ModelItem::IsWhole(item));
        if (item) (void)item->Name();
        switch (action) {
        case caItemAdded: rows[group].insert(item); break;
        case caItemDeleted: rows[group].erase(item); break;
        case caGroupReset: rows.erase(group); break;
        default: break;
        }
    }
    void DoChildInvalidate(int, uint32_t) override {}
    void ReshowMMQuotes(TItem& quote) override {
        // The filtered window takes quotes of even numbers.
        if (TWndInfo* filtered = FilteredMMList(); filtered && quote.ObjID % 2 == 0 && !filtered->Holds(&quote))
            filtered->Add(&quote);
    }
    void OpenWindow(TItemGroup& group, bool) override { Check(FindGroup(group.GID) == &group); }
    bool Started() const override { return true; }
    bool Hidden() const override { return !SessionContext().FullUpdateRunning(); }
    bool ActiveChild(uint32_t& gid) const override {
        gid = 0;
        return false;
    }
    bool Shows(const TItem* item) const {
        for (const auto& [group, set] : rows)
            if (set.count(const_cast<TItem*>(item))) return true;
        return false;
    }
    std::map<TItemGroup*, std::set<TItem*>> rows;
};

FuzzMain& Main() {
    static FuzzMain main;
    return main;
}

// The dialog of the class with a descriptor of every kind.
struct Edit final : ITextCtl {
    std::string text;
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
};
struct Box final : ICheckCtl {
    bool checked = false;
    bool Checked() const override { return checked; }
    void SetChecked(bool c) override { checked = c; }
};
struct Radio final : IRadioCtl {
    int index = -1;
    int ItemIndex() const override { return index; }
    void SetItemIndex(int i) override { index = std::clamp(i, -1, 2); }
    int Count() const override { return 3; }
};
struct Memo final : IMemoCtl {
    std::string text;
    bool modified = false;
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override {
        text = t;
        modified = true;
    }
    bool Modified() const override { return modified; }
    void SetModified(bool m) override { modified = m; }
};
struct Rights final : IRightsCtl {
    uint8_t rights = 0;
    int owner = 34;
    void SetRights(uint8_t r) override { rights = r; }
    uint8_t GetRights() const override { return rights; }
    int RightOwnerType() const override { return owner; }
};

struct Dialog {
    int32_t id = 0;
    Rights rights;
    Box flag;
    char letter = 0;
    char wnd = 0;
    int16_t shortVar = 0;
    Radio radio, e1;
    Memo note;
    Edit signedEdit, name, number, big, small, hours, minutes, year, month, day, price, amount, shown, volume, count,
        dtYear, dtMonth, dtDay, dtHours, dtMinutes, e3;
    std::array<Box, 7> seven;
    Box e0, e2, e4, e5, e6, e7;
};

Dialog& TheDialog() {
    static Dialog dialog;
    return dialog;
}

struct Volume {
    double value = 0;
    int32_t count = 0;
};

class Every final : public ModelItem {
public:
    using ModelItem::ModelItem;
    TWndType WndType() const override { return wtMessages; }
    uint16_t ObjType() const override { return 39; }
    // The owner of the right travels in the letter before the right itself.
    int OwnerTypeOf() const { return static_cast<unsigned char>(ownerType); }
    void DefineOptions() override {
        TItem::DefineOptions();
        Dialog& d = TheDialog();
        constexpr int all = ofCreate | ofFull | ofChange | ofUpdate;
        TOpList& list = *Options();
        list.Emplace<TStrOption>(&ModelItem::name, 30, &d.name, all);
        list.Emplace<TCharOption>(&Every::ownerType, nullptr, ofFull | ofUpdate);
        list.Emplace<TIDOption>(&Every::id, &d.id, all);
        list.Emplace<TGIDOption>(&Every::subGid, &Every::sub, wtGroups, ofFull | ofUpdate);
        list.Emplace<TRtOption>(&Every::rights, &Every::OwnerTypeOf, &d.rights, all);
        list.Emplace<TBoolOption>(&Every::flag, &d.flag, all);
        list.Emplace<TCharOption>(&Every::letter, &d.letter, all);
        list.Emplace<TCharIntOption>(&Every::signedByte, &d.signedEdit, all);
        list.Emplace<TRadioOption>(&Every::radio, &d.radio, ofCreate | ofFull | ofChange);
        list.Emplace<TLongStatusOption>(&Every::longState, 1, all);
        list.Emplace<TStatusOption>(&Every::state, 0, all);
        list.Emplace<TMemoOption>(&Every::note, &d.note, all);
        list.Emplace<TWndTypeOption>(&Every::wnd, d.wnd);
        list.Emplace<TShortOption>(&Every::shortValue, &d.shortVar, all);
        list.Emplace<TIntOption>(&Every::number, &d.number, all);
        list.Emplace<TUINTOption>(&Every::big, &d.big, all);
        list.Emplace<TUCHAROption>(&Every::small, &d.small, all);
        list.Emplace<TTimeOption>(&Every::time, &d.hours, &d.minutes, all);
        list.Emplace<TDateOption>(&Every::date, &d.year, &d.month, &d.day, all);
        list.Emplace<TFix2Option>(&Every::price, &d.price, all);
        list.Emplace<TFix4Option>(&Every::amount, &d.amount, all);
        list.Emplace<TFix4DispOption>(&Every::shown, &d.shown, all);
        list.Emplace<TVPOption>(FieldRef<double>(&Every::volume, &Volume::value),
                                FieldRef<int32_t>(&Every::volume, &Volume::count), &d.volume, &d.count, all);
        list.Emplace<TDTOption>(&Every::dtDate, &Every::dtTime, &d.dtYear, &d.dtMonth, &d.dtDay, &d.dtHours,
                                &d.dtMinutes, all);
        std::array<ICheckCtl*, 7> boxes{};
        for (size_t i = 0; i < boxes.size(); ++i) boxes[i] = &d.seven[i];
        list.Emplace<TMultiCharOption2>(&Every::seven, boxes, all);
        list.Emplace<TMultiCharOption>(&Every::eight, &d.e0, &d.e1, &d.e2, &d.e3, &d.e4, &d.e5, &d.e6, &d.e7, all);
        list.Emplace<TNoOption>();
    }
    char ownerType = 34;
    int32_t id = 0, subGid = 0;
    TItemGroup* sub = nullptr;
    char rights = 0, flag = 0, letter = 0, signedByte = 0, radio = 0, state = 0;
    int32_t longState = 0;
    std::string note;
    uint8_t wnd = 0;
    int16_t shortValue = 0;
    int32_t number = 0;
    uint32_t big = 0;
    uint8_t small = 0;
    int32_t time = -1, date = 0;
    double price = 0, amount = 0, shown = 0;
    Volume volume;
    int32_t dtDate = 0, dtTime = 0;
    std::array<char, 7> seven{};
    std::array<char, 8> eight{};
};

constexpr size_t kClasses = 6;

void RegisterOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    InstallPart(&TSessionParts::MainServices, &Main());
    // A session whose refresh the runs drive: its full update decides how
    // favourites join their group.
    static testenv::ContextSession session;
    // No grid window may still show an item when it is freed.
    ModelItem::OnDestroy() = [](TItem* item) { Check(!Main().Shows(item)); };
    testmarket::RegisterClasses();
    TItemReg::Register(std::make_unique<TReg<Every>>());
    TItemReg::DefineAllOptions();
}

// The root groups every run starts from.
constexpr std::pair<uint32_t, int> kRoots[] = {
    {FavouritesGid, wtFavourites}, {1, wtMarkets}, {2, wtInstruments}, {3, wtOrders},
    {4, wtMMQuots},                {5, wtMessages}, {6, wtPrelimOrders},
};

// The dialog round of an item of the every-kind class: shown, compared,
// written as a change request and as a create request, taken back. The
// requests go into one block kept for the program's life: a frame block is
// as large as the biggest letter, and mapping one afresh for every round
// cost more than the round.
void DialogRound(TItem& item) {
    static TData block;
    block.SetBodyLength(0);
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    MaskedPacketFields out(packet, mask);
    try {
        item.ItemToControls();
        (void)item.AnyChanged();
        item.ChangedMask(mask);
        mask.SetPos(0);
        item.WriteTo(out);
        mask.Clear();
        mask.SetPos(0);
        item.FlagMask(mask, ofCreate);
        mask.SetPos(0);
        item.WriteTo(out);
        item.ControlsToItem();
    } catch (const Exception&) {
    }
}

// An item of a group: whole and owned by the list of its kind.
void CheckListed(TItem* item) {
    Check(ModelItem::IsWhole(item));
    TWndInfo* home = TableWndInfo(item->WndType(), false);
    Check(home && home->Holds(item));
}

// No link column of the item holds a freed item.
void CheckLinks(const TItem* item) {
    for (int c = 0; c < item->ColCount(); ++c)
        if (const TLinkColumn* link = item->Col(c)->AsLink())
            Check(!link->ResolvedItem() || ModelItem::IsWhole(link->ResolvedItem()));
}

// The item a letter created or changed: whole, in its group and in the list
// of its kind, its links live. Where in them it stands is left to the look
// at the whole model, which walks the lists once.
void CheckTouched(TItem* item) {
    if (!item) return;
    CheckListed(item);
    Check(item->Group() && FindGroup(item->GID) == item->Group());
    CheckLinks(item);
}

// The whole model: each listed item is whole and owned by the list of its
// kind, each list's item has its group, and no link column holds a freed item.
void CheckModel() {
    const auto listed = CheckListed;
    for (const auto& [gid, group] : GroupMap()) {
        Check(group->GID == gid);
        for (TItem* item : group->Items()) listed(item);
        for (TItem* item : group->BOrders()) listed(item);
        // The rows agree with the items list.
        Check(group->ShownCount() <= group->GetCount());
        for (int row = 0; row < group->ShownCount(); ++row) Check(group->ShownIndexOf(group->ShownItemAt(row)) == row);
    }
    for (int type = 1; type <= MaxWndType; ++type) {
        TWndInfo* list = TableWndInfo(type, false);
        for (int i = 0; list && i < list->Count(); ++i) {
            TItem* item = list->Item(i);
            Check(ModelItem::IsWhole(item) && FindGroup(item->GID) == item->Group());
            Check(list->IndexOf(item) == i && list->HasGroup(item->GID));
            CheckLinks(item);
        }
    }
}

// The protocol layer's handling of one item update, then the dialog round
// of an item of the every-kind class; answers the item touched.
TItem* Update(const uint8_t* data, size_t size) {
    const testmarket::Applied applied = testmarket::ApplyUpdate({data, size});
    if (applied.item && applied.item->ObjType() == 39) DialogRound(*applied.item);
    return applied.item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterOnce();
    TheDialog() = Dialog{};
    StatusLong.fill(0);
    StatusByte.fill(0);
    StatusShort = 0;
    PlaceholderByte = 0;
    TGroupRefresh& refresh = SessionContext().Session()->Refresh;
    refresh.Idle();

    std::vector<TItemGroup*> roots;
    for (const auto& [gid, type] : kRoots) roots.push_back(new TItemGroup(gid, type, nullptr));
    auto filtered = std::make_unique<TWndInfo>();

    size_t at = 0, sinceWhole = 0;
    while (size - at >= 2) {
        // Fifteen bits of length; the top bit says whether a full update runs.
        const size_t length = std::min<size_t>(data[at] | size_t(data[at + 1] & 0x7F) << 8, size - at - 2);
        if ((data[at + 1] & 0x80) != 0)
            refresh.ScheduleRefresh(*roots[1]);
        else
            refresh.Idle();
        at += 2;
        TItem* touched = nullptr;
        try {
            touched = Update(data + at, length);
        } catch (const Exception&) {
        }
        if (++sinceWhole >= ModelItem::WholeCount()) {
            CheckModel();
            sinceWhole = 0;
        } else {
            CheckTouched(touched);
        }
        at += length;
    }
    CheckModel();

    // Every group goes, each taking what it holds; nothing may stay behind.
    while (!roots.empty()) {
        delete roots.back();
        roots.pop_back();
    }
    Check(GroupMap().empty());
    Check(ModelItem::WholeCount() == kClasses);  // the prototypes alone
    Check(LinkIndex == nullptr);
    Check(filtered->Count() == 0);
    for (int type = 1; type <= MaxWndType; ++type)
        if (TWndInfo* list = TableWndInfo(type, false)) Check(list->Count() == 0);
    Check(Main().rows.empty());
    filtered.reset();
    ClearGroupPaths();
    FreeWndInfoTable();
    return 0;
}
