#include "orders/model/RepoInfoDlgModel.h"

#include <cmath>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/FlagScope.h"
#include "core/Mask.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/Instrument.h"
#include "market/RepoInfo.h"
#include "market/TradingSupport.h"
#include "orders/model/EntryEdits.h"

namespace {

using entryedits::GoodDate;
using entryedits::Set;
using entryedits::Text;

TRepoInfo* FindObligation(const TDlgItem& item) {
    return dynamic_cast<TRepoInfo*>(FindAgain(item.gid, item.objId));
}

// The change of an obligation with only the fields of the dialog that made
// it: whatever else its bound controls were given meanwhile stays home.
// Nothing goes when none of them changed.
void SendOwnFields(TRepoInfo& obligation, std::initializer_list<int> bits) {
    TMask changed;
    obligation.ChangedMask(changed);
    TMask own;
    for (int bit : bits) {
        changed.SetPos(bit);
        if (!changed.Peek()) continue;
        own.SetPos(bit);
        own.Set();
    }
    own.SetPos(0);
    if (own.IsEmpty()) return;
    if (IProtocolServices* protocol = obligation.Context().ProtocolServices())
        protocol->ProcChgAction(obligation, own, {});
}

// A close price as the dialogs send it: the number of a number text (a
// point and a minus allowed). A text that would go out as another number
// ("1,5" as 15, "1e5" as 15, "12-" as 12) is none.
std::optional<double> PriceOf(const ITextCtl* edit) {
    if (!entryedits::NumberText(edit, true, true)) return std::nullopt;
    return TextToFloat(Text(edit));
}

// The bits of the obligation's change requests (type 80): the close price
// and date; each side's proposed close date and price.
constexpr int ClosePriceBit = 6, CloseDateBit = 9;
constexpr int SellerDateBit = 24, SellerPriceBit = 25, BuyerDateBit = 33, BuyerPriceBit = 34;

const char* const OtherDateText = "Введенная Вами дата закрытия не совпадает с датой, которую ввел контрагент";
const char* const OtherPriceText = "Введенная Вами цена закрытия не совпадает с ценой, которую ввел контрагент";

struct TSideEdits {
    ITextCtl *day, *month, *year, *price;
    const char *dayName, *priceName;
};

// What a turn of an obligation's form came to.
struct TObligationTurn {
    TRepoInfo* item = nullptr;  // OK'd and checked: the obligation to change
    std::optional<int> result;  // else the dialog's result; none: the form shows again
};

// The form shown, the obligation found again (the form ran a nested loop)
// and the checks run.
template <class Checks>
TObligationTurn ObligationTurn(IOrderDlgView* view, const TDlgItem& obligation, Checks checks) {
    if (view) view->Apply();
    const int result = view ? view->Exec() : 1;
    if (result != 1) return {nullptr, result};
    TRepoInfo* item = FindObligation(obligation);
    if (!item) {
        MsgBox(WrongIdText(), "");
        return {nullptr, 2};
    }
    if (std::optional<TCheckFailure> failure = checks()) {
        TellFailure(view, *failure);
        return {};
    }
    return {item, std::nullopt};
}

}  // namespace

// ---------------------------------------------------------------- prolongation

TProlongDlgModel::TProlongDlgModel(const TProlongDlgBinding& controls, TEntryBusy& busy) : c_(controls), busy_(busy) {}

TRepoInfo* TProlongDlgModel::Obligation() const { return FindObligation(obligation_); }

int TProlongDlgModel::Decimals() const {
    const TRepoInfo* obligation = Obligation();
    const auto* instrument = obligation ? dynamic_cast<const TInstrument*>(obligation->OwnerInstrument()) : nullptr;
    // Without the instrument, four decimals: the close price's own.
    return instrument ? instrument->Params.VisualPrecision : 4;
}

int TProlongDlgModel::ShowModal(const TDlgItem& obligation, int side) {
    if (running_) return 2;
    const TFlagScope running(running_);
    const TEntryBusy::Hold hold(busy_);
    obligation_ = obligation;
    if (!Obligation()) throw Exception("NULL pItem in TProlongDlg::ShowModal()");
    Prepare(side);
    for (;;)
        if (const std::optional<int> result = RunTurn()) return *result;
}

void TProlongDlgModel::Prepare(int side) {
    // Root may edit both proposals and acts as the buyer; a confirming
    // user edits none.
    const bool root = UserType() == utRoot, confirming = UserType() == utConfirming;
    const bool seller = !confirming && (root || side == 0);
    const bool buyer = !confirming && (root || side == 1);
    for (const char* name : {"GroupBox1", "DayS", "MonthS", "YearS", "ClosePriceS"}) state_.Enable(name, seller);
    for (const char* name : {"GroupBox2", "DayB", "MonthB", "YearB", "ClosePriceB"}) state_.Enable(name, buyer);
    acting_ = root ? 1 : side;
    bothSides_ = root;
    // Both proposals as prices, an empty one as a price of 0.
    for (ITextCtl* price : {c_.ClosePriceS, c_.ClosePriceB})
        Set(price, FloatToSpacedText(TextToFloat(Text(price)), Decimals()));
}

std::optional<int> TProlongDlgModel::RunTurn() {
    const TObligationTurn turn = ObligationTurn(view_, obligation_, [this] { return RunChecks(); });
    TRepoInfo* item = turn.item;
    if (!item) return turn.result;
    for (ITextCtl* price : {c_.ClosePriceB, c_.ClosePriceS}) Set(price, FloatToTrimText(TextToFloat(Text(price)), false));
    SendOwnFields(*item, acting_ == 0  ? std::initializer_list<int>{SellerDateBit, SellerPriceBit}
                         : bothSides_ ? std::initializer_list<int>{SellerDateBit, SellerPriceBit, BuyerDateBit,
                                                                   BuyerPriceBit}
                                      : std::initializer_list<int>{BuyerDateBit, BuyerPriceBit});
    return 1;
}

std::optional<TCheckFailure> TProlongDlgModel::RunChecks() {
    const TSideEdits sides[] = {{c_.DayS, c_.MonthS, c_.YearS, c_.ClosePriceS, "DayS", "ClosePriceS"},
                                {c_.DayB, c_.MonthB, c_.YearB, c_.ClosePriceB, "DayB", "ClosePriceB"}};
    // 1-3 on the side that acts (the buyer for root, who may edit both).
    const TSideEdits& x = sides[acting_];
    const TSideEdits& y = sides[1 - acting_];
    // The obligation's own session gives the trading date the date is judged by.
    const TRepoInfo* obligation = Obligation();
    const std::int32_t tradeDate = obligation ? obligation->Context().TradeDate() : 0;
    if (!GoodDate(x.year, x.month, x.day, tradeDate)) return TCheckFailure{Str(766), "", false};
    if (StrToD(Text(x.price)) == 0) return TCheckFailure{Str(762), x.priceName, false};
    const std::optional<double> price = PriceOf(x.price);
    if (!price || *price == 0) return TCheckFailure{Str(768), x.priceName, true};
    // 4: the other side's proposal, when there is one, must be the same:
    // each part of the date as the number it reads ("05" is 5, whichever
    // side acts), prices as the numbers they read.
    if (StrToD(Text(y.price)) != 0 || !Text(y.year).empty()) {
        const auto same = [](const ITextCtl* a, const ITextCtl* b) { return StrToD(Text(a)) == StrToD(Text(b)); };
        if (!same(x.year, y.year) || !same(x.month, y.month) || !same(x.day, y.day))
            return TCheckFailure{OtherDateText, x.dayName, false};
        if (TextToFloat(Text(x.price)) != TextToFloat(Text(y.price)))
            return TCheckFailure{OtherPriceText, x.priceName, false};
    }
    return std::nullopt;
}

void TProlongDlgModel::ClosePriceChange(bool seller) {
    // Cut to the decimals at once, however long a pasted text is.
    ITextCtl* edit = seller ? c_.ClosePriceS : c_.ClosePriceB;
    const std::string text = Text(edit);
    const auto point = text.find('.');
    const auto decimals = static_cast<std::size_t>(Decimals());
    if (point != std::string::npos && text.size() - point - 1 > decimals)
        Set(edit, text.substr(0, point + 1 + decimals));
}

std::optional<TCheckFailure> TProlongDlgModel::ClosePriceExit(bool seller) {
    ITextCtl* edit = seller ? c_.ClosePriceS : c_.ClosePriceB;
    if (Text(edit).empty() || PriceOf(edit)) return std::nullopt;
    return TCheckFailure{Str(768), seller ? "ClosePriceS" : "ClosePriceB", true};
}

// ---------------------------------------------------------------- the obligation's change

TRepoInfoDlgModel::TRepoInfoDlgModel(const TRepoInfoDlgBinding& controls, TEntryBusy& busy)
    : c_(controls), busy_(busy) {}

int TRepoInfoDlgModel::ShowModal(const TDlgItem& obligation) {
    if (running_) return 2;
    const TFlagScope running(running_);
    const TEntryBusy::Hold hold(busy_);
    obligation_ = obligation;
    if (!FindObligation(obligation_)) throw Exception("NULL pItem in TRepoInfoDlg::ShowModal()");
    for (;;) {
        const TObligationTurn turn = ObligationTurn(view_, obligation_, [this] { return RunChecks(); });
        if (!turn.item) {
            if (turn.result) return *turn.result;
            continue;
        }
        Set(c_.ClosePrice, FloatToTrimText(*PriceOf(c_.ClosePrice), false));
        SendOwnFields(*turn.item, {ClosePriceBit, CloseDateBit});
        return 1;
    }
}

std::optional<TCheckFailure> TRepoInfoDlgModel::RunChecks() {
    const TRepoInfo* obligation = FindObligation(obligation_);
    const std::int32_t tradeDate = obligation ? obligation->Context().TradeDate() : 0;
    if (!GoodDate(c_.Year, c_.Month, c_.Day, tradeDate)) return TCheckFailure{Str(766), "", false};
    if (StrToD(Text(c_.ClosePrice)) == 0) return TCheckFailure{Str(762), "ClosePrice", false};
    // The price goes out as the number it reads: a text that would go out
    // as another number ("1,5" as 15, "1e5" as 15, "1.2.3" as 1.23) is
    // refused.
    const std::optional<double> price = PriceOf(c_.ClosePrice);
    if (!price || *price == 0) return TCheckFailure{Str(768), "ClosePrice", true};
    // Every check passed: a date typed with blanks shows its plain numbers,
    // which the close date's option reads.
    entryedits::PlainDateBlanks(c_.Year, c_.Month, c_.Day);
    return std::nullopt;
}
