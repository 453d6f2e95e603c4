#pragma once
// Descriptor kinds that stand for one stored value: a number, a flag, a
// text, a state code, the id of an owned sub-group, or a rights byte. They
// differ in the field's width, the wire field and what the field is bound to:
// a dialog control, a bound variable, a slot of a status array, or nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Controls.h"
#include "core/Option.h"

class TItemGroup;

//! States that actions send without a dialog: an action fills the slots from
//! the item (ItemToControls), stores the new state in one, and asks for a
//! change request. Nothing resets them between requests.
extern std::array<std::int32_t, 8> StatusLong;
extern std::array<char, 8> StatusByte;
//! The value every bound TShortOption sends and compares with.
extern std::int16_t StatusShort;
//! What the last placeholder read; placeholders send it back.
extern char PlaceholderByte;

//! A wire position whose value the client does not keep (the two that open
//! every list and some single chars inside lists): one char, flags 0.
class TNoOption : public TPlainRead<TOption> {
public:
    TNoOption() : TPlainRead(0) {}
    bool HasField() const override { return false; }
    void ItemToControls(TItem&) override {}
    bool Changed(const TItem&) const override { return false; }
    void ReadFrom(ILetterFields& letter, TItem&, int) final;
    TFieldRead FieldRead(TItem&) const final { return {TFieldRead::Placeholder, &PlaceholderByte}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem&) override {}
};

//! Common work of the kinds that keep one field of type V: Clear stores 0
//! (an empty text), Copy copies the field.
template <class V>
class TFieldOption : public TOption {
public:
    void Clear(TItem& item) override { field_(item) = V{}; }
    void Copy(TItem& destination, const TItem& source) override { field_(destination) = field_(source); }

protected:
    TFieldOption(FieldRef<V> field, int flags) : TOption(flags), field_(std::move(field)) {}
    FieldRef<V> field_;
};

namespace option_detail {
// The wire field of a value, by its type.
inline void Get(ILetterFields& letter, std::int32_t& place) { letter.GetLong(place); }
inline void Get(ILetterFields& letter, char& place) { letter.GetChar(place); }
inline void Put(ILetterFields& letter, std::int32_t value) { letter.PutLong(value); }
inline void Put(ILetterFields& letter, char value) { letter.PutChar(value); }
template <class V>
constexpr TFieldRead::Kind ReadKind = std::same_as<V, char> ? TFieldRead::Char : TFieldRead::Long;
}  // namespace option_detail

//! A value that a dialog or an action keeps in a bound variable; without
//! one the field is only read.
template <class V>
class TVariableOption : public TPlainRead<TFieldOption<V>> {
public:
    TVariableOption(FieldRef<V> field, V* variable, int flags)
        : TPlainRead<TFieldOption<V>>(std::move(field), variable ? flags : UnboundFlags(flags)), variable_(variable) {}
    void ItemToControls(TItem& item) override {
        if (variable_) *variable_ = this->field_(item);
    }
    bool Changed(const TItem& item) const override { return variable_ && this->field_(item) != *variable_; }
    void ReadFrom(ILetterFields& letter, TItem& item, int) final { option_detail::Get(letter, this->field_(item)); }
    TFieldRead FieldRead(TItem& item) const final { return {option_detail::ReadKind<V>, &this->field_(item)}; }
    void WriteTo(ILetterFields& letter) const override { option_detail::Put(letter, variable_ ? *variable_ : V{}); }
    void ControlsToItem(TItem& item) override {
        if (variable_) this->field_(item) = *variable_;
    }

private:
    V* variable_;
};

//! An id kept in a bound int variable (a dialog's or an action's).
class TIDOption : public TVariableOption<std::int32_t> {
public:
    using TVariableOption::TVariableOption;
};

//! A state that actions send from a slot of a status array.
template <class V, std::size_t N>
class TSlotOption : public TPlainRead<TFieldOption<V>> {
public:
    TSlotOption(FieldRef<V> field, std::array<V, N>& slots, int slot, int flags)
        : TPlainRead<TFieldOption<V>>(std::move(field), flags), slot_(slots.at(static_cast<std::size_t>(slot))) {}
    void ItemToControls(TItem& item) override { slot_ = this->field_(item); }
    bool Changed(const TItem& item) const override { return this->field_(item) != slot_; }
    void ReadFrom(ILetterFields& letter, TItem& item, int) final { option_detail::Get(letter, this->field_(item)); }
    TFieldRead FieldRead(TItem& item) const final { return {option_detail::ReadKind<V>, &this->field_(item)}; }
    void WriteTo(ILetterFields& letter) const override { option_detail::Put(letter, slot_); }
    void ControlsToItem(TItem& item) override { this->field_(item) = slot_; }

private:
    V& slot_;
};

//! The id of a group that the item owns (a market's sectors, an account's
//! orders...). Reading it makes the sub-group once, when the item has none
//! yet, and enters it under its path for the saved windows. An owner that
//! arrives after start-up has its sub-group's window reopened when the
//! user's saved window list names it.
class TGIDOption : public TFieldOption<std::int32_t> {
public:
    TGIDOption(FieldRef<std::int32_t> field, FieldRef<TItemGroup*> subGroup, int wndType, int flags);
    bool IsGroupLink() const override { return true; }
    void ItemToControls(TItem&) override {}
    bool Changed(const TItem&) const override { return false; }
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) override;
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem&) override {}
    void OnNewItem(TItem& item) override;
    void AfterRead(TItem& item) override;

private:
    FieldRef<TItemGroup*> subGroup_;
    int wndType_;
};

//! One byte of a rights long: each kind of rights owner has its own byte
//! of the long on the wire; the rights dialog edits it.
class TRtOption : public TFieldOption<char> {
public:
    //! The object type code of the owner of the given right; raises when the
    //! right has none.
    using OwnerTypeOf = std::function<int(const TItem&)>;

    template <class T>
    TRtOption(FieldRef<char> field, int (T::*ownerType)() const, IRightsCtl* dialog, int flags)
        : TRtOption(std::move(field),
                    OwnerTypeOf([ownerType](const TItem& item) { return (static_cast<const T&>(item).*ownerType)(); }),
                    dialog, flags) {}
    TRtOption(FieldRef<char> field, OwnerTypeOf ownerType, IRightsCtl* dialog, int flags);

    //! The byte of the long (0 the least significant) that an owner of the
    //! given object type uses; raises for a type that owns no rights.
    static int MaskOffset(int ownerType);

    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) override;
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    OwnerTypeOf ownerType_;
    IRightsCtl* dialog_;
};

//! A byte flag shown as a check box; ticked stores 1.
class TBoolOption : public TPlainRead<TFieldOption<char>> {
public:
    TBoolOption(FieldRef<char> field, ICheckCtl* box, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Char, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    ICheckCtl* box_;
};

//! A byte kept in a bound char variable. The window-type kind is this with
//! its flags fixed at 3 (sent in creates, read in full objects).
class TCharOption : public TVariableOption<char> {
public:
    using TVariableOption::TVariableOption;
};

class TWndTypeOption : public TCharOption {
public:
    TWndTypeOption(FieldRef<char> field, char& variable);
};

//! A byte shown in an edit as a number: signed (-128..127) or unsigned
//! (0..255). The edit's number is stored and compared by its low byte.
class TByteEditOption : public TPlainRead<TFieldOption<char>> {
public:
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Char, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

protected:
    TByteEditOption(FieldRef<char> field, ITextCtl* edit, bool isSigned, int flags);

private:
    char EditByte() const;
    ITextCtl* edit_;
    bool signed_;
};

class TCharIntOption : public TByteEditOption {
public:
    TCharIntOption(FieldRef<char> field, ITextCtl* edit, int flags) : TByteEditOption(std::move(field), edit, true, flags) {}
};

class TUCHAROption : public TByteEditOption {
public:
    TUCHAROption(FieldRef<char> field, ITextCtl* edit, int flags) : TByteEditOption(std::move(field), edit, false, flags) {}
};

//! A signed byte holding the item index of a radio group (-1 for none). Only
//! full objects and, with flag 8, updates store what they read.
class TRadioOption : public TPlainRead<TFieldOption<char>> {
public:
    TRadioOption(FieldRef<char> field, IRadioCtl* group, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::ModeChar, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    IRadioCtl* group_;
};

//! A 32-bit state sent from slot n of StatusLong.
class TLongStatusOption : public TSlotOption<std::int32_t, 8> {
public:
    TLongStatusOption(FieldRef<std::int32_t> field, int slot, int flags)
        : TSlotOption(std::move(field), StatusLong, slot, flags) {}
};

//! A byte state sent from slot n of StatusByte.
class TStatusOption : public TSlotOption<char, 8> {
public:
    TStatusOption(FieldRef<char> field, int slot, int flags) : TSlotOption(std::move(field), StatusByte, slot, flags) {}
};

//! A 16-bit value: the dialog moves it through a bound short variable, while
//! change requests compare with and send StatusShort.
class TShortOption : public TPlainRead<TFieldOption<std::int16_t>> {
public:
    TShortOption(FieldRef<std::int16_t> field, std::int16_t* variable, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Word, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    std::int16_t* variable_;
};

//! A text in an edit. It keeps its flags without an edit: such a field is
//! read from the server, sent empty and never reported changed. The maximum
//! length that each class's list gives (as the original lists do) is the
//! edit's business: the descriptor neither keeps nor enforces it.
class TStrOption : public TPlainRead<TFieldOption<std::string>> {
public:
    TStrOption(FieldRef<std::string> field, int maxLength, ITextCtl* edit, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Text, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    ITextCtl* edit_;
};

//! A text in a memo: its lines joined by CR LF and cut to 250 characters
//! (the longest text of the wire). A change shows only in the memo's
//! modified mark, which the dialog transfers clear.
class TMemoOption : public TPlainRead<TFieldOption<std::string>> {
public:
    static constexpr std::size_t MaxChars = 250;
    TMemoOption(FieldRef<std::string> field, IMemoCtl* memo, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Text, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    std::string MemoText() const;
    IMemoCtl* memo_;
};

//! A signed 32-bit number in an edit (or any control whose text is used).
class TIntOption : public TPlainRead<TFieldOption<std::int32_t>> {
public:
    TIntOption(FieldRef<std::int32_t> field, ITextCtl* edit, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Long, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

protected:
    //! For the kinds built on it that bind several edits.
    TIntOption(FieldRef<std::int32_t> field, int flags) : TPlainRead(std::move(field), flags) {}

private:
    ITextCtl* edit_ = nullptr;
};

//! An unsigned 32-bit number in an edit, read with the 64-bit conversion: a
//! typed value outside 0..4294967295 stores its low 32 bits and always
//! counts as changed.
class TUINTOption : public TPlainRead<TFieldOption<std::uint32_t>> {
public:
    TUINTOption(FieldRef<std::uint32_t> field, ITextCtl* edit, int flags);
    void ItemToControls(TItem& item) override;
    bool Changed(const TItem& item) const override;
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) final;
    TFieldRead FieldRead(TItem& item) const final { return {TFieldRead::Long, &field_(item)}; }
    void WriteTo(ILetterFields& letter) const override;
    void ControlsToItem(TItem& item) override;

private:
    ITextCtl* edit_;
};
