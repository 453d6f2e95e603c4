// The firm dialog's model: a new firm's create request, a change of what
// was edited and nothing for an OK that changed nothing, trade-kind bits
// the dialog does not offer kept, the checks at OK, a firm gone while the
// form was up, and what a broker is offered.
#include "admin/model/FirmDlgModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/admin/FirmSession.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"

namespace {

using formscript::Body;
using formscript::ScriptedForm;

// Each test puts a script of user steps into a fake form, lets the firm dialog's model show it,
// and compares what the form was given, the requests sent and the messages shown with what is
// expected. ShowModal hands lists, state and values to the form, whose Exec plays the next step
// and returns its button, 1 for OK and 2 for leaving. The requests land in the fake protocol and
// the messages in the fake boxes. The session is made after the fakes and must exist before an
// organisation or firm is added.
class FirmModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The session creates the root groups, and Organ and Firm below look up groups 3 and 4, so
        // nothing can be added before this line.
        session_.emplace();
        Organ(31, "Zeta Bank", 0, 0);
        Organ(32, "Alpha Invest", 0, 0);
        // The last two arguments make this a client of broker firm 41, which the broker tests use
        // to tell own clients from those of firm 42.
        Organ(33, "Client of Alpha", 1, 41);
        Organ(34, "Client of Zeta", 1, 42);
        Firm(41, "ALFA", 32, 0);
        Firm(42, "ZETA", 31, 0);
    }
    // Dropped here rather than with the members, so that the groups are cleared and the classes
    // released while the fakes still exist.
    void TearDown() override { session_.reset(); }
    void Broker(std::uint32_t firm) { session_->Broker(firm); }
    //! The index of an entry of a list the form was given, -1 when absent.
    int Entry(const std::string& list, const std::string& text) {
        const auto& entries = form.lists[list];
        // The match is exact and the first one wins. A script step can call this because the form
        // has stored its lists before Exec runs the step.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == text) return static_cast<int>(i);
        return -1;
    }
    static void Organ(std::uint32_t id, const std::string& name, char internet, std::int32_t brokerFirm) {
        formscript::FirmSession::Organ(id, name, internet, brokerFirm);
    }
    static TFirm* Firm(std::uint32_t id, const std::string& nick, std::uint32_t organ, std::uint32_t clearing) {
        return formscript::FirmSession::Firm(id, nick, organ, clearing);
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    marketfakes::Protocol protocol;
    ScriptedForm form;
    TFirmDlgModel model{form, dialogs.firm};

private:
    std::optional<formscript::FirmSession> session_;
};

TEST_F(FirmModel, ANewFirmIsCreatedInItsOrganisation) {
    // The step leaves its button at the default 1, which is OK, and names no changed control, so
    // the model meets these values when OK is handled.
    form.script = {{[this](TFormValues& v) {
        v.choices["Organ"] = Entry("Organ", "Zeta Bank");
        v.texts["NickName"] = "GAMMA";
        v.texts["LongCode"] = "F-0003";
        v.checks["Fizik"] = true;
        v.checks["cbMtrade"] = true;
    }}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    // Every organisation, by name; no clearing firm by default.
    EXPECT_EQ(form.lists["Organ"],
              (std::vector<std::string>{"Alpha Invest", "Client of Alpha", "Client of Zeta", "Zeta Bank"}));
    // `shown` keeps the values as the model set them, while the script types into `values`, so
    // defaults can still be checked after the showing.
    EXPECT_EQ(form.shown.Choice("Organ"), -1);
    EXPECT_TRUE(form.shown.Checked("ClearingFirmEnabled"));
    EXPECT_FALSE(form.state.Visible("ClearingFirm"));
    EXPECT_TRUE(form.state.Enabled("NickName"));
    EXPECT_TRUE(form.state.Visible("cbStrade"));
    EXPECT_EQ(form.focus, "NickName");
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 4u);
    Body b(protocol.creates[0].body);
    // The request carries the organisation's id, 31, and not its place in the sorted list, which
    // is 3. After it come nick, code, clearing firm (0 for none), the Fizik flag and the trade
    // kinds.
    EXPECT_EQ(b.packet.GetLong(), 31);
    EXPECT_EQ(b.packet.GetText(), "GAMMA");
    EXPECT_EQ(b.packet.GetText(), "F-0003");
    EXPECT_EQ(b.packet.GetLong(), 0);
    EXPECT_EQ(b.packet.GetChar(), 1);
    EXPECT_EQ(b.packet.GetLong(), 0x40);
}

TEST_F(FirmModel, AnEditSendsWhatChangedAndAnUntouchedOkNothing) {
    TFirm* firm = Firm(43, "DELTA", 32, 42);
    // One step with all defaults: the user touches nothing and presses OK. An empty script would
    // make Exec return 2 instead.
    form.script = {{}};
    EXPECT_EQ(model.ShowModal(firm), 1);
    // The organisation is the firm's, fixed; its clearing firm is shown.
    EXPECT_EQ(form.lists["Organ"], std::vector<std::string>{"Alpha Invest"});
    EXPECT_FALSE(form.state.Enabled("Organ"));
    EXPECT_FALSE(form.state.Enabled("NickName"));
    EXPECT_TRUE(form.state.Visible("ClearingFirm"));
    EXPECT_EQ(form.shown.Choice("ClearingFirm"), Entry("ClearingFirm", "ZETA"));
    EXPECT_TRUE(protocol.changes.empty());

    // Exec removes each step it plays, so a second ShowModal needs a script of its own.
    form.script = {{[](TFormValues& v) { v.texts["LongCode"] = "F-0099"; }}};
    EXPECT_EQ(model.ShowModal(firm), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    // The mask names the fields that follow it. Bit 5 stands for LongCode here, so the body holds
    // that one text and nothing else.
    EXPECT_EQ(protocol.changes[0].bits, std::vector<int>{5});
    Body b(protocol.changes[0].body);
    EXPECT_EQ(b.packet.GetText(), "F-0099");
}

TEST_F(FirmModel, TradeKindsTheBoxesDoNotOfferSurviveAnEdit) {
    TFirm* firm = Firm(43, "DELTA", 32, 0);
    // Of these bits 0x10 belongs to cbStrade; 0x01 and 0x100 have no box and must come through the
    // edit untouched.
    firm->TradeKinds = 0x01 | 0x10 | 0x100;
    form.script = {{}};
    model.ShowModal(firm);
    EXPECT_TRUE(form.shown.Checked("cbStrade"));
    EXPECT_FALSE(form.shown.Checked("cbMtrade"));
    EXPECT_TRUE(protocol.changes.empty());

    form.script = {{[](TFormValues& v) {
        v.checks["cbStrade"] = false;
        v.checks["cbMtrade"] = true;
    }}};
    model.ShowModal(firm);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, std::vector<int>{8});
    Body b(protocol.changes[0].body);
    // From 0x111 the edit takes away 0x10 and adds 0x40, which gives 0x141 with the two unoffered
    // bits still in it.
    EXPECT_EQ(b.packet.GetLong(), 0x01 | 0x40 | 0x100);
}

// One refusal at OK: the test's name, the edit that spoils a valid form, the number of the message
// expected and the control that must get the focus.
struct FirmCheck {
    const char* what;
    std::function<void(TFormValues&)> type;
    int text;
    const char* focus;
};

class FirmChecks : public FirmModel, public ::testing::WithParamInterface<FirmCheck> {};

TEST_P(FirmChecks, RefuseAndKeepTheFormOpen) {
    // The form is first filled validly and then spoiled by the parameter, so one check is met at a
    // time. The second step leaves with 2; had the first OK been accepted, ShowModal would return
    // 1 after one showing.
    form.script = {{[](TFormValues& v) {
                        v.choices["Organ"] = 0;
                        v.texts["NickName"] = "GAMMA";
                        GetParam().type(v);
                    }},
                   {nullptr, {}, 2}};
    EXPECT_EQ(model.ShowModal(nullptr), 2);
    EXPECT_EQ(form.showings, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(GetParam().text));
    EXPECT_EQ(form.focus, GetParam().focus);
    EXPECT_TRUE(protocol.creates.empty());
}

// The names become part of the test names, so they may hold letters, digits and underscores but no
// spaces. Fourteen characters is one more than the longest nick taken.
INSTANTIATE_TEST_SUITE_P(
    AtOk, FirmChecks,
    ::testing::Values(
        FirmCheck{"NoOrganisation", [](TFormValues& v) { v.choices["Organ"] = -1; }, 742, "Organ"},
        FirmCheck{"TheReservedNick", [](TFormValues& v) { v.texts["NickName"] = "system"; }, 829, "NickName"},
        FirmCheck{"FourteenCharacters", [](TFormValues& v) { v.texts["NickName"] = "ABCDEFGHIJKLMN"; }, 829,
                  "NickName"},
        FirmCheck{"NoClearingFirmChosen",
                  [](TFormValues& v) {
                      // A ticked box means no clearing firm and hides the list, so unticking it is
                      // what makes a choice necessary. The message is the same 742 as for a
                      // missing organisation; the focus tells the two apart.
                      v.checks["ClearingFirmEnabled"] = false;
                      v.choices["ClearingFirm"] = -1;
                  },
                  742, "ClearingFirm"}),
    [](const auto& info) { return std::string(info.param.what); });

// Only the reserved nick itself is refused: the comparison is exact, a
// nick of thirteen characters (counted as characters) fits, and an empty
// one goes as it is.
TEST_F(FirmModel, NicksCloseToTheLimitsAreTaken) {
    // The Cyrillic nick has 13 letters but 26 bytes in UTF-8, so a limit counted in bytes would
    // refuse it.
    for (const char* nick : {"System", "SYSTEM", "АБВГДЕЖЗИКЛМН", ""}) {
        form.script = {{[this, nick](TFormValues& v) {
            v.choices["Organ"] = Entry("Organ", "Zeta Bank");
            v.texts["NickName"] = nick;
        }}};
        EXPECT_EQ(model.ShowModal(nullptr), 1) << nick;
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(protocol.creates.size(), 4u);
}

// The reserved nick is refused at every OK, an existing firm's too.
TEST_F(FirmModel, AnExistingFirmWithTheReservedNickIsRefused) {
    TFirm* firm = Firm(43, "system", 32, 0);
    // The nick cannot be edited for an existing firm, yet it is checked at OK even when another
    // field was changed. The second step leaves the form that stayed open.
    form.script = {{[](TFormValues& v) { v.texts["LongCode"] = "F-0099"; }}, {nullptr, {}, 2}};
    EXPECT_EQ(model.ShowModal(firm), 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(829));
    EXPECT_EQ(form.focus, "NickName");
    EXPECT_TRUE(protocol.changes.empty());
}

// A new firm's organisations stand as a sorted list has them: the letters'
// case aside, Ё with Е.
TEST_F(FirmModel, TheOrganisationsStandAsASortedListHasThem) {
    // Compared by character codes, "bank of Zeta" would follow "Zeta Bank" and "ель" would follow
    // "Жук". With Ё taken as Е, "Ёж" precedes "ель" because ж comes before л.
    Organ(35, "bank of Zeta", 0, 0);
    Organ(36, "ель", 0, 0);
    Organ(37, "Ёж", 0, 0);
    Organ(38, "Жук", 0, 0);
    form.script = {{nullptr, {}, 2}};
    model.ShowModal(nullptr);
    EXPECT_EQ(form.lists["Organ"], (std::vector<std::string>{"Alpha Invest", "bank of Zeta", "Client of Alpha",
                                                              "Client of Zeta", "Zeta Bank", "Ёж", "ель", "Жук"}));
}

// A firm that names a clearing firm no longer held: the list has no
// choice, and OK asks for one.
TEST_F(FirmModel, AClearingFirmNoLongerHeldMustBeChosenAgain) {
    // No firm has the id 99, so the clearing firm cannot be found in the list.
    TFirm* firm = Firm(43, "DELTA", 32, 99);
    // The first OK is refused with message 742. The code typed then stays in the form, so the
    // second OK sends it along with the clearing firm.
    form.script = {{[](TFormValues& v) { v.texts["LongCode"] = "F-0099"; }},
                   {[this](TFormValues& v) { v.choices["ClearingFirm"] = Entry("ClearingFirm", "ALFA"); }}};
    EXPECT_EQ(model.ShowModal(firm), 1);
    EXPECT_EQ(form.shown.Choice("ClearingFirm"), -1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(742));
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{5, 6}));
    Body b(protocol.changes[0].body);
    EXPECT_EQ(b.packet.GetText(), "F-0099");
    EXPECT_EQ(b.packet.GetLong(), 41);
}

TEST_F(FirmModel, AFirmGoneWhileTheFormWasUpSendsNothing) {
    TFirm* firm = Firm(43, "DELTA", 32, 0);
    // `during` runs before the typing and before OK is handled, so the model finds firm 43 missing
    // when it comes to send. The form's own result is 1, but ShowModal must return 2.
    form.script = {{[](TFormValues& v) { v.texts["LongCode"] = "F-0099"; }, {}, 1,
                    [] { FindGroup(4)->DeleteById(43, true); }}};
    EXPECT_EQ(model.ShowModal(firm), 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(821));
    EXPECT_TRUE(protocol.changes.empty());
}

TEST_F(FirmModel, ABrokerCreatesFirmsForItsClientsWithItselfAsClearingFirm) {
    Broker(41);
    // NickName is listed as changed, so the model is told of the typing. That matters because
    // LongCode is hidden from a broker and has to follow the nick.
    form.script = {{[](TFormValues& v) { v.texts["NickName"] = "CLIENT1"; }, {"NickName"}}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(form.lists["Organ"], std::vector<std::string>{"Client of Alpha"});
    EXPECT_EQ(form.shown.Choice("Organ"), 0);
    EXPECT_EQ(form.lists["ClearingFirm"], std::vector<std::string>{"ALFA"});
    EXPECT_EQ(form.shown.Choice("ClearingFirm"), 0);
    EXPECT_FALSE(form.shown.Checked("ClearingFirmEnabled"));
    EXPECT_TRUE(form.state.Visible("ClearingFirm"));
    EXPECT_FALSE(form.state.Enabled("ClearingFirm"));
    EXPECT_FALSE(form.state.Visible("LongCode"));
    EXPECT_FALSE(form.state.Visible("Fizik"));
    EXPECT_FALSE(form.state.Visible("cbStrade"));
    EXPECT_EQ(form.values.Text("LongCode"), "CLIENT1");
    ASSERT_EQ(protocol.creates.size(), 1u);
    Body b(protocol.creates[0].body);
    // Organisation 33 is the broker's one client, the nick goes out a second time as the code, and
    // 41 is the broker's own firm.
    EXPECT_EQ(b.packet.GetLong(), 33);
    EXPECT_EQ(b.packet.GetText(), "CLIENT1");
    EXPECT_EQ(b.packet.GetText(), "CLIENT1");
    EXPECT_EQ(b.packet.GetLong(), 41);
}

// A broker editing a firm sees the "Fizik" flag of its clients' firms only.
TEST_F(FirmModel, ABrokerSeesThePhysicalFlagOfItsClientsFirms) {
    Broker(41);
    TFirm* client = Firm(43, "CLNT", 33, 41);
    // This firm's organisation, 34, has 42 as its broker firm, so the flag must stay hidden from
    // broker 41.
    TFirm* other = Firm(44, "OTHER", 34, 42);
    form.script = {{}};
    model.ShowModal(client);
    EXPECT_TRUE(form.state.Visible("Fizik"));
    form.script = {{}};
    model.ShowModal(other);
    EXPECT_FALSE(form.state.Visible("Fizik"));
    EXPECT_TRUE(protocol.changes.empty());
}

}  // namespace
