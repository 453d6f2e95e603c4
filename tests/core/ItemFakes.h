#pragma once
// Test doubles of the item framework: a recording main window that keeps
// the rows every grid window would show (and touches each item it is told
// about, so a freed one trips the address sanitizer), a recording protocol
// layer, a scripted letter, small test item classes and a fixture that
// leaves no group, list or registry behind. The model of markets,
// instruments and orders that arrive as letters is tests/support/TestMarket.h.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/Column.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/LetterFields.h"
#include "core/MainServices.h"
#include "core/Option.h"
#include "core/ProtocolServices.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestMarket.h"
#include "tests/support/NullCore.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

namespace itemtest {

//! The main window as a recorder. It keeps, per group, the rows a grid
//! window would hold, and reports any item freed while still a row.
class RecordingMain final : public testenv::NullMainServices {
public:
    struct Action {
        TChildAction action;
        TItemGroup* group;
        TItem* item;
        uint32_t objId;  // read at the time of the call
        bool whole;      // the item (if any) was a live test item then
    };
    RecordingMain() { previous_ = InstallPart(&TSessionParts::MainServices, this); }
    ~RecordingMain() override { InstallPart(&TSessionParts::MainServices, previous_); }

    void DoChildAction(TChildAction action, TItemGroup* group, TItem* item) override {
        actions.push_back({action, group, item, item ? item->ObjID : 0, !item || testmarket::ModelItem::IsWhole(item)});
        if (item) (void)item->Name();  // a freed item trips the sanitizer here
        switch (action) {
        case caItemAdded: rows[group].insert(item); break;
        case caItemDeleted: rows[group].erase(item); break;
        case caGroupReset: rows.erase(group); break;
        default: break;
        }
        if (onAction) onAction(actions.back());
    }
    void DoChildInvalidate(int wndType, uint32_t gid) override { invalidates.emplace_back(wndType, gid); }
    void DoLinkedChange(TItem& item) override {
        linked.emplace_back(item.WndType(), item.ObjID);
        if (relinkLinked) testenv::NullMainServices::DoLinkedChange(item);
    }
    void ReshowMMQuotes(TItem& quote) override { reshown.push_back(quote.ObjID); }
    void OpenWindow(TItemGroup& group, bool testSavedList) override {
        opened.push_back({group.GID, testSavedList});
    }
    bool Started() const override { return started; }
    bool Hidden() const override { return hidden; }
    bool ActiveChild(uint32_t& gid) const override {
        gid = activeGid;
        return active;
    }

    //! True when some grid window still shows the item.
    bool Shows(const TItem* item) const {
        for (const auto& [group, set] : rows)
            if (set.count(const_cast<TItem*>(item))) return true;
        return false;
    }
    //! Actions of one kind, by number.
    std::vector<uint32_t> Ids(TChildAction action, const TItemGroup* group = nullptr) const {
        std::vector<uint32_t> ids;
        for (const Action& a : actions)
            if (a.action == action && (!group || a.group == group)) ids.push_back(a.objId);
        return ids;
    }

    //! Runs after each action is recorded; a test makes a grid window fail.
    std::function<void(const Action&)> onAction;
    std::vector<Action> actions;
    std::vector<std::pair<int, uint32_t>> invalidates;
    //! Linked items' changes (window type, number); each also redraws the
    //! rows of the columns showing it, as the services' own body does,
    //! unless relinkLinked is off.
    std::vector<std::pair<int, uint32_t>> linked;
    bool relinkLinked = true;
    std::vector<uint32_t> reshown;
    //! Groups whose window was asked to open, with the saved-list test.
    std::vector<std::pair<uint32_t, bool>> opened;
    std::map<TItemGroup*, std::set<TItem*>> rows;
    bool started = false;
    bool hidden = true;
    bool active = false;
    uint32_t activeGid = 0;

private:
    IMainServices* previous_;
};

class RecordingProtocol final : public testenv::NullProtocolServices {
public:
    RecordingProtocol() { previous_ = InstallPart(&TSessionParts::ProtocolServices, this); }
    ~RecordingProtocol() override { InstallPart(&TSessionParts::ProtocolServices, previous_); }
    void ProcGetItem(uint32_t gid, uint32_t objId, int32_t version) override {
        getItems.push_back({gid, objId, static_cast<uint32_t>(version)});
    }
    void ProcDelAction(TItem& item) override { delActions.push_back(item.ObjID); }
    void ItemDeleted(TItem& item) override { deletedItems.push_back(&item); }
    void GroupDeleted(TItemGroup& group) override { deletedGroups.push_back(&group); }

    std::vector<std::vector<uint32_t>> getItems;
    std::vector<uint32_t> delActions;
    std::vector<TItem*> deletedItems;
    std::vector<TItemGroup*> deletedGroups;

private:
    IProtocolServices* previous_;
};

//! A letter that serves scripted values. Each read takes the next value when
//! it has the reader's type (else reads nothing, as a clear mask bit does);
//! a Fail entry raises the codec's error when it is reached.
class ScriptLetter final : public ILetterFields {
public:
    struct Fail {};
    using Value = std::variant<int32_t, char, std::string, Fail>;
    explicit ScriptLetter(std::vector<Value> values = {}) : values_(values.begin(), values.end()) {}
    TMask* ReadMask() override { return nullptr; }
    MaskedPacketFields* PacketFields() override { return nullptr; }

    void PutChar(char) override {}
    void PutWord(uint16_t) override {}
    void PutLong(int32_t value) override { written.push_back(value); }
    void PutFix2(double) override {}
    void PutFix4(double) override {}
    void PutText(std::string_view) override {}
    void PutVP(double, int32_t) override {}
    void PutDT(int32_t, int32_t) override {}
    void PutMultiChar(std::span<const char, 8>) override {}
    void PutMultiChar2(std::span<const char, 7>) override {}

    void GetChar(char& place) override { Take(place); }
    void GetWord(uint16_t&) override {}
    void GetLong(int32_t& place) override { Take(place); }
    void GetFix2(double&) override {}
    void GetFix4(double&) override {}
    void GetText(std::string& place) override { Take(place); }
    void GetVP(double&, int32_t&) override {}
    void GetDT(int32_t&, int32_t&) override {}
    void GetMultiChar(std::span<char, 8>) override {}
    void GetMultiChar2(std::span<char, 7>) override {}

    std::vector<int32_t> written;

private:
    template <class T>
    void Take(T& place) {
        if (values_.empty()) return;
        if (std::holds_alternative<Fail>(values_.front())) throw EPacketBadLong("Bad long in packet");
        if (auto* value = std::get_if<T>(&values_.front())) {
            place = *value;
            values_.pop_front();
        }
    }
    std::deque<Value> values_;
};

//! A text column over a text field of its item.
class TextColumn final : public TColumn1 {
public:
    TextColumn(uint8_t code, const std::string* text) : TColumn1(code, ColShowAlways, ColKindText, 10), text_(text) {}
    std::string Text() const override { return *text_; }

private:
    const std::string* text_;
};

//! A long field descriptor reading into an int member of the item.
class LongOption final : public TOption {
public:
    LongOption(std::function<int32_t&(TItem&)> field, int flags) : TOption(flags), field_(std::move(field)) {}
    void ItemToControls(TItem&) override {}
    bool Changed(const TItem&) const override { return false; }
    void ReadFrom(ILetterFields& letter, TItem& item, int) override { letter.GetLong(field_(item)); }
    void WriteTo(ILetterFields& letter) const override { letter.PutLong(0); }
    void ControlsToItem(TItem&) override {}

private:
    std::function<int32_t&(TItem&)> field_;
};

//! A descriptor that makes the owner's sub-group when it reads its id, as
//! the sub-group descriptor does.
class SubGroupOption final : public TOption {
public:
    explicit SubGroupOption(int wndType) : TOption(ofFull), wndType_(wndType) {}
    void ItemToControls(TItem&) override {}
    bool Changed(const TItem&) const override { return false; }
    void ReadFrom(ILetterFields& letter, TItem& item, int) override {
        int32_t gid = 0;
        letter.GetLong(gid);
        if (gid == 0 || item.SubGroupCount() > 0) return;
        item.AddSubGroup(new TItemGroup(static_cast<uint32_t>(gid), wndType_, &item));
    }
    void WriteTo(ILetterFields&) const override {}
    void ControlsToItem(TItem&) override {}

private:
    int wndType_;
};

//! What every test item keeps: a name (column 2) and a place among the
//! whole model items (testmarket::ModelItem), a number read from letters,
//! and how often it arrived.
class TestItemBase : public testmarket::ModelItem {
public:
    using ModelItem::ModelItem;
    void Arrived() override { ++arrived; }

    int32_t value = 0;
    int arrived = 0;
};

//! A test item class of a window type and object type code; its letters
//! carry the value (and, with a sub-group type, the id of its sub-group).
template <TWndType W, uint16_t Code, int SubGroupType = 0>
class TestItem : public TestItemBase {
public:
    using TestItemBase::TestItemBase;
    TWndType WndType() const override { return W; }
    uint16_t ObjType() const override { return Code; }
    void DefineOptions() override {
        TItem::DefineOptions();
        TOpList& list = *Options();  // a plain reference keeps Emplace non-dependent for every compiler
        list.Emplace<LongOption>([](TItem& item) -> int32_t& { return static_cast<TestItemBase&>(item).value; },
                                 ofFull | ofUpdate);
        if constexpr (SubGroupType != 0) list.Emplace<SubGroupOption>(SubGroupType);
        DefineOrder().push_back(Code);
    }
    static std::vector<uint16_t>& DefineOrder() {
        static std::vector<uint16_t> order;
        return order;
    }
};

// Classes shaped like the real ones: markets own sector groups, sectors own
// instrument groups, instruments, orders and B-orders, market-maker quotes.
using Market = TestItem<wtMarkets, 17, wtSectors>;
using Sector = TestItem<wtSectors, 15, wtInstruments>;
using Instrument = TestItem<wtInstruments, 48>;
using Order = TestItem<wtOrders, 53>;
using BOrder = TestItem<wtPrelimOrders, 97>;
using MMQuote = TestItem<wtMMQuots, 95>;
using Firm = TestItem<wtFirms, 34>;
using PosAcc = TestItem<wtPosAccounts, 25>;
using TrdAcc = TestItem<wtTrdAccounts, 23>;

//! A class ordered by its value alone: two of one value compare equal, as a
//! class without a last resort would.
template <TWndType W, uint16_t Code>
class ByValueOf final : public TestItem<W, Code> {
public:
    using TestItem<W, Code>::TestItem;
    int Compare(const TItem& other, int) const override {
        const int32_t theirs = static_cast<const ByValueOf&>(other).value;
        return this->value < theirs ? -1 : this->value > theirs ? 1 : 0;
    }
};
using ByValue = ByValueOf<wtInstruments, 48>;
//! The same in a list that places its groups' arrivals when asked.
using OrderByValue = ByValueOf<wtOrders, 53>;

//! Makes a test item in a group (with its options and columns when its
//! class is registered, bare otherwise).
template <class T>
T* Make(uint32_t objId, TItemGroup* group, const std::string& name = {}) {
    T* item = new T(objId, group);
    item->DefineColumns();
    item->name = name;
    return item;
}

//! Installs the recorders; at the end frees the groups the test made (in
//! reverse order), every window-type list with its items and the registry.
class ItemModel : public ::testing::Test {
protected:
    void SetUp() override {
        testenv::SetUserType(utNone);
        whole_ = TestItemBase::WholeCount();
    }
    void TearDown() override {
        while (!roots_.empty()) {
            delete roots_.back();
            roots_.pop_back();
        }
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        ClearGroupPaths();
        TestItemBase::OnDestroy() = nullptr;
        EXPECT_TRUE(GroupMap().empty());
        EXPECT_EQ(TestItemBase::WholeCount(), whole_) << "test items leaked";
        testenv::SetUserType(utNone);
    }
    //! A root group the fixture frees.
    TItemGroup* Root(uint32_t gid, int wndType) {
        roots_.push_back(new TItemGroup(gid, wndType, nullptr));
        return roots_.back();
    }
    //! Frees a root group now.
    void DropRoot(TItemGroup* group) {
        std::erase(roots_, group);
        delete group;
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    RecordingMain main;
    RecordingProtocol protocol;

private:
    std::vector<TItemGroup*> roots_;
    std::size_t whole_ = 0;
};

}  // namespace itemtest
