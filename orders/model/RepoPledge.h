#pragma once
// The pledge of an automatic repo (or of a repo-with-netting instrument)
// for every dialog that asks for one. Each dialog offers its own list of the
// valuation table's rows, kept by instrument number: the repo order dialog
// the rows of the instrument's sector (and of its group or of none) whose
// instruments circulate past the close date, the transit dialog every row
// of that sector and group, the meeting dialog every row of the table. A
// pledge values when its valuation group row leaves it term enough (where
// the dialog lets it, a group valued by a way other than the yield is
// exempt), its valuation price is above 0, and the count covering the
// contract's amount (cut to a whole number where the dialog counts so) is
// rounded up on the four-decimal values.
#include <cstdint>
#include <string>
#include <vector>

#include "core/FormState.h"

class TInstrument;

namespace repopledge {

//! The refusals of a pledge (Russian in every language).
inline constexpr const char* WrongPledgeText = "Неверный залоговый инструмент";
inline constexpr const char* TableChangedText = "Таблица оценочных цен изменилась. Повторите ввод заявки.";

//! The pledges offered for a repo order of the instrument closing at the
//! date: instrument numbers with the list's texts ("NAME      DTM 92"). A
//! row whose instrument ends its circulation by the close date (or lies
//! between that end and its next coupon on the trading date) is left out.
std::vector<TAccountEntry> List(const TInstrument& instrument, std::int32_t closeDate, std::int32_t tradeDate);
//! Every row of the instrument's sector that is of its group or of none,
//! whatever its instrument's circulation (a transit order's pledges).
std::vector<TAccountEntry> SectorList(const TInstrument& instrument);
//! Every row of the valuation table (the pledges of an answer to an
//! automatic-repo order).
std::vector<TAccountEntry> TableList();

//! Whether a valuation group valued by a way other than the yield lets a
//! pledge pass the term check (the order and transit dialogs) or not (the
//! meeting dialog).
enum class TermRule { WayExempts, NoExemption };
//! Whether the pledge covers the contract's amount as it is (the order
//! dialog) or cut to a whole number (the transit and meeting dialogs).
enum class AmountRule { Whole, Exact };

struct TValue {
    bool ok = false;
    //! The valuation price was reached: the instrument passed, and `price`
    //! holds its price, whether a count follows from it or not.
    bool valued = false;
    //! The valuation price with 4 decimals, or "Wrong instrument" / "Wrong DTM".
    std::string marketPrice;
    double price = 0;
    std::int64_t count = 0;
};

//! The pledge of that number for `quantity` of the instrument closing at the
//! date; `netting`: the pledge must carry margin trading.
TValue Value(const TInstrument& instrument, std::uint32_t pledgeId, bool netting, std::int32_t closeDate,
             std::int64_t quantity, TermRule rule = TermRule::WayExempts, AmountRule amount = AmountRule::Whole);

}  // namespace repopledge
