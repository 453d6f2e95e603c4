/*
 * Runs the dialog for a new trade account position or for the initial position of an existing one.
 * ShowModal loads the prototype, fills the form through FillChoices, then repeats it until Refusal
 * has no objection, and sends a create or an edit. The typed amount reaches the working item
 * through the binding's controls, so they are set before anything is compared or sent. The
 * instrument list and its numbers run in parallel, and the entry chosen in the form is an index
 * into both.
 */
#include "admin/model/PosAccDlgModel.h"

#include <utility>

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/EditNumber.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/Accounts.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/TradingSupport.h"

// The first flag set wins. A result also tells FillChoices and ShowModal that this is a money
// position, which has one fixed entry and shows its IBAN.
std::optional<std::string> MoneyEntryText(const TPosAcc& p) {
    if (p.KZT) return "KZT(ЦД)";
    if (p.KZT_CLNT) return "KZT(клиентск. ЦД)";
    if (p.KZT_ISMT) return "KZT(счет МСПД)";
    if (p.KZT_CLNTISMT) return "KZT(клиентский счет МСПД)";
    return std::nullopt;
}

// The flags are tested in the same order as in MoneyEntryText, so text and code agree on one
// position. Two entries share each code: KZT and KZT_ISMT both give 500, the two client ones 501.
std::optional<std::string> MoneyCode(const TPosAcc& p) {
    if (p.KZT) return "500";
    if (p.KZT_CLNT) return "501";
    if (p.KZT_ISMT) return "500";
    if (p.KZT_CLNTISMT) return "501";
    return std::nullopt;
}

TPosAccDlgModel::TPosAccDlgModel(IFormView& view) : view_(view) {
    // The binding points into this object's own controls, so a copied model would write into the
    // controls of another one.
    binding_ = {&instr_, &inPos_, &iban_, &freeRest_};
}

TPosAccDlgModel::TPosAccDlgModel(IFormView& view, const TPosAccDlgBinding& binding) : view_(view), binding_(binding) {
    // Checked once here, since the methods use these pointers without a test. The controls stay
    // with their owner and must outlive the model.
    if (!binding_.Instr || !binding_.InPos || !binding_.IBAN || !binding_.FreeRestPos)
        throw Exception("TPosAccDlgModel: the binding lacks a control");
}

// Only stored here, for the next ShowModal. A second call before that replaces the first.
void TPosAccDlgModel::Preset(std::uint32_t instrumentId, double initialPosition) {
    preset_ = std::make_pair(instrumentId, initialPosition);
}

void SelectionSortByName(std::vector<TAccountEntry>& entries) {
    // Written as i + 1 < size because size - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        std::size_t least = i;
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].name < entries[least].name) least = j;
        // The swap can reorder equal names: B(1), B(2), A becomes A, B(2), B(1) after the first
        // step.
        std::swap(entries[i], entries[least]);
    }
}

void TPosAccDlgModel::FillInstruments(int marketKind, std::vector<std::string>& names) {
    std::vector<TAccountEntry> entries;
    // Without the instruments table the list stays empty, and a new position is then refused for
    // want of an instrument.
    if (const TWndInfo* list = TableWndInfo(wtInstruments, false))
        for (int i = 0; i < list->Count(); ++i) {
            const auto* instrument = dynamic_cast<const TInstrument*>(list->Item(i));
            const TMarket* market = instrument ? instrument->GetMarket() : nullptr;
            // Instruments without a market are left out, as their kind cannot be compared with the
            // account's.
            if (market && market->Kind() == marketKind) entries.push_back({instrument->ObjID, ColText(instrument, 2)});
        }
    SelectionSortByName(entries);
    // Numbers and names are appended together after the sort, so one index serves both. Nothing is
    // cleared here: FillChoices empties both beforehand.
    for (const TAccountEntry& e : entries) {
        instruments_.push_back(e.id);
        names.push_back(e.name);
    }
}

int TPosAccDlgModel::ShowModal(TItem* position, std::uint32_t tradeAccountId) {
    // The preset serves one new position and goes at once.
    const bool preset = preset_.has_value() && !position;
    const std::uint32_t presetInstrument = preset ? preset_->first : 0;
    const double presetPosition = preset ? preset_->second : 0;
    // Dropped before the checks below, so a preset is also lost when an existing position is
    // opened or the account is not found.
    preset_.reset();
    const std::uint32_t id = position ? position->ObjID : 0;
    const auto* edited = dynamic_cast<const TPosAcc*>(position);
    if (position && !edited) throw Exception("Wrong Item Type in PosAccDlg");
    // An existing position brings its own account, and tradeAccountId counts only for a new one.
    const TTrdAcc* account = edited ? edited->TradeAccount()
                                    : dynamic_cast<const TTrdAcc*>(FindItem(wtTrdAccounts, tradeAccountId));
    if (!account) {
        MsgBox(Str(821), "");
        return 2;
    }
    // Kept as a number because the account is looked up again after the form has closed.
    const std::uint32_t accountId = account->ObjID;
    // Must come before the binding's texts are read into the form below. The returned item is the
    // one Refusal asks about changes.
    TItem& proto = LoadPrototype(TPosAcc::Type, position, "NULL pAcc in TPosAccDlg constructor");

    TFormLists lists;
    TFormValues values;
    TFormState state;
    FillChoices(edited, *account, preset ? std::optional<std::uint32_t>(presetInstrument) : std::nullopt, lists,
                values);
    const std::optional<std::string> money = edited ? MoneyEntryText(*edited) : std::nullopt;
    values.texts["TrdAcc"] = ColText(account, 2);
    // A preset replaces only the text shown. The binding's control gets its amount after OK.
    values.texts["InPos"] = preset ? FloatToSpacedText(presetPosition, 2) : binding_.InPos->Text();
    values.texts["IBAN"] = binding_.IBAN->Text();
    values.texts["FreeRestPos"] = binding_.FreeRestPos->Text();
    state.SetCaption("form", Str(69));
    state.SetCaption("L_Instrument", Str(54));
    state.SetCaption("L_TrdAcc", Str(68));
    state.Enable("Instrument", !edited);
    state.Enable("TrdAcc", false);
    state.Enable("IBAN", false);
    state.Enable("FreeRestPos", false);
    state.Show("IBAN", money.has_value());
    state.Show("L_IBAN", money.has_value());
    // The free rest is shown only for the two client kinds of money, while the IBAN is shown for
    // all four.
    const bool clientMoney = edited && (edited->KZT_CLNT || edited->KZT_CLNTISMT);
    state.Show("FreeRestPos", clientMoney);
    state.Show("L_FreeRestPos", clientMoney);
    // Sets the first echo of the amount, which Changed then renews whenever the field changes.
    state.SetCaption("L_InPos", AmountEcho(values.Text("InPos")));
    view_.Setup(state, lists, values);

    const std::optional<TFormValues> typed =
        RunUntilValid(view_, *this, [&](const TFormValues& values) { return Refusal(values, edited, proto); });
    if (!typed) return 2;
    const int chosen = typed->Choice("Instrument");
    const double initial = ParseEditNumber(typed->Text("InPos"), true, true).value_or(0);
    // Needed for a new position, since Refusal writes the amount to the binding only for an edited
    // one.
    binding_.InPos->SetText(FloatToTrimText(initial, true));
    if (edited) return SendEdited(wtPosAccounts, id);
    // The index is within instruments_ because Refusal checks it for a new position. Instrument
    // and account are found again by number, as either may have gone while the form was open.
    const auto* instrument =
        dynamic_cast<const TInstrument*>(FindItem(wtInstruments, instruments_[static_cast<std::size_t>(chosen)]));
    const auto* owner = dynamic_cast<const TTrdAcc*>(FindItem(wtTrdAccounts, accountId));
    if (!instrument || !owner || !owner->PosAccGroup()) {
        MsgBox(Str(821), "");
        return 2;
    }
    // The instrument is handed on by its ExtCode, not by the number kept in the list.
    binding_.Instr->SetText(instrument->ExtCode);
    return SendCreate(TPosAcc::Type, owner->PosAccGroup());
}

void TPosAccDlgModel::FillChoices(const TPosAcc* edited, const TTrdAcc& account, std::optional<std::uint32_t> preset,
                                  TFormLists& lists, TFormValues& values) {
    // Stays empty for a money position and for an instrument not held, where the box has one entry
    // with no number behind it.
    instruments_.clear();
    auto& names = lists["Instrument"];
    names.clear();
    const std::optional<std::string> money = edited ? MoneyEntryText(*edited) : std::nullopt;
    if (money) {
        names.push_back(*money);
        values.choices["Instrument"] = 0;
    } else if (const TItem* instrument =
                   edited && TableWndInfo(wtInstruments, false) ? edited->OwnerInstrument() : nullptr) {
        // The market's list with the position's own instrument chosen, which
        // an instrument of another market kind than the account's is not.
        FillInstruments(account.MarketKind(), names);
        // Stays -1 when the own instrument is not in the list. The dialog then still ends on OK if
        // nothing has changed, but a changed amount is refused until an entry is chosen.
        values.choices["Instrument"] = -1;
        for (std::size_t i = 0; i < instruments_.size(); ++i)
            if (instruments_[i] == instrument->ObjID) values.choices["Instrument"] = static_cast<int>(i);
    } else if (edited) {
        // Only the initial position is sent: a position whose instrument is
        // not held shows its code and can still be edited.
        names.push_back(edited->Instr);
        values.choices["Instrument"] = 0;
    } else {
        FillInstruments(account.MarketKind(), names);
        values.choices["Instrument"] = -1;
        // Does nothing without a preset. A preset instrument of another market kind is not found,
        // and the user has to choose one.
        for (std::size_t i = 0; preset && i < instruments_.size(); ++i)
            if (instruments_[i] == *preset) values.choices["Instrument"] = static_cast<int>(i);
    }
    // Counts the entries shown, which can exceed instruments_: a money position has 1 entry and 0
    // numbers.
    entryCount_ = names.size();
}

std::optional<TCheckFailure> TPosAccDlgModel::Refusal(const TFormValues& typed, const TPosAcc* edited,
                                                      TItem& working) const {
    const int chosen = typed.Choice("Instrument");
    const TCheckFailure noInstrument{Str(885), "Instrument"};
    if (!edited) {
        // A new position needs a real instrument number, so the limit is instruments_ and not
        // entryCount_.
        if (chosen < 0 || chosen >= static_cast<int>(instruments_.size())) return noInstrument;
        if (!ParseEditNumber(typed.Text("InPos"), true, true)) return TCheckFailure{WrongNumberText(), "InPos"};
        return std::nullopt;
    }
    const std::optional<double> initial = ParseEditNumber(typed.Text("InPos"), true, true);
    if (!initial) return TCheckFailure{WrongNumberText(), "InPos"};
    // An edit that changes nothing ends without an instrument; one that
    // changes the position needs its entry chosen.
    binding_.InPos->SetText(FloatToTrimText(*initial, true));
    // Compares only after the amount has been written to the binding above. In the other order the
    // typed change would go unnoticed.
    if (!HasChangeToSend(working)) return std::nullopt;
    // Checked against the entries shown: entry 0 of a money position is valid although
    // instruments_ is empty.
    if (chosen < 0 || chosen >= static_cast<int>(entryCount_)) return noInstrument;
    return std::nullopt;
}

void TPosAccDlgModel::Changed(const std::string& name, TFormValues& values, TFormState& state) {
    if (name == "InPos") state.SetCaption("L_InPos", AmountEcho(values.Text(name)));
}
