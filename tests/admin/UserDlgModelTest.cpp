// The user dialog's model over its own controls, as the program binds them:
// a new user of each kind decoded from its create request by the server's
// catalogue, the checks at OK, what an edit sends (nothing for an untouched
// OK, connection bits it does not offer kept), a user gone while the form
// was up, what each kind of logged-in user may do, and the extension of a
// password, which sends the date through the dialog's edits.
#include "admin/model/UserDlgModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/RootGroups.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Firms.h"
#include "market/MarketClasses.h"
#include "market/Organs.h"
#include "market/Users.h"
#include "sim/engine/Catalogue.h"
#include "sim/engine/Wire.h"
#include "tests/admin/FormScript.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SessionState.h"

namespace {

using formscript::ScriptedForm;
using formscript::Step;

// The three registrations go together because the dialog walks the links between them: a user
// holds a firm's id and a firm holds its organisation's id.
void RegisterForUsers() {
    RegisterFirmClasses();
    RegisterOrganClasses();
    RegisterUserClasses();
}

// A create request as the server reads it.
struct Created {
    std::uint32_t gid = 0;
    std::uint16_t type = 0;
    // Points into the built-in catalogue and is not owned. Int and Text dereference it, so they
    // work only on a value that Decode has filled in.
    const sim::TypeDef* def = nullptr;
    sim::Values values;
    // The name is the catalogue's field, which can differ from the control that fills it: the
    // choice in the "Firm" box is read back here as "FirmId".
    std::int64_t Int(const char* field) const { return values.Int(*def, def->Find(field)); }
    std::string Text(const char* field) const { return values.Str(*def, def->Find(field)); }
};

// Unpacks a captured create request. The create's type must be one the catalogue knows, because
// the definition found for it is used without a check.
Created Decode(const marketfakes::Protocol::Create& create) {
    Created c{create.gid, create.type, sim::Catalogue::Builtin().Find(create.type), {}};
    // The reader only views the bytes of create.body, so the captured request has to outlive this
    // function's reading of it.
    sim::Reader r(std::string_view(reinterpret_cast<const char*>(create.body.data()), create.body.size()));
    // The mask stands in front of the fields in the body, so it has to be taken from the reader
    // before Read goes on from there.
    const sim::Mask mask = r.MaskField();
    // The values start out blank and the request is read over them under its mask, so a test can
    // also ask for a field that the request did not carry.
    c.values = sim::Catalogue::Blank(*c.def);
    sim::Catalogue::Read(r, *c.def, c.values, mask);
    return c;
}

// Each test scripts the form, calls ShowModal with a user or with null for a new one, and then
// looks at the recorded form state, message boxes and protocol requests. The small market built in
// SetUp is what the expected ids and lists refer to.
class UserModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected message texts are the English ones. The flag is global, so TearDown puts it
        // back to 1.
        LangRus = 0;
        // The default login is an operator called "oper". Tests about other kinds of login change
        // the type before ShowModal.
        testenv::SetUserType(utOperator);
        session.session.State.LoginNick = "oper";
        session.session.State.TradeDate = MakeDate1(14, 12, 2026);
        // Day counts are measured from this fixed date, so the expected values do not depend on
        // the day the tests run.
        testenv::SetServerDate(MakeDate1(14, 12, 2026));
        // The fields bind the dialog's own controls, as in the program.
        dialogs.user = model.Binding();
        // RegisterItemClasses takes a list of registering functions, and one function covers all
        // the classes these tests need.
        const TItemClassUnit units[] = {RegisterForUsers};
        RegisterItemClasses(units, {});
        TItemReg::DefineAllOptions();
        TRootGroups& roots = session.session.RootGroups;
        // The group numbers 3, 4 and 5 are used again by Root and by the helpers, and 5 is the gid
        // expected in a new user's create request.
        roots.AddGroup(3, wtOrgans);
        roots.AddGroup(4, wtFirms);
        roots.AddGroup(5, wtUsers);
        Organ(31, "Alfa Invest", 0);
        Organ(32, "Beta Capital", 0);
        // This organisation names firm 42 as its broker's before that firm is added below. That
        // works because only the id is stored.
        Organ(33, "Gamma (client of BETA)", 42);
        Firm(41, "ALFA", 31, 0);
        Firm(42, "BETA", 32, 0);
        // GAMMA and DELTA share organisation 33, which the broker tests rely on, but differ in
        // trade kinds: GAMMA has 0x10 and DELTA has none.
        Firm(43, "GAMMA", 33, 0x10);
        Firm(44, "DELTA", 33, 0);
    }
    // Most of what is reset here is global and would leak into the next test. The groups are
    // emptied first, while the classes of their items are still registered.
    void TearDown() override {
        session.session.RootGroups.Clear();
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        ClearGroupPaths();
        testenv::SetUserType(utNone);
        testenv::SetServerDate(0);
        LangRus = 1;
    }
    // The group is dereferenced unchecked, so gid must be one of the three added in SetUp.
    TItemGroup& Root(std::uint32_t gid) { return *FindGroup(gid); }
    // A brokerFirm of 0 means that the organisation is no broker's client, and this also leaves
    // its Internet mark off.
    void Organ(std::uint32_t id, const std::string& name, std::int32_t brokerFirm) {
        auto* o = formscript::Add<TOrgan>(Root(3), id);
        o->OrganName = name;
        o->Internet = brokerFirm ? 1 : 0;
        o->BrokerFirmId = brokerFirm;
    }
    void Firm(std::uint32_t id, const std::string& nick, std::uint32_t organ, std::int32_t kinds) {
        auto* f = formscript::Add<TFirm>(Root(4), id);
        f->NickName = nick;
        f->OrganId = organ;
        f->TradeKinds = kinds;
    }
    // Adds a user of class T to the users' group with the fields common to every kind. The
    // password date of 1 December is 13 days before the server's date, and the access mask 0x01 is
    // the bit behind cbTerminal.
    template <class T>
    T* User(std::uint32_t id, const std::string& nick) {
        T* u = formscript::Add<T>(Root(5), id);
        u->NickName = nick;
        u->PwdDate = MakeDate1(1, 12, 2026);
        u->RegTime = 0x0A1E00;
        u->RegDate = MakeDate1(3, 3, 2024);
        u->Author = "root";
        u->AccessMask = 0x01;
        return u;
    }
    // The usual user to edit: id 71, of firm 41 (ALFA). Tests repeat the id 71 when they check
    // which object a change is for or delete the user.
    TTradUser* Trader(std::uint32_t id = 71) {
        auto* t = User<TTradUser>(id, "ivan");
        t->FirmNumber = 41;
        t->UserName = "Ivan Petrov";
        return t;
    }
    // Only the texts, in the order the boxes were shown, so one comparison checks both which
    // messages came up and how many.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& b : boxes.shown) texts.push_back(b.text);
        return texts;
    }
    //! The index of an entry of a list of the form, -1 without it.
    int Entry(const std::string& list, const std::string& text) {
        // The list is looked up at the time of the call, so tests call this from inside a script
        // step, when the model has already filled the form's lists.
        const auto& entries = form.lists[list];
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == text) return static_cast<int>(i);
        // The same -1 stands for no selection in a choice, so a misspelt entry shows up as a
        // missing firm or organisation.
        return -1;
    }

    // Declared before the model so that the session exists when SessionContext() is passed to it
    // below. Members are built in the order of their declaration and destroyed in reverse.
    testenv::ContextSession session;
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    marketfakes::Host host;
    marketfakes::Protocol protocol;
    ScriptedForm form;
    // The model asks for this through a lambda that reads the member, so a test may set it after
    // the model has been built.
    bool testSystem = false;
    TUserDlgModel model{SessionContext(), form, [this] { return testSystem; }};
};

TEST_F(UserModel, ANewTraderGoesOutWithWhatWasTypedAndTheRegistratorsNick) {
    // A script is a list of steps, one for each showing of the form. A step that gives no result
    // closes the form with OK, which is 1.
    form.script = {{[this](TFormValues& v) {
        v.texts["NickName"] = "petr";
        v.texts["UserName"] = "Пётр Сидоров";
        v.choices["Firm"] = Entry("Firm", "BETA");
        v.checks["Dll"] = true;
        v.checks["cbTerminal"] = true;
        v.checks["cbFix"] = true;
        v.texts["KDay"] = "31";
        v.texts["KMonth"] = "12";
        v.texts["KYear"] = "2027";
    }}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(form.shown.Choice("UserType"), 0);
    EXPECT_EQ(form.shown.Text("Author"), "oper");
    EXPECT_FALSE(form.state.Enabled("Author"));
    EXPECT_TRUE(form.state.Enabled("NickName"));
    // The password's date is hidden for a new user. For an existing one it is visible but
    // disabled, as the test of an untouched OK shows.
    EXPECT_FALSE(form.state.Visible("PDay"));
    EXPECT_FALSE(form.state.Enabled("CheckBoxGenerateKeys"));
    EXPECT_EQ(form.focus, "UserType");
    // The copy is sorted because the order of the list is not what is checked here, only that an
    // operator is offered the firms of all organisations.
    std::vector<std::string> firms = form.lists["Firm"];
    std::sort(firms.begin(), firms.end());
    EXPECT_EQ(firms, (std::vector<std::string>{"ALFA", "BETA", "DELTA", "GAMMA"}));
    ASSERT_EQ(protocol.creates.size(), 1u);
    const Created c = Decode(protocol.creates[0]);
    EXPECT_EQ(c.gid, 5u);
    EXPECT_EQ(c.type, TTradUser::Type);
    EXPECT_EQ(c.Text("NickName"), "petr");
    EXPECT_EQ(c.Text("UserName"), "Пётр Сидоров");
    // The request carries the id of the chosen firm, 42 for BETA, and not its position in the
    // list.
    EXPECT_EQ(c.Int("FirmId"), 42);
    EXPECT_EQ(c.Int("Dll"), 1);
    EXPECT_EQ(c.Int("SSLOnly"), 0);
    // Two boxes were ticked: cbTerminal gives 0x01 and cbFix gives 0x20, together 0x21.
    EXPECT_EQ(c.Int("AccessMask"), 0x21);
    EXPECT_EQ(c.Text("Author"), "oper");
    // The three edits KDay, KMonth and KYear are joined into one date field.
    EXPECT_EQ(c.Int("QualDate"), MakeDate1(31, 12, 2027));
    EXPECT_EQ(c.Int("PwdDigestLo"), 0) << "a new user has no password until one is set";
}

struct KindCase {
    const char* what;
    // The position in the UserType group, which is not the class's type number. The model has to
    // map one to the other.
    int index;
    std::uint16_t type;
    const char* list;  // the list to choose from, "" none
    const char* entry;
    const char* field;  // the field it fills
    std::int64_t id;
    const char* extra;  // the mark only this kind shows, "" none
};

class NewUserKinds : public UserModel, public ::testing::WithParamInterface<KindCase> {};

TEST_P(NewUserKinds, TheKindChosenMakesItsClassWithItsOwnControls) {
    const KindCase& k = GetParam();
    // The values are typed first, then the change of UserType named after the lambda is reported.
    // The firm or organisation chosen here therefore has to survive the switch of kind.
    form.script = {{[this, &k](TFormValues& v) {
                        v.choices["UserType"] = k.index;
                        v.texts["NickName"] = "newone";
                        if (*k.list) v.choices[k.list] = Entry(k.list, k.entry);
                        if (*k.extra) v.checks[k.extra] = true;
                    },
                    {"UserType"}}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(form.state.Visible("Firm"), std::string(k.list) == "Firm");
    EXPECT_EQ(form.state.Visible("Organ"), std::string(k.list) == "Organ");
    // The name edit goes with the choice of a firm or organisation: the two kinds without such a
    // list, operator and administrator, do not show it either.
    EXPECT_EQ(form.state.Visible("UserName"), *k.list != 0);
    EXPECT_EQ(form.state.Visible("Admin"), k.type == TBrokUser::Type);
    EXPECT_EQ(form.state.Visible("Makler"), k.type == TOperUser::Type);
    ASSERT_EQ(protocol.creates.size(), 1u);
    const Created c = Decode(protocol.creates[0]);
    EXPECT_EQ(c.type, k.type);
    EXPECT_EQ(c.Text("NickName"), "newone");
    // The strings of a case are never null, so testing the first character is enough to tell an
    // empty one.
    if (*k.field) {
        EXPECT_EQ(c.Int(k.field), k.id);
    }
    if (*k.extra) {
        EXPECT_EQ(c.Int(k.extra), 1);
    }
}

// One row for each of the six kinds. The operator's row leaves the extra mark empty although
// Makler is visible for it, because that box is ticked under a root login in its own test.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NewUserKinds,
    ::testing::Values(KindCase{"Trader", 0, TTradUser::Type, "Firm", "ALFA", "FirmId", 41, ""},
                      KindCase{"Operator", 1, TOperUser::Type, "", "", "", 0, ""},
                      KindCase{"Confirming", 2, TConfUser::Type, "Organ", "Beta Capital", "OrganId", 32, ""},
                      KindCase{"InternetTrader", 3, TItradUser::Type, "Firm", "GAMMA", "FirmId", 43, ""},
                      KindCase{"Broker", 4, TBrokUser::Type, "Firm", "DELTA", "FirmId", 44, "Admin"},
                      KindCase{"Administrator", 5, TAdminUser::Type, "", "", "", 0, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(UserModel, ANewUserWithoutANickGoesAsItIs) {
    form.script = {{[this](TFormValues& v) {
        v.texts["NickName"] = "";
        v.choices["Firm"] = Entry("Firm", "ALFA");
    }}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    // An empty nick raises no message in the dialog, and the request carries it as the empty
    // string.
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(Decode(protocol.creates[0]).Text("NickName"), "");
}

// A root user may also make an operator a dealer of the exchange.
TEST_F(UserModel, RootMarksANewOperatorAsTheExchangesDealer) {
    // Has to come before ShowModal, because what the logged-in user may do decides whether the
    // Makler box is enabled.
    testenv::SetUserType(utRoot);
    form.script = {{[](TFormValues& v) {
                        v.choices["UserType"] = 1;
                        v.texts["NickName"] = "dealer";
                        v.checks["Makler"] = true;
                    },
                    {"UserType"}}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_TRUE(form.state.Enabled("Makler"));
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(Decode(protocol.creates[0]).Int("Makler"), 1);
}

struct CheckCase {
    const char* what;
    int index;
    // Runs after the common values have been set, so a case can undo one of them, as NoFirm does
    // by setting the choice back to -1.
    std::function<void(TFormValues&)> type;
    const char* text;  // the message's English text
    // Where the focus stands after the refusal. It is empty for the KDay, KMonth and KYear date,
    // whose refusal puts the focus on no control, while a wrong Day, Month and Year date returns
    // it to Day.
    const char* focus;
};

class NewUserChecks : public UserModel, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(NewUserChecks, RefuseWithTheirMessageAndSendNothing) {
    const CheckCase& c = GetParam();
    // The first step presses OK and is refused, which brings the form up again. The second step,
    // with result 2, cancels it, hence two showings and a final result of 2.
    form.script = {{[this, &c](TFormValues& v) {
                        v.choices["UserType"] = c.index;
                        v.texts["NickName"] = "newone";
                        v.choices["Firm"] = Entry("Firm", "ALFA");
                        c.type(v);
                    },
                    {"UserType"}},
                   {{}, {}, 2}};
    EXPECT_EQ(model.ShowModal(nullptr), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.text});
    EXPECT_EQ(form.focus, c.focus);
    EXPECT_EQ(form.showings, 2);
    EXPECT_TRUE(protocol.creates.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, NewUserChecks,
    ::testing::Values(
        CheckCase{"NoFirm", 3, [](TFormValues& v) { v.choices["Firm"] = -1; }, "There is no firm selected!",
                  "Firm"},
        CheckCase{"NoOrganisation", 2, [](TFormValues&) {}, "There is no organization selected!", "Organ"},
        CheckCase{"ThirtyFirstOfApril", 0,
                  [](TFormValues& v) {
                      // Each number is in range by itself, but April has 30 days, so the check has
                      // to look at the date as a whole.
                      v.texts["KDay"] = "31";
                      v.texts["KMonth"] = "4";
                      v.texts["KYear"] = "2027";
                  },
                  "Wrong date value entered", ""},
        CheckCase{"ALetterInTheDay", 0,
                  [](TFormValues& v) {
                      v.texts["KDay"] = "1a";
                      v.texts["KMonth"] = "4";
                      v.texts["KYear"] = "2027";
                  },
                  "Wrong date value entered", ""},
        CheckCase{"HourTwentyFive", 0,
                  [](TFormValues& v) {
                      // The minutes are valid here, so the message and the focus can only come
                      // from the hours. The next case does the reverse.
                      v.texts["Hours"] = "25";
                      v.texts["Minutes"] = "10";
                  },
                  "Wrong Hours Entered", "Hours"},
        CheckCase{"MinuteSeventyFive", 0,
                  [](TFormValues& v) {
                      v.texts["Hours"] = "10";
                      v.texts["Minutes"] = "75";
                  },
                  "Wrong Minutes Entered", "Minutes"},
        CheckCase{"OneTimeEditEmpty", 0, [](TFormValues& v) { v.texts["Hours"] = "10"; }, "Wrong Minutes Entered",
                  "Minutes"},
        CheckCase{"ThirtiethOfFebruary", 0,
                  [](TFormValues& v) {
                      v.texts["Day"] = "30";
                      v.texts["Month"] = "2";
                      v.texts["Year"] = "2026";
                  },
                  "Wrong date value entered", "Day"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(UserModel, AnUntouchedOkSendsNothingAndAnEditOnlyWhatChanged) {
    TTradUser* trader = Trader();
    // A single empty step: nothing is typed and the form is closed with OK.
    form.script = {{}};
    EXPECT_EQ(model.ShowModal(trader), 1);
    EXPECT_EQ(form.shown.Text("NickName"), "ivan");
    EXPECT_EQ(form.shown.Choice("UserType"), 0);
    // For an existing user the list holds just the user's own firm, unlike the full list offered
    // for a new one.
    EXPECT_EQ(form.lists["Firm"], std::vector<std::string>{"ALFA"});
    EXPECT_FALSE(form.state.Enabled("NickName"));
    EXPECT_FALSE(form.state.Enabled("UserType"));
    EXPECT_FALSE(form.state.Enabled("Author"));
    EXPECT_TRUE(form.state.Visible("PDay"));
    EXPECT_FALSE(form.state.Enabled("PDay"));
    EXPECT_EQ(form.focus, "UserName");
    EXPECT_TRUE(protocol.changes.empty());

    form.script = {{[](TFormValues& v) {
        v.texts["UserName"] = "Ivan P. Petrov";
        // The edit is disabled, but the script can write to it all the same. This shows that the
        // model leaves the registrator out of the request and does not rely on the control being
        // locked.
        v.texts["Author"] = "someone";
    }}};
    EXPECT_EQ(model.ShowModal(trader), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].objId, 71u);
    // The position of the user's name among the fields of a change request. A change lists the
    // bits of the fields it carries.
    const int userName = 24;
    EXPECT_EQ(protocol.changes[0].bits, std::vector<int>{userName}) << "the registrator is never sent";
    EXPECT_EQ(trader->UserName, "Ivan Petrov") << "the item waits for the server's update";
}

TEST_F(UserModel, ConnectionBitsTheDialogDoesNotOfferSurviveAnEdit) {
    TTradUser* trader = Trader();
    // The bit 0x01 is cbTerminal, and 0x300 are bits that have no box in the dialog.
    trader->AccessMask = 0x301;
    form.script = {{}};
    EXPECT_EQ(model.ShowModal(trader), 1);
    EXPECT_TRUE(form.shown.Checked("cbTerminal"));
    EXPECT_TRUE(protocol.changes.empty()) << "an untouched OK keeps the bits it does not show";
    form.script = {{[](TFormValues& v) {
        v.checks["cbTerminal"] = false;
        v.checks["cbStrade"] = true;
    }}};
    EXPECT_EQ(model.ShowModal(trader), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    // The sent mask is the old one with only the offered bits replaced: 0x301 loses 0x01 for
    // cbTerminal and gains 0x10 for cbStrade, while 0x300 stays.
    EXPECT_EQ(StatusLong[1], 0x310);
}

TEST_F(UserModel, AUserGoneWhileTheFormWasUpIsToldAndNothingIsSent) {
    TTradUser* trader = Trader();
    // The last function of the step deletes user 71 while the form is up, after which trader must
    // not be used. The form itself closes with 1, but the model finds the user gone and returns 2.
    form.script = {{[](TFormValues& v) { v.texts["UserName"] = "Changed"; }, {},
                    1, [this] { Root(5).DeleteById(71, true); }}};
    EXPECT_EQ(model.ShowModal(trader), 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{Str(821)});
    EXPECT_TRUE(protocol.changes.empty());
}

TEST_F(UserModel, ARootUserIsShownAsAnOperatorAndItsChangeConcernsItself) {
    auto* root = User<TRootUser>(1, "root");
    form.script = {{[](TFormValues& v) { v.checks["ChgLim"] = true; }}};
    EXPECT_EQ(model.ShowModal(root), 1);
    // The dialog has no entry of its own for a root user, so it is shown under index 1, the
    // operator's.
    EXPECT_EQ(form.shown.Choice("UserType"), 1);
    EXPECT_FALSE(form.state.Visible("UserName"));
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].objId, 1u);
}

TEST_F(UserModel, AnInternetTraderSeesItsOwnPropertiesOnly) {
    auto* own = User<TItradUser>(81, "itrader");
    own->FirmNumber = 43;
    Trader();
    testenv::SetUserType(utItrader);
    // The nick is that of user 81, which makes that item the logged-in user's own and user 71
    // somebody else's.
    session.session.State.LoginNick = "itrader";
    form.script = {{}};
    // For another user's item the call returns 1 without showing the form, so the scripted step is
    // not played. The count of showings tells this apart from an ordinary OK.
    EXPECT_EQ(model.ShowModal(FindItem(wtUsers, 71)), 1);
    EXPECT_EQ(form.showings, 0);
    form.script = {{}};
    EXPECT_EQ(model.ShowModal(own), 1);
    EXPECT_EQ(form.showings, 1);
    EXPECT_FALSE(form.state.Enabled("UserName"));
    EXPECT_FALSE(form.state.Enabled("cbTerminal"));
    EXPECT_FALSE(form.state.Enabled("KDay"));
}

TEST_F(UserModel, ABrokerMakesInternetTradersAndBrokersOfItsOrganisationsOtherFirms) {
    testenv::SetUserType(utBroker);
    // The broker's own firm is GAMMA of organisation 33. The only other firm of that organisation
    // is DELTA, so that is the whole list.
    host.firmId = 43;
    form.script = {{nullptr, {}, 2}};
    EXPECT_EQ(model.ShowModal(nullptr), 2);
    EXPECT_EQ(form.lists["Firm"], std::vector<std::string>{"DELTA"});
    EXPECT_EQ(form.shown.Choice("UserType"), 3);
    // Each button of the group has a state of its own, named by its index. A broker may choose
    // just 3 and 4, the internet trader and the broker.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(form.state.Enabled("UserType" + std::to_string(i)), i == 3 || i == 4) << i;
    EXPECT_TRUE(form.state.Enabled("cbStrade"));
    EXPECT_FALSE(form.state.Enabled("cbFix"));
    EXPECT_FALSE(form.state.Enabled("Admin"));
    EXPECT_EQ(form.focus, "NickName");
    // A broker whose clients' organisation names its firm: its organisation
    // has no other firm, and its clients' firms are not its organisation's.
    host.firmId = 42;
    model.ShowModal(nullptr);
    EXPECT_EQ(form.lists["Firm"], std::vector<std::string>{});
}

TEST_F(UserModel, TheRegistratorAloneEditedSendsNothing) {
    TTradUser* trader = Trader();
    form.script = {{[](TFormValues& v) { v.texts["Author"] = "someone"; }}};
    EXPECT_EQ(model.ShowModal(trader), 1);
    EXPECT_TRUE(protocol.changes.empty());
}

struct SslCase {
    const char* what;
    bool testSystem;
    int index;
    bool checked;
    bool enabled;
};

class NewUserSsl : public UserModel, public ::testing::WithParamInterface<SslCase> {};

TEST_P(NewUserSsl, InternetTradersAndBrokersAreSslOnlyButOnATestSystem) {
    const SslCase& c = GetParam();
    testSystem = c.testSystem;
    form.script = {{[&c](TFormValues& v) { v.choices["UserType"] = c.index; }, {"UserType"}, 2}};
    model.ShowModal(nullptr);
    // Read from form.values, the controls as they stand after the change of kind. form.shown holds
    // what they were when the form came up.
    EXPECT_EQ(form.values.Checked("CheckBoxSSLOnly"), c.checked);
    EXPECT_EQ(form.state.Enabled("CheckBoxSSLOnly"), c.enabled);
}

// In production the box is ticked and locked for internet traders and brokers. A test system still
// ticks it for an internet trader but lets it be changed, and an ordinary trader starts without
// it.
INSTANTIATE_TEST_SUITE_P(Ssl, NewUserSsl,
                         ::testing::Values(SslCase{"ProductionInternetTrader", false, 3, true, false},
                                           SslCase{"ProductionBroker", false, 4, true, false},
                                           SslCase{"TestInternetTrader", true, 3, true, true},
                                           SslCase{"ProductionTrader", false, 0, false, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(UserModel, DaysToChangeThePasswordCountFromItsDate) {
    TTradUser* trader = Trader();
    // The password lasts 30 days. From 1 December to 14 December is 13 days, leaving 17; from 1
    // October it is 74 days, giving -44, so an overdue password counts below zero. A date of 0 has
    // no count and shows "?".
    const struct {
        std::int32_t date;
        const char* days;
    } cases[] = {{MakeDate1(1, 12, 2026), "17"}, {MakeDate1(1, 10, 2026), "-44"}, {0, "?"}};
    for (const auto& c : cases) {
        trader->PwdDate = c.date;
        form.script = {{{}, {}, 2}};
        model.ShowModal(trader);
        EXPECT_EQ(form.shown.Text("DaysToChange"), c.days);
    }
}

TEST_F(UserModel, AnInternetTradersFirmWithoutTheContractKeepsItsBoxOff) {
    auto* itrader = User<TItradUser>(81, "itrader");
    itrader->FirmNumber = 43;  // GAMMA: STrade only
    form.script = {{{}, {}, 2}};
    model.ShowModal(itrader);
    EXPECT_TRUE(form.state.Enabled("cbStrade"));
    EXPECT_FALSE(form.state.Visible("lblHint1"));
    // GAMMA's trade kinds lack what this box needs, so it is disabled and its hint appears, while
    // cbStrade is enabled and needs no hint.
    EXPECT_FALSE(form.state.Enabled("cbMtrade"));
    EXPECT_TRUE(form.state.Visible("lblHint2"));
}

// Keys made for a user from the dialog: by the staff and administrators
// where the session itself runs on keys of the first kind; a new internet
// trader or broker gets them at once (the box checked and fixed), others
// when asked. They are made after the create request, for the nick typed,
// and only together with "SSL only".
struct KeysCase {
    const char* what;
    TUserType who;
    // Of the values tried here, 0, 1 and 2, only 1 lets keys be made.
    int sessionKind;
    int index;      // the new user's kind
    bool tick;      // the user ticks "SSL only" and the keys' box
    bool enabled;   // the keys' box once the kind is chosen
    bool checked;
    bool keys;      // the key form is asked for the new user
};

class NewUserKeys : public UserModel, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(NewUserKeys, AreMadeWhereTheSessionRunsOnKeysAndTheBoxesSaySo) {
    const KeysCase& k = GetParam();
    testenv::SetUserType(k.who);
    // Only a broker login belongs to a firm. GAMMA is used because its organisation has another
    // firm, DELTA, that can be offered for the new user.
    host.firmId = k.who == utBroker ? 43 : 0;
    session.session.State.SessionKind = static_cast<std::uint8_t>(k.sessionKind);
    bool enabled = false, checked = false;
    Step step{[&k](TFormValues& v) {
                  v.choices["UserType"] = k.index;
                  v.texts["NickName"] = "newone";
                  // Any entry will do, as long as there is one: without a choice OK would be
                  // refused and no create request sent. A confirming user takes an organisation,
                  // the others a firm.
                  v.choices[k.index == 2 ? "Organ" : "Firm"] = 0;
              },
              {"UserType"}};
    // Runs after the change of kind has been handled, so it sees the box as the model left it. The
    // state is noted before the ticks below overwrite it.
    step.then = [&](const TFormState& state, TFormValues& v) {
        enabled = state.Enabled("CheckBoxGenerateKeys");
        checked = v.Checked("CheckBoxGenerateKeys");
        // Both boxes are ticked because keys are made only together with "SSL only".
        if (k.tick) v.checks["CheckBoxSSLOnly"] = v.checks["CheckBoxGenerateKeys"] = true;
    };
    form.script = {step};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(enabled, k.enabled);
    EXPECT_EQ(checked, k.checked);
    ASSERT_EQ(protocol.creates.size(), 1u);
    std::vector<std::string> asked;
    for (const auto& o : dialogs.opened) asked.push_back(o.dialog);
    EXPECT_EQ(asked, k.keys ? std::vector<std::string>{"keys newone"} : std::vector<std::string>{});
}

// Where the box is ticked but disabled, keys are made without being asked for. Where it is
// disabled and clear, none are made: the session kind is not 1, or the login is a broker with no
// administrator's mark.
INSTANTIATE_TEST_SUITE_P(
    Keys, NewUserKeys,
    ::testing::Values(KeysCase{"StaffAskForATradersKeys", utOperator, 1, 0, true, true, false, true},
                      KeysCase{"StaffLeaveATradersKeysAlone", utOperator, 1, 0, false, true, false, false},
                      KeysCase{"AnAdministratorAsksForAConfirmingUsersKeys", utAdmin, 1, 2, true, true, false, true},
                      KeysCase{"ANewInternetTraderGetsKeysAtOnce", utOperator, 1, 3, false, false, true, true},
                      KeysCase{"ANewBrokerGetsKeysAtOnce", utRoot, 1, 4, false, false, true, true},
                      KeysCase{"NoKeysInASessionWithoutOwnKeys", utOperator, 2, 3, false, false, false, false},
                      KeysCase{"NoKeysInAPlainSession", utOperator, 0, 0, false, false, false, false},
                      KeysCase{"ABrokersNewInternetTraderGetsNone", utBroker, 1, 3, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.what); });

// A broker administrator makes keys for the users of its organisation; a
// broker who is none, never. Keys asked for an existing user follow its edit.
TEST_F(UserModel, ABrokerAdministratorMakesKeysForTheUsersOfItsOrganisation) {
    testenv::SetUserType(utBroker);
    host.firmId = 43;
    session.session.State.SessionKind = 1;
    // The nick equals the session's LoginNick, so this item is the logged-in broker and its Admin
    // mark decides what the session may do.
    auto* broker = User<TBrokUser>(90, "oper");
    broker->FirmNumber = 43;
    auto* itrader = User<TItradUser>(81, "client");
    itrader->FirmNumber = 44;  // DELTA: the same organisation as GAMMA
    auto* stranger = User<TItradUser>(82, "stranger");
    stranger->FirmNumber = 41;
    // Each case changes one condition: the user's organisation in the second, the broker's own
    // mark in the third. Only when both hold is the box enabled.
    const struct {
        char admin;
        TUser* user;
        bool enabled;
    } cases[] = {{1, itrader, true}, {1, stranger, false}, {0, itrader, false}};
    for (const auto& c : cases) {
        broker->Admin = c.admin;
        bool enabled = false;
        // The result 2 cancels the form, so these rounds ask for no keys and leave dialogs.opened
        // empty for the count after the loop.
        Step step{{}, {}, 2};
        step.then = [&enabled](const TFormState& state, TFormValues&) {
            enabled = state.Enabled("CheckBoxGenerateKeys");
        };
        form.script = {step};
        model.ShowModal(c.user);
        EXPECT_EQ(enabled, c.enabled) << c.user->NickName << " admin " << int(c.admin);
    }
    Step ask{{}, {}, 1};
    broker->Admin = 1;
    ask.then = [](const TFormState&, TFormValues& v) {
        v.checks["CheckBoxSSLOnly"] = v.checks["CheckBoxGenerateKeys"] = true;
    };
    form.script = {ask};
    EXPECT_EQ(model.ShowModal(itrader), 1);
    ASSERT_EQ(dialogs.opened.size(), 1u);
    // Asked for under the nick of the edited user, although no field of the user was changed.
    EXPECT_EQ(dialogs.opened[0].dialog, "keys client");
}

// Extending a password fills the dialog's controls from the user and sends
// the date 27 days before the server's alone.
TEST_F(UserModel, ExtendingAPasswordSendsItsDateThroughTheDialogsEdits) {
    TTradUser* trader = Trader();
    // The edits take hours and minutes only. If the stamp were compared with its seconds it would
    // look changed, and the request would carry more than the password's date.
    trader->RegTime = 0x0A1E2B;  // a registration stamp with seconds
    trader->DoAction(7);
    ASSERT_EQ(protocol.changes.size(), 1u);
    const int pwdDate = 8;
    EXPECT_EQ(protocol.changes[0].bits, std::vector<int>{pwdDate});
    // Going back 27 days from 14 December gives 17 November, which leaves 3 of the 30 days until
    // the password has to be changed.
    EXPECT_EQ(ServerDateMinusDays(27), MakeDate1(17, 11, 2026));
    // The day is still in the dialog's own edit, although the form was never shown: the action
    // works through the same controls as an ordinary edit.
    EXPECT_EQ(model.Binding().PDay->Text(), "17");
}

}  // namespace
