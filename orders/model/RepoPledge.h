#pragma once
// The pledge of an automatic repo (or of a repo-with-netting instrument),
// one rule for every dialog that asks for it: the pledges offered are the
// valuation table's rows of the instrument's sector (and of its group or of
// none) whose instruments circulate past the close date, kept by instrument
// number; a pledge values when its valuation group row leaves it term
// enough (a group valued by a way other than the yield is exempt), its
// valuation price is above 0, and the count covering the contract is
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
//! date: instrument numbers with the list's texts ("NAME      DTM 92").
std::vector<TAccountEntry> List(const TInstrument& instrument, std::int32_t closeDate, std::int32_t tradeDate);

struct TValue {
    bool ok = false;
    //! The valuation price with 4 decimals, or "Wrong instrument" / "Wrong DTM".
    std::string marketPrice;
    double price = 0;
    std::int64_t count = 0;
};

//! The pledge of that number for `quantity` of the instrument closing at the
//! date; `netting`: the pledge must carry margin trading.
TValue Value(const TInstrument& instrument, std::uint32_t pledgeId, bool netting, std::int32_t closeDate,
             std::int64_t quantity);

}  // namespace repopledge
