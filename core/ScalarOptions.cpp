/*
 * Each descriptor carries one value between an item's field, a letter and what the descriptor is
 * bound to: a control, a variable or a shared status value. ReadFrom works on the item, while
 * WriteTo gets no item and so sends the bound side's value, or a zero or empty text where nothing
 * is bound. ItemToControls and ControlsToItem copy between field and bound side, and Changed
 * compares the two. The status variables belong to no single descriptor, so an action has to fill
 * them before a letter is written.
 */
#include "core/ScalarOptions.h"

#include <string>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/MainServices.h"
#include "core/OptionText.h"

std::array<std::int32_t, 8> StatusLong{};
std::array<char, 8> StatusByte{};
std::int16_t StatusShort = 0;
char PlaceholderByte = 0;

namespace {

// Controls and bound variables both convert to const void*, so one test for null serves every kind
// that reduces its flags when nothing is bound.
int Bound(const void* control, int flags) { return control ? flags : UnboundFlags(flags); }

char Bit(bool on) { return on ? 1 : 0; }


// Wire views of fields: the letter moves signed longs and words.
std::int32_t& AsLong(std::uint32_t& v) { return reinterpret_cast<std::int32_t&>(v); }
// C++ lets the signed and unsigned forms of one integer type alias each other, so the letter can
// write straight into the field.
std::uint16_t& AsWord(std::int16_t& v) { return reinterpret_cast<std::uint16_t&>(v); }

}  // namespace

// The placeholder --------------------------------------------------------

void TNoOption::ReadFrom(ILetterFields& letter, TItem&, int) { letter.GetChar(PlaceholderByte); }

void TNoOption::WriteTo(ILetterFields& letter) const { letter.PutChar(PlaceholderByte); }

// Sub-group link ---------------------------------------------------------

TGIDOption::TGIDOption(FieldRef<std::int32_t> field, FieldRef<TItemGroup*> subGroup, int wndType, int flags)
    : TFieldOption(std::move(field), flags), subGroup_(std::move(subGroup)), wndType_(wndType) {}

// The mode is ignored and the id is stored at every read. Once a sub-group exists, nothing here
// passes a later id on to it.
void TGIDOption::ReadFrom(ILetterFields& letter, TItem& item, int) {
    letter.GetLong(field_(item));
    TItemGroup*& group = subGroup_(item);
    // A later id never makes a second group: the first one stays the item's.
    if (group) return;
    try {
        // The unique_ptr owns the group until AddSubGroup has returned. If that call throws, the
        // group is deleted and the item's pointer stays null, so the next read tries again.
        auto made = std::make_unique<TItemGroup>(static_cast<std::uint32_t>(field_(item)), wndType_, &item);
        item.AddSubGroup(made.get());
        group = made.release();
    } catch (const Exception& e) {
        // A clash of group ids costs the item its sub-group, not the letter.
        WriteLog("TGIDOption::ReadFrom() can't create a new ItemGroup");
        WriteLog(e.Message());
    }
}

// A zero holds the long's place in the letter; the item's own id is not sent.
void TGIDOption::WriteTo(ILetterFields& letter) const { letter.PutLong(0); }

// The sub-group can be null here, for instance after its creation failed in ReadFrom.
void TGIDOption::OnNewItem(TItem& item) {
    if (TItemGroup* group = subGroup_(item)) MainServices().OpenWindow(*group, true);
}

void TGIDOption::AfterRead(TItem& item) {
    // Entered at every read, in place of whatever group was entered under
    // the path meanwhile; a path that is this group's entry still costs a
    // match against the owners' names, not a new text.
    if (TItemGroup* group = subGroup_(item)) EnterOwnPath(*group);
}

// Rights byte ------------------------------------------------------------

TRtOption::TRtOption(FieldRef<char> field, OwnerTypeOf ownerType, IRightsCtl* dialog, int flags)
    : TFieldOption(std::move(field), flags), ownerType_(std::move(ownerType)), dialog_(dialog) {}

// The result is a byte number, which callers multiply by 8: type 9 gives 2, hence a shift of 16
// and bits 16 to 23. Types that share a case share the byte.
int TRtOption::MaskOffset(int ownerType) {
    switch (ownerType) {
    case 6:
    case 10: return 0;
    case 7:
    case 87:
    case 88: return 1;
    case 9: return 2;
    case 34: return 3;
    default: throw Exception("Wrong ObjType in TRtOption::MaskOffset()");
    }
}

void TRtOption::ItemToControls(TItem& item) {
    if (dialog_) dialog_->SetRights(static_cast<std::uint8_t>(field_(item)));
}

// Where char is signed, a stored 0xF0 is -16; the cast makes it 240, the same form in which
// ItemToControls hands the rights to the dialog.
bool TRtOption::Changed(const TItem& item) const {
    return dialog_ && static_cast<std::uint8_t>(field_(item)) != dialog_->GetRights();
}

void TRtOption::ReadFrom(ILetterFields& letter, TItem& item, int mode) {
    // The owner decides the byte before anything is read: a right of an
    // owner that holds no rights fails the whole letter.
    const int shift = 8 * MaskOffset(ownerType_(item));
    // The long starts out holding the field, so a clear mask bit keeps it.
    std::uint32_t rights = std::uint32_t(static_cast<std::uint8_t>(field_(item))) << shift;
    letter.GetLong(AsLong(rights));
    // For owner type 7 the shift is 8, so a long of 0x1200 stores 0x12, and the cast drops any
    // higher bytes. The long is taken from the letter even when the mode forbids storing, which
    // keeps the following fields in step.
    if (ModeAllows(mode)) field_(item) = static_cast<char>(rights >> shift);
}

void TRtOption::WriteTo(ILetterFields& letter) const {
    std::uint32_t rights = 0;
    // With no item at hand, the dialog names the owner type. Rights of 5 for type 34 go out as
    // 0x05000000; the shift is done unsigned so that a high bit in the top byte cannot overflow.
    // An owner type without a byte throws, but without a dialog a plain zero is sent.
    if (dialog_) rights = std::uint32_t(dialog_->GetRights()) << (8 * MaskOffset(dialog_->RightOwnerType()));
    letter.PutLong(static_cast<std::int32_t>(rights));
}

void TRtOption::ControlsToItem(TItem& item) {
    if (dialog_) field_(item) = static_cast<char>(dialog_->GetRights());
}

// Check box --------------------------------------------------------------

TBoolOption::TBoolOption(FieldRef<char> field, ICheckCtl* box, int flags)
    : TPlainRead(std::move(field), Bound(box, flags)), box_(box) {}

void TBoolOption::ItemToControls(TItem& item) {
    if (box_) box_->SetChecked(field_(item) != 0);
}

// Bytes are compared, not truth values: a field of 2 shows as ticked, yet counts as changed
// because a ticked box gives 1.
bool TBoolOption::Changed(const TItem& item) const { return box_ && Bit(box_->Checked()) != field_(item); }

void TBoolOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetChar(field_(item)); }

void TBoolOption::WriteTo(ILetterFields& letter) const { letter.PutChar(box_ ? Bit(box_->Checked()) : 0); }

void TBoolOption::ControlsToItem(TItem& item) {
    if (box_) field_(item) = Bit(box_->Checked());
}

// Window type ------------------------------------------------------------

TWndTypeOption::TWndTypeOption(FieldRef<char> field, char& variable)
    : TCharOption(std::move(field), &variable, ofCreate | ofFull) {}

// Byte in a number edit --------------------------------------------------

TByteEditOption::TByteEditOption(FieldRef<char> field, ITextCtl* edit, bool isSigned, int flags)
    : TPlainRead(std::move(field), Bound(edit, flags)), edit_(edit), signed_(isSigned) {}

// Only the low byte survives: 300 becomes 44, and -1 becomes 0xFF.
char TByteEditOption::EditByte() const { return static_cast<char>(DecimalToLong(edit_->Text()) & 0xFF); }

void TByteEditOption::ItemToControls(TItem& item) {
    if (!edit_) return;
    const char b = field_(item);
    // The casts fix the reading whatever the platform's char is: 0xFF shows as -1 when signed and
    // as 255 when not.
    edit_->SetText(signed_ ? std::to_string(static_cast<signed char>(b))
                           : std::to_string(static_cast<unsigned char>(b)));
}

bool TByteEditOption::Changed(const TItem& item) const { return edit_ && EditByte() != field_(item); }

void TByteEditOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetChar(field_(item)); }

void TByteEditOption::WriteTo(ILetterFields& letter) const { letter.PutChar(edit_ ? EditByte() : 0); }

void TByteEditOption::ControlsToItem(TItem& item) {
    if (edit_) field_(item) = EditByte();
}

// Radio group ------------------------------------------------------------

TRadioOption::TRadioOption(FieldRef<char> field, IRadioCtl* group, int flags)
    : TPlainRead(std::move(field), Bound(group, flags)), group_(group) {}

void TRadioOption::ItemToControls(TItem& item) {
    if (!group_) return;
    const int index = static_cast<signed char>(field_(item));
    // With three buttons, -1 to 2 are accepted. Any other byte leaves the group's present
    // selection alone.
    if (index >= -1 && index < group_->Count()) group_->SetItemIndex(index);
}

// The signed cast makes a stored 0xFF equal to index -1 even where plain char is unsigned.
bool TRadioOption::Changed(const TItem& item) const {
    return group_ && static_cast<signed char>(field_(item)) != group_->ItemIndex();
}

void TRadioOption::ReadFrom(ILetterFields& letter, TItem& item, int mode) {
    // The copy starts from the field, so a char that the letter leaves untouched keeps its value.
    // The read happens in every mode; only the storing depends on it.
    char value = field_(item);
    letter.GetChar(value);
    if (ModeAllows(mode)) field_(item) = value;
}

void TRadioOption::WriteTo(ILetterFields& letter) const {
    letter.PutChar(group_ ? static_cast<char>(group_->ItemIndex() & 0xFF) : 0);
}

void TRadioOption::ControlsToItem(TItem& item) {
    if (group_) field_(item) = static_cast<char>(group_->ItemIndex() & 0xFF);
}

// Status word ------------------------------------------------------------

TShortOption::TShortOption(FieldRef<std::int16_t> field, std::int16_t* variable, int flags)
    : TPlainRead(std::move(field), Bound(variable, flags)), variable_(variable) {}

void TShortOption::ItemToControls(TItem& item) {
    if (variable_) *variable_ = field_(item);
}

// The bound variable only decides whether a change can be reported. StatusShort must already hold
// the new state when this is asked.
bool TShortOption::Changed(const TItem& item) const { return variable_ && field_(item) != StatusShort; }

void TShortOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetWord(AsWord(field_(item))); }

// StatusShort goes out even when no variable is bound.
void TShortOption::WriteTo(ILetterFields& letter) const { letter.PutWord(static_cast<std::uint16_t>(StatusShort)); }

void TShortOption::ControlsToItem(TItem& item) {
    if (variable_) field_(item) = *variable_;
}

// Texts ------------------------------------------------------------------

TStrOption::TStrOption(FieldRef<std::string> field, int /*maxLength*/, ITextCtl* edit, int flags)
    : TPlainRead(std::move(field), flags), edit_(edit) {}

void TStrOption::ItemToControls(TItem& item) {
    if (edit_) edit_->SetText(field_(item));
}

bool TStrOption::Changed(const TItem& item) const { return edit_ && edit_->Text() != field_(item); }

void TStrOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetText(field_(item)); }

void TStrOption::WriteTo(ILetterFields& letter) const { letter.PutText(edit_ ? edit_->Text() : std::string()); }

// Stores what WriteTo would send, so without an edit the field becomes empty.
void TStrOption::ControlsToItem(TItem& item) { field_(item) = edit_ ? edit_->Text() : std::string(); }

TMemoOption::TMemoOption(FieldRef<std::string> field, IMemoCtl* memo, int flags)
    : TPlainRead(std::move(field), flags), memo_(memo) {}

// Sending and storing both go through this cut, so the item keeps the same text that the letter
// carries.
std::string TMemoOption::MemoText() const { return memo_ ? FirstChars(memo_->Text(), MaxChars) : std::string(); }

void TMemoOption::ItemToControls(TItem& item) {
    if (!memo_) return;
    memo_->SetText(field_(item));
    // Cleared after SetText, so that a mark raised by filling the memo does not pass for the
    // user's edit.
    memo_->SetModified(false);
}

// The text itself is not compared, so a marked memo counts as changed even if it equals the field.
bool TMemoOption::Changed(const TItem&) const { return memo_ && memo_->Modified(); }

void TMemoOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetText(field_(item)); }

void TMemoOption::WriteTo(ILetterFields& letter) const { letter.PutText(MemoText()); }

void TMemoOption::ControlsToItem(TItem& item) {
    if (!memo_) return;
    field_(item) = MemoText();
    memo_->SetModified(false);
}

// Numbers in edits -------------------------------------------------------

TIntOption::TIntOption(FieldRef<std::int32_t> field, ITextCtl* edit, int flags)
    : TPlainRead(std::move(field), Bound(edit, flags)), edit_(edit) {}

void TIntOption::ItemToControls(TItem& item) {
    if (edit_) edit_->SetText(std::to_string(field_(item)));
}

// Numbers are compared, not texts, so "007" is no change from a stored 7.
bool TIntOption::Changed(const TItem& item) const { return edit_ && DecimalToLong(edit_->Text()) != field_(item); }

void TIntOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetLong(field_(item)); }

void TIntOption::WriteTo(ILetterFields& letter) const { letter.PutLong(edit_ ? DecimalToLong(edit_->Text()) : 0); }

void TIntOption::ControlsToItem(TItem& item) {
    if (edit_) field_(item) = DecimalToLong(edit_->Text());
}

TUINTOption::TUINTOption(FieldRef<std::uint32_t> field, ITextCtl* edit, int flags)
    : TPlainRead(std::move(field), Bound(edit, flags)), edit_(edit) {}

void TUINTOption::ItemToControls(TItem& item) {
    if (edit_) edit_->SetText(std::to_string(field_(item)));
}

bool TUINTOption::Changed(const TItem& item) const {
    // Both sides are 64 bits wide; cut to 32, a typed 4294967297 would pass for a stored 1.
    return edit_ && DecimalToInt64(edit_->Text()) != std::int64_t(field_(item));
}

void TUINTOption::ReadFrom(ILetterFields& letter, TItem& item, int) { letter.GetLong(AsLong(field_(item))); }

void TUINTOption::WriteTo(ILetterFields& letter) const {
    // The bits stay the same on the signed wire field: 3000000000 goes out as -1294967296, and
    // ReadFrom gets it back through AsLong.
    letter.PutLong(edit_ ? static_cast<std::int32_t>(static_cast<std::uint32_t>(DecimalToInt64(edit_->Text()))) : 0);
}

void TUINTOption::ControlsToItem(TItem& item) {
    // The cast wraps modulo 2^32: a typed -1 is stored as 4294967295, and 4294967296 as 0.
    if (edit_) field_(item) = static_cast<std::uint32_t>(DecimalToInt64(edit_->Text()));
}
