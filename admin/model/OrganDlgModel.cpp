/*
 * Carries an organisation's fields from bound controls to a form and back, then sends the result
 * as a change or a new item. ShowModal loads the controls through LoadPrototype, copies them into
 * form values, runs the form until its input passes, writes the values back and calls SendEdited
 * or SendCreate. The same form serves the depository query, with the other page shown and a code
 * to check. The binding is the shared state: whatever is to be sent has to be in its controls
 * before the send call.
 */
#include "admin/model/OrganDlgModel.h"

#include "admin/model/AdminEdits.h"
#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Organs.h"
#include "market/TradingSupport.h"

namespace {

// The edits of the properties page with their controls' names.
constexpr const char* kEdits[] = {"Name", "Address", "BankAcc", "RNN", "OpAcc", "DepoAcc", "Brok2"};
constexpr const char* kChecks[] = {"Internet", "AccessDeny", "Unfair", "posMSPD"};
// What the query page shows; everything else is the properties page.
constexpr const char* kQueryPage[] = {"L_Query", "L_SearchName", "SearchName"};

// The position found in kEdits picks the control, so both arrays must keep the same order and
// length: "RNN" is entry 3 in each. An unknown name gives null, which ShowModal does not test for,
// as it asks just for names from the table.
ITextCtl* EditOf(const TOrganDlgBinding& b, const std::string& name) {
    ITextCtl* const edits[] = {b.Name, b.Address, b.BankAcc, b.RNN, b.OpAcc, b.DepoAcc, b.Brok2};
    for (std::size_t i = 0; i < std::size(kEdits); ++i)
        if (name == kEdits[i]) return edits[i];
    return nullptr;
}

// Pairs with kChecks by position in the same way.
ICheckCtl* CheckOf(const TOrganDlgBinding& b, const std::string& name) {
    ICheckCtl* const checks[] = {b.Internet, b.AccessDeny, b.Unfair, b.posMSPD};
    for (std::size_t i = 0; i < std::size(kChecks); ++i)
        if (name == kChecks[i]) return checks[i];
    return nullptr;
}

}  // namespace

// Tests the length alone; which characters can be typed is left to the form.
bool GoodQueryCode(const std::string& code) { return CharCount(code) == 10; }

TOrganDlgModel::TOrganDlgModel(IFormView& view) : view_(view) {
    // Filled by position in the order of the binding's members. Most are text controls, so two
    // swapped entries would still compile and exchange their fields.
    binding_ = {&name_,  &address_,    &bankAcc_,   &rnn_,        &opAcc_,  &internet_, &brokerFirm_,
                &depoAcc_, &brok2_,   &accessDeny_, &searchName_, &unfair_, &posMSPD_};
}

TOrganDlgModel::TOrganDlgModel(IFormView& view, const TOrganDlgBinding& binding) : view_(view), binding_(binding) {
    const TOrganDlgBinding& b = binding_;
    // ShowModal uses the pointers without testing them, so a missing one is stopped here. The
    // controls stay the caller's and must outlive the model.
    if (!b.Name || !b.Address || !b.BankAcc || !b.RNN || !b.OpAcc || !b.Internet || !b.BrokerFirmId || !b.DepoAcc ||
        !b.Brok2 || !b.AccessDeny || !b.SearchName || !b.Unfair || !b.posMSPD)
        throw Exception("TOrganDlgModel: the binding lacks a control");
}

int TOrganDlgModel::ShowModal(TItem* organ, bool queryMode) {
    LoadPrototype(TOrgan::Type, organ, "Wrong Item Type in OrganDlg constructor");
    // After the form closes the organisation is referred to by this number and not by the pointer,
    // since the item may be gone by then. 0 stands for a new one, which has nothing to query.
    const std::uint32_t id = organ ? organ->ObjID : 0;
    if (queryMode && !id) return 2;
    const TOrganDlgBinding& b = binding_;
    TFormLists lists;
    TFormValues values;
    TFormState state;
    for (const char* name : kEdits) values.texts[name] = EditOf(b, name)->Text();
    for (const char* name : kChecks) values.checks[name] = CheckOf(b, name)->Checked();
    // A query starts from the organisation's depository account as a proposal the user can change.
    values.texts["SearchName"] = queryMode ? b.DepoAcc->Text() : b.SearchName->Text();
    // The broker's firm is kept by number; a firm gone leaves none chosen.
    firms_.clear();
    // firms_ and the list grow together, so a place in the list is a place in firms_. With firms
    // 12, 15 and 20 and the broker's firm 15, the choice is 1, and OK turns 1 back into 15.
    values.choices["IFirm"] = -1;
    if (TItemGroup* firms = FindGroup(gidFirms))
        for (TItem* firm : firms->Items()) {
            if (firm->ObjID == static_cast<std::uint32_t>(*b.BrokerFirmId))
                values.choices["IFirm"] = static_cast<int>(firms_.size());
            firms_.push_back(firm->ObjID);
            lists["IFirm"].push_back(ColText(firm, 2));
        }
    state.SetCaption("form", Str(61));
    state.SetCaption("L_Name", Str(204));
    state.SetCaption("L_Address", Str(207));
    state.SetCaption("L_BankAcc", Str(208));
    state.SetCaption("L_DepoAcc", Str(209));
    state.SetCaption("AccessDeny", Str(210));
    state.Enable("Internet", IsRootOrOper());
    // The broker's client flag and firm and the firm code are the server's.
    for (const char* name : {"Internet", "IFirm", "Label2", "Brok2"}) state.Show(name, false);
    const std::vector<std::string> page = {"L_Name", "Name", "L_Address", "Address", "L_BankAcc", "BankAcc", "L_RNN", "RNN",
                                     "Label1", "OpAcc", "L_DepoAcc", "DepoAcc", "AccessDeny", "GroupBox3", "Unfair",
                                     "posMSPD"};
    for (const std::string& name : page) state.Show(name, !queryMode);
    for (const char* name : kQueryPage) state.Show(name, queryMode);
    view_.Setup(state, lists, values);
    view_.Focus(queryMode ? "SearchName" : "Name");

    TFormValues typed;
    for (;;) {
        if (view_.Exec(*this) != 1) return 2;
        typed = view_.Values();
        // The code is checked in query mode only; a refused one goes round again without a new
        // Setup, so the typed text remains.
        if (!queryMode || GoodQueryCode(typed.Text("SearchName"))) break;
        MsgBox(Str(855), "");
        view_.Focus("SearchName");
    }
    // Hidden controls are written back too, so the view must return their values as it got them;
    // otherwise a query would also change the organisation's details.
    for (const char* name : kEdits) EditOf(b, name)->SetText(typed.Text(name));
    for (const char* name : kChecks) CheckOf(b, name)->SetChecked(typed.Checked(name));
    if (queryMode) b.SearchName->SetText(typed.Text("SearchName"));
    // No choice (-1) or a place outside the list is stored as firm number 0.
    const int firm = typed.Choice("IFirm");
    *b.BrokerFirmId =
        firm >= 0 && firm < static_cast<int>(firms_.size()) ? static_cast<std::int32_t>(firms_[static_cast<std::size_t>(firm)]) : 0;
    return id ? SendEdited(wtOrgans, id) : SendCreate(TOrgan::Type, FindGroup(gidOrgans));
}
