#pragma once
// The item type registry: every class the server can send has an object
// type code, and the registry maps each code (0..255) to the registry object
// of its class, which holds the class's prototype and shared option list and
// makes new items of the class.
//
// Classes are registered by one explicit, ordered call at start-up (and by
// tests), never from static initialisers: a wrong or duplicate code must
// reach the start-up's error handling, not std::terminate.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/Item.h"

class ILetterFields;
class TItemGroup;
class TMask;
class TOpList;

class TItemReg {
public:
    static constexpr unsigned TableSize = 256;

    virtual ~TItemReg();
    TItemReg(const TItemReg&) = delete;
    TItemReg& operator=(const TItemReg&) = delete;

    //! A new item of the class for a number and group, ready to be read;
    //! no group raises in the item's constructor.
    virtual TItemPtr New(uint32_t objId, TItemGroup* group) = 0;

    TItem* Proto() const { return prototype_.get(); }
    TOpList* Options() const { return options_.get(); }

    //! Enters a registry object under its prototype's object type code.
    //! A code of 256 or more raises Exception "Wrong ObjType in
    //! TItemReg::Register()", a taken one "Duplicate ObjType in
    //! TItemReg::Register()"; the object is dropped then.
    static void Register(std::unique_ptr<TItemReg> reg);
    //! The item's DefineColumns.
    static void InitColumns(TItem& item);
    //! Gives a live item its columns as its class's registry object does
    //! (one allocation, sized by the items made before); an item of an
    //! unregistered code gets them from DefineColumns alone.
    static void MakeColumnsOf(TItem& item);
    //! DefineOptions of every registered prototype, in code order 0..255.
    //! Run once, after the forms whose controls the descriptors bind exist.
    static void DefineAllOptions();
    //! The registry object of a code; nullptr for an unregistered code or
    //! one of 256 and above.
    static TItemReg* Find(unsigned code);
    static TItem* Prototype(unsigned code);
    static TItemPtr NewItem(unsigned code, uint32_t objId, TItemGroup* group);
    //! Frees every registry object, prototypes and option lists. For the
    //! end of the program, after groups and window-type lists are gone, and
    //! for tests.
    static void ReleaseAll();

protected:
    TItemReg() = default;
    //! Makes the option list and the prototype and gives it its columns.
    void Build(const std::function<TItem*(TOpList*)>& makePrototype);
    //! Gives a new item the class's option list and its live columns, or
    //! leaves these to be made when asked for, as the class chooses.
    TItemPtr Finish(TItemPtr item);
    //! The live columns of an item of the class.
    void MakeColumns(TItem& item);

private:
    std::unique_ptr<TOpList> options_;
    std::unique_ptr<TItem> prototype_;
    //! The most bytes the columns of one item of the class asked for.
    std::atomic<std::size_t> columnBytes_{0};
};

//! The registry object of item class T: T(TOpList*) makes the prototype,
//! T(uint32_t, TItemGroup*) a live item.
template <class T>
class TReg final : public TItemReg {
public:
    TReg() {
        Build([](TOpList* options) -> TItem* { return new T(options); });
    }
    TItemPtr New(uint32_t objId, TItemGroup* group) override { return Finish(TItemPtr(new T(objId, group))); }
};

//! One row of the table of object type codes: the code, the class's name
//! and the window type its items answer.
struct TItemTypeCode {
    uint16_t code;
    const char* className;
    TWndType wndType;
};
//! The object type codes of every class the server can send, ascending.
std::span<const TItemTypeCode> ItemTypeCodes();
//! The start-up check: the codes of the list that have no class, or whose
//! prototype answers another window type than the table gives.
std::vector<uint16_t> MissingItemClasses(std::span<const uint16_t> expected);

//! One unit's registration: registers the unit's item classes in its order.
using TItemClassUnit = void (*)();
//! The one registration call of the start-up (and of tests): runs the units
//! in the order given, then checks that every expected code has its class
//! with the window type of the table. A registration error passes on as it
//! is; a missing or misplaced class raises Exception "Item classes missing:"
//! followed by the codes, each after a blank.
void RegisterItemClasses(std::span<const TItemClassUnit> units, std::span<const uint16_t> expected);

// The road of incoming objects. The connection passes the letter's field
// operations and its mask; what it does with the answer is its own.

//! A create letter: makes the item of the code in the group, reads it as a
//! full object and adds it. Answers false (and keeps nothing) when the code
//! has no class or the group refuses the item. When reading fails, the new
//! item and any sub-group it made are freed before the error goes on.
bool ReceiveNewItem(unsigned code, uint32_t objId, int32_t version, TItemGroup& group, TMask& mask,
                    ILetterFields& letter);
//! A change letter whose mask is already read: stores the version and reads
//! the change. When reading fails the version becomes 0, so that the next
//! refresh fetches the item again, and the error goes on.
void ReceiveChange(TItem& item, int32_t version, ILetterFields& letter);
