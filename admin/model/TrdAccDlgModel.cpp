/*
 * Runs the form that creates a trade account or edits one. ShowModal loads the prototype, Load
 * turns the bound slots into lists, values and enabled fields, and the form runs until Check
 * accepts the input or the user cancels. Take then writes the input back to the slots before a
 * create or change request is sent. organs_ ties a position in the organisation list to the
 * organisation's number, so Load must fill it before Check, Take or NameFromOrgan use it.
 */
#include "admin/model/TrdAccDlgModel.h"

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/FormState.h"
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

namespace trdacccodes {

// Entries 0 and 1 are their own codes, 2 to 7 give 3 to 8, and 8 onwards give 10 onwards, so codes
// 2 and 9 belong to no entry. No choice (-1) stays -1.
int HoldTypeCode(int index) { return index < 2 ? index : index < 8 ? index + 1 : index + 2; }

// Searches the 16 list entries by running the forward rule, so the two directions cannot drift
// apart. Code 10 gives entry 8; code 9 gives -1. The bound must grow with the list built in
// FillCodes.
int HoldTypeIndex(int code) {
    for (int i = 0; i < 16; ++i)
        if (HoldTypeCode(i) == code) return i;
    return -1;
}

// Entries 0 to 2 give codes 1 to 3 and entries 3 to 6 give 5 to 8. No choice (-1) becomes code 0.
int AccTypeCode(int index) { return index < 3 ? index + 1 : index + 2; }

int AccTypeIndex(int code) {
    // Code 4 is made by no entry: it shows none rather than its neighbour.
    for (int i = 0; i < 7; ++i)
        if (AccTypeCode(i) == code) return i;
    return -1;
}

}  // namespace trdacccodes

using namespace trdacccodes;

namespace {

// FlagBox pairs these names with its pointers by position, so both arrays must keep the same order
// and length.
constexpr const char* kFlagBoxes[] = {"ReqConfirm", "ChkObj", "Avtomat", "Blocked", "ChkLim", "ShowPos",
                                      "Own",        "ChkPos", "MngPos",  "ChkPosInstr", "posMSPD"};

// An index within a list of n entries, -1 otherwise.
int Within(int index, int n) { return index >= 0 && index < n ? index : -1; }

// Both ends are included: 526 to 528 gives three strings.
std::vector<std::string> Strs(int first, int last) {
    std::vector<std::string> out;
    for (int id = first; id <= last; ++id) out.push_back(Str(id));
    return out;
}

}  // namespace

// The binding points at this object's own members, so it is valid only as long as the model lives
// and must not be copied to another.
TTrdAccDlgModel::TTrdAccDlgModel(IFormView& view) : view_(view) {
    TTrdAccDlgBinding& b = binding_;
    b.OrganId = &organId_;
    b.ACCKIND = &accKind_;
    b.HOLDTYPE = &holdType_;
    b.ACCTYPE = &accType_;
    b.SECO = &seco_;
    b.IRS = &irs_;
    b.MarktType = &marktType_;
    b.STAT = &stat_;
    b.Name = &name_;
    b.ReqConfirm = &reqConfirm_;
    b.ChkObj = &chkObj_;
    b.Avtomat = &avtomat_;
    b.Blocked = &blocked_;
    b.ChkLim = &chkLim_;
    b.ShowPos = &showPos_;
    b.Own = &own_;
    b.ChkPos = &chkPos_;
    b.MngPos = &mngPos_;
    b.ChkPosInstr = &chkPosInstr_;
    b.posMSPD = &posMSPD_;
}

TTrdAccDlgModel::TTrdAccDlgModel(IFormView& view, const TTrdAccDlgBinding& binding) : view_(view), binding_(binding) {
    const TTrdAccDlgBinding& b = binding_;
    // Later code dereferences these pointers without a check, so a missing one is refused here.
    const bool complete = b.OrganId && b.ACCKIND && b.HOLDTYPE && b.ACCTYPE && b.SECO && b.IRS && b.MarktType &&
                          b.STAT && b.Name && b.ReqConfirm && b.ChkObj && b.Avtomat && b.Blocked && b.ChkLim &&
                          b.ShowPos && b.Own && b.ChkPos && b.MngPos && b.ChkPosInstr && b.posMSPD;
    if (!complete) throw Exception("TTrdAccDlgModel: the binding lacks a control");
}

namespace {

// Gives null for an unknown name. The callers pass names from kFlagBoxes only and use the result
// unchecked.
ICheckCtl* FlagBox(const TTrdAccDlgBinding& b, const std::string& name) {
    ICheckCtl* const boxes[] = {b.ReqConfirm, b.ChkObj, b.Avtomat, b.Blocked, b.ChkLim, b.ShowPos,
                                b.Own,        b.ChkPos, b.MngPos,  b.ChkPosInstr, b.posMSPD};
    for (std::size_t i = 0; i < std::size(kFlagBoxes); ++i)
        if (name == kFlagBoxes[i]) return boxes[i];
    return nullptr;
}

}  // namespace

void TTrdAccDlgModel::Load(bool newAccount, TFormLists& lists, TFormValues& values, TFormState& state) {
    const TTrdAccDlgBinding& b = binding_;
    lists["MarktType"] = {Str(561), Str(562), Str(563)};
    values.choices["MarktType"] = Within(*b.MarktType, 3);
    values.texts["Name"] = b.Name->Text();
    for (const char* name : kFlagBoxes) values.checks[name] = FlagBox(b, name)->Checked();
    const bool staff = IsRootOrOper();
    const bool broker = IsBrokUser();
    // These defaults replace what was just read from the prototype's boxes.
    if (newAccount) {
        values.checks["ReqConfirm"] = false;
        values.checks["ChkLim"] = false;
        values.checks["ShowPos"] = true;
    }
    // What identifies the account is open only while it is being made; Take skips the same fields
    // on an edit, apart from the Own flag.
    for (const char* name : {"MarktType", "Organ", "IRS", "ACCKIND", "HOLDTYPE", "ACCTYPE", "SECO", "Own"})
        state.Enable(name, newAccount);
    state.Enable("Name", staff || (broker && newAccount));
    for (const char* name : {"ReqConfirm", "ChkObj", "Avtomat"}) state.Enable(name, staff || broker);
    for (const char* name : {"Blocked", "ChkPos", "MngPos", "ShowPos", "ChkPosInstr"}) state.Enable(name, staff);
    state.Enable("STAT", !newAccount && staff);
    state.Enable("posMSPD", false);
    // The autorepo object and limit checks are set by the server alone.
    state.Show("ChkObj", false);
    // Hidden boxes stay in kFlagBoxes, so Take writes their loaded values back unchanged.
    state.Show("ChkLim", false);
    const bool tradingOwnStock = IsTradingUser() && *b.MarktType == 1 && *b.STAT == 0;
    state.Enable("KomissionContract", staff || IsRootOrConf() || tradingOwnStock);
    // This box is not in kFlagBoxes and Take never reads it: it starts unticked each time and goes
    // into no slot.
    values.checks["KomissionContract"] = false;

    // Must follow the market type and name set above: for a broker's new account it reads the
    // first and replaces the second.
    FillOrgans(newAccount, lists, values);

    state.SetCaption("form", Str(68));
    state.SetCaption("L_Organ", Str(61));
    state.SetCaption("L_Sect", Str(560));
    state.SetCaption("IRS", Str(525));
    FillCodes(newAccount, lists, values);
}

void TTrdAccDlgModel::FillOrgans(bool newAccount, TFormLists& lists, TFormValues& values) {
    const TTrdAccDlgBinding& b = binding_;
    const bool broker = IsBrokUser();
    // The organisations by name; a broker is offered its own and its
    // clients' organisations.
    TItemGroup* organs = FindGroup(gidOrgans);
    TItemGroup* firms = FindGroup(gidFirms);
    // The firms are required for everyone, though only a broker's list is filtered by them.
    if (!organs || !firms) throw Exception("Wrong this in TItemGroup::GetCount()");
    std::uint32_t ownOrgan = 0;
    if (TItem* firm = firms->FindById(GetUserFirmId()))
        if (TItem* organ = firm->Organ()) ownOrgan = organ->ObjID;
    std::vector<TAccountEntry> entries;
    for (TItem* item : organs->Items()) {
        const auto* organ = dynamic_cast<const TOrgan*>(item);
        if (!organ) continue;
        if (broker && organ->ObjID != ownOrgan &&
            !(organ->Internet && static_cast<std::uint32_t>(organ->BrokerFirmId) == GetUserFirmId()))
            continue;
        entries.push_back({organ->ObjID, ColText(organ, 2)});
    }
    // Sorting comes before organs_ and the visible names are filled, so that the same index means
    // the same organisation in both.
    SortAsSortedList(entries);
    organs_.clear();
    auto& names = lists["Organ"];
    for (const TAccountEntry& e : entries) {
        if (e.id == static_cast<std::uint32_t>(*b.OrganId)) values.choices["Organ"] = static_cast<int>(organs_.size());
        organs_.push_back(e.id);
        names.push_back(e.name);
    }
    // A broker's new account starts on the first organisation offered, with the name taken from
    // it.
    if (newAccount && broker && !organs_.empty()) {
        values.choices["Organ"] = 0;
        NameFromOrgan(values);
    }
}

// The account's code lists and what it holds in them.
void TTrdAccDlgModel::FillCodes(bool newAccount, TFormLists& lists, TFormValues& values) const {
    const TTrdAccDlgBinding& b = binding_;
    lists["ACCKIND"] = Strs(526, 528);
    lists["HOLDTYPE"] = Strs(529, 543);
    // The extra entry at position 2 makes 16 entries and moves the later ones down by one:
    // Str(531) stands at index 3 and sends code 4. HoldTypeCode and HoldTypeIndex count on this
    // layout.
    lists["HOLDTYPE"].insert(lists["HOLDTYPE"].begin() + 2, "DUMMY");
    lists["ACCTYPE"] = Strs(544, 550);
    lists["SECO"] = Strs(551, 559);
    lists["STAT"] = Strs(564, 567);
    if (newAccount) {
        // Nothing is chosen at first, so the user sees which lists are still open.
        for (const char* name : {"ACCKIND", "HOLDTYPE", "ACCTYPE", "SECO"}) values.choices[name] = -1;
        values.choices["STAT"] = 0;
        values.checks["IRS"] = false;
    } else {
        // Stored codes start at 1 and list entries at 0: code 3 shows entry 2, while 0 or 4 shows
        // none.
        values.choices["ACCKIND"] = Within(*b.ACCKIND - 1, 3);
        values.choices["HOLDTYPE"] = HoldTypeIndex(*b.HOLDTYPE);
        values.choices["ACCTYPE"] = AccTypeIndex(*b.ACCTYPE);
        values.choices["SECO"] = Within(*b.SECO - 1, 9);
        values.choices["STAT"] = Within(*b.STAT, 4);
        values.checks["IRS"] = *b.IRS != 0;
    }
}

// Does nothing when no organisation is chosen or the chosen one is no longer held, so the name
// then stays as it was.
void TTrdAccDlgModel::NameFromOrgan(TFormValues& values) const {
    const int index = values.Choice("Organ");
    if (index < 0 || index >= static_cast<int>(organs_.size())) return;
    const auto* organ = dynamic_cast<const TOrgan*>(FindItem(wtOrgans, organs_[static_cast<std::size_t>(index)]));
    if (!organ) return;
    // Market type 1 takes the depo account as it is; the others take the bank account between
    // underscores, so "123" becomes "_123_".
    values.texts["Name"] = values.Choice("MarktType") == 1 ? organ->DepoAcc : "_" + organ->BankAcc + "_";
}

int TTrdAccDlgModel::ShowModal(TItem* account) {
    auto& proto = static_cast<TTrdAcc&>(LoadPrototype(TTrdAcc::Type, account, "NULL pAcc in TTrdAccDlg constructor"));
    const std::uint32_t id = account ? account->ObjID : 0;
    TFormLists lists;
    TFormValues values;
    TFormState state;
    Load(id == 0, lists, values, state);
    view_.Setup(state, lists, values);
    // An empty result means the user cancelled; nothing has been written to the slots by then.
    const std::optional<TFormValues> valid =
        RunUntilValid(view_, *this, [&](const TFormValues& values) { return Check(values, id == 0); });
    if (!valid) return 2;
    const TFormValues& typed = *valid;
    if (id == 0) {
        Take(typed, true, 0);
        return SendCreate(TTrdAcc::Type, TrdAccGroup());
    }
    // The account is looked up again by number, as it may have gone while the form was open.
    auto* found = dynamic_cast<TTrdAcc*>(FindAgain(wtTrdAccounts, id));
    if (!found) return 2;
    Take(typed, false, found->STAT);
    // The settlement status every change carries is the account's own: a
    // status command run meanwhile may have left another in the slot.
    proto.NewStatus = static_cast<char>(found->Status);
    // The comparison has to come after Take and NewStatus, which set the values it judges.
    if (HasChangeToSend(*found)) SendChange(*found);
    return 1;
}

std::optional<TCheckFailure> TTrdAccDlgModel::Check(const TFormValues& values, bool newAccount) const {
    // An account being edited is sent as it stands.
    if (!newAccount) return std::nullopt;
    const std::string name = values.Text("Name");
    // An index outside organs_ is refused here because Take uses it without a check of its own.
    if (Within(values.Choice("Organ"), static_cast<int>(organs_.size())) < 0) return TCheckFailure{Str(742), "Organ"};
    if (name.empty()) return TCheckFailure{Str(855), "Name", true};
    // The root user may reuse a name. For others an exact match with an account in the group is
    // refused, and the message is shown here, so the failure carries no text.
    if (!IsRootUser())
        if (TItemGroup* accounts = TrdAccGroup())
            for (TItem* item : accounts->Items())
                if (auto* other = dynamic_cast<TTrdAcc*>(item); other && other->AccName == name) {
                    MsgBox(Str(758), Str(813), MB_ICONERROR);
                    return TCheckFailure{"", "Name", true};
                }
    return std::nullopt;
}

void TTrdAccDlgModel::Take(const TFormValues& values, bool newAccount, std::int32_t storedState) {
    const TTrdAccDlgBinding& b = binding_;
    b.Name->SetText(values.Text("Name"));
    for (const char* name : kFlagBoxes) FlagBox(b, name)->SetChecked(values.Checked(name));
    // A state the list does not offer stays as the server has it.
    const int state = Within(values.Choice("STAT"), 4);
    *b.STAT = state >= 0 ? state : storedState;
    // An edit ends here, leaving the organisation and code slots as they were loaded. For a new
    // account, lists left at -1 give 0 for ACCKIND, ACCTYPE and SECO, and -1 for HOLDTYPE.
    if (!newAccount) return;
    *b.OrganId = static_cast<std::int32_t>(organs_[static_cast<std::size_t>(values.Choice("Organ"))]);
    *b.IRS = values.Checked("IRS") ? 1 : 0;
    // A list left without a choice (index -1) sends what its rule makes of
    // that index, as any other.
    *b.ACCKIND = values.Choice("ACCKIND") + 1;
    *b.HOLDTYPE = HoldTypeCode(values.Choice("HOLDTYPE"));
    *b.ACCTYPE = AccTypeCode(values.Choice("ACCTYPE"));
    *b.SECO = values.Choice("SECO") + 1;
    *b.MarktType = values.Choice("MarktType");
}

void TTrdAccDlgModel::Changed(const std::string& name, TFormValues& values, TFormState&) {
    // A new choice in either list replaces the name, even one typed by hand.
    if (name == "Organ" || name == "MarktType") return NameFromOrgan(values);
    if (name == "KomissionContract" && values.Checked(name) && (IsTradingUser() || IsConfUser())) {
        // The tick stands only after a Yes; another answer takes it back.
        const int answer = MsgBox(
            "Настоящим подтверждаю наличие Договора комиссии между нашей компанией и нашим клиентом по данному "
            "торговому счету.",
            Str(796), MB_YESNO | MB_ICONWARNING);
        if (answer != IDYES) values.checks[name] = false;
    }
}
