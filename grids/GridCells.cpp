/*
 * Turns one column of an item into the text, alignment or picture of a cell. CellText guards
 * CellTextOrThrow, which settles a missing column first, then the mask, then the presentations of
 * particular window types, and falls back to the column's own text. What it needs besides the item
 * comes in the context, whose facts and callbacks may be absent. The text export takes another
 * path, ExportFieldText, which reads the plain text and applies no mask. No state is kept between
 * calls.
 */
#include "grids/GridCells.h"

#include <algorithm>

#include "core/Column.h"
#include "core/Item.h"
#include "core/Numbers.h"
#include "core/UserKind.h"
#include "grids/GridRules.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"

// The two arrays are parallel: PosAccCell finds the code at index i and shows the text at the same
// i, so both must change together.
const char* const MoneyCodes[4] = {"KZT", "KZT_CLNT", "KZT_ISMT", "KZT_CLNTISMT"};
const char* const MoneyTexts[4] = {"KZT(счет ЦД)", "KZT (клиентский счет ЦД)", "KZT (счет МСПД)",
                                   "KZT (клиентский счет МСПД)"};

namespace {

// The account columns exchange staff see masked, by window type.
bool AccountColumn(int wndType, int code) {
    auto in = [code](std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    switch (wndType) {
        case wtDeals: return in({11, 24});
        case wtOrders:
        case wtInactiveOrders: return in({11, 22, 23, 24});
        case wtRepoInfo: return in({160, 162, 164, 166, 168, 169});
        case wtTransit:
        case wtInactiveTransit: return in({22, 23, 24, 178});
        case wtPrelimOrders: return in({24, 238, 239});
        default: return false;
    }
}

// A futures deal has no partner firm: the exchange is the partner.
bool FuturesDeal(const TItem& item) {
    // An owner that is no TInstrument, or an instrument without a market, ends in a null market
    // and counts as no futures deal.
    const auto* instrument = dynamic_cast<const TInstrument*>(item.OwnerInstrument());
    const TMarket* market = instrument ? instrument->GetMarket() : nullptr;
    return market && market->FuturesChk != 0;
}

// Works from one number, the account's own value for the code or else the number read from the
// column's text, and formats it as the code requires.
std::string PosAccCell(const TCellContext& ctx, const TPosAccFacts& acc, const TColumn1& col, int code) {
    const int d = acc.divMillion ? 6 : 2;
    const auto ownValue = acc.own ? acc.own(code) : std::nullopt;
    const double own = ownValue ? *ownValue : TextToNumber(col.Text());
    // The account's letters carry one value per column, no second (T2)
    // one: a money account's T2 part is the dash, any other value stands
    // alone.
    auto pair = [&](bool dashT2) -> std::string {
        const std::string first = FloatToSpacedText(own, d);
        return dashT2 ? first + "/-" : first;
    };
    switch (code) {
        case 9: {
            // The four money codes are tried first; any other code is looked up through the
            // context, and without that callback the cell is empty.
            for (int i = 0; i < 4; ++i)
                if (acc.instrCode == MoneyCodes[i]) return MoneyTexts[i];
            return ctx.instrumentNames ? ctx.instrumentNames(acc.instrCode) : std::string();
        }
        // Two decimals here even when the account is marked divMillion, unlike the pair columns.
        case 64: return FloatToSpacedText(own + acc.addend, 2);
        case 65:
        case 66:
        case 138:
        case 139: return pair(false);
        case 136:
        // A money account shows "-/-" whatever its value, while code 108 keeps the first part:
        // 12.50 reads "12.50/-".
        case 137: return acc.IsMoney() ? std::string("-/-") : pair(false);
        case 108: return pair(acc.IsMoney());
        default: break;
    }
    // Reached by codes without a case of their own: fixed columns get six decimals for divMillion
    // accounts, the others keep their text.
    if (col.Kind == ColKindFixed && acc.divMillion) return FloatToSpacedText(own, 6);
    return col.Text();
}

std::string CellTextOrThrow(const TCellContext& ctx, const TItem& item, int code, CellUse use) {
    const TColumn1* col = item.FindCol(code);
    if (!col) {
        if (ctx.wndType == wtDeals && code == 133 && FuturesDeal(item)) return "ZARQ";
        return "-";
    }
    // Must stay ahead of the window types' presentations below, or a masked account column could
    // be shown by one of them.
    if (CellMasked(ctx, item, code)) return MaskedCellText;
    if (ctx.wndType == wtPosAccounts && ctx.facts)
        if (auto acc = ctx.facts->PosAccount(item)) {
            // The callback's answer replaces the flag from the facts, and has to do so before
            // PosAccCell picks the number of decimals.
            if (ctx.instrumentDivMillion) acc->divMillion = ctx.instrumentDivMillion(acc->instrCode);
            return PosAccCell(ctx, *acc, *col, code);
        }
    if (ctx.wndType == wtTrdAccounts && code == 119 && ctx.facts)
        if (const auto acc = ctx.facts->TrdAccount(item)) {
            const bool rootOrConf = ctx.userKind == utRoot || ctx.userKind == utConfirming;
            // An account that needs confirmation and shows no positions hides its limit from
            // everyone but root and confirming users. Otherwise collateral 1000 less margin 250
            // gives 750.
            if (acc->requiresConfirmation && !acc->showsPositions && !rootOrConf) return "-";
            return FloatToSpacedText(acc->collateral - acc->initialMargin, 2);
        }
    if (ctx.wndType == wtMMQuots && code == 246 && use == CellUse::Screen && ctx.facts)
        if (const auto quote = ctx.facts->MMQuote(item)) {
            // A start time of 0 or 1 counts as not started, so the plain time-out is shown instead
            // of the remaining time.
            if (quote->countDownRunning && quote->startTime > 1)
                return CountDownOf(quote->timeOut, quote->startTime, ctx.serverTime);
            return TimeOutText(quote->timeOut);
        }
    return col->Text();
}

}  // namespace

bool CellMasked(const TCellContext& ctx, const TItem& item, int code) {
    // Either switch lifts the mask: the context's for all items, ConfShown for this item alone.
    if (ctx.allTradeAccountsShown || item.ConfShown) return false;
    if (ctx.userKind != utRoot && ctx.userKind != utOperator) return false;
    return AccountColumn(ctx.wndType, code);
}

std::string CellText(const TCellContext& ctx, const TItem& item, int code, CellUse use) {
    // Painting never throws: a column that cannot give its text shows "-".
    try {
        return CellTextOrThrow(ctx, item, code, use);
    } catch (...) {
        return "-";
    }
}

std::string ExportFieldText(const TItem& item, int code) {
    std::string text;
    try {
        const TColumn1* col = item.FindCol(code);
        // A missing column gives an empty field, while one that throws gives "-".
        if (!col) return {};
        text = col->PlainText();
    } catch (...) {
        return "-";
    }
    // Each character is replaced one for one, so CR LF becomes two blanks. A tab or line break
    // left in would split the field or the row in TextExportBytes.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

int CellAlign(const TItem& item, int code) {
    try {
        const TColumn1* col = item.FindCol(code);
        return col ? col->Align() : ColAlignCenter;
    } catch (...) {
        return ColAlignCenter;
    }
}

int CellPicture(const TItem& item, int code) {
    if (code != 229) return -1;
    try {
        const TColumn1* col = item.FindCol(code);
        if (!col) return -1;
        const std::string text = col->Text();
        if (text.empty()) return 3;
        // The text ends in two characters of its own (" %") that are not part of the number.
        const std::string number = text.size() > 2 ? text.substr(0, text.size() - 2) : std::string();
        const double x = StrToD(number);
        return x > 0 ? 0 : (x < 0 ? 1 : 2);
    } catch (...) {
        return -1;
    }
}
