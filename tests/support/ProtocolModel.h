#pragma once
// A small model of the server's objects for the protocol's tests: one item
// class per kind that the login, the refresh and the requests meet, under the
// real object type codes and window types, each with the same fields after
// the two placeholders every class opens with:
//
//   bit 2  name   text   column 2
//   bit 3  code   text   columns 3 (a user's nick) and 4 (a market's code)
//   bit 4  value  long   a calendar day's date, a deal's trade-library key,
//                        an order's transit order
//   bit 5  flags  char   1 trade library, 2 administrator, 4 broker mark,
//                        8 "Fizik", 16 not a working day
//   bit 6  child  long   the id of the sub-group (kinds that own one)
//
// Every field is sent in creates and changes and read from full objects and
// updates; what a request sends is what the "dialog" (Dialog()) holds. The
// letters of the server are written with Object() and Change().
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/Column.h"
#include "core/Controls.h"
#include "core/CurrentUser.h"
#include "core/Item.h"
#include "core/Mask.h"
#include "core/ItemReg.h"
#include "core/Option.h"
#include "core/Packet.h"
#include "core/RootGroups.h"
#include "core/ScalarOptions.h"
#include "core/TradeLibraryKeys.h"
#include "core/WndInfo.h"

namespace protomodel {

enum Flag : char { fDll = 1, fAdmin = 2, fMakler = 4, fFizik = 8, fNonWorking = 16 };

class Edit final : public ITextCtl {
public:
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    std::string text;
};

//! What the dialog of any model class holds: requests send it.
struct DialogValues {
    Edit name, code;
    int32_t value = 0;
    char flags = 0;
};
inline DialogValues& Dialog() {
    static DialogValues dialog;
    return dialog;
}

class TextColumn final : public TColumn1 {
public:
    TextColumn(int code, const std::string* text) : TColumn1(code, ColShowAlways, ColKindText, 10), text_(text) {}
    std::string Text() const override { return *text_; }

private:
    const std::string* text_;
};

class Thing : public TItem,
              public ICalendarDay,
              public IUserFlags,
              public IFirmCode,
              public ITradeLibraryKey,
              public ILinkedTransit {
public:
    using TItem::TItem;

    void DefineOptions() override {
        TItem::DefineOptions();
        TOpList& list = *Options();
        const int all = ofCreate | ofFull | ofChange | ofUpdate;
        list.Emplace<TStrOption>(&Thing::name, 60, &Dialog().name, all);
        list.Emplace<TStrOption>(&Thing::code, 60, &Dialog().code, all);
        list.Emplace<TIDOption>(&Thing::value, &Dialog().value, all);
        list.Emplace<TCharOption>(&Thing::flags, &Dialog().flags, all);
        if (ChildType()) list.Emplace<TGIDOption>(&Thing::childGid, &Thing::child, ChildType(), ofFull);
    }
    void DefineColumns() override {
        AddCol(std::make_unique<TextColumn>(2, &name));
        AddCol(std::make_unique<TextColumn>(3, &code));
        AddCol(std::make_unique<TextColumn>(4, &code));
    }
    //! The window type of the sub-group, 0 for kinds without one.
    virtual int ChildType() const { return 0; }
    TItemGroup* PosAccGroup() const override { return WndType() == wtTrdAccounts ? child : nullptr; }
    void OnActionFailed() override { ++failures; }

    int32_t CalendarDate() const override { return value; }
    bool NonWorking() const override { return flags & fNonWorking; }
    bool DllFlag() const override { return flags & fDll; }
    bool AdminFlag() const override { return flags & fAdmin; }
    bool MaklerFlag() const override { return flags & fMakler; }
    std::string FirmCode() const override { return code; }
    bool FizikFlag() const override { return flags & fFizik; }
    int32_t TradeLibraryKey() const override { return value; }
    uint32_t LinkedTransitId() const override { return static_cast<uint32_t>(value); }

    std::string name, code;
    int32_t value = 0;
    char flags = 0;
    int32_t childGid = 0;
    TItemGroup* child = nullptr;
    int failures = 0;
};

template <TWndType W, uint16_t Code, int Child = 0>
class Kind final : public Thing {
public:
    static constexpr uint16_t TypeCode = Code;
    using Thing::Thing;
    TWndType WndType() const override { return W; }
    uint16_t ObjType() const override { return Code; }
    int ChildType() const override { return Child; }
};

// The kinds, by their object type codes.
using Market = Kind<wtMarkets, 17, wtInstruments>;
using Instrument = Kind<wtInstruments, 48, wtOrders>;
using Order = Kind<wtOrders, 53>;
using BOrder = Kind<wtPrelimOrders, 97>;
using Currency = Kind<wtCurrencies, 50>;
using Trader = Kind<wtUsers, 7>;
using Firm = Kind<wtFirms, 34>;
using Organ = Kind<wtOrgans, 44>;
using TradeAccount = Kind<wtTrdAccounts, 23, wtPosAccounts>;
using PosAccount = Kind<wtPosAccounts, 25>;
using CalendarDay = Kind<wtSchedule, 91>;
using Transit = Kind<wtTransit, 82>;
using Deal = Kind<wtDeals, 27>;
using Graf = Kind<wtGraf, 99>;

//! Registers every kind and builds their option lists.
inline void RegisterKinds() {
    TItemReg::Register(std::make_unique<TReg<Market>>());
    TItemReg::Register(std::make_unique<TReg<Instrument>>());
    TItemReg::Register(std::make_unique<TReg<Order>>());
    TItemReg::Register(std::make_unique<TReg<BOrder>>());
    TItemReg::Register(std::make_unique<TReg<Currency>>());
    TItemReg::Register(std::make_unique<TReg<Trader>>());
    TItemReg::Register(std::make_unique<TReg<Firm>>());
    TItemReg::Register(std::make_unique<TReg<Organ>>());
    TItemReg::Register(std::make_unique<TReg<TradeAccount>>());
    TItemReg::Register(std::make_unique<TReg<PosAccount>>());
    TItemReg::Register(std::make_unique<TReg<CalendarDay>>());
    TItemReg::Register(std::make_unique<TReg<Transit>>());
    TItemReg::Register(std::make_unique<TReg<Deal>>());
    TItemReg::Register(std::make_unique<TReg<Graf>>());
    TItemReg::DefineAllOptions();
}

//! Registers the kinds for the life of the object and frees every class,
//! list and item it leaves.
class Registered {
public:
    Registered() {
        Dialog() = DialogValues{};
        RegisterKinds();
    }
    ~Registered() {
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
    }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;
};

//! The fields of a model object as a full object carries them.
struct Fields {
    Fields(std::string n = {}, std::string c = {}, int32_t v = 0, char f = 0, int32_t ch = 0)
        : name(std::move(n)), code(std::move(c)), value(v), flags(f), child(ch) {}
    std::string name, code;
    int32_t value;
    char flags;
    int32_t child;  // written only for kinds that own a sub-group
};

//! Writes a model object's fields (full object) after what the packet
//! holds; the placeholders' bits are never set, so they take no room.
inline void PutFields(TPacket& packet, const Fields& f, bool hasChild) {
    packet.PutText(f.name);
    packet.PutText(f.code);
    packet.PutLong(f.value);
    packet.PutChar(f.flags);
    if (hasChild) packet.PutLong(f.child);
}

//! A letter body under construction.
class Body {
public:
    Body() { packet_.SetBody(&block_); }
    Body& Char(int v) {
        packet_.PutChar(static_cast<char>(v));
        return *this;
    }
    Body& Word(unsigned v) {
        packet_.PutWord(static_cast<uint16_t>(v));
        return *this;
    }
    Body& Long(int64_t v) {
        packet_.PutLong(static_cast<int32_t>(v));
        return *this;
    }
    Body& Double(double v) {
        packet_.PutDouble(v);
        return *this;
    }
    Body& Text(const std::string& v) {
        packet_.PutText(v);
        return *this;
    }
    Body& Mask(std::initializer_list<int> bits) {
        TMask mask;
        for (int b : bits) {
            mask.SetPos(b);
            mask.Set();
        }
        packet_.PutMask(mask);
        return *this;
    }
    Body& Object(const Fields& f, bool hasChild) {
        PutFields(packet_, f, hasChild);
        return *this;
    }
    TPacket& Packet() { return packet_; }
    //! The frame: length word and body.
    TData Frame() const { return TData::FromBody(block_.Body(), block_.BodyLength()); }
    std::vector<uint8_t> Bytes() const { return {block_.Body(), block_.Body() + block_.BodyLength()}; }

private:
    TData block_{40000};
    TPacket packet_;
};

//! The server's create letter (4, code 1) of a model object.
inline Body Create(uint32_t gid, uint32_t id, int32_t version, uint16_t type, const Fields& f, bool hasChild = false) {
    Body b;
    b.Char(4).Long(gid).Long(id).Long(version).Char(1).Word(type).Object(f, hasChild);
    return b;
}

}  // namespace protomodel
