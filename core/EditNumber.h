#pragma once
// The one strict reader of an edit whose value is sent: the number a dialog
// sends is the number its edit shows, and a text that is no number is
// refused, never read as its leading digits. Plain C++.
#include <optional>
#include <string>
#include <string_view>

//! The number an edit holds, read strictly: an optional leading minus
//! (when allowed), digits with single blanks only between groups of three
//! ("1 234 567"), at most one point (when allowed) followed by digits only.
//! Blanks around the whole text are ignored; an empty text is 0. A comma,
//! a letter, an exponent, a misplaced minus or blank gives none: such a text
//! is refused, never sent as something else.
std::optional<double> ParseEditNumber(std::string_view text, bool allowPoint, bool allowMinus);
//! The number of a text as the order dialogs judge and read a typed one:
//! digits and blanks anywhere ("12 34" is 1234), at most one point (when
//! allowed) and one minus (when allowed) in front of the digits; the blanks
//! are skipped. An empty text is 0. A comma, a letter, an exponent or a
//! minus behind a digit gives none: read on, such a text would give
//! another number than the one shown.
std::optional<double> TypedNumber(std::string_view text, bool allowPoint, bool allowMinus);
//! The count of decimals the text has after its point (0 without one).
int DecimalsOf(std::string_view text);
//! The text of an edit whose text is no number, in the language set.
std::string WrongNumberText();
