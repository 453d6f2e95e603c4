/*
 * Turns the bound controls of a cash account into form values, follows the user's edits, and on OK
 * moves the typed values back into the controls for a create or change request. ShowModal runs
 * Load once, then hands Take to RunUntilValid as the check to pass before anything is sent. Load
 * also fills firms_, which Changed and Take use to turn a list index into a firm number, so
 * neither finds a firm before Load has run.
 */
#include "admin/model/CashAccDlgModel.h"

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/EditNumber.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Accounts.h"
#include "market/Organs.h"
#include "market/TradingSupport.h"

namespace {

// The switch, its edit and the edit's echo label.
struct TLimit {
    const char* check;
    const char* edit;
    const char* echo;
};
// The last two switches carry names that look like labels, but they are check boxes: Load puts
// them in values.checks and Take reads them with Checked().
constexpr TLimit kLimits[] = {{"UseBuyLimit", "BuyLimit", "L_BuyLim"},
                              {"UseOPLimit", "OPLimit", "L_OPLim"},
                              {"l_surmlim", "SurmLim", "l_surmlim_val"},
                              {"l_insurmlim", "InsurmLim", "l_insurmlim_val"}};

// Works from the edit's name, not the echo label's. A percentage is echoed as typed, so "15" gives
// "15%"; InPos and BuyLimit fall through to the plain AmountEcho.
std::string EchoOf(const std::string& edit, const std::string& text) {
    if (edit == "OPLimit") return AmountEcho(text, false);
    if (edit == "SurmLim" || edit == "InsurmLim") return text + "%";
    return AmountEcho(text);
}

// Gives null both for a missing firm and for a firm whose Organ() is no TOrgan, so callers need a
// single test.
const TOrgan* OrganOf(const TItem* firm) { return firm ? dynamic_cast<const TOrgan*>(firm->Organ()) : nullptr; }

}  // namespace

void ShowCashLimits(const TFormValues& values, TFormState& state) {
    for (const TLimit& l : kLimits) {
        // Only visibility changes here. The number in a hidden edit is still checked and taken by
        // Take.
        const bool on = values.Checked(l.check);
        state.Show(l.edit, on);
        state.Show(l.echo, on);
    }
}

TCashAccDlgModel::TCashAccDlgModel(IFormView& view) : view_(view) {
    // The pointers are matched by position, so they must stand in the order in which
    // TCashAccDlgBinding declares its fields. Two controls of the same type swapped here would
    // still compile.
    binding_ = {&firmId_,      &marketType_, &name_,        &inPos_,      &buyLimit_,  &useBuyLimit_,
                &opLimit_,     &useOPLimit_, &surmLim_,     &insurmLim_,  &surmLimOn_, &insurmLimOn_};
}

TCashAccDlgModel::TCashAccDlgModel(IFormView& view, const TCashAccDlgBinding& binding)
    : view_(view), binding_(binding) {
    const TCashAccDlgBinding& b = binding_;
    // Tested once here, because Load and Take dereference these pointers without a check.
    if (!b.FirmId || !b.MarketType || !b.Name || !b.InPos || !b.BuyLimit || !b.UseBuyLimit || !b.OPLimit ||
        !b.UseOPLimit || !b.SurmLim || !b.InsurmLim || !b.l_surmlim || !b.l_insurmlim)
        throw Exception("TCashAccDlgModel: the binding lacks a control");
}

void TCashAccDlgModel::Load(bool newAccount, TFormLists& lists, TFormValues& values, TFormState& state) {
    const TCashAccDlgBinding& b = binding_;
    // The firms in the group's order; a broker opening a new account is
    // offered the firms of its clients' organisations only.
    TItemGroup* firms = FindGroup(gidFirms);
    if (!firms) throw Exception("Wrong this in TItemGroup::GetCount()");
    // firms_ and firmNames grow in step: entry i of the list is firm number firms_[i]. The old
    // numbers must go first, or a second run would shift every index.
    firms_.clear();
    auto& firmNames = lists["Firm"];
    const bool brokerNew = newAccount && IsBrokUser();
    for (TItem* firm : firms->Items()) {
        if (brokerNew) {
            const TOrgan* organ = OrganOf(firm);
            if (!organ || !organ->Internet || static_cast<std::uint32_t>(organ->BrokerFirmId) != GetUserFirmId())
                continue;
        }
        // The size before the push is the index this firm is about to get: with two firms already
        // listed, the match becomes choice 2.
        if (firm->ObjID == static_cast<std::uint32_t>(*b.FirmId)) values.choices["Firm"] = static_cast<int>(firms_.size());
        firms_.push_back(firm->ObjID);
        firmNames.push_back(ColText(firm, 2));
    }
    lists["MarktType"] = {Str(561), Str(562), Str(563)};
    values.choices["MarktType"] = *b.MarketType;
    values.texts = {{"Name", b.Name->Text()},       {"InPos", b.InPos->Text()},         {"BuyLimit", b.BuyLimit->Text()},
                    {"OPLimit", b.OPLimit->Text()}, {"SurmLim", b.SurmLim->Text()},     {"InsurmLim", b.InsurmLim->Text()}};
    values.checks = {{"UseBuyLimit", b.UseBuyLimit->Checked()},
                     {"UseOPLimit", b.UseOPLimit->Checked()},
                     {"l_surmlim", b.l_surmlim->Checked()},
                     {"l_insurmlim", b.l_insurmlim->Checked()}};
    // Has to follow the assignment of the whole checks map, which would overwrite it, and precede
    // ShowCashLimits, which shows the BuyLimit edit by this switch.
    if (brokerNew) values.checks["UseBuyLimit"] = true;

    state.SetCaption("form", Str(67));
    state.SetCaption("L_Firm", Str(60));
    state.SetCaption("L_Name", Str(204));
    state.SetCaption("L_Sect", Str(560));
    state.SetCaption("Label2", "Входящая позиция");
    state.SetCaption("UseBuyLimit", Str(471));
    state.SetCaption("UseOPLimit", Str(472));
    state.SetCaption("l_surmlim", Str(711));
    state.SetCaption("l_insurmlim", Str(712));
    // Take mirrors this: it writes the name, firm and market type back only for a new account.
    for (const char* name : {"Firm", "Name", "MarktType"}) state.Enable(name, newAccount);
    const bool moneyEditor = IsRootOrOper() || IsBrokUser();
    for (const char* name : {"InPos", "BuyLimit", "OPLimit", "UseBuyLimit", "UseOPLimit"})
        state.Enable(name, moneyEditor);
    state.SetCaption("L_InPos", EchoOf("InPos", values.Text("InPos")));
    // Hidden limits get their echo too, so it is already right when the switch is turned on.
    for (const TLimit& l : kLimits) state.SetCaption(l.echo, EchoOf(l.edit, values.Text(l.edit)));
    ShowCashLimits(values, state);
}

int TCashAccDlgModel::ShowModal(TItem* account) {
    LoadPrototype(TCashAcc::Type, account, "NULL pAcc in TCashAccDlg constructor");
    // The account is kept by number: letters read while the form is up may
    // change it or take it away.
    const std::uint32_t id = account ? account->ObjID : 0;
    TFormLists lists;
    TFormValues values;
    TFormState state;
    Load(id == 0, lists, values, state);
    view_.Setup(state, lists, values);
    // Take returns a failure to keep the form open and nothing to let it close. When the run ends
    // without valid values, no request is made.
    if (!RunUntilValid(view_, *this, [&](const TFormValues& typed) { return Take(typed, id == 0); })) return 2;
    return id == 0 ? SendCreate(TCashAcc::Type, CashAccGroup()) : SendEdited(wtCashAccounts, id);
}

std::optional<TCheckFailure> TCashAccDlgModel::Take(const TFormValues& values, bool newAccount) {
    const TCashAccDlgBinding& b = binding_;
    if (newAccount) {
        const int firm = values.Choice("Firm");
        // The same bound keeps the index into firms_ valid when the firm number is stored at the
        // end.
        if (firm < 0 || firm >= static_cast<int>(firms_.size())) return TCheckFailure{Str(741), "Firm"};
        if (values.Text("Name").empty()) return TCheckFailure{Str(757), "Name"};
    }
    // Every number goes as typed, a sign included; a text that would go as
    // another number (a comma, a letter, a fraction of positions, a count
    // past the long) is refused.
    struct TNumberOf {
        const char* name;
        TNumberRule rule;
        ITextCtl* control;
    };
    const TNumberOf numbers[] = {{"InPos", {true, true}, b.InPos},
                                 {"BuyLimit", {true, true}, b.BuyLimit},
                                 {"OPLimit", {false, true}, b.OPLimit},
                                 {"SurmLim", {true, true}, b.SurmLim},
                                 {"InsurmLim", {true, true}, b.InsurmLim}};
    // The first pass writes into a throwaway control. If the fifth number is refused, the four
    // before it have not yet reached the real controls.
    TTextValue scratch;
    for (const TNumberOf& n : numbers)
        if (auto failure = TakeNumber(values, n.name, n.rule, scratch)) return failure;
    // Dereferenced without a test because the pass above accepted this text under the same two
    // flags. Kept as a double so that the range can be compared before any narrowing: 2147483647
    // passes, 2147483648 is refused.
    const double positions = *ParseEditNumber(values.Text("OPLimit"), false, true);
    if (positions > 2147483647.0 || positions < -2147483648.0) return TCheckFailure{WrongNumberText(), "OPLimit", true};
    // Every text is good: the controls take them all at once.
    for (const TNumberOf& n : numbers) TakeNumber(values, n.name, n.rule, *n.control);
    b.UseBuyLimit->SetChecked(values.Checked("UseBuyLimit"));
    b.UseOPLimit->SetChecked(values.Checked("UseOPLimit"));
    b.l_surmlim->SetChecked(values.Checked("l_surmlim"));
    b.l_insurmlim->SetChecked(values.Checked("l_insurmlim"));
    if (newAccount) {
        b.Name->SetText(values.Text("Name"));
        *b.FirmId = static_cast<std::int32_t>(firms_[static_cast<std::size_t>(values.Choice("Firm"))]);
        *b.MarketType = values.Choice("MarktType");
    }
    return std::nullopt;
}

void TCashAccDlgModel::Changed(const std::string& name, TFormValues& values, TFormState& state) {
    if (name == "Firm") {
        const int index = values.Choice("Firm");
        if (index < 0 || index >= static_cast<int>(firms_.size())) return;
        // The firm is looked up again by number, since only numbers are kept. With the account
        // "123" the proposed name is "_123_"; with no organisation it is "__". Any name typed
        // before is replaced.
        const TOrgan* organ = OrganOf(FindItem(wtFirms, firms_[static_cast<std::size_t>(index)]));
        values.texts["Name"] = "_" + (organ ? organ->BankAcc : std::string()) + "_";
        return;
    }
    if (name == "InPos") return state.SetCaption("L_InPos", EchoOf(name, values.Text(name)));
    // A name is either an edit, which renews its own echo, or a switch, which renews the
    // visibility of all the limits. Other names change nothing.
    for (const TLimit& l : kLimits) {
        if (name == l.edit) return state.SetCaption(l.echo, EchoOf(name, values.Text(name)));
        if (name == l.check) return ShowCashLimits(values, state);
    }
}
