// The account dialogs over the real connection: the staff open a trade
// account, a position of it (also one left at 0) and a cash account, change
// the position, delete the account; an OK that changes nothing sends
// nothing; a trader is refused by the server, and so is a duplicate name
// the terminal could not know of yet. The organisation dialog creates and
// changes an organisation and sends the central depository's query.
#include "admin/model/CashAccDlgModel.h"
#include "admin/model/OrganDlgModel.h"
#include "admin/model/PosAccDlgModel.h"
#include "admin/model/TrdAccDlgModel.h"
#include "core/ItemGroup.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "market/Accounts.h"
#include "market/Organs.h"
#include "sim/engine/Control.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/TypedForm.h"

namespace e2e {
namespace {

// One scripted form serves all three dialog models, so each test sets form.script just before the
// ShowModal it is meant for.
class AccountDialogs : public E2eTest {
protected:
    // Searches the terminal's own group anew on every call and gives nullptr when the name is
    // absent, so polling it can wait for an arrival as well as for a deletion. The group must
    // exist, so log in first.
    TTrdAcc* Account(const std::string& name) {
        for (TItem* item : TrdAccGroup()->Items())
            if (auto* a = dynamic_cast<TTrdAcc*>(item); a && a->AccName == name) return a;
        return nullptr;
    }

    TypedForm form;
    TTrdAccDlgModel trade{form, AccountFakes().trd};
    TPosAccDlgModel position{form, AccountFakes().pos};
    TCashAccDlgModel cash{form, AccountFakes().cash};
};

TEST_F(AccountDialogs, TheStaffOpenAnAccountWithPositionsChangeThemAndDeleteIt) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    form.script = {Pick(form, "Organ", "ТОО Ромашка", [](TFormValues& v) {
        v.choices["MarktType"] = 1;
        v.texts["Name"] = "NEWACC";
        v.choices["HOLDTYPE"] = 3;
    })};
    EXPECT_EQ(trade.ShowModal(nullptr), 1);
    // ShowModal returns before the server's answer is in, so the test waits for the account and
    // also for its position group, which the next steps read.
    ASSERT_TRUE(RunUntil([&] { return Account("NEWACC") && Account("NEWACC")->PosAccGroup(); }));
    const std::uint32_t accountId = Account("NEWACC")->ObjID;
    // The form holds a list index and the server a code: choice 3 is stored as 4.
    EXPECT_EQ(OnServer([&](sim::Server& s) { return s.store().Find(accountId)->Int("HOLDTYPE"); }), 4);

    // A new position is created even with its initial position left at 0.
    form.script = {[](TFormValues& v, IFormHandler&) { v.choices["Instrument"] = 0; }};
    // A null item with an account id creates a position; further down an existing item with id 0
    // edits it.
    EXPECT_EQ(position.ShowModal(nullptr, accountId), 1);
    EXPECT_EQ(form.lists["Instrument"], std::vector<std::string>{"KZTK"});
    ASSERT_TRUE(RunUntil([&] { return Account("NEWACC")->PosAccGroup()->GetCount() == 1; }));
    TItem* kept = Account("NEWACC")->PosAccGroup()->Item(0);
    const std::uint32_t positionId = kept->ObjID;
    EXPECT_EQ(OnServer([&](sim::Server& s) { return s.store().Find(positionId)->Str("Instr"); }), "KZTK");

    const std::size_t frames = RequestFrames();
    // A null script entry leaves the form's values as they were shown; the equal frame count then
    // proves that OK sent nothing.
    form.script = {nullptr};
    EXPECT_EQ(position.ShowModal(kept, 0), 1);
    EXPECT_EQ(RequestFrames(), frames);

    // The space groups digits: 1 250.5 has to arrive as 1250.5 on both sides.
    form.script = {[](TFormValues& v, IFormHandler&) { v.texts["InPos"] = "1 250.5"; }};
    EXPECT_EQ(position.ShowModal(kept, 0), 1);
    ASSERT_TRUE(RunUntil([&] {
        // Looked up by id on every poll, so the check does not depend on the pointer taken before
        // the change.
        auto* p = dynamic_cast<TPosAcc*>(Account("NEWACC")->PosAccGroup()->FindById(positionId));
        return p && p->InPos == 1250.5;
    }));
    EXPECT_EQ(OnServer([&](sim::Server& s) { return s.store().Find(positionId)->Real("InPos"); }), 1250.5);
    // BoxTexts().front() is evaluated only when the expectation fails, that is when there is a box
    // to take it from.
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts().front();
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});

    ProtocolServices()->ProcDelAction(*Account("NEWACC"));
    ASSERT_TRUE(RunUntil([&] { return Account("NEWACC") == nullptr; }));
    // The id saved earlier is needed here, as the account is gone from the terminal.
    EXPECT_EQ(OnServer([&](sim::Server& s) { return s.store().Find(accountId) == nullptr; }), true);
}

TEST_F(AccountDialogs, TheStaffOpenACashAccountInItsGroup) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    form.script = {Pick(form, "Firm", "ROMA", [](TFormValues& v) { v.texts["InPos"] = "5 000"; })};
    EXPECT_EQ(cash.ShowModal(nullptr), 1);
    // A count of 1 identifies the new account only because the group starts empty.
    ASSERT_TRUE(RunUntil([&] { return CashAccGroup()->GetCount() == 1; }));
    auto* account = dynamic_cast<TCashAcc*>(CashAccGroup()->Item(0));
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->FirmId, keys.at("firm"));
    EXPECT_EQ(account->AccName, "__");
    EXPECT_EQ(account->InPos, 5000);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AccountDialogs, TheServerRefusesATrader) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    form.script = {Pick(form, "Organ", "ТОО Ромашка", [](TFormValues& v) { v.texts["Name"] = "TRACC"; })};
    // The dialog itself accepts the input and returns 1; the refusal arrives later as a message
    // box, hence the wait.
    EXPECT_EQ(trade.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_NE(boxes.shown[0].text.find(Str(819)), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(Account("TRACC"), nullptr);
}

TEST_F(AccountDialogs, ANameTakenMeanwhileIsRefusedByTheServer) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    // The name is taken on the server while the form is up, before the
    // terminal hears of it.
    form.script = {[&](TFormValues& v, IFormHandler& handler) {
        // Pick gives a function, called here at once so that the organisation is chosen before the
        // name is typed and taken.
        Pick(form, "Organ", "ТОО Ромашка")(v, handler);
        v.texts["Name"] = "TAKEN";
        OnServer([&](sim::Server& s) {
            sim::RunCommand(s, "create TTrdAcc 19 Name=TAKEN OrganId=" + std::to_string(keys.at("org")));
        });
    }};
    EXPECT_EQ(trade.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_NE(boxes.shown[0].text.find(Str(823)), std::string::npos) << boxes.shown[0].text;
}

TEST_F(AccountDialogs, TheStaffCreateAndChangeAnOrganisationAndQueryItsAccount) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    TOrganDlgModel organs{form, Dialogs().organ};
    // The group is not empty at login, so the arrival is measured against this count.
    const int before = FindGroup(gidOrgans)->GetCount();
    form.script = {[](TFormValues& v, IFormHandler&) {
        v.texts["Name"] = "ТОО Гамма";
        v.texts["DepoAcc"] = "GM003";
    }};
    EXPECT_EQ(organs.ShowModal(nullptr, false), 1);
    ASSERT_TRUE(RunUntil([&] { return FindGroup(gidOrgans)->GetCount() == before + 1; }));
    TOrgan* made = nullptr;
    for (TItem* item : FindGroup(gidOrgans)->Items())
        if (auto* o = dynamic_cast<TOrgan*>(item); o && o->OrganName == "ТОО Гамма") made = o;
    ASSERT_NE(made, nullptr);
    const std::uint32_t id = made->ObjID;

    // This baseline serves to the end of the test: the untouched OK adds 0, the address change 1
    // and the depository query 1, which gives frames + 2 below.
    const std::size_t frames = RequestFrames();
    form.script = {nullptr};
    EXPECT_EQ(organs.ShowModal(made, false), 1);
    EXPECT_EQ(RequestFrames(), frames);

    form.script = {[](TFormValues& v, IFormHandler&) { v.texts["Address"] = "Алматы"; }};
    EXPECT_EQ(organs.ShowModal(made, false), 1);
    ASSERT_TRUE(RunUntil([&] {
        auto* o = dynamic_cast<TOrgan*>(FindItem(wtOrgans, id));
        return o && o->Address == "Алматы";
    }));

    form.script = {[](TFormValues& v, IFormHandler&) { v.texts["SearchName"] = "GM003ABCDE"; }};
    // Passing true opens the dialog for the depository query, false for creating or editing.
    EXPECT_EQ(organs.ShowModal(FindItem(wtOrgans, id), true), 1);
    ASSERT_TRUE(RunUntil([&] { return RequestFrames() == frames + 2; }));
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts().front();
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e
