#pragma once
// What the grid tests run on: item classes whose columns are texts the test
// sets (with the format kinds, alignments and visibility masks of real
// columns), registered for the window types the tests open; a main window
// that hands the item framework's notices to the open grid windows as the
// shell does; a grid host that keeps its layouts and sheets in maps and
// records every request; and a fixture that leaves nothing behind.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <QPointer>

#include "core/Column.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemDeletion.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/Option.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "grids/ColumnLayout.h"
#include "grids/GridCells.h"
#include "grids/GridHost.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "tests/support/ContextSession.h"
#include "tests/support/TestEnv.h"
#include "tests/support/NullCore.h"

namespace gridtest {

//! One column of a test class.
struct ColSpec {
    uint8_t code;
    uint8_t kind;
    int align;
    uint32_t mask = ColShowAlways;
};

//! A column whose text is a field of the item; "!" makes it raise.
class TextColumn final : public TColumn1 {
public:
    TextColumn(const ColSpec& spec, const std::string* text)
        : TColumn1(spec.code, spec.mask, spec.kind, 10), text_(text), align_(spec.align) {}
    std::string Text() const override {
        if (text_ && *text_ == "!") throw Exception("the cell cannot be read");
        return text_ ? *text_ : std::string();
    }
    int Align() const override { return align_; }
    std::string PlainText() const override { return Text(); }

private:
    const std::string* text_;
    int align_;
};

//! The columns of a window type's test class.
std::span<const ColSpec> SpecsOf(int wndType);

//! A test item: its cells by code, a sort key, a row colour.
class GridItem : public TItem, public IItemDeletion {
public:
    GridItem(TOpList* options, TWndType type, uint16_t code) : TItem(options), type_(type), code_(code) {}
    GridItem(uint32_t id, TItemGroup* group, TWndType type, uint16_t code)
        : TItem(id, group), type_(type), code_(code) {}

    TWndType WndType() const override { return type_; }
    uint16_t ObjType() const override { return code_; }
    void DefineColumns() override {
        for (const ColSpec& spec : SpecsOf(type_)) {
            if (hidden.count(spec.code)) continue;
            AddCol(std::make_unique<TextColumn>(spec, &cells[spec.code]));
        }
    }
    //! By key, then by number; never equal.
    int Compare(const TItem& other, int) const override {
        ++compares;
        const auto* o = dynamic_cast<const GridItem*>(&other);
        const int k = o ? o->key : 0;
        if (key != k) return key < k ? -1 : 1;
        return ObjID < other.ObjID ? -1 : 1;
    }
    uint32_t RowColor() const override { return colour; }
    bool IsAvailable() const override { return available; }
    bool IsShown() const override { return shown; }
    std::string Name() const override { return cells.count(2) ? cells.at(2) : std::to_string(ObjID); }
    TItem* Organ() const override { return organ; }
    TItem* OwnerInstrument() const override { return instrument ? instrument : TItem::OwnerInstrument(); }
    std::optional<std::string> ActName(int n) const override {
        const auto it = actions.find(n);
        return it == actions.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<std::string> DefaultActionCaption() const override { return defaultCaption; }
    void DoAction(int n) override { done.push_back(n); }
    void DefaultAction() override { done.push_back(0); }
    void RequestDelete() override { deleteAsked = true; }
    bool MayDelete() const override { return mayDelete; }
    void Properties() override { done.push_back(-1); }
    void AddItem() override { done.push_back(-2); }
    //! It carries out what its captions offer, its properties and new items,
    //! but for what a test marks as not carried out.
    bool Offers(TItemEntry entry, int n) const override {
        if (notCarried.count({entry, n})) return false;
        return entry == TItemEntry::Properties || entry == TItemEntry::AddItem || TItem::Offers(entry, n);
    }
    std::set<std::pair<TItemEntry, int>> notCarried;

    std::map<int, std::string> cells;
    //! Codes the item's class leaves out (set before the columns are made).
    std::set<int> hidden;
    int key = 0;
    //! The number a link column the test adds keys on.
    uint32_t linked = 0;
    uint32_t colour = 0;
    bool available = false;
    //! Shown as a row of its group's windows (set before it is added).
    bool shown = true;
    TItem* organ = nullptr;
    TItem* instrument = nullptr;
    std::map<int, std::string> actions;
    std::optional<std::string> defaultCaption;
    std::vector<int> done;
    bool deleteAsked = false;
    //! The user may ask for its deletion (an item of the user's own).
    bool mayDelete = true;
    //! Comparisons made between test items, for tests that bound them.
    static inline long compares = 0;

private:
    TWndType type_;
    uint16_t code_;
};

//! The class of a window type, registered under a code of its own.
template <TWndType W, uint16_t Code>
class ItemOf final : public GridItem {
public:
    static constexpr uint16_t Type = Code;
    explicit ItemOf(TOpList* options) : GridItem(options, W, Code) {}
    ItemOf(uint32_t id, TItemGroup* group) : GridItem(id, group, W, Code) {}
};

//! The object type code of each window type's test class.
constexpr uint16_t CodeOf(int wndType) { return uint16_t(200 + wndType); }

//! Registers the test classes of every window type the tests use.
void RegisterGridClasses();

// ---------------------------------------------------------------- the host

class FakeHost : public IGridHost, public ILayoutStore {
public:
    std::string User() const override { return nick; }
    bool LoggedIn() const override { return loggedIn; }
    int SessionKind() const override { return sessionKind; }
    bool FirstUpdatePending() const override { return firstUpdatePending; }
    bool IsOperMakler() const override { return operMakler; }
    bool IsBrokAdmin() const override { return brokAdmin; }
    uint32_t UserFirmId() const override { return firmId; }
    int32_t ServerTime() const override { return serverTime; }
    bool GradationOff() const override { return gradationOff; }
    bool AllTradeAccountsShown() const override { return allAccounts; }
    const IGridFacts* Facts() const override { return facts; }

    ILayoutStore& Layout() override { return *this; }
    int ReadInt(const std::string& section, const std::string& key, int def) const override {
        ++reads;
        const auto s = ini.find(section);
        if (s == ini.end()) return def;
        const auto k = s->second.find(key);
        return k == s->second.end() ? def : k->second;
    }
    bool WriteInts(const std::string& section, const std::vector<std::pair<std::string, int>>& values) override {
        bool changed = false;
        for (const auto& [key, value] : values) {
            auto& slot = ini[section][key];
            changed = changed || slot != value || !written.count(section + "/" + key);
            slot = value;
            written.insert(section + "/" + key);
        }
        if (changed) ++fileWrites;
        return true;
    }

    std::vector<std::string> LoadTabs() const override { return tabs; }
    bool SaveTab(const std::string& name, int position) override {
        if (std::find(tabs.begin(), tabs.end(), name) == tabs.end()) tabs.push_back(name);
        positions[name] = position;
        return true;
    }
    void CleanTabPos() override { positions.clear(); }
    bool RenameTab(const std::string& from, const std::string& to) override {
        for (auto& t : tabs)
            if (t == from) t = to;
        for (auto& [id, sheet] : sheets)
            if (sheet == from) sheet = to;
        renames.emplace_back(from, to);
        return true;
    }
    void RemoveTab(const std::string& name) override {
        tabs.erase(std::remove(tabs.begin(), tabs.end(), name), tabs.end());
        removed.push_back(name);
    }
    std::string FindTabOfInstr(uint32_t id) const override {
        const auto it = sheets.find(id);
        return it == sheets.end() ? "0" : it->second;
    }
    std::map<uint32_t, std::string> InstrumentSheets() const override { return sheets; }
    bool SaveIDInstrInTab(const std::string& sheet, uint32_t id) override {
        sheets[id] = sheet;
        return true;
    }
    void SavePlacement(QWidget*) override { ++placementsSaved; }

    bool IsActiveChild(const QWidget*) const override { return active; }
    void SetCurInstr(TItem* instrument) override {
        curInstr = instrument;
        curInstrId = instrument ? instrument->ObjID : 0;
        ++curInstrTold;
    }
    bool TradeCommandEnabled(TGridTradeKey key) const override { return enabled.count(key) > 0; }
    void RunTradeCommand(TGridTradeKey key) override { trades.push_back(key); }
    void RequestPleaseWait() override { ++pleaseWaits; }
    void ContextHelp(int context) override { helps.push_back(context); }
    TClientGeometry ClientGeometry() const override { return geometry; }
    void SendPrivateData(uint32_t objId) override { privateData.push_back(objId); }
    void SendDealReport(const TDealReportRequest& request) override { reports.push_back(request); }

    std::string nick = "trader";
    bool loggedIn = true;
    int sessionKind = 1;
    bool firstUpdatePending = false;
    bool operMakler = false, brokAdmin = false;
    uint32_t firmId = 0;
    int32_t serverTime = 0;
    bool gradationOff = false;
    bool allAccounts = false;
    const IGridFacts* facts = nullptr;
    std::map<std::string, std::map<std::string, int>> ini;
    std::set<std::string> written;
    int fileWrites = 0;
    mutable int reads = 0;
    std::vector<std::string> tabs;
    std::map<std::string, int> positions;
    std::map<uint32_t, std::string> sheets;
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> removed;
    int placementsSaved = 0;
    bool active = true;
    TItem* curInstr = nullptr;
    uint32_t curInstrId = 0;
    //! How often the main window was told of the current instrument.
    int curInstrTold = 0;
    std::set<TGridTradeKey> enabled;
    std::vector<TGridTradeKey> trades;
    int pleaseWaits = 0;
    std::vector<int> helps;
    TClientGeometry geometry{1200, 1000, 800};
    std::vector<uint32_t> privateData;
    std::vector<TDealReportRequest> reports;
};

// ---------------------------------------------------------------- the main window

//! Hands every notice to the open grid windows as the main window does:
//! to each window of the group's type that shows the group (and the
//! favourites window for instruments); a linked item's change to every
//! window.
class FakeDesk final : public testenv::NullMainServices {
public:
    FakeDesk() { previous_ = InstallPart(&TSessionParts::MainServices, this); }
    ~FakeDesk() override { InstallPart(&TSessionParts::MainServices, previous_); }

    void Open(TMDIChild* window) { windows.emplace_back(window); }

    void DoChildAction(TChildAction action, TItemGroup* group, TItem* item) override;
    void DoChildInvalidate(int wndType, uint32_t gid) override {
        for (const auto& w : windows)
            if (w && w->WndType() == wndType && (gid == 0 || w->GroupKey() == 0 || w->GroupKey() == gid))
                w->BeforeInvalidate();
    }
    void DoLinkedChange(TItem& item) override {
        const auto snapshot = windows;
        for (const QPointer<TMDIChild>& w : snapshot)
            if (w) w->LinkedChanged(item.WndType(), item.ObjID);
    }
    void SetChildrenRow(int wndType, int row) override {
        const auto snapshot = windows;
        for (const QPointer<TMDIChild>& w : snapshot)
            if (w && w->WndType() == wndType) w->SetCurrentRow(row);
    }
    void ReshowMMQuotes(TItem&) override {}
    void OpenWindow(TItemGroup&, bool) override {}
    bool Started() const override { return true; }
    bool Hidden() const override { return pleaseWaitClosed; }
    bool ActiveChild(uint32_t& gid) const override {
        gid = 0;
        return false;
    }
    void ShowChild(int wndType, TItemGroup* group, int, int) override {
        shown.emplace_back(wndType, group ? group->GID : 0);
    }

    std::vector<QPointer<TMDIChild>> windows;
    std::vector<std::pair<int, uint32_t>> shown;
    bool pleaseWaitClosed = true;

private:
    IMainServices* previous_;
};

// ---------------------------------------------------------------- the fixture

//! The trading objects' own market, sector, group and instrument, placed as
//! the server places them, and the instrument's deals group (of the test's
//! deal class).
struct TMarketChain {
    TMarket* market = nullptr;
    TSector* sector = nullptr;
    TGroup* group = nullptr;
    TCurInstr* instrument = nullptr;
    TItemGroup* deals = nullptr;
};

//! The test classes registered, the user a trader, a host and a desk; groups
//! made here are freed with the fixture, and nothing is left registered.
class GridFixture : public ::testing::Test {
protected:
    //! The session that holds the user's kind and the server's clock.
    testenv::ContextSession ownSession_;
    void SetUp() override;
    void TearDown() override;

    //! A root group of a window type (freed by the fixture).
    TItemGroup* MakeGroup(uint32_t gid, int wndType, TItem* owner = nullptr);
    //! A market chain under root group 2 (made here when missing), its
    //! groups numbered from `firstGid`.
    TMarketChain MakeMarketChain(uint32_t firstGid, uint32_t firstId);
    //! Destroys a group made here now (its items go with it).
    void DropGroup(TItemGroup* group);
    //! A new item of the window type's class in a group, with its name cell
    //! and sort key; the group's Add tells the open windows.
    GridItem* Add(TItemGroup& group, uint32_t id, int key, const std::string& name = {},
                  const std::function<void(GridItem&)>& before = {});
    //! Deletes an item from its group (the windows are told, then it is freed).
    void Delete(TItemGroup& group, uint32_t id) { group.DeleteById(id, true); }
    //! Tells the windows that an item changed, as a read does.
    void Change(GridItem& item) { MainServices().DoChildAction(caItemChanged, item.Group(), &item); }
    //! A window over a group (or the whole type), opened and told of notices.
    std::unique_ptr<TMDIChild> Open(int wndType, TItemGroup* group = nullptr, uint32_t ownerFilter = 0);
    //! Runs the event loop until nothing is due (flushes and fills).
    static void Settle(TMDIChild* window = nullptr);

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    FakeHost host;
    FakeDesk desk;

private:
    std::vector<std::unique_ptr<TItemGroup>> groups_;
    uint8_t userType_ = 0;
    int langRus_ = 1;
};

//! The texts of a window's rows in one column (by code).
std::vector<std::string> Column(const TMDIChild& window, int code);
//! The numbers of a window's rows.
std::vector<uint32_t> RowIds(const TMDIChild& window);

}  // namespace gridtest
