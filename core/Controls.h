#pragma once
// The dialog controls that field descriptors bind to, as the item framework
// sees them. The Qt layer implements them over its widgets; tests use plain
// fakes. A descriptor given no control (a null pointer) treats the field as
// read from the server but never edited or sent.
#include <cstdint>
#include <string>

//! A control whose text is a value: an edit, or any control whose text is used.
class ITextCtl {
public:
    virtual ~ITextCtl() = default;
    //! The text shown, UTF-8.
    virtual std::string Text() const = 0;
    //! Replaces the text; the control's change handler runs as for typing.
    virtual void SetText(const std::string& text) = 0;
};

//! A check box.
class ICheckCtl {
public:
    virtual ~ICheckCtl() = default;
    virtual bool Checked() const = 0;
    //! The control's change handler runs when the state changes.
    virtual void SetChecked(bool checked) = 0;
};

//! A radio group: a column of choices of which at most one is selected.
class IRadioCtl {
public:
    virtual ~IRadioCtl() = default;
    //! The selected choice, 0-based; -1 when none is.
    virtual int ItemIndex() const = 0;
    //! Selects a choice; -1 selects none. Below -1 counts as -1 and past the
    //! last choice as the last one. The change handler runs on a change.
    virtual void SetItemIndex(int index) = 0;
    //! The number of choices.
    virtual int Count() const = 0;
};

//! A multi-line text.
class IMemoCtl {
public:
    virtual ~IMemoCtl() = default;
    //! The whole text, its lines joined by carriage return and line feed.
    virtual std::string Text() const = 0;
    //! Replaces the lines; a line break is "\r\n" or "\n".
    virtual void SetText(const std::string& text) = 0;
    //! The modified mark: set when the user edits the text.
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
};

//! The one rights dialog: shows and answers one rights byte (bits 0-1 the
//! view level, bits 2-3 the modify level, the higher bits its flag boxes)
//! of the right it edits.
class IRightsCtl {
public:
    virtual ~IRightsCtl() = default;
    //! Shows a rights byte in the dialog's controls.
    virtual void SetRights(std::uint8_t rights) = 0;
    //! The rights byte that the controls describe.
    virtual std::uint8_t GetRights() const = 0;
    //! The object type code of the owner of the right being edited; raises
    //! when that right has no owner.
    virtual int RightOwnerType() const = 0;
};
