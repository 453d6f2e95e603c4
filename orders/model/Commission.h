#pragma once
// A deal's broker's commission, typed either way: in money (two decimals)
// or as a per cent (four decimals) of the deal's money volume, each edit
// keeping the other in step. The order dialog and the repo order dialog
// show the pair for a deal; what goes to the server is the money, so a
// per cent typed is turned into money as it is typed.
//
// Which edit the user works in decides the direction: a text written by
// one side never starts the reverse calculation. `focused` names the
// control the user is in (an edit, or the stepper "UpDownPrc"/"UpDownKzt"
// last clicked).
#include <string>

#include "core/Controls.h"

namespace commission {

struct TEdits {
    //! The commission in money.
    ITextCtl* money = nullptr;
    //! The commission in per cent of the base volume.
    ITextCtl* percent = nullptr;
};

//! A key typed into a commission edit: digits, Backspace and one point; a
//! digit after the point only while fewer than `decimals` places follow it.
bool KeyAllowed(char key, const std::string& text, int caret, int decimals);

//! The money edit changed: more than two decimals typed are rounded away;
//! unless the user works in the per cent, the per cent follows the money
//! (not against a base under a kopeck).
void MoneyChanged(const TEdits& edits, double base, const std::string& focused);
//! The per cent edit changed while the user types into it: more than four
//! decimals are rounded away and the money follows.
void PercentChanged(const TEdits& edits, double base, const std::string& focused);

//! The steppers: the money by a kopeck, the per cent by a tenth, never below
//! zero; the other edit follows. `readRounded` reads each edit as it is
//! shown (the money to the kopeck, the per cent to four decimals) rather
//! than as typed; `trimmedMoney` writes the money the per cent gives
//! without trailing zeros ("0" for none) rather than with two decimals.
//! Each answers the stepper's name, which the caller takes as the control
//! the user is in.
std::string StepMoney(const TEdits& edits, double base, bool up, bool readRounded = false);
std::string StepPercent(const TEdits& edits, double base, bool up, bool trimmedMoney = false, bool readRounded = false);

//! An edit entered: a text of digits and one point is shown without
//! trailing zeros, a zero as nothing; any other text (digit groups too)
//! stays as it is.
void Enter(ITextCtl* edit);
//! An edit left: a number is shown with `decimals` places (and digit
//! groups when `grouped`); false when the text is no number.
bool Exit(ITextCtl* edit, int decimals, bool grouped);

}  // namespace commission
