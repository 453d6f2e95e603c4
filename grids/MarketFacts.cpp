#include "grids/MarketFacts.h"

#include "market/Accounts.h"

std::optional<TPosAccFacts> TMarketFacts::PosAccount(const TItem& item) const {
    const auto* acc = dynamic_cast<const TPosAcc*>(&item);
    if (!acc) return std::nullopt;
    TPosAccFacts facts;
    facts.instrCode = acc->Instr;
    facts.money = {acc->KZT != 0, acc->KZT_CLNT != 0, acc->KZT_ISMT != 0, acc->KZT_CLNTISMT != 0};
    // Whether the instrument's divisor is one million is the window's to
    // tell (TCellContext::instrumentDivMillion): asking the account would
    // look through every instrument for every cell drawn.
    // The server sends one value per column: there are no second (T2) values.
    facts.own = [acc](int code) -> std::optional<double> {
        switch (code) {
            case 64: return acc->CurPos;
            case 65: return acc->PlanIncrease;
            case 66: return acc->PlanDecrease;
            case 108: return acc->NetQuantity;
            case 136: return acc->Bought;
            case 137: return acc->Sold;
            case 138: return acc->BuyVolume;
            case 139: return acc->SellVolume;
            default: return std::nullopt;
        }
    };
    return facts;
}

std::optional<TTrdAccFacts> TMarketFacts::TrdAccount(const TItem& item) const {
    const auto* acc = dynamic_cast<const TTrdAcc*>(&item);
    if (!acc) return std::nullopt;
    try {
        return TTrdAccFacts{acc->RequiresConfirmation(), acc->ShowPos != 0, acc->CalcCollateral(), acc->CalcMargin()};
    } catch (...) {
        // No position group yet: the column's own text.
        return std::nullopt;
    }
}
