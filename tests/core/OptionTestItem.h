#pragma once
// A test item class with one field descriptor of every kind, and the dialog
// (fake controls, bound variables) its descriptors bind to.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/CompoundOptions.h"
#include "core/Item.h"
#include "core/Option.h"
#include "core/ScalarOptions.h"
#include "tests/core/OptionFakes.h"

namespace optest {

//! A block embedded in the item, as trading parameters are in instruments.
struct VolumeBlock {
    double Value = 0;
    std::int32_t Count = 0;
    bool operator==(const VolumeBlock&) const = default;
};

class Item : public TItem {
public:
    static constexpr std::uint16_t Type = 250;
    using TItem::TItem;
    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtMessages; }

    //! The owner of a right decides its byte; 0 is a right without owner.
    int OwnerTypeOf() const {
        if (OwnerType == 0) throw Exception("NULL pOwner in TRight::OwnerType()");
        return OwnerType;
    }

    std::int32_t Id = 0;
    std::int32_t SubGid = 0;
    TItemGroup* Sub = nullptr;
    char Rights = 0;
    int OwnerType = 34;
    char Flag = 0;
    char Letter = 0;
    signed char Signed = 0;
    char Radio = 0;
    std::int32_t LongState = 0;
    char State = 0;
    std::string Name;
    std::string Note;
    std::uint8_t Wnd = 0;
    std::int16_t Short = 0;
    std::int32_t Number = 0;
    std::uint32_t Big = 0;
    std::uint8_t Small = 0;
    std::int32_t Time = -1;
    std::int32_t Date = 0;
    double Price = 0;
    double Amount = 0;
    double Shown = 0;
    VolumeBlock Volume;
    std::int32_t DtDate = 0;
    std::int32_t DtTime = 0;
    std::array<char, 7> Seven{};
    std::array<char, 8> Eight{};
    std::int32_t Unbound = 0;
};

//! Positions in the list: two placeholders, then one descriptor per kind.
enum Index {
    iId = 2, iSubGroup, iRights, iFlag, iLetter, iSigned, iRadio, iLongState, iState, iName, iNote, iWnd,
    iShort, iNumber, iBig, iSmall, iTime, iDate, iPrice, iAmount, iShown, iVolume, iDt, iSeven, iEight,
    iUnbound, OptionCount
};

struct Dialog {
    std::int32_t id = 0;
    fakes::Rights rights;
    fakes::Check flag;
    char letter = 0;
    fakes::Edit signedEdit;
    fakes::Radio radio{3};
    fakes::Edit name;
    fakes::Memo note;
    char wnd = 0;
    std::int16_t shortVar = 0;
    fakes::Edit number, big, small;
    fakes::Edit hours, minutes;
    fakes::Edit year, month, day;
    fakes::Edit price, amount, shown;
    fakes::Edit volume, count;
    fakes::Edit dtYear, dtMonth, dtDay, dtHours, dtMinutes;
    std::array<fakes::Check, 7> seven;
    fakes::Check e0, e2, e4, e5, e6, e7;
    fakes::Radio e1{3};
    fakes::Edit e3;
};

constexpr int All = ofCreate | ofFull | ofChange | ofUpdate;
constexpr int NoCreate = ofFull | ofChange | ofUpdate;

//! The item base's placeholders, then the test class's descriptors.
inline void Define(TItem& prototype, TOpList& list, Dialog& d) {
    prototype.TItem::DefineOptions();
    list.Emplace<TIDOption>(&Item::Id, &d.id, All);
    list.Emplace<TGIDOption>(&Item::SubGid, &Item::Sub, wtGroups, ofFull);
    list.Emplace<TRtOption>(&Item::Rights, &Item::OwnerTypeOf, &d.rights, All);
    list.Emplace<TBoolOption>(&Item::Flag, &d.flag, All);
    list.Emplace<TCharOption>(&Item::Letter, &d.letter, All);
    list.Emplace<TCharIntOption>(&Item::Signed, &d.signedEdit, All);
    // Without flag 8: an update's value is read and dropped.
    list.Emplace<TRadioOption>(&Item::Radio, &d.radio, ofCreate | ofFull | ofChange);
    list.Emplace<TLongStatusOption>(&Item::LongState, 1, NoCreate);
    list.Emplace<TStatusOption>(&Item::State, 0, NoCreate);
    list.Emplace<TStrOption>(&Item::Name, 30, &d.name, All);
    list.Emplace<TMemoOption>(&Item::Note, &d.note, All);
    list.Emplace<TWndTypeOption>(&Item::Wnd, d.wnd);
    list.Emplace<TShortOption>(&Item::Short, &d.shortVar, NoCreate);
    list.Emplace<TIntOption>(&Item::Number, &d.number, All);
    list.Emplace<TUINTOption>(&Item::Big, &d.big, All);
    list.Emplace<TUCHAROption>(&Item::Small, &d.small, All);
    list.Emplace<TTimeOption>(&Item::Time, &d.hours, &d.minutes, All);
    list.Emplace<TDateOption>(&Item::Date, &d.year, &d.month, &d.day, All);
    list.Emplace<TFix2Option>(&Item::Price, &d.price, All);
    list.Emplace<TFix4Option>(&Item::Amount, &d.amount, All);
    list.Emplace<TFix4DispOption>(&Item::Shown, &d.shown, All);
    list.Emplace<TVPOption>(FieldRef<double>(&Item::Volume, &VolumeBlock::Value),
                            FieldRef<std::int32_t>(&Item::Volume, &VolumeBlock::Count), &d.volume, &d.count, All);
    list.Emplace<TDTOption>(&Item::DtDate, &Item::DtTime, &d.dtYear, &d.dtMonth, &d.dtDay, &d.dtHours,
                            &d.dtMinutes, All);
    std::array<ICheckCtl*, 7> boxes{};
    for (size_t i = 0; i < boxes.size(); ++i) boxes[i] = &d.seven[i];
    list.Emplace<TMultiCharOption2>(&Item::Seven, boxes, All);
    list.Emplace<TMultiCharOption>(&Item::Eight, &d.e0, &d.e1, &d.e2, &d.e3, &d.e4, &d.e5, &d.e6, &d.e7, All);
    // Built without its edit: read from the server, never sent.
    list.Emplace<TIntOption>(&Item::Unbound, nullptr, All);
}

//! The class's list, its prototype and its dialog.
struct Model {
    TOpList list;
    Dialog dialog;
    Item prototype{&list};
    Model() { Define(prototype, list, dialog); }
    //! A working item of the class (no group), as a dialog makes one.
    std::unique_ptr<Item> NewItem() { return std::make_unique<Item>(&list); }
};

//! What an item's fields should hold, one per descriptor kind (the
//! sub-group's id and the owner type are checked apart).
struct Expected {
    std::int32_t Id = 0;
    char Rights = 0;
    char Flag = 0;
    char Letter = 0;
    signed char Signed = 0;
    char Radio = 0;
    std::int32_t LongState = 0;
    char State = 0;
    std::string Name;
    std::string Note;
    std::uint8_t Wnd = 0;
    std::int16_t Short = 0;
    std::int32_t Number = 0;
    std::uint32_t Big = 0;
    std::uint8_t Small = 0;
    std::int32_t Time = 0;
    std::int32_t Date = 0;
    double Price = 0;
    double Amount = 0;
    double Shown = 0;
    VolumeBlock Volume;
    std::int32_t DtDate = 0;
    std::int32_t DtTime = 0;
    std::array<char, 7> Seven{};
    std::array<char, 8> Eight{};
    std::int32_t Unbound = 0;
    bool operator==(const Expected&) const = default;
};

//! Every field against the expectation, each failure naming its field;
//! doubles agree to four units in the last place.
inline void ExpectFields(const Item& item, const Expected& e) {
    EXPECT_EQ(item.Id, e.Id) << "Id";
    EXPECT_EQ(item.Rights, e.Rights) << "Rights";
    EXPECT_EQ(item.Flag, e.Flag) << "Flag";
    EXPECT_EQ(item.Letter, e.Letter) << "Letter";
    EXPECT_EQ(item.Signed, e.Signed) << "Signed";
    EXPECT_EQ(item.Radio, e.Radio) << "Radio";
    EXPECT_EQ(item.LongState, e.LongState) << "LongState";
    EXPECT_EQ(item.State, e.State) << "State";
    EXPECT_EQ(item.Name, e.Name) << "Name";
    EXPECT_EQ(item.Note, e.Note) << "Note";
    EXPECT_EQ(item.Wnd, e.Wnd) << "Wnd";
    EXPECT_EQ(item.Short, e.Short) << "Short";
    EXPECT_EQ(item.Number, e.Number) << "Number";
    EXPECT_EQ(item.Big, e.Big) << "Big";
    EXPECT_EQ(item.Small, e.Small) << "Small";
    EXPECT_EQ(item.Time, e.Time) << "Time";
    EXPECT_EQ(item.Date, e.Date) << "Date";
    EXPECT_DOUBLE_EQ(item.Price, e.Price) << "Price";
    EXPECT_DOUBLE_EQ(item.Amount, e.Amount) << "Amount";
    EXPECT_DOUBLE_EQ(item.Shown, e.Shown) << "Shown";
    EXPECT_DOUBLE_EQ(item.Volume.Value, e.Volume.Value) << "Volume.Value";
    EXPECT_EQ(item.Volume.Count, e.Volume.Count) << "Volume.Count";
    EXPECT_EQ(item.DtDate, e.DtDate) << "DtDate";
    EXPECT_EQ(item.DtTime, e.DtTime) << "DtTime";
    EXPECT_EQ(item.Seven, e.Seven) << "Seven";
    EXPECT_EQ(item.Eight, e.Eight) << "Eight";
    EXPECT_EQ(item.Unbound, e.Unbound) << "Unbound";
}

}  // namespace optest
