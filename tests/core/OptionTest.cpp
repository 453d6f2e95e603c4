// Field descriptors against fake controls: the dialog transfers, the change
// tests and masks, clearing and copying, for every descriptor kind, and the
// list's own rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Mask.h"
#include "core/OptionText.h"
#include "tests/core/OptionTestItem.h"
#include "tests/support/TestEnv.h"

namespace {

using optest::Dialog;
using optest::Item;
using optest::Model;

// Which members may stand for a field: one-byte members (integers, enums)
// only through char or unsigned char, the two types that may alias any
// object; wider ones through the signed or unsigned form of their own type.
enum class ByteEnum : std::uint8_t { A };
static_assert(option_detail::FieldOf<std::int8_t, char>);
static_assert(option_detail::FieldOf<ByteEnum, char>);
static_assert(option_detail::FieldOf<ByteEnum, unsigned char>);
static_assert(!option_detail::FieldOf<char, signed char>);
static_assert(!option_detail::FieldOf<ByteEnum, signed char>);
// A bool is refused although it is one byte wide: writing through a char could leave a value in it
// that is neither 0 nor 1.
static_assert(!option_detail::FieldOf<bool, char>);
static_assert(option_detail::FieldOf<std::uint32_t, std::int32_t>);
static_assert(!option_detail::FieldOf<std::int16_t, std::int32_t>);
// Equal width is not enough, since a float and an int32_t both have four bytes but are different
// types.
static_assert(!option_detail::FieldOf<float, std::int32_t>);

//! The bits a mask holds, as a list.
std::vector<int> Bits(TMask mask) {
    std::vector<int> bits;
    // The mask came by value, so moving the cursor here leaves the caller's mask as it was. The
    // start at 0 is needed because a filled mask has its cursor behind the last bit written.
    mask.SetPos(0);
    for (int i = 0; i < TMask::BitCount; ++i)
        if (mask.Get()) bits.push_back(i);
    return bits;
}

std::vector<int> ChangedBits(const TOpList& list, const TItem& item) {
    TMask mask;
    list.ChangedMask(mask, item);
    // Each entry takes one bit whether it changed or not, so the cursor ends at the entry count
    // and bit i belongs to entry i. The tests compare bit numbers with the entry constants on that
    // ground.
    EXPECT_EQ(mask.Pos(), list.Count());
    return Bits(mask);
}

//! An item holding a value in every field.
void Fill(Item& item) {
    item.Id = 1001;
    item.SubGid = 5;
    item.Rights = 6;
    item.Flag = 1;
    item.Letter = 'Q';
    item.Signed = -2;
    item.Radio = 2;
    item.LongState = -5;
    item.State = 3;
    item.Name = "Газпром";
    item.Note = "one\r\ntwo";
    item.Wnd = 17;
    item.Short = -3;
    item.Number = -123456;
    item.Big = 4294967295u;
    item.Small = 200;
    // A time is packed as hours << 16 | minutes << 8 | seconds and a date as year << 16 | month <<
    // 8 | day. 9:05 is therefore 589824 + 1280 = 591104.
    item.Time = (9 << 16) | (5 << 8);
    item.Date = (2024 << 16) | (3 << 8) | 15;
    item.Price = 1234.5;
    item.Amount = 1.2346;
    item.Shown = 0.5;
    item.Volume = {99.25, 10};
    item.DtDate = (2025 << 16) | (12 << 8) | 31;
    item.DtTime = (23 << 16) | (59 << 8);
    item.Seven = {1, 0, 1, 0, 0, 0, 1};
    item.Eight = {1, 2, 0, 44, 1, 1, 0, 0};
    item.Unbound = 42;
}

class OptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The status arrays and the status word are globals that outlive a test, so a value left
        // by one test would show up as a change in the next.
        StatusLong.fill(0);
        StatusByte.fill(0);
        StatusShort = 0;
        Fill(*item);
    }
    // The order of the members matters: d and list refer into model, and item is made by it, so
    // model has to be built first. It is also destroyed last, after the item.
    Model model;
    Dialog& d = model.dialog;
    TOpList& list = model.list;
    std::unique_ptr<Item> item = model.NewItem();
};

TEST_F(OptionTest, ItemToControlsShowsEveryKind) {
    list.ItemToControls(*item);
    EXPECT_EQ(d.id, 1001);
    EXPECT_EQ(d.rights.rights, 6);
    EXPECT_TRUE(d.flag.checked);
    EXPECT_EQ(d.letter, 'Q');
    EXPECT_EQ(d.signedEdit.text, "-2");
    EXPECT_EQ(d.radio.index, 2);
    EXPECT_EQ(StatusLong[1], -5);
    EXPECT_EQ(StatusByte[0], 3);
    EXPECT_EQ(d.name.text, "Газпром");
    EXPECT_EQ(d.note.lines, (std::vector<std::string>{"one", "two"}));
    // The fake memo raises its mark on each SetText, as typing would. The descriptor has to clear
    // it after showing the text, or an untouched note would count as changed.
    EXPECT_FALSE(d.note.modified);
    EXPECT_EQ(d.wnd, 17);
    EXPECT_EQ(d.shortVar, -3);
    EXPECT_EQ(StatusShort, 0) << "the status word is the action's, not the dialog's";
    EXPECT_EQ(d.number.text, "-123456");
    EXPECT_EQ(d.big.text, "4294967295");
    EXPECT_EQ(d.small.text, "200");
    EXPECT_EQ(d.hours.text, "9");
    EXPECT_EQ(d.minutes.text, "5");
    EXPECT_EQ(d.year.text, "2024");
    EXPECT_EQ(d.month.text, "3");
    EXPECT_EQ(d.day.text, "15");
    EXPECT_EQ(d.price.text, "1234.50");
    EXPECT_EQ(d.amount.text, "1.2346");
    EXPECT_EQ(d.shown.text, "0.5000");
    EXPECT_EQ(d.volume.text, "99.2500");
    EXPECT_EQ(d.count.text, "10");
    EXPECT_EQ(d.dtYear.text + "-" + d.dtMonth.text + "-" + d.dtDay.text, "2025-12-31");
    EXPECT_EQ(d.dtHours.text + ":" + d.dtMinutes.text, "23:59");
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(d.seven[i].checked, item->Seven[i] != 0) << i;
    // The eight bytes are shown by mixed controls: byte 1 by a radio group, byte 3 by an edit, the
    // other six by check boxes.
    EXPECT_TRUE(d.e0.checked);
    EXPECT_EQ(d.e1.index, 2);
    EXPECT_FALSE(d.e2.checked);
    EXPECT_EQ(d.e3.text, "44");
    EXPECT_TRUE(d.e4.checked && d.e5.checked);
    EXPECT_FALSE(d.e6.checked || d.e7.checked);
}

TEST_F(OptionTest, ItemEqualToItsDialogHasNoChange) {
    list.ItemToControls(*item);
    // ItemToControls does not fill the status word, so it is matched by hand. Left at 0 it would
    // differ from the field's -3 and the entry would report a change.
    StatusShort = item->Short;
    EXPECT_FALSE(list.AnyChanged(*item));
    EXPECT_TRUE(ChangedBits(list, *item).empty());
}

// A time edit pair shows hours and minutes: a stored time with seconds that
// they still show is no change, or an untouched dialog would send it back
// without its seconds; another minute is, and goes out without them. The
// time of a date-and-time pair is judged the same way.
TEST_F(OptionTest, ATimeWithSecondsLeftAsShownHasNoChange) {
    item->Time = (9 << 16) | (5 << 8) | 42;
    item->DtTime = (23 << 16) | (59 << 8) | 30;
    list.ItemToControls(*item);
    StatusShort = item->Short;
    EXPECT_TRUE(ChangedBits(list, *item).empty());
    // One more minute here and one less below; the stored seconds must not keep these changes from
    // being seen.
    d.minutes.text = "6";
    d.dtMinutes.text = "58";
    EXPECT_EQ(ChangedBits(list, *item), (std::vector<int>{optest::iTime, optest::iDt}));
    list.ControlsToItem(*item);
    EXPECT_EQ(item->Time, (9 << 16) | (6 << 8));
    EXPECT_EQ(item->DtTime, (23 << 16) | (58 << 8));
}

TEST_F(OptionTest, ControlsToItemTakesEveryKind) {
    d.id = 7;
    d.rights.rights = 0x0b;
    d.flag.checked = true;
    d.letter = 'Z';
    d.signedEdit.text = "-100";
    d.radio.index = -1;
    StatusLong[1] = 9;
    StatusByte[0] = 4;
    d.name.text = "Новый";
    // The fake splits this at the line feed and joins its lines with CR LF, so the item receives
    // "a\r\nb".
    d.note.SetText("a\nb");
    d.wnd = 3;
    d.shortVar = 12;
    // The number ends at the first letter, and the blank in front is passed over: -42 is stored.
    d.number.text = " -42abc";
    // -1 goes into an unsigned 32-bit field and becomes 4294967295. In the next line only the low
    // byte of 300 is kept: 300 - 256 = 44.
    d.big.text = "-1";
    d.small.text = "300";
    // Hours wrap at 24 and minutes at 60, so 25:61 is stored as 1:01.
    d.hours.text = "25";
    d.minutes.text = "61";
    d.year.text = "2024";
    // Month 13 wraps to 1, and a typed day 0 wraps back to 31. The values are not refused.
    d.month.text = "13";
    d.day.text = "0";
    d.price.text = "10.005";
    // Stored through the reading that drops blanks and letters, which gives 1234.5.
    d.amount.text = "1 234.5x";
    d.shown.text = "0.1";
    d.volume.text = "2.5";
    d.count.text = "12";
    d.dtYear.text = "2024";
    d.dtMonth.text = "2";
    d.dtDay.text = "29";
    // Two empty time edits together mean no time and are stored as -1, not as midnight, which is
    // 0.
    d.dtHours.text = "";
    d.dtMinutes.text = "";
    for (auto& box : d.seven) box.checked = true;
    d.e0.checked = false;
    d.e1.index = 0;
    d.e3.text = "300";
    d.e7.checked = true;

    list.ControlsToItem(*item);

    optest::ExpectFields(*item, {.Id = 7,
                                 .Rights = 0x0b,
                                 .Flag = 1,
                                 .Letter = 'Z',
                                 .Signed = -100,
                                 .Radio = -1,
                                 .LongState = 9,
                                 .State = 4,
                                 .Name = "Новый",
                                 .Note = "a\r\nb",
                                 .Wnd = 3,
                                 .Short = 12,
                                 .Number = -42,
                                 .Big = 4294967295u,
                                 .Small = 44,
                                 .Time = (1 << 16) | (1 << 8),
                                 .Date = (2024 << 16) | (1 << 8) | 31,
                                 .Price = 10.005,
                                 .Amount = 1234.5,
                                 .Shown = 0.1,
                                 .Volume = {2.5, 12},
                                 .DtDate = (2024 << 16) | (2 << 8) | 29,
                                 .DtTime = -1,
                                 .Seven = {1, 1, 1, 1, 1, 1, 1},
                                 .Eight = {0, 0, 0, 44, 0, 0, 0, 1},
                                 .Unbound = 42});  // a descriptor without its edit takes nothing
    EXPECT_FALSE(d.note.modified);
    EXPECT_EQ(item->SubGid, 5) << "the sub-group id is the server's";
}

// One control changed after the item was shown: exactly that descriptor
// reports a change, or none when the change is within the kind's tolerance.
struct ChangeCase {
    const char* name;
    std::function<void(Dialog&)> edit;
    int bit;          // -1: no change
    // Follows bit unless a case sets it, which works because bit is declared first and so already
    // has its value. Only wnd_type needs its own: AnyChanged reports it while no mask holds it.
    bool any = bit >= 0;  // AnyChanged asks entries without flag 4 too
};

class ChangedTest : public OptionTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedTest, MarksExactlyTheChangedField) {
    list.ItemToControls(*item);
    StatusShort = item->Short;
    // The edit comes after the dialog and the status word have been matched to the item, so it is
    // the only difference left. The cases that alter the status values rely on this order too.
    GetParam().edit(d);
    const std::vector<int> want = GetParam().bit < 0 ? std::vector<int>{} : std::vector<int>{GetParam().bit};
    EXPECT_EQ(ChangedBits(list, *item), want);
    EXPECT_EQ(list.AnyChanged(*item), GetParam().any);
}

using namespace optest;
// Some texts differ from the shown ones and still give the stored value: 254 - 256 = -2, 456 - 256
// = 200, hour 33 - 24 = 9, month 15 - 12 = 3. The opposite holds for 8589934591, whose low 32 bits
// equal the stored 4294967295, and for 300, whose low byte is the stored 44: both are compared at
// full size and count as changed. For the two-decimal price a difference of 0.0009 is let through
// and 0.002 is not.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ChangedTest,
    ::testing::Values(
        ChangeCase{"id", [](Dialog& d) { d.id = 1; }, iId},
        ChangeCase{"rights", [](Dialog& d) { d.rights.rights = 7; }, iRights},
        ChangeCase{"check_box", [](Dialog& d) { d.flag.checked = false; }, iFlag},
        ChangeCase{"char_variable", [](Dialog& d) { d.letter = 'R'; }, iLetter},
        ChangeCase{"signed_byte", [](Dialog& d) { d.signedEdit.text = "254"; }, -1},  // same low byte as -2
        ChangeCase{"signed_byte_other", [](Dialog& d) { d.signedEdit.text = "-3"; }, iSigned},
        ChangeCase{"radio", [](Dialog& d) { d.radio.index = 0; }, iRadio},
        ChangeCase{"radio_none", [](Dialog& d) { d.radio.index = -1; }, iRadio},
        ChangeCase{"long_status", [](Dialog&) { StatusLong[1] = 1; }, iLongState},
        ChangeCase{"byte_status", [](Dialog&) { StatusByte[0] = 1; }, iState},
        ChangeCase{"other_status_slots", [](Dialog&) { StatusLong[0] = 1, StatusByte[1] = 1; }, -1},
        ChangeCase{"text", [](Dialog& d) { d.name.text = "Газпром "; }, iName},
        ChangeCase{"memo_modified_mark", [](Dialog& d) { d.note.modified = true; }, iNote},
        ChangeCase{"memo_text_without_mark", [](Dialog& d) { d.note.lines = {"x"}; }, -1},
        ChangeCase{"wnd_type", [](Dialog& d) { d.wnd = 1; }, -1, true},  // flags 3: never in a mask
        ChangeCase{"short_status_word", [](Dialog&) { StatusShort = -4; }, iShort},
        ChangeCase{"short_variable", [](Dialog& d) { d.shortVar = 9; }, -1},
        ChangeCase{"int", [](Dialog& d) { d.number.text = "-123457"; }, iNumber},
        ChangeCase{"int_trailing_letters", [](Dialog& d) { d.number.text = "-123456 rub"; }, -1},
        ChangeCase{"uint_minus_one", [](Dialog& d) { d.big.text = "-1"; }, iBig},
        ChangeCase{"uint_past_range", [](Dialog& d) { d.big.text = "8589934591"; }, iBig},
        ChangeCase{"uchar", [](Dialog& d) { d.small.text = "201"; }, iSmall},
        ChangeCase{"uchar_wraps_to_same_byte", [](Dialog& d) { d.small.text = "456"; }, -1},
        ChangeCase{"time_minutes", [](Dialog& d) { d.minutes.text = "6"; }, iTime},
        ChangeCase{"time_wraps_to_same", [](Dialog& d) { d.hours.text = "33"; }, -1},
        ChangeCase{"time_emptied", [](Dialog& d) { d.hours.text = d.minutes.text = ""; }, iTime},
        ChangeCase{"date_day", [](Dialog& d) { d.day.text = "16"; }, iDate},
        ChangeCase{"date_month_wraps_to_same", [](Dialog& d) { d.month.text = "15"; }, -1},
        ChangeCase{"fix2_within_tolerance", [](Dialog& d) { d.price.text = "1234.5009"; }, -1},
        ChangeCase{"fix2_beyond_tolerance", [](Dialog& d) { d.price.text = "1234.502"; }, iPrice},
        ChangeCase{"fix4", [](Dialog& d) { d.amount.text = "1.2347"; }, iAmount},
        ChangeCase{"fix4_grouped_digits", [](Dialog& d) { d.shown.text = "0 .5"; }, iShown},
        ChangeCase{"vp_value", [](Dialog& d) { d.volume.text = "99.2501"; }, iVolume},
        ChangeCase{"vp_count", [](Dialog& d) { d.count.text = "11"; }, iVolume},
        ChangeCase{"dt_date", [](Dialog& d) { d.dtDay.text = "30"; }, iDt},
        ChangeCase{"dt_time", [](Dialog& d) { d.dtMinutes.text = "58"; }, iDt},
        ChangeCase{"seven_flags", [](Dialog& d) { d.seven[6].checked = false; }, iSeven},
        ChangeCase{"eight_box", [](Dialog& d) { d.e7.checked = true; }, iEight},
        ChangeCase{"eight_radio", [](Dialog& d) { d.e1.index = 1; }, iEight},
        ChangeCase{"eight_number", [](Dialog& d) { d.e3.text = "300"; }, iEight}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionTest, AnyChangedAsksNoEntryAfterTheFirstChange) {
    // A list of its own: a changed entry, then one that counts its questions.
    struct Counting : TOption {
        Counting(bool changed, int& asked) : TOption(ofChange), changed(changed), asked(asked) {}
        void ItemToControls(TItem&) override {}
        // Changed is const, but the counter is a reference to an int outside the object, so it can
        // still be raised. The comma expression counts the question first and then gives the fixed
        // answer.
        bool Changed(const TItem&) const override { return ++asked, changed; }
        void ReadFrom(ILetterFields&, TItem&, int) override {}
        void WriteTo(ILetterFields&) const override {}
        void ControlsToItem(TItem&) override {}
        bool changed;
        int& asked;
    };
    int first = 0, second = 0;
    TOpList counting;
    counting.Emplace<Counting>(true, first);
    counting.Emplace<Counting>(true, second);
    EXPECT_TRUE(counting.AnyChanged(*item));
    EXPECT_EQ(first, 1);
    // The second entry would answer true as well, so only its counter can show that the search
    // ended at the first.
    EXPECT_EQ(second, 0);
    TMask mask;
    // A mask needs an answer for each bit, so this call may not stop at the first change as
    // AnyChanged does.
    counting.ChangedMask(mask, *item);
    EXPECT_EQ(second, 1) << "the mask asks every entry with flag 4";
}

TEST_F(OptionTest, ClearEmptiesEveryField) {
    list.Clear(*item);
    EXPECT_EQ(item->Id, 0);
    EXPECT_EQ(item->SubGid, 0);
    EXPECT_EQ(item->Rights, 0);
    EXPECT_EQ(item->Flag, 0);
    EXPECT_EQ(item->Letter, 0);
    EXPECT_EQ(item->Signed, 0);
    EXPECT_EQ(item->Radio, 0);
    EXPECT_EQ(item->LongState, 0);
    EXPECT_EQ(item->State, 0);
    EXPECT_EQ(item->Name, "");
    EXPECT_EQ(item->Note, "");
    EXPECT_EQ(item->Wnd, 0);
    EXPECT_EQ(item->Short, 0);
    EXPECT_EQ(item->Number, 0);
    EXPECT_EQ(item->Big, 0u);
    EXPECT_EQ(item->Small, 0);
    // The time field is cleared to -1 because 0 is a real time, midnight. The time of the
    // date-and-time pair is cleared to 0 instead, which is why the two look different when shown
    // below.
    EXPECT_EQ(item->Time, -1) << "no time";
    EXPECT_EQ(item->Date, 0);
    EXPECT_EQ(item->Price, 0.0);
    EXPECT_EQ(item->Amount, 0.0);
    EXPECT_EQ(item->Shown, 0.0);
    EXPECT_EQ(item->Volume.Value, 0.0);
    EXPECT_EQ(item->Volume.Count, 0);
    EXPECT_EQ(item->DtDate, 0);
    EXPECT_EQ(item->DtTime, 0);
    EXPECT_EQ(item->Seven, (std::array<char, 7>{}));
    EXPECT_EQ(item->Eight, (std::array<char, 8>{}));
    EXPECT_EQ(item->Unbound, 0);

    // Shown: the time edits empty, the date-and-time's time as 0:0.
    list.ItemToControls(*item);
    // -1 leaves both time edits blank, and a date of 0 leaves its three edits blank.
    EXPECT_EQ(d.hours.text + d.minutes.text, "");
    EXPECT_EQ(d.year.text + d.month.text + d.day.text, "");
    EXPECT_EQ(d.dtYear.text + d.dtMonth.text + d.dtDay.text, "");
    EXPECT_EQ(d.dtHours.text + ":" + d.dtMinutes.text, "0:0");
}

TEST_F(OptionTest, CopyFromCopiesEveryFieldAndNoSourceClears) {
    auto copy = model.NewItem();
    list.CopyFrom(*copy, item.get());
    // The dialog shows the source while the copy is asked for changes, so a field that was not
    // copied appears as a set bit.
    list.ItemToControls(*item);
    StatusShort = item->Short;
    EXPECT_TRUE(ChangedBits(list, *copy).empty()) << "the copy equals the dialog of its source";
    // The mask cannot vouch for the fields checked from here on one by one: the unbound entry has
    // no flag 4, and the note is judged by its modified mark and not by its text.
    EXPECT_EQ(copy->Unbound, 42);
    EXPECT_EQ(copy->SubGid, 5);
    EXPECT_EQ(copy->Note, item->Note);
    EXPECT_EQ(copy->Sub, nullptr) << "a copy owns no sub-group";

    // Without a source CopyFrom leaves the item as Clear does, including -1 for the time.
    list.CopyFrom(*copy, nullptr);
    EXPECT_EQ(copy->Id, 0);
    EXPECT_EQ(copy->Time, -1);
    EXPECT_EQ(copy->Name, "");
}

TEST_F(OptionTest, FlagMaskTakesTheDescriptorsOfAMode) {
    // Listed by hand and not worked out from the flags, so that an entry whose flags are altered
    // by mistake makes the test fail. The status entries and the unbound one are not in this mode.
    const std::vector<int> create = {iId, iRights, iFlag, iLetter, iSigned, iRadio, iName, iNote, iWnd, iNumber,
                                     iBig, iSmall, iTime, iDate, iPrice, iAmount, iShown, iVolume, iDt, iSeven, iEight};
    std::vector<int> full;
    for (int i = iId; i < OptionCount; ++i) full.push_back(i);
    for (auto [mode, want] : {std::pair{ofCreate, create}, std::pair{ofFull, full}}) {
        TMask mask;
        mask.SetPos(0);
        list.FlagMask(mask, mode);
        // The cursor moves once for each entry, taken or not, so that the bits keep the numbers of
        // the entries.
        EXPECT_EQ(mask.Pos(), OptionCount);
        EXPECT_EQ(Bits(mask), want) << "mode " << mode;
    }
    // The bits start at the mask's cursor; a bit set there before is cleared.
    TMask mask;
    // Bit 1 is set in advance and the cursor put back on it, so entry 0 falls on a bit that is
    // already set. Entry i goes to bit i + 1, and each expected number is shifted by one.
    mask.SetPos(1);
    mask.Set();
    mask.SetPos(1);
    list.FlagMask(mask, ofCreate);
    std::vector<int> shifted;
    for (int b : create) shifted.push_back(b + 1);
    EXPECT_EQ(Bits(mask), shifted);
}

// From bit 0 over a mask whose every bit was set: each entry's bit says
// whether its flags share a bit with the mode, and the bits past the list
// stay set.
TEST_F(OptionTest, FlagMaskFromBitZeroKeepsTheBitsPastTheList) {
    // The modes include none, single flags, mixtures and values with the bits 32 and 64. With mode
    // 0 each entry's bit has to be cleared, while the bits from OptionCount on stay set.
    for (int mode : {0, int(ofCreate), int(ofFull), int(ofChange), int(ofUpdate), int(ofReserved),
                     ofCreate | ofUpdate, 31, 32 | ofFull, 64}) {
        TMask mask;
        for (int b = 0; b < TMask::BitCount; ++b) mask.Set();
        // Filling the mask left the cursor at 128, where no bit is left to write, so it has to
        // return to 0 first.
        mask.SetPos(0);
        list.FlagMask(mask, mode);
        EXPECT_EQ(mask.Pos(), OptionCount) << "mode " << mode;
        // Worked out from each entry's own Flags, so this list follows the entries as they are and
        // serves all the modes.
        std::vector<int> want;
        for (int i = 0; i < TMask::BitCount; ++i)
            if (i >= OptionCount || (list.Option(i).Flags & mode)) want.push_back(i);
        EXPECT_EQ(Bits(mask), want) << "mode " << mode;
    }
}

// The bits a mode sets are kept as the entries are added: an entry added
// after a mask was made is in the next one, across the first word's end.
TEST_F(OptionTest, FlagMaskOfAGrownListHasItsNewEntries) {
    TOpList grown;
    // The 63 empty entries take bits 0 to 62. The two added below then get bits 63 and 64, one on
    // each side of the border between the 64-bit words.
    for (int i = 0; i < 63; ++i) grown.Emplace<TNoOption>();
    // Each call fills a new mask from the list as it stands at that moment, so nothing from an
    // earlier call can hide an entry that is missing.
    const auto bits = [&](int mode) {
        TMask mask;
        grown.FlagMask(mask, mode);
        EXPECT_EQ(mask.Pos(), grown.Count());
        return Bits(mask);
    };
    EXPECT_EQ(bits(ofFull), std::vector<int>{});
    // Neither entry has an edit. ofFull and ofUpdate are the flags an unbound descriptor keeps, so
    // both still count for the mask.
    grown.Emplace<TIntOption>(&Item::Number, nullptr, ofFull);
    grown.Emplace<TIntOption>(&Item::Unbound, nullptr, ofUpdate);
    EXPECT_EQ(bits(ofFull), std::vector<int>{63});
    EXPECT_EQ(bits(ofUpdate), std::vector<int>{64});
    EXPECT_EQ(bits(ofFull | ofUpdate), (std::vector<int>{63, 64}));
}

TEST_F(OptionTest, UnboundDescriptorsKeepOnlyTheReadFlags) {
    EXPECT_EQ(list.Option(iUnbound).Flags, ofFull | ofUpdate);
    fakes::Edit edit;
    struct Case {
        const char* what;
        std::unique_ptr<TOption> bound, unbound;
    };
    // These variables and the edit are declared before the list of cases, so they outlive the
    // descriptors that hold their addresses.
    std::int32_t var32 = 0;
    char var8 = 0;
    std::int16_t var16 = 0;
    std::vector<Case> cases;
    cases.push_back({"id", std::make_unique<TIDOption>(&Item::Id, &var32, 15), std::make_unique<TIDOption>(&Item::Id, nullptr, 15)});
    cases.push_back({"char", std::make_unique<TCharOption>(&Item::Letter, &var8, 15), std::make_unique<TCharOption>(&Item::Letter, nullptr, 15)});
    cases.push_back({"short", std::make_unique<TShortOption>(&Item::Short, &var16, 15), std::make_unique<TShortOption>(&Item::Short, nullptr, 15)});
    cases.push_back({"bool", std::make_unique<TBoolOption>(&Item::Flag, &d.flag, 15), std::make_unique<TBoolOption>(&Item::Flag, nullptr, 15)});
    cases.push_back({"radio", std::make_unique<TRadioOption>(&Item::Radio, &d.radio, 15), std::make_unique<TRadioOption>(&Item::Radio, nullptr, 15)});
    cases.push_back({"uint", std::make_unique<TUINTOption>(&Item::Big, &edit, 15), std::make_unique<TUINTOption>(&Item::Big, nullptr, 15)});
    // A pair with only one of its two edits already counts as unbound.
    cases.push_back({"time", std::make_unique<TTimeOption>(&Item::Time, &edit, &edit, 15), std::make_unique<TTimeOption>(&Item::Time, &edit, nullptr, 15)});
    cases.push_back({"date", std::make_unique<TDateOption>(&Item::Date, &edit, &edit, &edit, 15), std::make_unique<TDateOption>(&Item::Date, nullptr, nullptr, nullptr, 15)});
    cases.push_back({"fix2", std::make_unique<TFix2Option>(&Item::Price, &edit, 15), std::make_unique<TFix2Option>(&Item::Price, nullptr, 15)});
    cases.push_back({"fix4", std::make_unique<TFix4Option>(&Item::Amount, &edit, 15), std::make_unique<TFix4Option>(&Item::Amount, nullptr, 15)});
    for (auto& c : cases) {
        EXPECT_EQ(c.bound->Flags, 15) << c.what;
        // 15 & 10 = 10: the flags 1 and 4 are dropped when there is no control, and the flags 2
        // and 8 stay.
        EXPECT_EQ(c.unbound->Flags, 10) << c.what;
        // Asked directly, past the flags, an unbound descriptor still has to answer that nothing
        // changed, without touching the control it lacks.
        EXPECT_FALSE(c.unbound->Changed(*item)) << c.what;
    }
    // These keep their flags whatever they are bound to.
    EXPECT_EQ(TStrOption(&Item::Name, 10, nullptr, 15).Flags, 15);
    EXPECT_EQ(TMemoOption(&Item::Note, nullptr, 15).Flags, 15);
    EXPECT_EQ(TRtOption(&Item::Rights, &Item::OwnerTypeOf, nullptr, 15).Flags, 15);
    EXPECT_EQ(TLongStatusOption(&Item::LongState, 0, 15).Flags, 15);
    // No flags are passed here; the descriptor sets 3 itself. It lacks flag 4, which is why a
    // change of the window type stays out of the change mask.
    EXPECT_EQ(TWndTypeOption(&Item::Wnd, var8).Flags, 3);
    EXPECT_EQ(TNoOption().Flags, 0);
    EXPECT_FALSE(TNoOption().HasField());
    EXPECT_TRUE(list.Option(iSubGroup).IsGroupLink());
    EXPECT_FALSE(list.Option(iId).IsGroupLink());
}

TEST_F(OptionTest, TextWithoutEditIsReadButSentEmpty) {
    TStrOption text(&Item::Name, 10, nullptr, 15);
    text.ItemToControls(*item);
    // The missing edit is not reported as a change, although taking the controls below empties the
    // name.
    EXPECT_FALSE(text.Changed(*item));
    text.ControlsToItem(*item);
    EXPECT_EQ(item->Name, "") << "no edit stands for an empty text";
}

TEST_F(OptionTest, RadioShowsOnlyIndicesTheGroupHas) {
    // The value in before is put into the group first, so that a field the group cannot show is
    // seen to leave it alone: field 3 keeps 1. -1 is valid and means no button chosen, while -2 is
    // ignored like 3.
    const struct {
        int field, before, after;
    } cases[] = {{-1, 1, -1}, {0, 1, 0}, {2, 0, 2}, {3, 1, 1}, {5, 1, 1}, {-2, 1, 1}, {-128, 0, 0}};
    for (const auto& c : cases) {
        d.radio.index = c.before;
        item->Radio = static_cast<char>(c.field);
        list.Option(iRadio).ItemToControls(*item);
        EXPECT_EQ(d.radio.index, c.after) << "field " << c.field;
    }
}

TEST_F(OptionTest, EightByteRadioClampsAndNumberKeepsItsLowByte) {
    // Unlike the plain radio descriptor, an index outside the group ends at the nearest limit: 7
    // gives 2 and -5 gives -1.
    const struct {
        int byte1, index;
    } cases[] = {{-1, -1}, {-5, -1}, {0, 0}, {2, 2}, {7, 2}, {127, 2}};
    for (const auto& c : cases) {
        item->Eight[1] = static_cast<char>(c.byte1);
        list.Option(iEight).ItemToControls(*item);
        EXPECT_EQ(d.e1.index, c.index) << "byte " << c.byte1;
    }
    // Where char is signed this byte is -6; the edit must show it as unsigned, 250.
    item->Eight[3] = static_cast<char>(250);
    list.Option(iEight).ItemToControls(*item);
    EXPECT_EQ(d.e3.text, "250");
    d.e3.text = "300";
    list.Option(iEight).ControlsToItem(*item);
    EXPECT_EQ(static_cast<unsigned char>(item->Eight[3]), 44);
    // The edit still says 300 after the item took 300 - 256 = 44. The comparison uses the whole
    // number typed, so the entry goes on reporting a change.
    EXPECT_TRUE(list.Option(iEight).Changed(*item)) << "300 is not 44";
}

TEST_F(OptionTest, CheckBoxAgainstAByteOtherThanOne) {
    // A byte of 2 ticks the box, but a ticked box stands for 1. An item like this reports a change
    // even if the dialog was not touched.
    item->Flag = 2;
    list.Option(iFlag).ItemToControls(*item);
    EXPECT_TRUE(d.flag.checked);
    EXPECT_TRUE(list.Option(iFlag).Changed(*item)) << "ticked is 1, and 1 differs from 2";
}

TEST_F(OptionTest, UnsignedEditReadsSixtyFourBits) {
    item->Big = 4294967295u;
    list.Option(iBig).ItemToControls(*item);
    EXPECT_EQ(d.big.text, "4294967295");
    EXPECT_FALSE(list.Option(iBig).Changed(*item));
    item->Big = 5;
    // Storing keeps the low 32 bits of -1, which are 4294967295. The comparison is made in 64
    // bits, where -1 and 4294967295 differ, so the entry still reports a change after storing.
    d.big.text = "-1";
    list.Option(iBig).ControlsToItem(*item);
    EXPECT_EQ(item->Big, 4294967295u);
    EXPECT_TRUE(list.Option(iBig).Changed(*item)) << "-1 is outside the unsigned range";
}

TEST_F(OptionTest, MemoCutsItsTextAt250Characters) {
    // 149 "ж" (two bytes each in UTF-8, one on the wire), a line break, 149 "z".
    d.note.lines = {std::string(149 * 2, 'x'), std::string(149, 'z')};
    // Each pair of x is replaced by one two-byte letter. The length in bytes stays the same, so
    // the loop's step and limit hold while the text is altered.
    for (size_t i = 0; i < d.note.lines[0].size(); i += 2) d.note.lines[0].replace(i, 2, "ж");
    // The lines were assigned directly and not through SetText, so the mark has to be raised by
    // hand.
    d.note.modified = true;
    list.Option(iNote).ControlsToItem(*item);
    std::string want;
    for (int i = 0; i < 149; ++i) want += "ж";
    // 250 - 149 letters - 2 for the line break leaves room for 99 of the 149 z.
    want += "\r\n" + std::string(99, 'z');
    EXPECT_EQ(item->Note, want) << "the line break counts as two characters";
    EXPECT_FALSE(d.note.modified);
    // The control still holds the longer text. No change is reported because the descriptor goes
    // by the mark, which taking the text has cleared.
    EXPECT_FALSE(list.Option(iNote).Changed(*item));
}

TEST_F(OptionTest, StatusRequestMarksTheSlotsThatNowDiffer) {
    list.ItemToControls(*item);
    StatusShort = item->Short;
    StatusLong[1] = 100;
    StatusShort = -3;  // unchanged: equal to the field
    // The fields still hold -5 and 3 against 100 and 9 in the slots, so these two entries are
    // marked and the short status word is not.
    StatusByte[0] = 9;
    EXPECT_EQ(ChangedBits(list, *item), (std::vector<int>{iLongState, iState}));
}

// Times and dates typed into edits.
struct TimeCase {
    const char* hours;
    const char* minutes;
    std::int32_t time;
};

class TimeEditsTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeEditsTest, PacksHoursAndMinutes) {
    fakes::Edit h, m;
    h.text = GetParam().hours;
    m.text = GetParam().minutes;
    EXPECT_EQ(TimeFromEdits(&h, &m), GetParam().time);
}

// 25 and 61 wrap to 1 and 1. "$A" and "0x1E" are read as hexadecimal 10 and 30. Hour -1 keeps its
// sign and gives -(1 << 16), which is not the -1 that stands for two empty edits; "0" and "0" give
// 0, midnight.
INSTANTIATE_TEST_SUITE_P(Rules, TimeEditsTest,
                         ::testing::Values(TimeCase{"25", "61", (1 << 16) | (1 << 8)},
                                           TimeCase{"", "", -1},
                                           TimeCase{"0", "0", 0},
                                           TimeCase{" 9", "05", (9 << 16) | (5 << 8)},
                                           TimeCase{"$A", "0x1E", (10 << 16) | (30 << 8)},
                                           TimeCase{"-1", "0", -(1 << 16)},
                                           TimeCase{"23", "59", (23 << 16) | (59 << 8)}));

TEST(TimeEdits, MissingOrBadEdits) {
    fakes::Edit h, m;
    // A missing edit gives 0, whatever the other one holds; this is not the -1 of two edits that
    // are present but empty.
    EXPECT_EQ(TimeFromEdits(&h, nullptr), 0);
    EXPECT_EQ(TimeFromEdits(nullptr, &m), 0);
    // One empty edit beside a filled one is an error, as only both together mean no time. "9 "
    // fails because of the blank behind the digit, while a blank in front is accepted.
    for (auto [hours, minutes] : {std::pair{"10", ""}, std::pair{"", "10"}, std::pair{"1a", "0"}, std::pair{"9", "x"},
                                  std::pair{"9 ", "0"}}) {
        h.text = hours;
        m.text = minutes;
        EXPECT_THROW(TimeFromEdits(&h, &m), EConvertError) << hours << ":" << minutes;
    }
    h.text = "";
    m.text = "10";
    try {
        TimeFromEdits(&h, &m);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        // The message quotes the text that failed, here the empty hours, so there is nothing
        // between the quotes.
        EXPECT_EQ(e.Message(), "'' is not a valid integer value");
    }
    // A descriptor asked for its change lets the error reach the dialog.
    Model model;
    auto item = model.NewItem();
    model.dialog.hours.text = "";
    model.dialog.minutes.text = "5";
    EXPECT_THROW(model.list.Option(iTime).Changed(*item), EConvertError);
    EXPECT_THROW(model.list.Option(iTime).ControlsToItem(*item), EConvertError);
    // A date and time descriptor stores the date before it takes the time:
    // the bad time raises with the new date already in the item.
    item->DtDate = (2020 << 16) | (1 << 8) | 1;
    // An old time of 7:00 that differs from what was typed, so that the last check can tell an
    // untouched field from one that was written.
    item->DtTime = 7 << 16;
    model.dialog.dtYear.text = "2025";
    model.dialog.dtMonth.text = "6";
    model.dialog.dtDay.text = "30";
    model.dialog.dtHours.text = "1a";
    model.dialog.dtMinutes.text = "0";
    EXPECT_THROW(model.list.Option(iDt).ControlsToItem(*item), EConvertError);
    EXPECT_EQ(item->DtDate, (2025 << 16) | (6 << 8) | 30);
    EXPECT_EQ(item->DtTime, 7 << 16);
}

// Numbers are shown without leading zeros, so 7:05 appears as 7 and 5. A stored 25:61 is wrapped
// for showing just as typed text is, to 1 and 1.
TEST(TimeEdits, ShownAsPlainDecimals) {
    fakes::Edit h, m;
    TimeToEdits(-1, &h, &m);
    EXPECT_EQ(h.text + "|" + m.text, "|");
    TimeToEdits((7 << 16) | (5 << 8), &h, &m);
    EXPECT_EQ(h.text + ":" + m.text, "7:5");
    TimeToEdits((25 << 16) | (61 << 8), &h, &m);
    EXPECT_EQ(h.text + ":" + m.text, "1:1");
}

// Three typed texts and the packed date they must give: year << 16 | month << 8 | day.
struct DateCase {
    const char* year;
    const char* month;
    const char* day;
    std::int32_t date;
};

class DateEditsTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateEditsTest, PacksYearMonthAndDay) {
    fakes::Edit y, m, d;
    y.text = GetParam().year;
    m.text = GetParam().month;
    d.text = GetParam().day;
    EXPECT_EQ(DateFromEdits(&y, &m, &d), GetParam().date);
}

// Month 13 wraps to 1 and month 0 to 12; day 0 wraps to 31 and day 32 to 1. An empty day stays 0
// and is not treated like a typed "0". The year is taken as typed, so "24" remains 24.
INSTANTIATE_TEST_SUITE_P(Rules, DateEditsTest,
                         ::testing::Values(DateCase{"2024", "13", "0", (2024 << 16) | (1 << 8) | 31},
                                           DateCase{"2024", "0", "32", (2024 << 16) | (12 << 8) | 1},
                                           DateCase{"2024", "5", "", (2024 << 16) | (5 << 8)},
                                           DateCase{"", "", "", 0},
                                           DateCase{"24", "1", "1", (24 << 16) | (1 << 8) | 1},
                                           DateCase{"2024", "12", "31", (2024 << 16) | (12 << 8) | 31}));

TEST(DateEdits, MissingOrBadEdits) {
    fakes::Edit y, m, d;
    y.text = "2024";
    m.text = "1";
    d.text = "1";
    // One missing edit makes the whole date 0, although the year and month edits hold valid
    // numbers.
    EXPECT_EQ(DateFromEdits(&y, &m, nullptr), 0);
    m.text = "jan";
    EXPECT_THROW(DateFromEdits(&y, &m, &d), EConvertError);
    // Date 0 means no date and blanks the three edits, which also removes the "jan" left from the
    // check above.
    DateToEdits(0, &y, &m, &d);
    EXPECT_EQ(y.text + m.text + d.text, "");
    DateToEdits((2024 << 16) | (3 << 8) | 9, &y, &m, &d);
    EXPECT_EQ(y.text + "." + m.text + "." + d.text, "2024.3.9");
}

TEST_F(OptionTest, FourDecimalKindsCompareDifferently) {
    // fix4 and disp are the answers expected from the Amount and Shown entries. 1.23456 is
    // displayed as 1.2346: Amount is compared with the stored value and reports the 0.00004 as a
    // change, Shown does not. A typed 1.00001 against 1.0 is a change for both.
    const struct {
        double field;
        const char* edit;
        bool fix4, disp;
    } cases[] = {
        {1.23456, "1.2346", true, false},
        {1.2346, "1.2346", false, false},
        {1.0, "1.00001", true, true},
        {1234.5, "1 234.5", true, true},  // compared as 1 (the plain reading stops at the blank)
    };
    for (const auto& c : cases) {
        // Both entries get the same field and the same text, so a different answer can only come
        // from the kind of descriptor.
        item->Amount = item->Shown = c.field;
        d.amount.text = d.shown.text = c.edit;
        EXPECT_EQ(list.Option(iAmount).Changed(*item), c.fix4) << c.edit;
        EXPECT_EQ(list.Option(iShown).Changed(*item), c.disp) << c.edit;
    }
    d.amount.text = "1 234.5";
    // Changed and ControlsToItem read the edit differently: the first stops at the blank and sees
    // 1, the second drops it and stores 1234.5.
    list.Option(iAmount).ControlsToItem(*item);
    EXPECT_DOUBLE_EQ(item->Amount, 1234.5) << "stored through the tolerant reading";
}

TEST_F(OptionTest, TwoDecimalTolerance) {
    // Against 10.0 a difference of 0.0005 is let through and 0.002 is a change, in both
    // directions. Empty text reads as 0 and so counts as changed, while "10abc" reads as 10.
    const struct {
        const char* edit;
        bool changed;
    } cases[] = {{"10.0005", false}, {"9.9995", false}, {"10.002", true}, {"9.998", true}, {"", true}, {"10abc", false}};
    item->Price = 10.0;
    for (const auto& c : cases) {
        d.price.text = c.edit;
        EXPECT_EQ(list.Option(iPrice).Changed(*item), c.changed) << c.edit;
    }
}

TEST_F(OptionTest, RightsByteDependsOnTheOwner) {
    const struct {
        int owner, byte;
    } offsets[] = {{6, 0}, {10, 0}, {7, 1}, {87, 1}, {88, 1}, {9, 2}, {34, 3}};
    for (const auto& c : offsets) EXPECT_EQ(TRtOption::MaskOffset(c.owner), c.byte) << c.owner;
    // These numbers lie next to accepted ones, such as 8 between 7 and 9 or 86 before 87, so a
    // range test that is too wide would let one of them through.
    for (int owner : {0, 5, 8, 35, 86}) {
        try {
            TRtOption::MaskOffset(owner);
            ADD_FAILURE() << owner;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Wrong ObjType in TRtOption::MaskOffset()");
        }
    }
}

TEST_F(OptionTest, OptionIndexOutsideTheListOrEmpty) {
    EXPECT_EQ(list.Count(), OptionCount);
    // Valid indices run from 0 to Count() - 1, so the count itself is already outside.
    EXPECT_THROW(list.Option(OptionCount), Exception);
    EXPECT_THROW(list.Option(-1), Exception);
    TOpList holes;
    // Add takes a null entry without raising; the error comes only when that entry is asked for.
    holes.Add(nullptr);
    try {
        holes.Option(0);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "NULL Option in TOpList::Option()");
    }
}

TEST(OptionText, DecimalConversions) {
    // l is the 32-bit result and ll the 64-bit one for the same text. Each stops at the limits of
    // its own type: 4294967295 gives 2147483647 in l but is kept in ll. A blank after the sign
    // ends the number, so "- 3" is 0. The lowest values are written as a subtraction because their
    // digits without the sign do not fit the type.
    const struct {
        const char* text;
        std::int32_t l;
        std::int64_t ll;
    } cases[] = {{"", 0, 0},
                 {"  -12x", -12, -12},
                 {"+7", 7, 7},
                 {"\t\n 3", 3, 3},
                 {"- 3", 0, 0},
                 {"4294967295", 2147483647, 4294967295LL},
                 {"-2147483648", -2147483647 - 1, -2147483648LL},
                 {"99999999999999999999", 2147483647, 9223372036854775807LL},
                 {"-99999999999999999999", -2147483647 - 1, -9223372036854775807LL - 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalToLong(c.text), c.l) << c.text;
        EXPECT_EQ(DecimalToInt64(c.text), c.ll) << c.text;
    }
    // StrToInt takes the whole text or raises. Hexadecimal digits give a 32-bit pattern, so
    // "$FFFFFFFF" is -1 and "$80000000" the lowest value, while decimal text has to lie in the
    // signed range.
    const struct {
        const char* text;
        std::int32_t value;
    } integers[] = {{"  -12", -12},       {"+7", 7},          {"2147483647", 2147483647},
                    {"-2147483648", -2147483647 - 1},       {"$1F", 31},        {"0x1F", 31},
                    {"0X1f", 31},         {"x1F", 31},        {"-$10", -16},      {"$7FFFFFFF", 2147483647},
                    {"$FFFFFFFF", -1},    {"$80000000", -2147483647 - 1},       {"$000000001", 1},
                    {"0", 0},             {"007", 7}};
    for (const auto& c : integers) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    // "$100000000" is refused because its value needs 33 bits and not for its nine digits:
    // "$000000001" above has as many and is accepted. Blanks are allowed only in front of the
    // number.
    for (const char* bad : {"", " ", "12 ", " -12 ", "2147483648", "-2147483649", "1 2", "1.0", "+", "-", "$",
                            "0x", "$1G", "$ 1", "$100000000", "99999999999999999999"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    // Reads the longest number at the start and ignores the rest: a comma ends it, and "1e" gives
    // 1 because the exponent has no digits. Too large a value gives HUGE_VAL with its sign, too
    // small a one gives 0.
    const struct {
        const char* text;
        double value;
    } reals[] = {{"", 0.0}, {" 1.5x", 1.5}, {"+2.5", 2.5}, {"-0.25", -0.25}, {"1e3", 1000.0},
                 {"1,5", 1.0}, {"abc", 0.0}, {".5", 0.5}, {"1e", 1.0}, {"+-1", 0.0}, {"1e999", HUGE_VAL},
                 {"-1e999", -HUGE_VAL}, {"1e-999", 0.0}};
    for (const auto& c : reals) EXPECT_EQ(StrToD(c.text), c.value) << c.text;
    // The count is in characters and not in bytes: two of these letters take four bytes in UTF-8.
    // A text shorter than the count comes back whole.
    EXPECT_EQ(FirstChars("абв", 2), "аб");
    EXPECT_EQ(FirstChars("ab", 5), "ab");
}

}  // namespace
