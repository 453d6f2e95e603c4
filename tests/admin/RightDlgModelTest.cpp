// The rights dialogs' models: the rights dialog laid out by the owner's and
// the object's kinds, the rights byte carried through an edit (what the
// dialog does not offer survives, an untouched OK sends nothing), the
// owner's byte of the long in the requests, a broker's presets, a user's
// own rights edited as any other, and the choices of a new right's object
// and owner that lead to it.
#include "admin/model/RightChoiceModels.h"
#include "admin/model/RightDlgModel.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Firms.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/MarketClasses.h"
#include "market/Rights.h"
#include "market/Users.h"
#include "tests/admin/FormScript.h"
#include "tests/admin/RightsProvider.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SessionState.h"

namespace {

using formscript::ScriptedForm;
using formscript::Step;
using rightsprovider::RightsDialogs;

// How a layout looks, in one line: the level groups with their entry
// counts and the flag boxes shown with their captions; "+" enabled, "-" not.
std::string Describe(const TRightLayout& l) {
    // Reads only the form state and the two entry counts, so a case can compare one string:
    // "View3- Modify3+" means three entries in each level group, with only the second enabled. A
    // hidden control adds nothing, so one that appears when it should not makes the string differ.
    const TFormState& s = l.state;
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
    const auto mark = [&](const char* name) { return std::string(s.Enabled(name) ? "+" : "-"); };
    if (s.Visible("View")) add("View" + std::to_string(l.viewEntries) + mark("View"));
    if (s.Visible("Modify")) add("Modify" + std::to_string(l.modifyEntries) + mark("Modify"));
    // Bit4 is asked about although no expected string names it: a layout that showed it would add
    // a word and fail its case.
    for (const char* name : {"Bit4", "Bit5", "Bit6", "Bit7"})
        if (s.Visible(name)) add(std::string(name) + ":" + s.Caption(name) + mark(name));
    return text;
}

// One row of the layout table: the owner's kind, the kind of the user at the screen, the object's
// window type and number, and the string Describe must give for them.
struct LayoutCase {
    const char* name;
    int ownerType;
    TUserType user;
    int wnd;
    // With wnd 0 the number picks a system area (1, 4 and 5 in the table). The other rows pass 9,
    // and no item of that number is set up, so their layout rests on the window type.
    std::uint32_t objectId;
    const char* looks;
};

// English texts; the user's kind set by each case.
class RightTexts : public ::testing::Test {
protected:
    //! The session that holds the user's kind.
    testenv::ContextSession ownSession_;
    // LangRus is a global, as the user's kind is shared state, so TearDown must put both back;
    // otherwise later tests in the same process would start with this fixture's settings.
    void SetUp() override { LangRus = 0; }
    void TearDown() override {
        testenv::SetUserType(utNone);
        LangRus = 1;
    }
};

// WithParamInterface adds only the parameter. TestWithParam would bring a second ::testing::Test
// base next to the one RightTexts already has.
class RightLayouts : public RightTexts, public ::testing::WithParamInterface<LayoutCase> {};

// The user's kind has to be set before RightLayout runs: it is not an argument, yet it decides
// what is enabled. Owner 7 on a market gives "View3+" to utOperator and "View3-" to utTrader.
TEST_P(RightLayouts, OfferWhatTheOwnersAndTheObjectsKindsMean) {
    const LayoutCase& c = GetParam();
    testenv::SetUserType(c.user);
    EXPECT_EQ(Describe(RightLayout(c.ownerType, c.wnd, c.objectId)), c.looks);
}

// A level group has two or three entries by owner and object: owner 6 gets two on a market and
// three on an instrument. The closing lambda makes each row's name part of the test's name, so
// names must be unique in the suite and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RightLayouts,
    ::testing::Values(
        LayoutCase{"OperatorOnAMarket", 6, utRoot, wtMarkets, 9, "View2+ Modify2+"},
        LayoutCase{"OperatorOnAnInstrument", 6, utRoot, wtInstruments, 9, "View3+ Modify3+"},
        LayoutCase{"OperatorAsAnOperatorSees", 6, utOperator, wtSectors, 9, "View3- Modify3-"},
        LayoutCase{"OperatorOnTheMainBoard", 6, utRoot, 0, 1, "View2+ Modify2+"},
        LayoutCase{"OperatorOnFirms", 6, utRoot, 0, 4,
                   "View2+ Modify2+ Bit5:Add Only+ Bit7:Транзитные приказы+"},
        LayoutCase{"AdministratorOnUsers", 10, utOperator, 0, 5,
                   "View2- Modify2- Bit5:Add Only- Bit7:Транзитные приказы+"},
        LayoutCase{"AdministratorOnAnInstrument", 10, utRoot, wtInstruments, 9, "View2+ Modify2+"},
        LayoutCase{"TraderOnAMarketAsTheStaff", 7, utOperator, wtMarkets, 9,
                   "View3+ Modify3+ Bit5:Managing+ Bit7:Транзитные приказы+"},
        LayoutCase{"BrokerOwnerOnAMarketAsABroker", 88, utBroker, wtMarkets, 9,
                   "View3+ Modify3+ Bit5:Managing+ Bit7:Транзитные приказы+"},
        LayoutCase{"TraderOnAMarketAsATrader", 7, utTrader, wtMarkets, 9,
                   "View3- Modify3- Bit5:Managing- Bit7:Транзитные приказы+"},
        LayoutCase{"ConfirmingUserOnAFirm", 9, utAdmin, wtFirms, 9, "Modify3+"},
        LayoutCase{"InternetTraderOnASector", 87, utRoot, wtSectors, 9, "View3+ Modify3+"},
        LayoutCase{"TraderOnATradeAccount", 7, utRoot, wtTrdAccounts, 9, "View2+ Modify2+"},
        LayoutCase{"FirmOnAnInstrument", 34, utOperator, wtInstruments, 9,
                   "View3+ Modify3+ Bit5:Close Position+ Bit6:Маркет мейкер+"},
        LayoutCase{"FirmOnAnInstrumentAsABroker", 34, utBroker, wtInstruments, 9,
                   "View3+ Modify3+ Bit5:Close Position+ Bit6:Маркет мейкер+"},
        LayoutCase{"FirmOnAMarket", 34, utRoot, wtMarkets, 9, "View3+ Modify3+"},
        LayoutCase{"FirmOnACashAccount", 34, utRoot, wtCashAccounts, 9, "View2+ Modify2+"}),
    [](const auto& info) { return std::string(info.param.name); });

// A combination RightLayout refuses, with the exact exception text expected. It has no user kind,
// as the test runs each row as utRoot.
struct LayoutError {
    const char* name;
    int ownerType;
    int wnd;
    std::uint32_t objectId;
    const char* text;
};

class RightLayoutErrors : public RightTexts, public ::testing::WithParamInterface<LayoutError> {};

TEST_P(RightLayoutErrors, NameWhatTheDialogCannotShow) {
    const LayoutError& c = GetParam();
    testenv::SetUserType(utRoot);
    try {
        RightLayout(c.ownerType, c.wnd, c.objectId);
        // Reached only when RightLayout returns normally. ADD_FAILURE records the failure and by
        // default does not throw, so the handler below sees only RightLayout's own exception.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), c.text);
    }
}

// Window type 0 is treated differently by owner: owner 7 fails for want of an object, while owner
// 6 goes on to read the number as a system area and fails because 2 is not one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RightLayoutErrors,
    ::testing::Values(LayoutError{"RootOwnsNoRights", 5, wtMarkets, 9, "Wrong OwnerType in TRightDlg::SetupDialog()"},
                      LayoutError{"AdministratorOnASector", 10, wtSectors, 9,
                                  "Wrong pObj->WndType in TRightDlg::SetupDialog()"},
                      LayoutError{"OperatorOnAGroup", 6, wtGroups, 9,
                                  "Wrong pObj->WndType in TRightDlg::SetupDialog()"},
                      LayoutError{"FirmOnAFirm", 34, wtFirms, 9, "Wrong pObj->WndType in TRightDlg::SetupDialog()"},
                      LayoutError{"TraderWithoutAnObject", 7, 0, 1, "NULL pObj in TRightDlg::SetupDialog()"},
                      LayoutError{"OperatorOnAnUnknownArea", 6, 0, 2, "Wrong ObjID in TRightDlg::SetObjName()"}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte before and after an edit. Bits 0-1 hold the view level and bits 2-3 the modify level.
// The Bit5 box stands for 0x20, and Bit6 and Bit7 both stand for 0x40, in layouts that show one or
// the other. So 0x65 is view 1, modify 1 and both flags.
struct BitsCase {
    const char* name;
    int ownerType;
    int wnd;
    std::uint8_t stored;
    //! What the user does to the controls shown.
    std::function<void(TFormValues&)> type;
    std::uint8_t sent;
};

class RightBits : public RightTexts, public ::testing::WithParamInterface<BitsCase> {};

// The stored byte goes in twice: once to fill the form, and again as the base of the result, since
// bits without a control can come from nowhere else. Both calls need the same layout, so that they
// agree on which controls are offered.
TEST_P(RightBits, KeepWhatTheDialogDoesNotOffer) {
    const BitsCase& c = GetParam();
    testenv::SetUserType(utRoot);
    const TRightLayout layout = RightLayout(c.ownerType, c.wnd, 9);
    TFormValues values = RightsToForm(c.stored, layout);
    // An empty function stands for an OK with nothing touched.
    if (c.type) c.type(values);
    EXPECT_EQ(RightsFromForm(c.stored, layout, values), c.sent);
}

// Worked rows: 0x95 with View 2 swaps the low bits 01 for 10 and gives 0x96. 0x65 with Modify 2
// becomes 0x69, its hidden 0x20 and 0x40 kept. 0x0A is level 2 twice, which a group of two entries
// cannot select, so it returns whole until an entry is picked. Owner 9 on a firm has no View
// group: the choice typed there is ignored, level 2 stays, and modify 1 turns 0x02 into 0x06.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RightBits,
    ::testing::Values(
        BitsCase{"UntouchedKeepsEveryBit", 7, wtMarkets, 0xFA, nullptr, 0xFA},
        // Level 3 shows "Not Defined", and that is what goes back.
        BitsCase{"LevelThreeGoesBackAsNotDefined", 7, wtMarkets, 0xFF, nullptr, 0xF0},
        BitsCase{"TheCarriedBitsSurviveAFlag", 7, wtMarkets, 0x95, [](TFormValues& v) { v.checks["Bit5"] = true; },
                 0xB5},
        BitsCase{"ALevelIsChosen", 7, wtMarkets, 0x95, [](TFormValues& v) { v.choices["View"] = 2; }, 0x96},
        BitsCase{"TransitOrdersCleared", 7, wtMarkets, 0x65, [](TFormValues& v) { v.checks["Bit7"] = false; }, 0x25},
        BitsCase{"AHiddenLevelWithoutAnEntryStays", 6, wtMarkets, 0x0A, nullptr, 0x0A},
        BitsCase{"ALevelWithoutAnEntryGivesWayToAChoice", 6, wtMarkets, 0x0A,
                 [](TFormValues& v) { v.choices["View"] = 1; }, 0x09},
        BitsCase{"HiddenFlagsOfAFirmOnAMarketStay", 34, wtMarkets, 0x65,
                 [](TFormValues& v) { v.choices["Modify"] = 2; }, 0x69},
        BitsCase{"TheHiddenViewOfAFirmRightStays", 9, wtFirms, 0x02,
                 [](TFormValues& v) { v.choices["View"] = 1; v.choices["Modify"] = 1; }, 0x06},
        BitsCase{"MarketMakerSet", 34, wtInstruments, 0x05, [](TFormValues& v) { v.checks["Bit6"] = true; }, 0x45}),
    [](const auto& info) { return std::string(info.param.name); });

// Level 3 reads as "Not Defined"; a level beyond the entries the dialog
// offers chooses none.
TEST_F(RightTexts, ALevelWithoutAnEntryShowsNotDefinedOrNoneChosen) {
    // 0x0B is view 3 and modify 2. The results 0 and -1 must stay distinct: 0 is written back as
    // level 0, while -1 leaves the stored level as it is.
    testenv::SetUserType(utRoot);
    const TFormValues v = RightsToForm(0x0B, RightLayout(6, wtMarkets, 9));
    EXPECT_EQ(v.Choice("View"), 0);    // 3: "Not Defined"
    EXPECT_EQ(v.Choice("Modify"), -1); // 2 "disabled": two entries only
    const TFormValues both = RightsToForm(0x0F, RightLayout(7, wtMarkets, 9));
    EXPECT_EQ(both.Choice("View"), 0);
    EXPECT_EQ(both.Choice("Modify"), 0);
    // 0x26 splits into 0x20 for Bit5, 0x04 for modify 1 and 0x02 for view 2. 0x40 is clear, hence
    // no Bit7.
    const TFormValues three = RightsToForm(0x26, RightLayout(7, wtMarkets, 9));
    EXPECT_EQ(three.Choice("View"), 2);
    EXPECT_EQ(three.Choice("Modify"), 1);
    EXPECT_TRUE(three.Checked("Bit5"));
    EXPECT_FALSE(three.Checked("Bit7"));
}


// A create or change request read back: the rights long, and for a create
// the object's number and window type.
struct Sent {
    std::uint32_t rights = 0;
    std::uint32_t objectId = 0;
    // Read widens an unsigned char into this field, so -1 cannot come from a body and marks a
    // window type that was not read.
    int wnd = -1;
};

// The packet is read in sequence, so the order of the calls is the layout of the body: mask,
// rights long, then the object's number and window type. The create flag says whether the last two
// follow.
Sent Read(const std::vector<std::uint8_t>& body, bool create) {
    // The packet is handed this block's address, so the block is declared first and outlives it.
    TData block = TData::FromBody(body.data(), body.size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    // The mask itself is not used here; reading it moves the packet on to the rights long.
    packet.GetMask(mask);
    Sent s;
    s.rights = static_cast<std::uint32_t>(packet.GetLong());
    if (create) {
        s.objectId = static_cast<std::uint32_t>(packet.GetLong());
        // Goes through unsigned char so that a window type above 127 does not turn negative where
        // char is signed.
        s.wnd = static_cast<unsigned char>(packet.GetChar());
    }
    return s;
}

// Runs the three models on scripted forms and a fake protocol that records the requests. The item
// groups hold two operators, two traders, two firms, two markets and one instrument. The users and
// the firm ALFA have rights groups numbered 501 to 505, and a create request carries that number,
// which is how a test tells whom the new right was for.
class RightModel : public ::testing::Test {
protected:
    void SetUp() override {
        LangRus = 0;
        testenv::SetUserType(utOperator);
        session.session.State.LoginNick = "oper";
        // The classes are registered before any group or item is made, and TearDown releases them
        // only after the groups are gone.
        const TItemClassUnit units[] = {rightsprovider::RegisterForRights};
        RegisterItemClasses(units, {});
        TItemReg::DefineAllOptions();
        users_ = new TItemGroup(TUser::UsersGid, wtUsers, nullptr);
        firms_ = new TItemGroup(4, wtFirms, nullptr);
        markets_ = new TItemGroup(2, wtMarkets, nullptr);
        instruments_ = new TItemGroup(600, wtInstruments, nullptr);
        oper_ = User<TOperUser>(11, "oper", 501);
        User<TOperUser>(12, "oper2", 502);
        trader_ = User<TTradUser>(13, "trader", 503);
        User<TTradUser>(14, "trader2", 504);
        firm_ = Add<TFirm>(*firms_, 41);
        firm_->NickName = "ALFA";
        firm_->RightsGroup = RightsGroup(505, firm_);
        // BETA is given no rights group: it serves as a second name in the lists of firms.
        Add<TFirm>(*firms_, 42)->NickName = "BETA";
        shares_ = Add<TMarket>(*markets_, 21);
        shares_->ShortName = "SHARES";
        Add<TMarket>(*markets_, 22)->ShortName = "BONDS";
        kztk_ = Add<TCurInstr>(*instruments_, 2001);
        kztk_->ShortName = "KZTK";
    }
    void TearDown() override {
        // Rights groups go first, because each was made with a pointer to an owner held by one of
        // the groups below. Those then go in the reverse of their creation.
        for (TItemGroup* group : rightsGroups_) delete group;
        delete instruments_;
        delete markets_;
        delete firms_;
        delete users_;
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        ClearGroupPaths();
        testenv::SetUserType(utNone);
        LangRus = 1;
    }
    template <class T>
    T* Add(TItemGroup& group, std::uint32_t id) {
        return formscript::Add<T>(group, id);
    }
    // The fixture owns the group: the user or firm gets a bare pointer, and TearDown deletes
    // through rightsGroups_.
    TItemGroup* RightsGroup(std::uint32_t gid, TItem* owner) {
        rightsGroups_.push_back(new TItemGroup(gid, wtRights, owner));
        return rightsGroups_.back();
    }
    template <class T>
    T* User(std::uint32_t id, const std::string& nick, std::uint32_t rightsGid) {
        // The user comes first, since the rights group is built with a pointer to it as owner.
        T* user = Add<T>(*users_, id);
        user->NickName = nick;
        user->RightsGroup = RightsGroup(rightsGid, user);
        return user;
    }
    // The rights argument is the owner's single byte, not the long of the requests. The object is
    // named by number and window type together, with type 0 for a system area.
    TRight* Right(TItemGroup& group, std::uint32_t id, std::uint8_t rights, std::uint32_t object, int wnd) {
        TRight* right = Add<TRight>(group, id);
        right->RightsByte = static_cast<char>(rights);
        right->ObjectId = object;
        right->ObjWndType = static_cast<char>(wnd);
        return right;
    }
    // Tests compare the whole list, so an extra or repeated message fails just as a missing one
    // does.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.shown) texts.push_back(box.text);
        return texts;
    }

    // The order of these members matters, as they are built top down and destroyed bottom up. The
    // forms precede the models that take them, the rights model precedes the two choice models
    // that lead to it, and the provider follows them all, so it leaves the session while
    // everything it refers to still exists.
    testenv::ContextSession session;
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs others;
    marketfakes::Protocol protocol;
    marketfakes::Main main;
    ScriptedForm form, objectForm, selectForm;
    TRightDlgModel model{form};
    TRtObjectDlgModel objects{objectForm, model};
    TRtSelectDlgModel owners{selectForm, model};
    RightsDialogs dialogs{model, objects, owners, others};
    TOperUser* oper_ = nullptr;
    TTradUser* trader_ = nullptr;
    TFirm* firm_ = nullptr;
    TMarket* shares_ = nullptr;
    TCurInstr* kztk_ = nullptr;

private:
    TItemGroup* users_ = nullptr;
    TItemGroup* firms_ = nullptr;
    TItemGroup* markets_ = nullptr;
    TItemGroup* instruments_ = nullptr;
    std::vector<TItemGroup*> rightsGroups_;
};

TEST_F(RightModel, AnEditSendsTheOwnersByteAndAnUntouchedOkNothing) {
    // 0x10 and 0x80 stand for no box: they travel as they came.
    TRight* right = Right(*trader_->RightsGroup, 70, 0x95, shares_->ObjID, wtMarkets);
    // One step that touches nothing and ends with OK, the result a step has unless it names
    // another.
    form.script = {{}};
    EXPECT_EQ(model.ShowModal(*right), 1);
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_EQ(form.state.Caption("ObjName"), "SHARES");
    EXPECT_EQ(form.state.Caption("form"), "Rights Setup");
    EXPECT_EQ(form.lists["View"], (std::vector<std::string>{"Not Defined", "Visible", "Not Visible"}));
    EXPECT_EQ(form.lists["Modify"], (std::vector<std::string>{"Not Defined", "Enabled", "Disabled"}));
    // 0x95 ends in the bits 01, hence entry 1.
    EXPECT_EQ(form.shown.Choice("View"), 1);
    EXPECT_EQ(form.focus, "View");

    // Bit7 stands for 0x40, so 0x95 becomes 0xD5 and travels as 0xD500.
    form.script = {{[](TFormValues& v) { v.checks["Bit7"] = true; }}};
    EXPECT_EQ(model.ShowModal(*right), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].objId, 70u);
    // The list must be exactly this one bit: the request marks a single field as changed.
    EXPECT_EQ(protocol.changes[0].bits, (std::vector<int>{2}));
    // A trader's byte is the second of the long.
    EXPECT_EQ(Read(protocol.changes[0].body, false).rights, 0xD5u << 8);
}

// One model and one form serve both rights, so the second setup has to hide what the first one
// showed. A trader's right on a market has the Bit7 box; a firm's right on a market has no flag
// boxes.
TEST_F(RightModel, ABoxOfOneRightNeverShowsInTheNext) {
    testenv::SetUserType(utRoot);
    TRight* traders = Right(*trader_->RightsGroup, 75, 0x45, shares_->ObjID, wtMarkets);
    TRight* firms = Right(*firm_->RightsGroup, 76, 0x05, shares_->ObjID, wtMarkets);
    // Two steps, one for each of the two showings.
    form.script = {{}, {}};
    model.ShowModal(*traders);
    EXPECT_TRUE(form.state.Visible("Bit7"));
    model.ShowModal(*firms);
    for (const char* name : {"Bit4", "Bit5", "Bit6", "Bit7"}) EXPECT_FALSE(form.state.Visible(name)) << name;
    EXPECT_TRUE(protocol.changes.empty());
}

TEST_F(RightModel, AFirmsRightGoesInTheLongsLastByte) {
    TRight* right = Right(*firm_->RightsGroup, 71, 0x05, kztk_->ObjID, wtInstruments);
    form.script = {{[](TFormValues& v) { v.checks["Bit6"] = true; }}};
    EXPECT_EQ(model.ShowModal(*right), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    // Bit6 adds 0x40 to 0x05, and a firm's byte fills bits 24 to 31, so the long is 0x45000000.
    EXPECT_EQ(Read(protocol.changes[0].body, false).rights, 0x45u << 24);
}

TEST_F(RightModel, AUsersOwnRightIsEditedAsAnyOther) {
    // The owner is oper, the nick that SetUp logs in with. Window type 0 with number 1 is the main
    // board.
    TRight* right = Right(*oper_->RightsGroup, 72, 0x01, 1, 0);
    testenv::SetUserType(utRoot);
    form.script = {{[](TFormValues& v) { v.choices["View"] = 0; }}};
    EXPECT_EQ(model.ShowModal(*right), 1);
    EXPECT_TRUE(form.state.Enabled("View"));
    EXPECT_EQ(form.state.Caption("ObjName"), "Main Board");
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].objId, 72u);
    // View 0 turns 0x01 into 0. The request still has to go, because what counts is the difference
    // from the stored byte, not whether the new one is zero.
    EXPECT_EQ(Read(protocol.changes[0].body, false).rights, 0u);
}

TEST_F(RightModel, RightsSortInsideTheirOwnersGroups) {
    // An operator's by the object's number, never equal.
    TRight* low = Right(*oper_->RightsGroup, 80, 0, 3, 0);
    TRight* high = Right(*oper_->RightsGroup, 81, 0, 5, 0);
    EXPECT_EQ(low->Compare(*high, 0), -1);
    EXPECT_EQ(high->Compare(*low, 0), 1);
    EXPECT_EQ(low->Compare(*low, 0), 1);
    // A trader's whose objects are not held, by the objects' numbers too.
    TRight* first = Right(*trader_->RightsGroup, 82, 0, 998, wtMarkets);
    TRight* second = Right(*trader_->RightsGroup, 83, 0, 999, wtMarkets);
    EXPECT_EQ(first->Compare(*second, 0), -1);
    // Two owners' rights as their owners.
    EXPECT_EQ(low->Compare(*first, 0), oper_->Compare(*trader_, 0));
    // A right outside any owner's group (the prototype) compares as an item.
    TItem* proto = TItemReg::Prototype(TRight::Type);
    // ASSERT ends the test here on null, since the next lines dereference the pointer.
    ASSERT_NE(proto, nullptr);
    // Checked in both directions, as either side of the comparison may be the one outside an
    // owner's group.
    EXPECT_NO_THROW((void)proto->Compare(*low, 0));
    EXPECT_NO_THROW((void)low->Compare(*proto, 0));
    try {
        (void)low->Compare(*oper_, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Wrong Item type in TRight::Compare()");
    }
}

TEST_F(RightModel, ARightGoneWhileTheFormWasUpSendsNothing) {
    TRight* right = Right(*trader_->RightsGroup, 73, 0x05, shares_->ObjID, wtMarkets);
    TItemGroup* group = trader_->RightsGroup;
    // The step's fourth member runs while the form is up and takes right 73 out of its group. OK
    // was pressed, yet the result is 2, as for a cancel, with one message. The test does not use
    // the right's pointer after this call.
    form.script = {{[](TFormValues& v) { v.checks["Bit5"] = true; }, {}, 1, [group] { group->DeleteById(73, true); }}};
    EXPECT_EQ(model.ShowModal(*right), 2);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Str(821)}));
    EXPECT_TRUE(protocol.changes.empty());
}

TEST_F(RightModel, ARightTheDialogCannotLayOutIsToldNotRaised) {
    TItemGroup* group = oper_->RightsGroup;
    TRight* right = Right(*group, 74, 0x05, 99, wtGroups);
    // The error RightLayout throws for this owner and window type comes out of ShowModal as a
    // message and the result 2, before the form is shown even once.
    EXPECT_EQ(model.ShowModal(*right), 2);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Wrong pObj->WndType in TRightDlg::SetupDialog()"}));
    EXPECT_EQ(form.showings, 0);
}

TEST_F(RightModel, AFirmsOrATradersRightOnAnObjectNotHeldEndsTheDialog) {
    struct Case {
        const char* owner;
        TItemGroup* group;
    };
    const Case cases[] = {{"trader", trader_->RightsGroup}, {"firm", firm_->RightsGroup}};
    std::uint32_t id = 90;
    for (const Case& c : cases) {
        // Cleared for each owner, because the checks below want exactly one message and no showing
        // for that owner alone.
        boxes.shown.clear();
        form.showings = 0;
        TRight* right = Right(*c.group, id++, 0x05, 2999, wtMarkets);
        // This step would change the byte if the form came up, so the empty list of changes at the
        // end also shows that it was not reached.
        form.script = {{[](TFormValues& v) { v.choices["View"] = 2; }}};
        EXPECT_EQ(model.ShowModal(*right), 2) << c.owner;
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"NULL pObj in TRightDlg::SetupDialog()"})) << c.owner;
        EXPECT_EQ(form.showings, 0) << c.owner;
    }
    EXPECT_TRUE(protocol.changes.empty());
}

TEST_F(RightModel, AnOperatorsRightOnAnObjectNotHeldKeepsItsKindsLayout) {
    testenv::SetUserType(utRoot);
    // The instruments group holds no 2999. A trader's or a firm's right would end in an error
    // here, but an operator's is laid out from the window type it stores, with the three entries
    // of any instrument.
    TRight* right = Right(*oper_->RightsGroup, 95, 0x01, 2999, wtInstruments);
    form.script = {{[](TFormValues& v) { v.choices["View"] = 2; }}};
    EXPECT_EQ(model.ShowModal(*right), 1);
    EXPECT_TRUE(boxes.shown.empty());
    // Named by the object's number, never as a system area.
    EXPECT_EQ(form.state.Caption("ObjName"), right->FindCol(27)->Text());
    EXPECT_NE(form.state.Caption("ObjName"), "");
    EXPECT_EQ(form.lists["View"], (std::vector<std::string>{"Not Defined", "Visible", "Not Visible"}));
    for (const char* name : {"Bit5", "Bit6"}) EXPECT_FALSE(form.state.Visible(name)) << name;
    ASSERT_EQ(protocol.changes.size(), 1u);
    // View 2 in place of 1 turns 0x01 into 0x02, and an operator's byte is the lowest of the long.
    EXPECT_EQ(Read(protocol.changes[0].body, false).rights, 0x02u);
}

TEST_F(RightModel, ABrokersNewRightStartsVisibleEnabledManagingAndTransit) {
    testenv::SetUserType(utBroker);
    session.session.State.LoginNick = "broker";
    form.script = {{}};
    EXPECT_EQ(model.ShowNew(*trader_, wtMarkets, shares_->ObjID), 1);
    EXPECT_EQ(form.shown.Choice("View"), 1);
    EXPECT_EQ(form.shown.Choice("Modify"), 1);
    EXPECT_TRUE(form.shown.Checked("Bit5"));
    EXPECT_TRUE(form.shown.Checked("Bit7"));
    ASSERT_EQ(protocol.creates.size(), 1u);
    // The request is addressed by the rights group of the owner, here the trader's 503.
    EXPECT_EQ(protocol.creates[0].gid, 503u);
    const Sent s = Read(protocol.creates[0].body, true);
    // View 1 (0x01), modify 1 (0x04), Bit5 (0x20) and Bit7 (0x40) add up to 0x65, sent as 0x6500.
    EXPECT_EQ(s.rights, 0x65u << 8);
    EXPECT_EQ(s.objectId, shares_->ObjID);
    EXPECT_EQ(s.wnd, wtMarkets);
}

// The view level of a trader's right on a firm has no control the user
// sees; a new right still carries the level the form starts with.
TEST_F(RightModel, ABrokersNewRightOnAFirmSendsViewOne) {
    testenv::SetUserType(utBroker);
    session.session.State.LoginNick = "broker";
    form.script = {{}};
    EXPECT_EQ(model.ShowNew(*trader_, wtFirms, firm_->ObjID), 1);
    EXPECT_FALSE(form.state.Visible("View"));
    ASSERT_EQ(protocol.creates.size(), 1u);
    const Sent s = Read(protocol.creates[0].body, true);
    // 0x01 is the unseen view level and 0x04 is modify 1. The flags 0x20 and 0x40, which a
    // broker's new right on a market carries, are absent here.
    EXPECT_EQ(s.rights, 0x05u << 8);
    EXPECT_EQ(s.objectId, firm_->ObjID);
    EXPECT_EQ(s.wnd, wtFirms);
}

TEST_F(RightModel, TheStaffsNewRightStartsUndefined) {
    testenv::SetUserType(utRoot);
    form.script = {{}};
    EXPECT_EQ(model.ShowNew(*trader_, wtMarkets, shares_->ObjID), 1);
    EXPECT_EQ(form.shown.Choice("View"), 0);
    EXPECT_FALSE(form.shown.Checked("Bit7"));
    ASSERT_EQ(protocol.creates.size(), 1u);
    // Nothing chosen gives a rights long of 0, and the create goes out all the same: only an edit
    // is dropped when its byte is unchanged.
    EXPECT_EQ(Read(protocol.creates[0].body, true).rights, 0u);
}

// Two forms run in turn: the object form until an object is chosen, then the rights form. Naming
// ObjType in the first step reports the change of kind, which fills ObjList. OK without an object
// brings a message, and the form continues with the focus on ObjList.
TEST_F(RightModel, TheObjectOfANewRightIsChosenByKind) {
    testenv::SetUserType(utRoot);
    // Instruments; OK before choosing one is told, then KZTK.
    objectForm.script = {{[](TFormValues& v) { v.choices["ObjType"] = 2; }, {"ObjType"}},
                         {[](TFormValues& v) { v.choices["ObjList"] = 0; }}};
    form.script = {{[](TFormValues& v) {
        v.checks["Bit5"] = true;
        v.choices["View"] = 1;
    }}};
    EXPECT_EQ(objects.ShowModal(*firm_), 1);
    EXPECT_EQ(objectForm.lists["ObjType"],
              (std::vector<std::string>{"Market", "Sector", "Instrument", "Trade account"}));
    EXPECT_EQ(objectForm.lists["ObjList"], (std::vector<std::string>{"KZTK"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Str(744)}));
    EXPECT_EQ(objectForm.focus, "ObjList");
    EXPECT_EQ(form.state.Caption("ObjName"), "KZTK");
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 505u);
    const Sent s = Read(protocol.creates[0].body, true);
    // View 1 and Bit5 (0x20) make 0x21, placed in the firm's top byte.
    EXPECT_EQ(s.rights, 0x21u << 24);
    EXPECT_EQ(s.objectId, 2001u);
    EXPECT_EQ(s.wnd, wtInstruments);
}

TEST_F(RightModel, ATradersFifthKindListsFirms) {
    // Place 4 is a kind that a firm's list of four does not have. The closing 2 cancels the form,
    // so only the lists are examined.
    objectForm.script = {{[](TFormValues& v) { v.choices["ObjType"] = 4; }, {"ObjType"}, 2}};
    EXPECT_EQ(objects.ShowModal(*trader_), 2);
    // at() throws on a shorter list, so a missing fifth kind fails the test instead of reading
    // past the end.
    EXPECT_EQ(objectForm.lists["ObjType"].at(4), "Фирмы");
    // In the firms window's order.
    EXPECT_EQ(objectForm.lists["ObjList"], (std::vector<std::string>{"BETA", "ALFA"}));
}

// Place 2 among an operator's kinds is the system areas, which have no window of their own and are
// sent with window type 0.
TEST_F(RightModel, AnOperatorsSystemRightNamesItsArea) {
    testenv::SetUserType(utRoot);
    session.session.State.LoginNick = "root";
    form.script = {{[](TFormValues& v) { v.checks["Bit5"] = true; }}};
    objectForm.script = {{[](TFormValues& v) { v.choices["ObjType"] = 2; }, {"ObjType"}, 1},
                         {[](TFormValues& v) { v.choices["ObjList"] = 2; }}};
    EXPECT_EQ(objects.ShowModal(*oper_), 1);
    EXPECT_EQ(objectForm.lists["ObjList"], (std::vector<std::string>{"Main Board", "Organizations", "Firms", "Users"}));
    EXPECT_EQ(form.state.Caption("ObjName"), "Firms");
    EXPECT_EQ(form.state.Caption("Bit5"), "Add Only");
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 501u);
    const Sent s = Read(protocol.creates[0].body, true);
    EXPECT_EQ(s.rights, 0x20u);
    // The place in the list is not the area's number: "Firms" stands at place 2 but is sent as
    // object 4.
    EXPECT_EQ(s.objectId, 4u);
    EXPECT_EQ(s.wnd, 0);
}

TEST_F(RightModel, TheOwnerOfANewRightOnAMarketIsChosenByKind) {
    testenv::SetUserType(utRoot);
    session.session.State.LoginNick = "oper";
    // Operators: OK before choosing one is told; the user himself may be chosen.
    selectForm.script = {{[](TFormValues& v) { v.choices["RtOwnerType"] = 2; }, {"RtOwnerType"}, 1},
                         {[](TFormValues& v) { v.choices["RtOwnerList"] = 1; }}};
    form.script = {{[](TFormValues& v) { v.choices["Modify"] = 1; }}};
    // Action 5 of the market gets to the choice model through the installed provider's
    // ShowRtSelectDlg, so the path from the item to the dialog is covered too.
    shares_->DoAction(5);
    EXPECT_EQ(selectForm.lists["RtOwnerType"], (std::vector<std::string>{"Firm", "Trader", "Operator"}));
    // In the users window's order.
    EXPECT_EQ(selectForm.lists["RtOwnerList"], (std::vector<std::string>{"oper2", "oper"}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Str(744)}));
    ASSERT_EQ(protocol.creates.size(), 1u);
    // Place 1 in the list is oper, whose rights group is 501; taking the first entry would have
    // given 502.
    EXPECT_EQ(protocol.creates[0].gid, 501u);
    const Sent s = Read(protocol.creates[0].body, true);
    EXPECT_EQ(s.rights, 0x04u);
    EXPECT_EQ(s.objectId, 21u);
    EXPECT_EQ(s.wnd, wtMarkets);
}

TEST_F(RightModel, ABrokerAddingARightForAUserOutsideItsOrganisationRaises) {
    testenv::SetUserType(utBroker);
    session.session.State.LoginNick = "broker";
    // AddItem is called on the prototype and takes no owner, so the active group has to say whose
    // rights are being added to.
    main.activeGid = trader_->RightsGroup->GID;
    TItem* proto = TItemReg::Prototype(TRight::Type);
    ASSERT_NE(proto, nullptr);
    // Without a firm, and with a firm that has no organisation.
    for (const std::uint32_t firm : {0u, firm_->ObjID}) {
        trader_->FirmNumber = firm;
        try {
            proto->AddItem();
            ADD_FAILURE() << firm << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), Str(900)) << firm;
        }
    }
    // Here the exception must reach the caller, with no message and no object form, unlike the
    // layout errors that ShowModal turns into a message.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(objectForm.showings, 0);
}

TEST_F(RightModel, AnInstrumentsOwnersAreFirmsAndTraders) {
    // Place 1 is "Trader". A market's list goes on to "Operator", while an instrument's ends here.
    // The 2 cancels, so no create may go out.
    selectForm.script = {{[](TFormValues& v) { v.choices["RtOwnerType"] = 1; }, {"RtOwnerType"}, 2}};
    EXPECT_EQ(owners.ShowModal(*kztk_), 2);
    EXPECT_EQ(selectForm.lists["RtOwnerType"], (std::vector<std::string>{"Firm", "Trader"}));
    EXPECT_EQ(selectForm.lists["RtOwnerList"], (std::vector<std::string>{"trader2", "trader"}));
    EXPECT_TRUE(protocol.creates.empty());
}

}  // namespace
