// The account dialogs' models: a new cash or trade account's create
// request and its checks, the lists a broker is offered, a change of what
// was edited and nothing for an OK that changed nothing, a stored code the
// lists do not offer kept, and a position whose instrument is not held.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/model/CashAccDlgModel.h"
#include "admin/model/PosAccDlgModel.h"
#include "admin/model/TrdAccDlgModel.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Accounts.h"
#include "market/Firms.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/MarketClasses.h"
#include "market/Organs.h"
#include "platform/Clock.h"
#include "tests/admin/FormScript.h"
#include "tests/support/AccountFakes.h"
#include "tests/support/QuietRefreshLink.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SessionState.h"

namespace {

using formscript::Body;
using formscript::ScriptedForm;
using formscript::Step;

// Drives the cash, trade and position account dialogs' models through a scripted form and checks
// what they show, refuse and send. A test fills the session's groups with organisations, firms and
// accounts, queues form steps, then calls ShowModal, which plays those steps. The fakes keep the
// create and change requests and the message boxes, while the form keeps its lists, control states
// and values for the checks afterwards. Language, user type and the installed session are shared
// by the whole process, so the fixture sets them up before a test and puts them back after it.
void RegisterForAccountDialogs() {
    RegisterReferenceClasses();
    RegisterInstrumentClasses();
    RegisterAccountClasses();
    RegisterFirmClasses();
    RegisterOrganClasses();
}

class AccountDialogModels : public ::testing::Test {
protected:
    // The order matters: item classes are registered before the session creates its standard
    // groups, and the session is installed before the helpers below look those groups up to add
    // items.
    void SetUp() override {
        // English is chosen because some tests compare literal texts, such as "Wrong number
        // entered", instead of looking them up by number.
        LangRus = 0;
        const TItemClassUnit units[] = {RegisterForAccountDialogs};
        RegisterItemClasses(units, {});
        TItemReg::DefineAllOptions();
        session_ = std::make_unique<TSession>(link_, clock_);
        session_->RootGroups.CreateStandard();
        // The session that was installed before is kept, so that TearDown can put it back.
        previous_ = InstallPart(&TSessionParts::Session, session_.get());
        testenv::SetUserType(utOperator);
        // Three organisations with one firm each: 31 has ZETA, 32 has ALFA and 33 has CLNT.
        // Organisation 33 is marked as an internet client whose broker is firm 41 (ALFA), which is
        // the link the broker's test relies on.
        Organ(31, "Zeta Bank", "0000000001", "ZB001", 0, 0);
        Organ(32, "Alpha Invest", "0000000002", "AI002", 0, 0);
        Organ(33, "Client of Alpha", "0000000003", "CA003", 1, 41);
        Firm(41, "ALFA", 32);
        Firm(42, "ZETA", 31);
        Firm(43, "CLNT", 33);
    }
    // Undoes SetUp from the inside out. The groups are emptied while their session is still
    // installed, and the session is destroyed after the earlier one is back, so the installed
    // pointer does not outlive its object. The item classes go last, once the items are gone.
    void TearDown() override {
        session_->RootGroups.Clear();
        ClearGroupPaths();
        InstallPart(&TSessionParts::Session, previous_);
        session_.reset();
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        testenv::SetUserType(utNone);
        LangRus = 1;
    }
    void UserFirm(std::uint32_t id) { session_->State.UserFirmId = id; }
    //! The index of an entry of a list the form was given, -1 when absent.
    int Entry(const std::string& list, const std::string& text) {
        // Callers look an entry up inside a form step, when the model has already handed the form
        // its lists. The first equal text wins.
        const auto& entries = form.lists[list];
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == text) return static_cast<int>(i);
        return -1;
    }

    // The group is dereferenced unchecked, so it must exist already. Group 150, for one, is there
    // after PositionDialog::SetUp has made it.
    template <class T>
    T* Add(std::uint32_t gid, std::uint32_t id) {
        return formscript::Add<T>(*FindGroup(gid), id);
    }
    TOrgan* Organ(std::uint32_t id, const std::string& name, const std::string& bankAcc, const std::string& depoAcc,
                  char internet, std::int32_t brokerFirm) {
        auto* o = Add<TOrgan>(3, id);
        o->OrganName = name;
        o->BankAcc = bankAcc;
        o->DepoAcc = depoAcc;
        o->Internet = internet;
        o->BrokerFirmId = brokerFirm;
        return o;
    }
    // The organisation behind a firm supplies the default name of a cash account: firm 42 leads to
    // organisation 31, whose number gives "_0000000001_".
    TFirm* Firm(std::uint32_t id, const std::string& nick, std::uint32_t organ) {
        auto* f = Add<TFirm>(4, id);
        f->NickName = nick;
        f->OrganId = organ;
        return f;
    }
    // The amounts are set but the flags that switch the limits on are left alone; the edit test
    // counts on this when it expects BuyLimit hidden.
    TCashAcc* CashAccount(std::uint32_t id) {
        auto* a = Add<TCashAcc>(21, id);
        a->FirmId = 41;
        a->AccName = "_0000000002_";
        a->InPos = 1500;
        a->BuyLimit = 200;
        a->OPLimit = 30;
        return a;
    }
    // The holder type and state are parameters so that a test can store codes the lists do not
    // offer. The fixed codes do have entries: kind 2 is shown at index 1 and account type 5 at
    // index 3.
    TTrdAcc* TradeAccount(std::uint32_t id, const std::string& name, std::int32_t holdType, std::int32_t stat) {
        auto* a = Add<TTrdAcc>(19, id);
        a->AccName = name;
        a->OrganId = 32;
        a->ACCKIND = 2;
        a->HOLDTYPE = holdType;
        a->ACCTYPE = 5;
        a->SECO = 3;
        a->IRS = 1;
        a->MarktType = 1;
        a->STAT = stat;
        a->ShowPos = 1;
        return a;
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Dialogs dialogs;
    marketfakes::Host host;
    marketfakes::Protocol protocol;
    // Two sets of values are kept: "shown" is what the model put into the form before the step's
    // edits, "values" is what stands there after them. Defaults are checked on the first,
    // reactions to an edit on the second.
    ScriptedForm form;

private:
    testenv::QuietRefreshLink link_;
    FakeClock clock_;
    // Built from the link and the clock, so it is declared after them and would be destroyed
    // before them.
    std::unique_ptr<TSession> session_;
    TSession* previous_ = nullptr;
};

// ---- cash accounts ----

TEST_F(AccountDialogModels, ANewCashAccountIsCreatedForTheChosenFirm) {
    TCashAccDlgModel model{form, accountDialogs.cash};
    // A step holds the edit to make, the controls whose change is then reported to the model, the
    // result that closes the form (1 for OK when left out, 2 for cancel) and a hook to run while
    // the form is up. Without "Firm" among the reported controls the account's name would not be
    // filled in.
    form.script = {{[this](TFormValues& v) {
                        v.choices["Firm"] = Entry("Firm", "ZETA");
                        v.texts["InPos"] = "1 000 000";
                        v.texts["BuyLimit"] = "2500.5";
                        v.checks["UseBuyLimit"] = true;
                        v.choices["MarktType"] = 2;
                    },
                    {"Firm", "InPos", "UseBuyLimit"}}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    // Every firm, in the group's order.
    EXPECT_EQ(form.lists["Firm"].size(), 3u);
    // The firm chosen names the account after its organisation's number;
    // the echo shows the amount that will be sent.
    EXPECT_EQ(form.values.Text("Name"), "_0000000001_");
    EXPECT_EQ(form.state.Caption("L_InPos"), "1 000 000.00");
    EXPECT_TRUE(form.state.Visible("BuyLimit"));
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 21u);
    // The getters consume the body, so they must follow the order of its fields: firm, name,
    // position, buy limit and the flag that the limit is used. The spaces typed in "1 000 000" are
    // grouping and do not reach the number.
    Body b(protocol.creates[0].body);
    EXPECT_EQ(b.packet.GetLong(), 42);
    EXPECT_EQ(b.packet.GetText(), "_0000000001_");
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), 1000000.0);
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), 2500.5);
    EXPECT_EQ(b.packet.GetChar(), 1);
}

// One wrong entry: the name of the case, the edit that spoils the form, the number of the expected
// message and the control that must get the focus.
struct CashCheck {
    const char* what;
    std::function<void(TFormValues&)> type;
    int text;  // 0: the wrong-number text
    const char* focus;
};

class CashChecks : public AccountDialogModels, public ::testing::WithParamInterface<CashCheck> {};

TEST_P(CashChecks, RefuseAndKeepTheFormOpen) {
    TCashAccDlgModel model{form, accountDialogs.cash};
    // The form is first made acceptable with a firm and a name, then the case's edit spoils one
    // thing, so that the message can have one cause. The second step cancels; a refused OK shows
    // the form again and would otherwise find no step to play.
    form.script = {{[](TFormValues& v) {
                        v.choices["Firm"] = 0;
                        v.texts["Name"] = "_X_";
                        GetParam().type(v);
                    }},
                   {nullptr, {}, 2}};
    EXPECT_EQ(model.ShowModal(nullptr), 2);
    EXPECT_EQ(form.showings, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Text 0 stands for a message that is compared literally, in the English set by the fixture.
    EXPECT_EQ(boxes.shown[0].text, GetParam().text ? Str(GetParam().text) : "Wrong number entered");
    EXPECT_EQ(form.focus, GetParam().focus);
    EXPECT_TRUE(protocol.creates.empty());
}

// The number cases mark the limits of the parser: a comma is no decimal point, OPLimit takes whole
// numbers, and 3000000000 is past 2147483647, the largest signed 32-bit value. The names become
// parts of test names, so they may hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    AtOk, CashChecks,
    ::testing::Values(CashCheck{"NoFirm", [](TFormValues& v) { v.choices["Firm"] = -1; }, 741, "Firm"},
                      CashCheck{"NoName", [](TFormValues& v) { v.texts["Name"] = ""; }, 757, "Name"},
                      CashCheck{"CommaInPosition", [](TFormValues& v) { v.texts["InPos"] = "1,5"; }, 0, "InPos"},
                      CashCheck{"FractionOfPositions", [](TFormValues& v) { v.texts["OPLimit"] = "1.5"; }, 0,
                                "OPLimit"},
                      CashCheck{"PositionsPastTheLong", [](TFormValues& v) { v.texts["OPLimit"] = "3000000000"; },
                                0, "OPLimit"},
                      CashCheck{"LettersInALimit", [](TFormValues& v) { v.texts["SurmLim"] = "5a"; }, 0, "SurmLim"}),
    [](const auto& info) { return std::string(info.param.what); });

// Numbers go as typed, signs included, and the market type is its list's
// index, whatever it is.
TEST_F(AccountDialogModels, ACashAccountsValuesGoAsTyped) {
    TCashAccDlgModel model{form, accountDialogs.cash};
    form.script = {{[](TFormValues& v) {
        v.choices["Firm"] = 0;
        v.texts["Name"] = "_X_";
        v.choices["MarktType"] = -1;
        v.texts["InPos"] = "-1 000";
        v.texts["BuyLimit"] = "-5";
        v.texts["OPLimit"] = "-30";
        v.texts["SurmLim"] = "-1.5";
        v.texts["InsurmLim"] = "-2";
    }}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(protocol.creates.size(), 1u);
    Body b(protocol.creates[0].body);
    // Firm and name are read and dropped to bring the reader to the amounts; the two GetChar calls
    // further down skip the flags in the same way.
    b.packet.GetLong();
    b.packet.GetText();
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), -1000.0);
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), -5.0);
    b.packet.GetChar();
    EXPECT_EQ(b.packet.GetLong(), -30);
    b.packet.GetChar();
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), -1.5);
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), -2.0);
    // The market type is checked in the slot the dialog is bound to, not in the body. No choice is
    // index -1, and it is stored as such without a message.
    EXPECT_EQ(*accountDialogs.cash.MarketType, -1);
}

TEST_F(AccountDialogModels, ABrokerIsOfferedItsClientsFirmsAndABuyLimit) {
    testenv::SetUserType(utBroker);
    // The user's firm is 41. Of the three firms, CLNT alone belongs to an organisation whose
    // broker is that firm, so even the broker's own ALFA is absent from the list.
    UserFirm(41);
    TCashAccDlgModel model{form, accountDialogs.cash};
    form.script = {{nullptr, {}, 2}};
    EXPECT_EQ(model.ShowModal(nullptr), 2);
    EXPECT_EQ(form.lists["Firm"], std::vector<std::string>{"CLNT"});
    EXPECT_TRUE(form.shown.Checked("UseBuyLimit"));
    EXPECT_TRUE(form.state.Enabled("InPos"));
}

TEST_F(AccountDialogModels, ACashAccountsChangeCarriesWhatWasEditedAndAnUntouchedOkNothing) {
    TCashAcc* account = CashAccount(61);
    TCashAccDlgModel model{form, accountDialogs.cash};
    // An empty step is a plain OK with no edits, which must end with 1 and send no request.
    form.script = {{}};
    EXPECT_EQ(model.ShowModal(account), 1);
    ASSERT_GE(form.shown.Choice("Firm"), 0);
    EXPECT_EQ(form.lists["Firm"][static_cast<std::size_t>(form.shown.Choice("Firm"))], "ALFA");
    EXPECT_FALSE(form.state.Enabled("Firm"));
    EXPECT_FALSE(form.state.Enabled("Name"));
    EXPECT_FALSE(form.state.Visible("BuyLimit"));
    EXPECT_TRUE(protocol.changes.empty());

    form.script = {{[](TFormValues& v) { v.texts["InPos"] = "2 000.25"; }}};
    EXPECT_EQ(model.ShowModal(account), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    // One mask bit means one field in the body, so the first value read is already the new
    // position. Had the firm or the name been sent too, GetDouble would meet another field first.
    EXPECT_EQ(protocol.changes[0].bits.size(), 1u);
    Body b(protocol.changes[0].body);
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), 2000.25);
    // An edit is sent but not written into the held account: the stored position is still 1500
    // after 2000.25 has gone out.
    EXPECT_EQ(account->InPos, 1500);
}

TEST_F(AccountDialogModels, OthersThanTheStaffAndBrokersCannotTouchTheMoney) {
    testenv::SetUserType(utTrader);
    TCashAcc* account = CashAccount(61);
    TCashAccDlgModel model{form, accountDialogs.cash};
    form.script = {{nullptr, {}, 2}};
    model.ShowModal(account);
    // The flags are checked along with the amounts, because a flag left enabled would let a trader
    // switch a limit on or off.
    for (const char* name : {"InPos", "BuyLimit", "OPLimit", "UseBuyLimit", "UseOPLimit"})
        EXPECT_FALSE(form.state.Enabled(name)) << name;
}

// An account the server deletes while its form is up has been freed: the
// edit is dropped with the system's "object just deleted" text, nothing is
// sent and the dialog ends as cancelled.
struct GoneCase {
    const char* name;
    bool cash;  // else a trade account
};

class AccountGone : public AccountDialogModels, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(AccountGone, WhileTheFormWasUpSendsNothing) {
    if (GetParam().cash) {
        // The hook in the step deletes this account while the form is up, so the pointer is
        // dangling once ShowModal returns and must not be read after it.
        TCashAcc* account = CashAccount(61);
        TCashAccDlgModel model{form, accountDialogs.cash};
        form.script = {
            {[](TFormValues& v) { v.texts["InPos"] = "1"; }, {}, 1, [] { FindGroup(21)->DeleteById(61, true); }}};
        // The step itself ends with OK, yet the model must answer 2, because there is no account
        // left for the edit to apply to.
        EXPECT_EQ(model.ShowModal(account), 2);
    } else {
        TTrdAcc* account = TradeAccount(71, "ACC71", 0, 0);
        TTrdAccDlgModel model{form, accountDialogs.trd};
        form.script = {
            {[](TFormValues& v) { v.checks["Blocked"] = true; }, {}, 1, [] { FindGroup(19)->DeleteById(71, true); }}};
        EXPECT_EQ(model.ShowModal(account), 2);
    }
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_TRUE(protocol.creates.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(821));
}

INSTANTIATE_TEST_SUITE_P(Table, AccountGone, ::testing::Values(GoneCase{"Cash", true}, GoneCase{"Trade", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- trade accounts ----

TEST_F(AccountDialogModels, ANewTradeAccountTakesItsOrganisationsNameAndTheCodesOfItsLists) {
    TTrdAccDlgModel model{form, accountDialogs.trd};
    form.script = {{[](TFormValues& v) {
                        v.choices["Organ"] = 2;  // "Zeta Bank": the list is sorted by name
                        v.choices["MarktType"] = 1;
                        v.choices["ACCKIND"] = 1;
                        v.choices["HOLDTYPE"] = 3;
                        v.choices["ACCTYPE"] = 3;
                        v.choices["SECO"] = 8;
                        v.checks["IRS"] = true;
                    },
                    {"Organ"}}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    EXPECT_EQ(form.lists["Organ"], (std::vector<std::string>{"Alpha Invest", "Client of Alpha", "Zeta Bank"}));
    // Sixteen entries cover holder codes 0 to 17 with 2 and 9 left out, which is why an index and
    // its code drift apart further down the list.
    EXPECT_EQ(form.lists["HOLDTYPE"].size(), 16u);
    // A stock market's account is named by the organisation's depository account.
    EXPECT_EQ(form.values.Text("Name"), "ZB001");
    // These are the defaults of a new account as the form came up: positions shown, the first
    // state chosen and no holder type. The step's own choice of holder type 3 came later and does
    // not count here.
    EXPECT_TRUE(form.shown.Checked("ShowPos"));
    EXPECT_EQ(form.shown.Choice("STAT"), 0);
    EXPECT_EQ(form.shown.Choice("HOLDTYPE"), -1);
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 19u);
    const TTrdAccDlgBinding& b = accountDialogs.trd;
    // The slots hold codes, not list indexes: kind index 1 becomes 2, holder index 3 becomes 4,
    // account type index 3 becomes 5 and SECO index 8 becomes 9. The market type stays its index,
    // 1.
    EXPECT_EQ(*b.OrganId, 31);
    EXPECT_EQ(*b.ACCKIND, 2);
    EXPECT_EQ(*b.HOLDTYPE, 4);
    EXPECT_EQ(*b.ACCTYPE, 5);
    EXPECT_EQ(*b.SECO, 9);
    EXPECT_EQ(*b.IRS, 1);
    EXPECT_EQ(*b.MarktType, 1);
    Body body(protocol.creates[0].body);
    EXPECT_EQ(body.packet.GetLong(), 31);
    EXPECT_EQ(body.packet.GetText(), "ZB001");
}

// One OK on a new trade account. The organisation is an index into the sorted list, with -1 for
// none, and the message number matters just where nothing is sent.
struct TrdCheck {
    const char* what;
    std::uint8_t user;
    const char* name;
    int organ;
    int text;
    bool sent;
};

class TrdChecks : public AccountDialogModels, public ::testing::WithParamInterface<TrdCheck> {};

TEST_P(TrdChecks, AtOk) {
    testenv::SetUserType(GetParam().user);
    // This account takes the name "TAKEN" beforehand, so that the duplicate cases have something
    // to collide with.
    TradeAccount(71, "TAKEN", 0, 0);
    TTrdAccDlgModel model{form, accountDialogs.trd};
    // The organisation is chosen without its change being reported to the model, so the typed name
    // stands and is not replaced by the organisation's own account name.
    form.script = {{[](TFormValues& v) {
                        v.choices["Organ"] = GetParam().organ;
                        v.texts["Name"] = GetParam().name;
                    }},
                   {nullptr, {}, 2}};
    model.ShowModal(nullptr);
    // An accepted OK closes the form at the first step and leaves the cancel unused. The checks
    // after this one concern refusals, hence the early return.
    EXPECT_EQ(protocol.creates.size(), GetParam().sent ? 1u : 0u);
    if (GetParam().sent) return;
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(GetParam().text));
    EXPECT_EQ(form.focus, GetParam().organ < 0 ? "Organ" : "Name");
    if (GetParam().text == 758) {
        EXPECT_EQ(boxes.shown[0].caption, Str(813));
        EXPECT_EQ(boxes.shown[0].flags, 16u);
    }
}

// The duplicate check stops an operator but not root, and it compares bytes exactly: "taken" is
// accepted beside "TAKEN". Length does not refuse a name either, as thirteen characters go
// through.
INSTANTIATE_TEST_SUITE_P(
    NewAccount, TrdChecks,
    ::testing::Values(TrdCheck{"NoOrganisation", utOperator, "ACC1", -1, 742, false},
                      TrdCheck{"NoName", utOperator, "", 0, 855, false},
                      // The edit takes twelve typed; a longer name an organisation gives goes as it is.
                      TrdCheck{"ThirteenCharacters", utOperator, "ABCDEFGHIJKLM", 0, 0, true},
                      TrdCheck{"TwelveCyrillicLetters", utOperator, "АБВГДЕЖЗИЙКЛ", 0, 0, true},
                      TrdCheck{"ADuplicateOfTheOperator", utOperator, "TAKEN", 0, 758, false},
                      TrdCheck{"ADuplicateOfRoot", utRoot, "TAKEN", 0, 0, true},
                      TrdCheck{"ANameDifferingInCase", utOperator, "taken", 0, 0, true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(AccountDialogModels, ListsLeftUnchosenSendWhatTheirRulesMakeOfNoChoice) {
    TTrdAccDlgModel model{form, accountDialogs.trd};
    form.script = {{[](TFormValues& v) {
        v.choices["Organ"] = 0;
        v.texts["Name"] = "ACC1";
        v.choices["MarktType"] = -1;
    }}};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    ASSERT_EQ(protocol.creates.size(), 1u);
    const TTrdAccDlgBinding& b = accountDialogs.trd;
    // The kind and SECO codes are the index plus one, so no choice, -1, becomes 0. The holder type
    // falls back to the bare index and stays -1, while the account type gives 0.
    EXPECT_EQ(*b.ACCKIND, 0);
    EXPECT_EQ(*b.HOLDTYPE, -1);  // no entry: the index itself, as for the first two
    EXPECT_EQ(*b.ACCTYPE, 0);
    EXPECT_EQ(*b.SECO, 0);
    EXPECT_EQ(*b.MarktType, -1);  // the market type is its index
}

TEST_F(AccountDialogModels, AnEditedTradeAccountIsSentAsItStands) {
    TTrdAcc* account = TradeAccount(71, "ACC71", 0, 0);
    TTrdAccDlgModel model{form, accountDialogs.trd};
    // An empty name is refused for a new account with text 855, but that check does not apply to
    // an edit: the empty text is sent as the one changed field.
    form.script = {{[](TFormValues& v) { v.texts["Name"] = ""; }}};
    EXPECT_EQ(model.ShowModal(account), 1);
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits.size(), 1u);
    Body b(protocol.changes[0].body);
    EXPECT_EQ(b.packet.GetText(), "");
}

// A settlement-status command leaves its status in the slot every request
// of a trade account writes; an edit after it carries the account's own.
TEST_F(AccountDialogModels, AnEditNeverCarriesTheStatusOfAnEarlierCommand) {
    TTrdAcc* account = TradeAccount(71, "ACC71", 0, 0);
    account->Status = 1;
    // The prototype is shared by the requests of this class, so a status of 2 left in it would
    // differ from the account's own 1 and add a second bit to the mask.
    static_cast<TTrdAcc*>(TItemReg::Prototype(TTrdAcc::Type))->NewStatus = 2;
    TTrdAccDlgModel model{form, accountDialogs.trd};
    form.script = {{[](TFormValues& v) { v.checks["Blocked"] = true; }}};
    EXPECT_EQ(model.ShowModal(account), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits.size(), 1u);
}

TEST_F(AccountDialogModels, AStoredStateTheListLacksSurvivesAnEdit) {
    // Holder type 2 and state 7 have no entry in their lists. Both show as -1, and an OK must not
    // take that -1 for a new choice.
    TTrdAcc* account = TradeAccount(71, "ACC71", 2, 7);
    TTrdAccDlgModel model{form, accountDialogs.trd};
    form.script = {{}};
    EXPECT_EQ(model.ShowModal(account), 1);
    EXPECT_EQ(form.shown.Choice("STAT"), -1);
    // Holder type 2 is made by no entry; account type 5 is the fourth entry.
    EXPECT_EQ(form.shown.Choice("HOLDTYPE"), -1);
    EXPECT_EQ(form.shown.Choice("ACCTYPE"), 3);
    EXPECT_EQ(form.shown.Choice("ACCKIND"), 1);
    EXPECT_TRUE(form.shown.Checked("IRS"));
    EXPECT_TRUE(protocol.changes.empty());

    form.script = {{[](TFormValues& v) { v.checks["Blocked"] = true; }}};
    EXPECT_EQ(model.ShowModal(account), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits.size(), 1u);
    // The stored 7 is what the slot must carry, not a code made from the empty choice; otherwise
    // blocking the account would change its state as well.
    EXPECT_EQ(*accountDialogs.trd.STAT, 7);
}

TEST_F(AccountDialogModels, TheListsShowTheStoredCodes) {
    struct Case {
        std::int32_t holdType;
        int index;
    };
    // Codes 0 and 1 equal their index, the codes after the gap at 2 lie one above it (4 is index
    // 3), and those after the gap at 9 lie two above (10 is index 8, 17 is index 15). Codes 9 and
    // 18 have no entry, and -1 is not converted back.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{4, 3}, Case{10, 8}, Case{17, 15}, Case{9, -1},
                         Case{18, -1}}) {
        EXPECT_EQ(trdacccodes::HoldTypeIndex(c.holdType), c.index) << c.holdType;
        if (c.index >= 0) {
            EXPECT_EQ(trdacccodes::HoldTypeCode(c.index), c.holdType);
        }
    }
    // Account types have a gap of their own at 4. Past it the code is two above the index: 5 is
    // index 3 and 8 is index 6.
    EXPECT_EQ(trdacccodes::AccTypeIndex(4), -1);
    EXPECT_EQ(trdacccodes::AccTypeIndex(8), 6);
}

// The account's code lists stand without labels of their own; the states
// are the system's own words in either language.
struct TrdListsCase {
    int lang;
    std::vector<std::string> kinds;
    std::vector<std::string> states;
};

class TrdLists : public AccountDialogModels, public ::testing::WithParamInterface<TrdListsCase> {};

TEST_P(TrdLists, HoldTheSystemsTextsAndNoLabels) {
    const int lang = LangRus;
    // The language is switched before the model is built and shown, so that the lists are filled
    // in it whichever moment their texts are taken.
    LangRus = GetParam().lang;
    TTrdAccDlgModel model{form, accountDialogs.trd};
    form.script = {{nullptr, {}, 2}};
    model.ShowModal(nullptr);
    // A label would appear in the form's state under "L_" and the list's name, so the check is
    // that no such key was ever set.
    for (const char* list : {"ACCKIND", "HOLDTYPE", "ACCTYPE", "SECO", "STAT"})
        EXPECT_EQ(form.state.All().count(std::string("L_") + list), 0u) << list;
    EXPECT_EQ(form.lists["ACCKIND"], GetParam().kinds);
    EXPECT_EQ(form.lists["STAT"], GetParam().states);
    LangRus = lang;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, TrdLists,
    ::testing::Values(TrdListsCase{1, {"Кастодиальный", "Брокерский", "Общий"}, {"Open", "Close", "Block", "Suspend"}},
                      TrdListsCase{0, {"Custody's", "Broker's", "Common"}, {"Open", "Close", "Block", "Suspend"}}),
    [](const auto& info) { return info.param.lang == 1 ? std::string("Russian") : std::string("English"); });

TEST_F(AccountDialogModels, TheStateIsTheStaffsAndTheCommissionContractIsConfirmed) {
    TTrdAcc* account = TradeAccount(71, "ACC71", 0, 0);
    {
        // The inner block ends the operator's model before the user type changes; the trader gets
        // a model of its own below.
        TTrdAccDlgModel model{form, accountDialogs.trd};
        form.script = {{nullptr, {}, 2}};
        model.ShowModal(account);
        EXPECT_TRUE(form.state.Enabled("STAT"));
        EXPECT_TRUE(form.state.Enabled("Blocked"));
    }
    testenv::SetUserType(utTrader);
    TTrdAccDlgModel model{form, accountDialogs.trd};
    // The answers are used in order, one for each showing below. After No the tick is taken back,
    // after Yes it stays.
    boxes.answers = {IDNO, IDYES};
    auto contract = [](TFormValues& v) { v.checks["KomissionContract"] = true; };
    form.script = {{contract, {"KomissionContract"}, 2}};
    model.ShowModal(account);
    EXPECT_FALSE(form.state.Enabled("STAT"));
    EXPECT_FALSE(form.state.Enabled("Blocked"));
    EXPECT_TRUE(form.state.Enabled("KomissionContract"));
    EXPECT_FALSE(form.values.Checked("KomissionContract"));
    form.script = {{contract, {"KomissionContract"}, 2}};
    model.ShowModal(account);
    EXPECT_TRUE(form.values.Checked("KomissionContract"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].caption, Str(796));
    EXPECT_EQ(boxes.shown[0].flags, 52u);
}

// ---- positions ----

TEST(PositionInstruments, AreSortedByNameAsASelectionSortLeavesThem) {
    struct Case {
        std::vector<TAccountEntry> in;
        std::vector<std::uint32_t> out;
    };
    const Case cases[] = {
        {{}, {}},
        {{{1, "KZTK"}}, {1}},
        {{{1, "b"}, {2, "a"}, {3, "C"}}, {3, 2, 1}},  // bytes: capitals first
        // The first "B" is swapped behind the second when "A" takes its place.
        {{{1, "B"}, {2, "B"}, {3, "A"}}, {3, 2, 1}},
        {{{1, "A"}, {2, "B"}, {3, "B"}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<TAccountEntry> entries = c.in;
        SelectionSortByName(entries);
        std::vector<std::uint32_t> ids;
        for (const TAccountEntry& e : entries) ids.push_back(e.id);
        EXPECT_EQ(ids, c.out) << c.in.size();
    }
}

class PositionDialog : public AccountDialogModels {
protected:
    void SetUp() override {
        // The base comes first: the account below needs the session and its standard groups. The
        // positions' group then hangs on that account as its owner.
        AccountDialogModels::SetUp();
        account = TradeAccount(71, "ACC71", 0, 0);
        positions = new TItemGroup(150, wtPosAccounts, account);
    }
    void TearDown() override {
        // The group refers to the account as its owner, so it is deleted before the base's
        // TearDown empties the groups and frees the account.
        delete positions;
        AccountDialogModels::TearDown();
    }
    TPosAcc* Position(std::uint32_t id, const std::string& code, char kztClnt) {
        auto* p = Add<TPosAcc>(150, id);
        p->Instr = code;
        p->InPos = 10;
        p->KZT_CLNT = kztClnt;
        p->IBAN = "KZ00IBAN";
        return p;
    }
    TTrdAcc* account = nullptr;
    TItemGroup* positions = nullptr;
};

TEST_F(PositionDialog, APositionWhoseInstrumentIsNotHeldShowsItsCodeAndIsEdited) {
    TPosAcc* position = Position(81, "KZTK", 0);
    TPosAccDlgModel model{form, accountDialogs.pos};
    form.script = {{}};
    // For an existing position the second argument is 0. A new one is asked for with a null
    // position and the trade account's id instead, as the tests below do with 71 and 999.
    EXPECT_EQ(model.ShowModal(position, 0), 1);
    EXPECT_EQ(form.lists["Instrument"], std::vector<std::string>{"KZTK"});
    EXPECT_FALSE(form.state.Enabled("Instrument"));
    EXPECT_EQ(form.shown.Text("TrdAcc"), "ACC71");
    EXPECT_FALSE(form.state.Visible("IBAN"));
    EXPECT_TRUE(protocol.changes.empty());

    // The comma in "1,5" is refused and the form comes up again, so the second step corrects the
    // number within the same ShowModal. One change with -12.5 goes out, and the focus still shows
    // where the refusal put it.
    form.script = {{[](TFormValues& v) { v.texts["InPos"] = "1,5"; }}, {[](TFormValues& v) { v.texts["InPos"] = "-12.5"; }}};
    EXPECT_EQ(model.ShowModal(position, 0), 1);
    EXPECT_EQ(form.focus, "InPos");
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits.size(), 1u);
    Body b(protocol.changes[0].body);
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), -12.5);
}

TEST_F(PositionDialog, AClientsMoneyPositionShowsItsEntryIbanAndRemainder) {
    // With no instrument code and the client flag set, the position is money, and the list gets a
    // fixed entry in place of an instrument's code.
    TPosAcc* position = Position(82, "", 1);
    TPosAccDlgModel model{form, accountDialogs.pos};
    form.script = {{nullptr, {}, 2}};
    EXPECT_EQ(model.ShowModal(position, 0), 2);
    EXPECT_EQ(form.lists["Instrument"], std::vector<std::string>{"KZT(клиентск. ЦД)"});
    EXPECT_TRUE(form.state.Visible("IBAN"));
    EXPECT_TRUE(form.state.Visible("FreeRestPos"));
    EXPECT_EQ(form.shown.Text("IBAN"), "KZ00IBAN");
    EXPECT_EQ(*MoneyCode(*position), "501");
}

TEST_F(PositionDialog, ATradeAccountGoneBeforeTheFormIsToldAndNothingShown) {
    TPosAccDlgModel model{form, accountDialogs.pos};
    // No trade account has the id 999, so the model gives up before showing the form, and no step
    // needs to be scripted.
    EXPECT_EQ(model.ShowModal(nullptr, 999), 2);
    EXPECT_EQ(form.showings, 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(821));
}

TEST_F(PositionDialog, ANewPositionNeedsAnInstrumentOfItsMarket) {
    // The account's stock market has no instrument here.
    TPosAccDlgModel model{form, accountDialogs.pos};
    // The plain OK is refused for want of an instrument, and the second step then cancels the form
    // that stays open.
    form.script = {{}, {nullptr, {}, 2}};
    EXPECT_EQ(model.ShowModal(nullptr, 71), 2);
    EXPECT_TRUE(form.lists["Instrument"].empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(885));
    EXPECT_EQ(form.focus, "Instrument");
    EXPECT_TRUE(protocol.creates.empty());
}

// A stock and a futures market, each with its instruments.
class PositionInMarkets : public PositionDialog {
protected:
    void SetUp() override {
        PositionDialog::SetUp();
        // A market uses three group ids in a row, 600 to 602 and 610 to 612 here, so the starting
        // ids of two markets must lie at least three apart.
        Market(21, 600, 0, {{2001, "KZTK"}, {2002, "BAST"}});
        Market(22, 610, 1, {{2011, "FUTK"}});
    }
    // The groups go in reverse order of creation, an instruments' group before the groups that
    // hold its owners, and all of them before the base frees the markets. Leaving this to the
    // vector's destructor would give no such order.
    void TearDown() override {
        while (!groups_.empty()) groups_.pop_back();
        PositionDialog::TearDown();
    }
    // Builds the chain the model walks to find instruments: market, sector, group, instrument
    // list. Market 21 gets sector 121 and group 221, with groups 600, 601 and 602 holding the
    // sectors, the groups and the instruments.
    void Market(std::uint32_t id, std::uint32_t gid, char futures,
                const std::vector<std::pair<std::uint32_t, std::string>>& instruments) {
        auto* market = Add<TMarket>(2, id);
        market->Stock = futures ? 0 : 1;
        market->FuturesChk = futures;
        auto* sector = formscript::Add<TSector>(*Group(gid, wtSectors, market), id + 100);
        auto* group = formscript::Add<TGroup>(*Group(gid + 1, wtGroups, sector), id + 200);
        TItemGroup* list = Group(gid + 2, wtInstruments, group);
        for (const auto& [instrumentId, code] : instruments) {
            auto* instrument = formscript::Add<TCurInstr>(*list, instrumentId);
            instrument->ShortName = code;
            instrument->ExtCode = code;
        }
    }
    // The vector owns the group and the owner keeps a bare pointer to it. That pointer stays valid
    // as the vector grows, since the group itself does not move.
    TItemGroup* Group(std::uint32_t gid, int wndType, TInstrOwner* owner) {
        groups_.push_back(std::make_unique<TItemGroup>(gid, wndType, owner));
        owner->ChildGroup = groups_.back().get();
        return groups_.back().get();
    }

private:
    std::vector<std::unique_ptr<TItemGroup>> groups_;
};

TEST_F(PositionInMarkets, AnEditedPositionShowsItsMarketsInstrumentsWithItsOwnChosen) {
    TPosAcc* position = Position(83, "KZTK", 0);
    TPosAccDlgModel model{form, accountDialogs.pos};
    form.script = {{[](TFormValues& v) { v.texts["InPos"] = "25"; }}};
    EXPECT_EQ(model.ShowModal(position, 0), 1);
    // The list is sorted by name, so KZTK stands at index 1 although it was added first. FUTK of
    // the futures market is left out because the account trades on the stock market.
    EXPECT_EQ(form.lists["Instrument"], (std::vector<std::string>{"BAST", "KZTK"}));
    EXPECT_EQ(form.shown.Choice("Instrument"), 1);
    EXPECT_FALSE(form.state.Enabled("Instrument"));
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(protocol.changes.size(), 1u);
    Body b(protocol.changes[0].body);
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), 25);
}

TEST_F(PositionInMarkets, AnInstrumentOfAnotherMarketKindIsNotChosenAndOnlyAnUntouchedOkPasses) {
    // The account trades on the stock market, the position's instrument is
    // a future.
    TPosAcc* position = Position(84, "FUTK", 0);
    TPosAccDlgModel model{form, accountDialogs.pos};
    // Changing the position from 10 to 25 makes the OK a real edit, which needs a chosen
    // instrument. It is refused with text 885, and the second step cancels.
    form.script = {{[](TFormValues& v) { v.texts["InPos"] = "25"; }}, {nullptr, {}, 2}};
    EXPECT_EQ(model.ShowModal(position, 0), 2);
    EXPECT_EQ(form.lists["Instrument"], (std::vector<std::string>{"BAST", "KZTK"}));
    EXPECT_EQ(form.shown.Choice("Instrument"), -1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(885));
    EXPECT_EQ(form.focus, "Instrument");
    EXPECT_TRUE(protocol.changes.empty());

    // Nothing changed: OK ends the form without the instrument.
    form.script = {{[](TFormValues& v) { v.texts["InPos"] = "10"; }}};
    // The 10 typed here equals the stored position, so there is no change to send and the missing
    // instrument is not asked for.
    EXPECT_EQ(model.ShowModal(position, 0), 1);
    // The boxes add up over both showings: the one counted is the refusal above, so the second OK
    // raised none.
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(protocol.changes.empty());
}

}  // namespace
