/*
 * Carries field values between three places: the item, the dialog controls and the letter
 * exchanged with the server. ItemToControls shows a field, Changed compares it with what the
 * controls say now, WriteTo sends the controls' value rather than the item's, and ControlsToItem
 * stores that value back. Times and dates are single packed integers, converted by free functions
 * that the separate and the combined date-and-time descriptors share. Control pointers are not
 * owned and may be null: a constructor that misses one passes its flags through UnboundFlags, and
 * the methods skip the missing control or take 0 for it.
 */
#include "core/CompoundOptions.h"

#include <algorithm>
#include <string>

#include "core/Numbers.h"
#include "core/OptionText.h"

namespace {

// Takes plain void pointers so that one list can mix edits, boxes and radio groups.
bool AllThere(std::initializer_list<const void*> controls) {
    return std::all_of(controls.begin(), controls.end(), [](const void* c) { return c != nullptr; });
}

// Keeps the flags only when the whole set of controls is bound; a single missing one is enough to
// treat the descriptor as unbound.
int BoundFlags(bool bound, int flags) { return bound ? flags : UnboundFlags(flags); }

// Skips a null edit, so the ItemToControls methods need no check of their own.
void Show(ITextCtl* edit, const std::string& text) {
    if (edit) edit->SetText(text);
}

// A missing box reads as 0, the same as a cleared one; callers that must tell the two apart test
// the pointer first.
char Bit(const ICheckCtl* box) { return box && box->Checked() ? 1 : 0; }

// Packs as the 32-bit machine adds: a year typed far out of range wraps
// instead of overflowing.
std::int32_t Pack(std::int32_t high, std::int32_t middle, std::int32_t low) {
    // The parts are added, not OR-ed, so a negative part borrows from the one above it. 14:30
    // gives 14 * 65536 + 30 * 256 = 925184. The unsigned casts keep the shifts and sums defined
    // for negative or huge parts.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(high) << 16) +
                                     (static_cast<std::uint32_t>(middle) << 8) + static_cast<std::uint32_t>(low));
}

// A stored time as the hour and minute edits show it. The edits cannot
// show seconds: a time the server gave with seconds is unchanged while they
// show what it was, so that a request does not cut its seconds off.
std::int32_t ShownTime(std::int32_t stored) {
    // Uses the same remainders as TimeToEdits, so the result equals what TimeFromEdits reads back
    // from untouched edits: 14:30:45 is 925229 and becomes 925184. The test for -1 is needed
    // because the arithmetic would turn it into hour -1 and minute 255 % 60 = 15, and empty edits
    // would then count as a change.
    return stored == -1 ? -1 : Pack((stored >> 16) % 24, ((stored >> 8) & 255) % 60, 0);
}

}  // namespace

// The low byte of a typed time is 0, so no typed text can produce -1 by accident. The 0 for a
// missing edit equals midnight, which is why callers that store or compare test the pointers
// first. "25" and "70" give 1:10, packed as 68096.
std::int32_t TimeFromEdits(const ITextCtl* hours, const ITextCtl* minutes) {
    if (!hours || !minutes) return 0;
    const std::string h = hours->Text();
    const std::string m = minutes->Text();
    if (h.empty() && m.empty()) return -1;
    const std::int32_t hour = StrToInt(h) % 24;
    const std::int32_t minute = StrToInt(m) % 60;
    return Pack(hour, minute, 0);
}

void TimeToEdits(std::int32_t time, ITextCtl* hours, ITextCtl* minutes) {
    if (time == -1) {
        Show(hours, "");
        Show(minutes, "");
        return;
    }
    Show(hours, std::to_string((time >> 16) % 24));
    Show(minutes, std::to_string(((time >> 8) & 255) % 60));
}

// Packs 2024, 3, 15 as 132645647. The day is not checked against the month, so 31 with month 2 is
// packed as typed. Three empty edits give 0, the value DateToEdits shows as empty.
std::int32_t DateFromEdits(const ITextCtl* year, const ITextCtl* month, const ITextCtl* day) {
    if (!year || !month || !day) return 0;
    const std::string y = year->Text();
    const std::string m = month->Text();
    const std::string d = day->Text();
    // Parts are converted in 64 bits so that the wrap of a typed extreme
    // cannot overflow; the remainder keeps the sign as the packing expects.
    const std::int32_t yy = y.empty() ? 0 : StrToInt(y);
    // An empty month stays 0, while a typed "0" becomes (0 + 11) % 12 + 1 = 12; the same split
    // holds for the day.
    const std::int32_t mm = m.empty() ? 0 : static_cast<std::int32_t>((std::int64_t(StrToInt(m)) + 11) % 12 + 1);
    const std::int32_t dd = d.empty() ? 0 : static_cast<std::int32_t>((std::int64_t(StrToInt(d)) + 30) % 31 + 1);
    return Pack(yy, mm, dd);
}

void DateToEdits(std::int32_t date, ITextCtl* year, ITextCtl* month, ITextCtl* day) {
    if (date == 0) {
        Show(year, "");
        Show(month, "");
        Show(day, "");
        return;
    }
    // The year takes all the bits above the low 16 and has no remainder applied, unlike the hour
    // in TimeToEdits.
    Show(year, std::to_string(date >> 16));
    Show(month, std::to_string((date >> 8) & 255));
    Show(day, std::to_string(date & 255));
}

// Time of day ------------------------------------------------------------

TTimeOption::TTimeOption(FieldRef<std::int32_t> field, ITextCtl* hours, ITextCtl* minutes, int flags)
    : TIntOption(std::move(field), BoundFlags(AllThere({hours, minutes}), flags)), hours_(hours), minutes_(minutes) {}

void TTimeOption::ItemToControls(TItem& item) { TimeToEdits(field_(item), hours_, minutes_); }

// The field goes through ShownTime first because the edits carry no seconds to compare.
bool TTimeOption::Changed(const TItem& item) const {
    return hours_ && minutes_ && ShownTime(field_(item)) != TimeFromEdits(hours_, minutes_);
}

void TTimeOption::WriteTo(ILetterFields& letter) const { letter.PutLong(TimeFromEdits(hours_, minutes_)); }

// Zero would be midnight and show as 0:0; -1 makes TimeToEdits empty both edits.
void TTimeOption::Clear(TItem& item) { field_(item) = -1; }

void TTimeOption::ControlsToItem(TItem& item) {
    // The stored time has no seconds: 925229 becomes 925184 even when Changed reports no
    // difference.
    if (hours_ && minutes_) field_(item) = TimeFromEdits(hours_, minutes_);
}

// Date -------------------------------------------------------------------

TDateOption::TDateOption(FieldRef<std::int32_t> field, ITextCtl* year, ITextCtl* month, ITextCtl* day, int flags)
    : TIntOption(std::move(field), BoundFlags(AllThere({year, month, day}), flags)),
      year_(year), month_(month), day_(day) {}

void TDateOption::ItemToControls(TItem& item) { DateToEdits(field_(item), year_, month_, day_); }

bool TDateOption::Changed(const TItem& item) const {
    return year_ && month_ && day_ && field_(item) != DateFromEdits(year_, month_, day_);
}

void TDateOption::WriteTo(ILetterFields& letter) const { letter.PutLong(DateFromEdits(year_, month_, day_)); }

void TDateOption::ControlsToItem(TItem& item) {
    if (year_ && month_ && day_) field_(item) = DateFromEdits(year_, month_, day_);
}

// Two decimals -----------------------------------------------------------

TFix2Option::TFix2Option(FieldRef<double> field, ITextCtl* edit, int flags)
    : TPlainRead(std::move(field), BoundFlags(edit, flags)), edit_(edit) {}

void TFix2Option::ItemToControls(TItem& item) { Show(edit_, Fix2Text(field_(item))); }

bool TFix2Option::Changed(const TItem& item) const {
    if (!edit_) return false;
    const double difference = field_(item) - StrToD(edit_->Text());
    // The tolerance is a tenth of the smallest step two decimals can show: 10.50 against 10.51 is
    // a change, while a difference of 0.0004 is not.
    return difference > 0.001 || difference < -0.001;
}

void TFix2Option::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetFix2(field_(item)); }

void TFix2Option::WriteTo(ILetterFields& letter) const { letter.PutFix2(edit_ ? StrToD(edit_->Text()) : 0.0); }

void TFix2Option::ControlsToItem(TItem& item) {
    if (edit_) field_(item) = StrToD(edit_->Text());
}

// Four decimals ----------------------------------------------------------

TFix4Option::TFix4Option(FieldRef<double> field, ITextCtl* edit, int flags)
    : TPlainRead(std::move(field), BoundFlags(edit, flags)), edit_(edit) {}

void TFix4Option::ItemToControls(TItem& item) { Show(edit_, Fix4Text(field_(item))); }

bool TFix4Option::Changed(const TItem& item) const {
    return edit_ && !Fix4Equal(field_(item), StrToD(edit_->Text()));
}

void TFix4Option::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetFix4(field_(item)); }

// Must use the same reader as ControlsToItem, so that the amount sent and the amount stored agree.
void TFix4Option::WriteTo(ILetterFields& letter) const { letter.PutFix4(edit_ ? TextToFloat(edit_->Text()) : 0.0); }

void TFix4Option::ControlsToItem(TItem& item) {
    if (edit_) field_(item) = TextToFloat(edit_->Text());
}

bool TFix4DispOption::Changed(const TItem& item) const {
    // The field makes the trip through Fix4Text and StrToD that an untouched edit makes, so both
    // sides have lost the same digits before they are compared.
    return edit_ && !Fix4Equal(StrToD(Fix4Text(field_(item))), StrToD(edit_->Text()));
}

// Amount with a count ----------------------------------------------------

TVPOption::TVPOption(FieldRef<double> value, FieldRef<std::int32_t> count, ITextCtl* valueEdit, ITextCtl* countEdit,
                     int flags)
    : TPlainRead(BoundFlags(AllThere({valueEdit, countEdit}), flags)),
      value_(std::move(value)), count_(std::move(count)), valueEdit_(valueEdit), countEdit_(countEdit) {}

void TVPOption::ItemToControls(TItem& item) {
    Show(valueEdit_, Fix4Text(value_(item)));
    Show(countEdit_, std::to_string(count_(item)));
}

// Either half alone marks the pair as changed, and WriteTo then sends both. A missing control
// takes no part in the comparison.
bool TVPOption::Changed(const TItem& item) const {
    return (valueEdit_ && !Fix4Equal(value_(item), StrToD(valueEdit_->Text()))) ||
           (countEdit_ && DecimalToLong(countEdit_->Text()) != count_(item));
}

void TVPOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetVP(value_(item), count_(item)); }

void TVPOption::WriteTo(ILetterFields& letter) const {
    letter.PutVP(valueEdit_ ? StrToD(valueEdit_->Text()) : 0.0, countEdit_ ? DecimalToLong(countEdit_->Text()) : 0);
}

void TVPOption::Clear(TItem& item) {
    value_(item) = 0.0;
    count_(item) = 0;
}

// Each half is stored only if its control exists; the other keeps its value in the item, whereas
// WriteTo sends 0 for it.
void TVPOption::ControlsToItem(TItem& item) {
    if (valueEdit_) value_(item) = StrToD(valueEdit_->Text());
    if (countEdit_) count_(item) = DecimalToLong(countEdit_->Text());
}

void TVPOption::Copy(TItem& destination, const TItem& source) {
    value_(destination) = value_(source);
    count_(destination) = count_(source);
}

// Date and time ----------------------------------------------------------

TDTOption::TDTOption(FieldRef<std::int32_t> date, FieldRef<std::int32_t> time, ITextCtl* year, ITextCtl* month,
                     ITextCtl* day, ITextCtl* hours, ITextCtl* minutes, int flags)
    : TPlainRead(BoundFlags(AllThere({year, month, day, hours, minutes}), flags)),
      date_(std::move(date)), time_(std::move(time)),
      year_(year), month_(month), day_(day), hours_(hours), minutes_(minutes) {}

// One complete group is enough here, though the constructor wants all five edits before it keeps
// the flags. The incomplete group then reads as 0, both in Changed and in ControlsToItem.
bool TDTOption::HasEdits() const { return AllThere({year_, month_, day_}) || AllThere({hours_, minutes_}); }

void TDTOption::ItemToControls(TItem& item) {
    DateToEdits(date_(item), year_, month_, day_);
    TimeToEdits(time_(item), hours_, minutes_);
}

bool TDTOption::Changed(const TItem& item) const {
    return HasEdits() && (date_(item) != DateFromEdits(year_, month_, day_) ||
                          ShownTime(time_(item)) != TimeFromEdits(hours_, minutes_));
}

void TDTOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetDT(date_(item), time_(item)); }

void TDTOption::WriteTo(ILetterFields& letter) const {
    letter.PutDT(DateFromEdits(year_, month_, day_), TimeFromEdits(hours_, minutes_));
}

// Shown and read back, these values stay 0: the date through empty edits, the time through "0" and
// "0". A cleared item therefore does not count as changed.
void TDTOption::Clear(TItem& item) {
    date_(item) = 0;
    time_(item) = 0;
}

void TDTOption::ControlsToItem(TItem& item) {
    if (!HasEdits()) return;
    // The date is stored before the time is taken: a bad time edit raises
    // with the new date in the item already.
    date_(item) = DateFromEdits(year_, month_, day_);
    time_(item) = TimeFromEdits(hours_, minutes_);
}

void TDTOption::Copy(TItem& destination, const TItem& source) {
    date_(destination) = date_(source);
    time_(destination) = time_(source);
}

// Seven flags ------------------------------------------------------------

TMultiCharOption2::TMultiCharOption2(FieldRef<std::array<char, 7>> field, const std::array<ICheckCtl*, 7>& boxes,
                                     int flags)
    : TPlainRead(std::move(field),
                   BoundFlags(std::all_of(boxes.begin(), boxes.end(), [](ICheckCtl* b) { return b; }), flags)),
      boxes_(boxes) {}

void TMultiCharOption2::ItemToControls(TItem& item) {
    const auto& bytes = field_(item);
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]) boxes_[i]->SetChecked(bytes[i] != 0);
}

bool TMultiCharOption2::Changed(const TItem& item) const {
    const auto& bytes = field_(item);
    // The byte is compared with exactly 0 or 1, while ItemToControls shows any nonzero byte as
    // checked.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i] && Bit(boxes_[i]) != bytes[i]) return true;
    return false;
}

void TMultiCharOption2::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetMultiChar2(field_(item)); }

// All seven bytes go out together, with 0 for a missing box; ControlsToItem instead leaves such a
// byte as it was.
void TMultiCharOption2::WriteTo(ILetterFields& letter) const {
    std::array<char, 7> bytes{};
    for (std::size_t i = 0; i < boxes_.size(); ++i) bytes[i] = Bit(boxes_[i]);
    letter.PutMultiChar2(bytes);
}

void TMultiCharOption2::ControlsToItem(TItem& item) {
    auto& bytes = field_(item);
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]) bytes[i] = Bit(boxes_[i]);
}

// Eight bytes ------------------------------------------------------------

TMultiCharOption::TMultiCharOption(FieldRef<std::array<char, 8>> field, ICheckCtl* box0, IRadioCtl* group1,
                                   ICheckCtl* box2, ITextCtl* number3, ICheckCtl* box4, ICheckCtl* box5,
                                   ICheckCtl* box6, ICheckCtl* box7, int flags)
    : TPlainRead(std::move(field),
                   BoundFlags(AllThere({box0, group1, box2, number3, box4, box5, box6, box7}), flags)),
      boxes_{box0, nullptr, box2, nullptr, box4, box5, box6, box7}, group_(group1), number_(number3) {}

// The box slots 1 and 3 are null, so the loop writes 0 there and the group and the number must be
// filled in after it. No selection, -1, is kept as 255 and read back as -1 through signed char; a
// typed 300 keeps its low byte, 44.
std::array<char, 8> TMultiCharOption::ControlBytes() const {
    std::array<char, 8> bytes{};
    for (std::size_t i = 0; i < boxes_.size(); ++i) bytes[i] = Bit(boxes_[i]);
    if (group_) bytes[1] = static_cast<char>(group_->ItemIndex() & 0xFF);
    if (number_) bytes[3] = static_cast<char>(DecimalToLong(number_->Text()) & 0xFF);
    return bytes;
}

void TMultiCharOption::ItemToControls(TItem& item) {
    const auto& bytes = field_(item);
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]) boxes_[i]->SetChecked(bytes[i] != 0);
    if (group_) {
        // Below -1 counts as none, past the last choice as the last.
        const int index = static_cast<signed char>(bytes[1]);
        // With three choices a stored 7 selects index 2. The inner max keeps the upper bound at -1
        // for a group without choices, since clamp needs its bounds in order.
        group_->SetItemIndex(std::clamp(index, -1, std::max(group_->Count() - 1, -1)));
    }
    // The unsigned cast shows a byte of 200 as 200 and not as -56 where char is signed.
    Show(number_, std::to_string(static_cast<unsigned char>(bytes[3])));
}

bool TMultiCharOption::Changed(const TItem& item) const {
    const auto& bytes = field_(item);
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i] && Bit(boxes_[i]) != bytes[i]) return true;
    if (group_ && static_cast<signed char>(bytes[1]) != group_->ItemIndex()) return true;
    // The typed number is compared whole, before the cut to one byte that ControlBytes makes, so
    // 300 differs from a stored 44.
    return number_ && DecimalToLong(number_->Text()) != static_cast<unsigned char>(bytes[3]);
}

void TMultiCharOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetMultiChar(field_(item)); }

void TMultiCharOption::WriteTo(ILetterFields& letter) const { letter.PutMultiChar(ControlBytes()); }

void TMultiCharOption::ControlsToItem(TItem& item) {
    // All controls are read before the first byte is written, so an exception while reading leaves
    // the item untouched.
    const std::array<char, 8> now = ControlBytes();
    auto& bytes = field_(item);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Finds whether byte i has a control behind it; a byte without one keeps its value instead
        // of taking the 0 from ControlBytes.
        const bool present = (i == 1) ? group_ != nullptr : (i == 3) ? number_ != nullptr : boxes_[i] != nullptr;
        if (present) bytes[i] = now[i];
    }
}
