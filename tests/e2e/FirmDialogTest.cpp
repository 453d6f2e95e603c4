// Firms and organisations over the real connection: the staff add, change
// and delete a firm and an organisation, an OK that changes nothing sends
// nothing, a broker adds a firm for its client's organisation; the server
// refuses a trader's firm and organisation change (a trader's query goes
// through), a nick already taken and the reserved nick, and the terminal
// shows the refusals' texts.
#include "admin/model/FirmDlgModel.h"
#include "admin/model/OrganDlgModel.h"
#include "core/Common.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "market/Firms.h"
#include "market/Messages.h"
#include "market/Organs.h"
#include "sim/engine/Control.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/TypedForm.h"

namespace e2e {
namespace {

// Fixture that drives the two dialog models through one scripted form: a test puts the typing into
// form.script, calls ShowModal, then waits until the server's reply shows in the terminal's groups
// or in a box.
class FirmDialogs : public E2eTest {
protected:
    // Searches the terminal's own firms, not the server's; null means that no such firm has
    // arrived or that it is gone. The cast passes over items of another type.
    static TFirm* FirmOf(const std::string& nick) {
        for (TItem* item : FindGroup(gidFirms)->Items())
            if (auto* f = dynamic_cast<TFirm*>(item); f && f->NickName == nick) return f;
        return nullptr;
    }
    static TOrgan* OrganOf(const std::string& name) {
        for (TItem* item : FindGroup(gidOrgans)->Items())
            if (auto* o = dynamic_cast<TOrgan*>(item); o && o->OrganName == name) return o;
        return nullptr;
    }
    //! The text of the first box shown, once one is.
    std::string Refusal() {
        // A timeout gives "(none)", so the caller's text search fails instead of reading an empty
        // list.
        if (!RunUntil([&] { return !boxes.shown.empty(); })) return "(none)";
        return boxes.shown[0].text;
    }

    // Declared before the models because members are built in this order and both models take the
    // form.
    TypedForm form;
    TFirmDlgModel firms{form, Dialogs().firm};
    TOrganDlgModel organs{form, Dialogs().organ};
};

TEST_F(FirmDialogs, TheStaffAddChangeAndDeleteAFirm) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    form.script = {Pick(form, "Organ", "ТОО Ромашка", [](TFormValues& v) {
        v.texts["NickName"] = "DELTA";
        v.texts["LongCode"] = "F-0004";
        v.checks["cbStrade"] = true;
    })};
    // The 1 tells only that the form ended with OK; a firm the server refuses gets it too. The new
    // firm has to be waited for.
    EXPECT_EQ(firms.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return FirmOf("DELTA") != nullptr; }));
    // Kept because the nick finds nothing after the deletion, while the server's store is searched
    // by id.
    const std::uint32_t id = FirmOf("DELTA")->ObjID;
    EXPECT_EQ(FirmOf("DELTA")->OrganId, keys.at("org"));
    // cbStrade is the one box ticked, and the kinds must be exactly 0x10: no other bit may come
    // with it.
    EXPECT_EQ(OnServer([&](sim::Server& s) { return s.store().Find(id)->Int("TradeKinds"); }), 0x10);

    const std::size_t frames = RequestFrames();
    // A null step types nothing, so this is a bare OK and the count of request frames must stay as
    // it was.
    form.script = {nullptr};
    EXPECT_EQ(firms.ShowModal(FirmOf("DELTA")), 1);
    EXPECT_EQ(RequestFrames(), frames);

    form.script = {[](TFormValues& v, IFormHandler&) {
        v.texts["LongCode"] = "F-0005";
        v.checks["Fizik"] = true;
    }};
    EXPECT_EQ(firms.ShowModal(FirmOf("DELTA")), 1);
    // One OK carries both edits: the wait is for LongCode, and Fizik is read right after it.
    // TradeKinds was not touched this time and must still be 0x10.
    ASSERT_TRUE(RunUntil([&] { return FirmOf("DELTA")->LongCode == "F-0005"; }));
    EXPECT_EQ(FirmOf("DELTA")->Fizik, 1);
    EXPECT_EQ(FirmOf("DELTA")->TradeKinds, 0x10);
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts().front();
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});

    // The answer to the deletion's question has to be ready before RequestDelete asks it.
    boxes.answers = {IDOK};
    FirmOf("DELTA")->RequestDelete();
    ASSERT_TRUE(RunUntil([&] { return FirmOf("DELTA") == nullptr; }));
    EXPECT_EQ(OnServer([&](sim::Server& s) { return s.store().Find(id) == nullptr; }), true);
}

TEST_F(FirmDialogs, TheStaffAddChangeAndDeleteAnOrganisation) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    form.script = {[](TFormValues& v, IFormHandler&) {
        v.texts["Name"] = "ТОО Дельта";
        v.texts["BankAcc"] = "RN-4";
    }};
    EXPECT_EQ(organs.ShowModal(nullptr, false), 1);
    ASSERT_TRUE(RunUntil([&] { return OrganOf("ТОО Дельта") != nullptr; }));
    const std::uint32_t id = OrganOf("ТОО Дельта")->ObjID;
    form.script = {[](TFormValues& v, IFormHandler&) { v.texts["Name"] = "ТОО Дельта-2"; }};
    EXPECT_EQ(organs.ShowModal(OrganOf("ТОО Дельта"), false), 1);
    ASSERT_TRUE(RunUntil([&] { return OrganOf("ТОО Дельта-2") != nullptr; }));
    // Deletes through the protocol directly, without a question, so no answer is prepared and the
    // boxes must still be empty at the end.
    ProtocolServices()->ProcDelAction(*OrganOf("ТОО Дельта-2"));
    // Looked up by id, since a name also disappears when the organisation is merely renamed.
    ASSERT_TRUE(RunUntil([&] { return FindItem(wtOrgans, id) == nullptr; }));
    EXPECT_EQ(OnServer([&](sim::Server& s) { return s.store().Find(id) == nullptr; }), true);
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts().front();
}

TEST_F(FirmDialogs, ABrokerAddsAFirmForItsClientsOrganisation) {
    OnServer([&](sim::Server& s) {
        // Created before the login, so the broker's first load already brings it. BrokerFirmId
        // ties it to the broker's firm.
        sim::RunCommand(s, "create TOrgan 3 Name=Клиент Internet=1 BrokerFirmId=" + std::to_string(keys.at("firm")));
    });
    ASSERT_TRUE(terminal->LogIn("broker", "br0k"));
    form.script = {[](TFormValues& v, IFormHandler& handler) {
        v.texts["NickName"] = "CLIENT";
        TFormState state;
        // Setting the text in the script does not call the model, so the change is reported by
        // hand. LongCode is never typed, yet the firm ends with "CLIENT" there, the same as its
        // nick.
        handler.Changed("NickName", v, state);
    }};
    EXPECT_EQ(firms.ShowModal(nullptr), 1);
    // The broker is offered only his client, not "ТОО Ромашка", which the staff pick from the same
    // list.
    EXPECT_EQ(form.lists["Organ"], std::vector<std::string>{"Клиент"});
    ASSERT_TRUE(RunUntil([&] { return FirmOf("CLIENT") != nullptr; }));
    EXPECT_EQ(FirmOf("CLIENT")->LongCode, "CLIENT");
    EXPECT_EQ(FirmOf("CLIENT")->ClearingFirmId, keys.at("firm"));
    // The broker's client stands out for the broker.
    EXPECT_EQ(FirmOf("CLIENT")->RowColor(), 0xFF00FFu);
    EXPECT_EQ(FirmOf("ROMA")->RowColor(), 0u);
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts().front();
}

TEST_F(FirmDialogs, TheServerRefusesATradersFirm) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    form.script = {Pick(form, "Organ", "ТОО Ромашка", [](TFormValues& v) { v.texts["NickName"] = "TRFIRM"; })};
    EXPECT_EQ(firms.ShowModal(nullptr), 1);
    EXPECT_NE(Refusal().find(Str(819)), std::string::npos) << BoxTexts().front();
    EXPECT_EQ(FirmOf("TRFIRM"), nullptr);
}

TEST_F(FirmDialogs, ATraderMayQueryAnOrganisationsAccountButNotChangeIt) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    TOrgan* organ = OrganOf("ТОО Ромашка");
    ASSERT_NE(organ, nullptr);
    const std::size_t frames = RequestFrames();
    form.script = {[](TFormValues& v, IFormHandler&) { v.texts["SearchName"] = "ROMA000001"; }};
    EXPECT_EQ(organs.ShowModal(organ, true), 1);
    // The second argument true makes the dialog a query; it must send exactly one frame.
    ASSERT_TRUE(RunUntil([&] { return RequestFrames() == frames + 1; }));
    form.script = {[](TFormValues& v, IFormHandler&) { v.texts["Address"] = "Алматы"; }};
    EXPECT_EQ(organs.ShowModal(OrganOf("ТОО Ромашка"), false), 1);
    EXPECT_NE(Refusal().find(Str(819)), std::string::npos) << BoxTexts().front();
    // Counts the boxes of both calls: one belongs to the refused change, so a second would come
    // from the query.
    ASSERT_EQ(boxes.shown.size(), 1u) << "the query was refused";
    // The typed address must not stay in the terminal's copy after the refusal.
    EXPECT_EQ(OrganOf("ТОО Ромашка")->Address, "");
}

// The nick is found taken on the server, which the terminal could not know
// of yet; the reserved nick reaches the server only from another program.
TEST_F(FirmDialogs, TheServerRefusesATakenAndTheReservedNick) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    form.script = {[&](TFormValues& v, IFormHandler& handler) {
        Pick(form, "Organ", "ТОО Ромашка")(v, handler);
        v.texts["NickName"] = "TAKEN";
        // Runs while the form is open, after the nick is typed and before OK. Created earlier, the
        // firm could already have reached the terminal.
        OnServer([&](sim::Server& s) {
            sim::RunCommand(s, "create TFirm 4 NickName=TAKEN OrganId=" + std::to_string(keys.at("org")));
        });
    }};
    EXPECT_EQ(firms.ShowModal(nullptr), 1);
    EXPECT_NE(Refusal().find(Str(823)), std::string::npos) << BoxTexts().front();

    // Refusal reads the first box, so without this it would return the previous text at once.
    boxes.shown.clear();
    TItemPtr reserved = TItemReg::NewItem(TFirm::Type, 0, FindGroup(gidFirms));
    auto* firm = dynamic_cast<TFirm*>(reserved.get());
    ASSERT_NE(firm, nullptr);
    // ControlsToItem takes the values from these shared controls, so they are filled before it is
    // called.
    Dialogs().firm.NickName->SetText(TRcvdMsg::System);
    *Dialogs().firm.OrganId = static_cast<std::int32_t>(keys.at("org"));
    firm->ControlsToItem();
    // Ownership goes with the move; firm points into the same item and is not used after this.
    ProtocolServices()->ProcCrtAction(std::move(reserved), {});
    EXPECT_NE(Refusal().find(Str(829)), std::string::npos) << BoxTexts().front();
    EXPECT_EQ(FirmOf(TRcvdMsg::System), nullptr);
}

}  // namespace
}  // namespace e2e
