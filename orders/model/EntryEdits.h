#pragma once
// Reading and writing the edits of the order-entry dialogs through their
// control interfaces: a missing control reads as an empty text and takes
// nothing; date edits hold digits and blanks (DatePartOf), prices are read
// as typed numbers (TypedNumber).
#include <cstdint>
#include <optional>
#include <string>

#include "core/FlagScope.h"
#include "core/Controls.h"
#include "core/FormState.h"

class TInstrument;
class TItem;
class TItemGroup;

namespace entryedits {

inline std::string Text(const ITextCtl* edit) { return edit ? edit->Text() : std::string(); }
inline void Set(ITextCtl* edit, const std::string& text) {
    if (edit) edit->SetText(text);
}
inline bool Empty(const ITextCtl* edit) { return Text(edit).empty(); }

//! The whole number an edit holds, read strictly; none when it is no
//! non-negative whole number of 32 bits.
std::optional<std::int64_t> WholeOf(const ITextCtl* edit);
//! A date edit's number as the date checks read it: only digits and blanks,
//! the blanks skipped ("1 4" is 14); none for any other text or none at all.
std::optional<std::int64_t> DatePartOf(const ITextCtl* edit);
//! Once a date has passed its check: each of its edits that holds a blank
//! shows its plain number, since the date's option reads the edits as bare
//! integers and would fail on the blank.
void PlainDateBlanks(ITextCtl* year, ITextCtl* month, ITextCtl* day);
//! The pieces a quantity edit holds, read as TextToInt reads (blanks
//! skipped, a minus and digits up to the first other character) but on to
//! the end of the quantities' range, 4 294 967 295, instead of sticking at
//! the end of the int range.
std::int64_t PiecesOf(const ITextCtl* edit);
//! Pieces as PiecesOf reads them, with digit groups ("3 000 000 000",
//! "-5"): never wrapped at the end of the int range.
std::string PiecesText(std::int64_t pieces);
//! The pieces of a quantity text of digits and blanks; none for another
//! text, and for a count past the quantities' range, 4 294 967 295, which
//! would go out as another number.
std::optional<std::int64_t> QuantityOf(const ITextCtl* edit);
//! A number text as the dialogs check one: digits and blanks, at most one
//! point (when allowed) and one minus (when allowed), the minus in front: a
//! minus behind a digit would be read (TextToFloat) as another number.
bool NumberText(const ITextCtl* edit, bool allowPoint, bool allowMinus);
//! A date of three edits: year 1900..2100, month 1..12, a day of the
//! month; digits only.
bool GoodDate(const ITextCtl* year, const ITextCtl* month, const ITextCtl* day);
//! The date check of a dialog's OK: a good date whose 29 February, when it
//! is one, the twelve months after the trading date (packed) hold too.
bool GoodDate(const ITextCtl* year, const ITextCtl* month, const ITextCtl* day, std::int32_t tradeDate);
//! The date of three edits packed (year << 16 | month << 8 | day).
std::int32_t PackedDate(const ITextCtl* year, const ITextCtl* month, const ITextCtl* day);
//! An outside order's packed date into three edits; false when they do not
//! hold a good date then (February judged by the trading date, as a typed
//! date is) or the date is before the trading date.
bool PutOutsideDate(ITextCtl* year, ITextCtl* month, ITextCtl* day, std::int32_t date, std::int32_t tradeDate);

//! The instrument's heading on the colour of a direction (0 buy, 1 sell):
//! white letters on green or red; before a direction is chosen the form's
//! face with the window's text, on which white letters would not show.
void DirectionHeading(TFormState& state, int direction);

//! A price edit taking the focus: its number without digit groups (a text
//! that is no price stays as it is).
void PriceEnter(ITextCtl* price);
//! A price edit losing the focus: the price as the instrument shows prices,
//! or the failure when the text is no price (a minus allowed or not); the
//! focus goes back to the edit when `focusBack`.
std::optional<TCheckFailure> PriceExit(ITextCtl* price, const TInstrument* instrument, bool allowMinus,
                                       bool focusBack);

//! A quotation's price as its price column shows it, without what follows
//! the number: cut at the character before a "[", or else at a "%".
std::string QuotedPriceText(const TItem& quote);

//! The item's bound controls differ from it in a field a change request
//! carries. (A difference in a field that only a create carries is none:
//! a change of nothing would be refused before it is sent.)
bool ChangeToSend(TItem& item);


//! A refused order's values into its prototype and from it into the bound
//! controls; answers the instrument the order was for (its group's
//! owner), or `instrumentId` without one; 0 when the class has no prototype.
std::uint32_t TakeRefusedValues(const TItem& failed, std::uint32_t instrumentId);

//! A byte of an outside program's request as a box of two choices takes
//! it: 0 the first choice, any other value the second (a box takes a
//! choice past its last as its last).
inline int TwoChoiceIndex(int byte) { return byte == 0 ? 0 : 1; }

//! An outside program's new order of the class `type`, made from the bound
//! controls in the order group and sent with the program's request key;
//! false when it cannot go (no order group, nobody logged in, no
//! connection).
bool SendOutsideOrder(std::uint16_t type, TItemGroup* orderGroup, bool loggedIn, std::int32_t key);

}  // namespace entryedits
