#pragma once
// The controls of the market tree's parameter dialog as one table: each
// control's name, what it holds, the page it is on, the levels of the tree
// that show it and its caption. The model reads and checks the controls by
// these names; the form makes its widgets from the same table. Plain C++.
#include <string>
#include <vector>

#include "market/AdminDialogs.h"

//! The levels of the market tree, as bits of TInstrCtlDef::levels.
namespace instrlevel {
inline constexpr unsigned Market = 1u << 1;
inline constexpr unsigned Sector = 1u << 2;
inline constexpr unsigned Group = 1u << 3;
inline constexpr unsigned Instrument = 1u << 4;
//! The trading parameters that sectors and instruments share.
inline constexpr unsigned Params = Sector | Instrument;
inline constexpr unsigned All = Market | Sector | Group | Instrument;
}  // namespace instrlevel

//! The pages of the dialog, by the index the dialog shows them by.
enum TInstrPage {
    pgBasic,
    pgAdditional,
    pgRate,
    pgPositions,
    pgOrders,
    pgLimits,
    pgComission,
    pgCurrencies,
    pgSwift,
    pgFutures,
    kInstrPages,
    //! Bound controls no level shows: their fields travel unseen.
    pgNone = -1
};

enum class TInstrCtlKind {
    Text,    //!< free text
    Fix,     //!< a number with a fraction
    Whole,   //!< a whole number, not negative
    Signed,  //!< a whole number that may be negative
    Digits,  //!< a part of a date or a time: checked with the date or the time
    Shown,   //!< shows a value; never typed into
    Check,
    Radio,
    Combo,
    Button
};

//! Marks of a control beyond its kind.
namespace instrctl {
//! On the coupon panel: shown while the paper is a coupon paper.
inline constexpr unsigned Coupon = 1;
//! One of the payment-date edits, off while the date base is kept.
inline constexpr unsigned PayDate = 2;
//! Shown to the exchange staff only.
inline constexpr unsigned StaffOnly = 4;
}  // namespace instrctl

struct TInstrCtlDef {
    const char* name;
    TInstrCtlKind kind;
    int page;
    unsigned levels;
    //! The label, box text or group title; none: the control joins the row
    //! of the control before it.
    const char* caption;
    //! A caption from the system's texts in place of `caption` (0: none).
    int str = 0;
    //! Radio groups: the choices, separated by "|".
    const char* items = nullptr;
    unsigned marks = 0;
};

//! Every control of the dialog, in the order the pages show them.
const std::vector<TInstrCtlDef>& InstrControls();
//! The control of that name; none raises.
const TInstrCtlDef& InstrControl(const std::string& name);
//! The caption a control shows (its system text when it has one).
std::string InstrCaption(const TInstrCtlDef& def);
//! The captions of the pages, by index.
const char* InstrPageCaption(int page);

//! Where the binding keeps each kind of control, by the control's name.
ITextCtl* TInstrDlgBinding::* InstrTextMember(const std::string& name);
ICheckCtl* TInstrDlgBinding::* InstrCheckMember(const std::string& name);
IRadioCtl* TInstrDlgBinding::* InstrRadioMember(const std::string& name);
