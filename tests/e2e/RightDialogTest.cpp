// The rights dialogs over the real connection: the staff grant a trader a
// right on a market, change it and remove it, an OK that changes nothing
// sends nothing; the server's refusals (a second right on an object, a
// user's own right, a trader granting rights, a rights set the object takes
// not) come back as their messages, and what a right held that the dialog
// offers no control for stays through a change of the rest;
// and the operator's emergency stop follows his right of byte 1.
#include "admin/model/RightChoiceModels.h"
#include "admin/model/RightDlgModel.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/ProtocolServices.h"
#include "core/Str.h"
#include "market/Firms.h"
#include "market/Rights.h"
#include "market/Users.h"
#include "net/ServerError.h"
#include "sim/engine/RightsRules.h"
#include "tests/admin/FormScript.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

using formscript::ScriptedForm;

class RightDialogs : public E2eTest {
protected:
    RightDialogs() { Dialogs().rightsRelay.to = model.Binding().Rights; }
    ~RightDialogs() override { Dialogs().rightsRelay.to = &Dialogs().rights; }

    TUser* User(const std::string& key) { return dynamic_cast<TUser*>(Find(TUser::UsersGid, keys.at(key))); }
    //! A right put into a user's rights group on the server.
    std::uint32_t PutRight(const std::string& owner, std::int64_t rights, std::int64_t object, int wnd) {
        return OnServer([&](sim::Server& s) {
            const sim::Object& user = *s.store().Find(keys.at(owner));
            const sim::TypeDef& t = *s.store().catalogue().Find(TRight::Type);
            sim::Values v = sim::Catalogue::Blank(t);
            v.SetInt(t, t.Find("Rights"), rights);
            v.SetInt(t, t.Find("ObjectId"), object);
            v.SetInt(t, t.Find("ObjWndType"), wnd);
            return s.exchange().Put(TRight::Type, static_cast<std::uint32_t>(user.Int("RightsGroupId")), v).id;
        });
    }
    std::int64_t RightsOnServer(std::uint32_t id) {
        return OnServer([&](sim::Server& s) { return s.store().Find(id) ? s.store().Find(id)->Int("Rights") : -1; });
    }
    bool BoxSays(std::size_t n, const std::string& text) const {
        return boxes.shown.size() > n && boxes.shown[n].text.find(text) != std::string::npos;
    }

    ScriptedForm form, objectForm;
    TRightDlgModel model{form, Dialogs().right};
    TRtObjectDlgModel objects{objectForm, model};
};

TEST_F(RightDialogs, TheStaffGrantChangeAndRemoveATradersRight) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    TUser* trader = User("trader");
    ASSERT_TRUE(trader && trader->RightsGroup);
    // The first kind is the markets; the test market has one.
    objectForm.script = {{[](TFormValues& v) { v.choices["ObjList"] = 0; }}};
    form.script = {{[](TFormValues& v) {
        v.choices["View"] = 1;
        v.choices["Modify"] = 1;
        v.checks["Bit5"] = true;
        v.checks["Bit7"] = true;
    }}};
    EXPECT_EQ(objects.ShowModal(*trader), 1);
    EXPECT_EQ(objectForm.lists["ObjList"], std::vector<std::string>{"SHARES"});
    ASSERT_TRUE(RunUntil([&] { return trader->RightsGroup->GetCount() == 1; }));
    auto* right = dynamic_cast<TRight*>(trader->RightsGroup->Item(0));
    ASSERT_NE(right, nullptr);
    const std::uint32_t id = right->ObjID;
    EXPECT_EQ(static_cast<std::uint8_t>(right->RightsByte), 0x65);
    EXPECT_EQ(right->ObjectId, keys.at("market"));
    EXPECT_EQ(right->ObjWndType, 1);
    // A trader's byte is the long's second.
    EXPECT_EQ(RightsOnServer(id), 0x6500);

    const std::size_t frames = RequestFrames();
    form.script = {{}};
    EXPECT_EQ(model.ShowModal(*right), 1);
    EXPECT_EQ(RequestFrames(), frames);

    form.script = {{[](TFormValues& v) { v.checks["Bit7"] = false; }}};
    EXPECT_EQ(model.ShowModal(*right), 1);
    ASSERT_TRUE(RunUntil([&] { return static_cast<std::uint8_t>(right->RightsByte) == 0x25; }));
    EXPECT_EQ(RightsOnServer(id), 0x2500);
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts().front();
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});

    ProtocolServices()->ProcDelAction(*right);
    ASSERT_TRUE(RunUntil([&] { return trader->RightsGroup->GetCount() == 0; }));
    EXPECT_EQ(RightsOnServer(id), -1);
}

TEST_F(RightDialogs, TheServersRefusalsComeBackAsTheirMessages) {
    PutRight("trader", 0x0500, keys.at("market"), 1);
    const std::uint32_t own = PutRight("oper", 1, 1, 0);
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    TUser* trader = User("trader");
    ASSERT_TRUE(trader && trader->RightsGroup);
    ASSERT_TRUE(RunUntil([&] { return trader->RightsGroup->GetCount() == 1; }));

    // A second right of the trader on the market.
    form.script = {{[](TFormValues& v) { v.choices["View"] = 2; }}};
    EXPECT_EQ(model.ShowNew(*trader, wtMarkets, keys.at("market")), 1);
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_TRUE(BoxSays(0, ServerErrorText(sim::kErrRightsExist))) << BoxTexts()[0];
    EXPECT_EQ(trader->RightsGroup->GetCount(), 1);

    // The terminal shows a user his own rights only; the server refuses
    // their removal too.
    TItem* mine = Find(static_cast<std::uint32_t>(OnServer([&](sim::Server& s) {
                           return s.store().Find(own)->gid;
                       })),
                       own);
    ASSERT_NE(mine, nullptr);
    ProtocolServices()->ProcDelAction(*mine);
    ASSERT_TRUE(RunUntil([&] { return boxes.shown.size() == 2; }));
    EXPECT_TRUE(BoxSays(1, ServerErrorText(sim::kErrOwnRights))) << BoxTexts()[1];
    EXPECT_EQ(RightsOnServer(own), 1);
}

TEST_F(RightDialogs, ARightsSetTheObjectTakesNotIsRefusedAndALeftoverStays) {
    // A view level no entry stands for and the bit never set: the level
    // opens as "Not Defined" and goes back so, the bit stays, and the
    // server lets the modify level change beside them.
    const std::uint32_t odd = PutRight("trader", 0x8700, keys.at("market"), 1);
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    TUser* trader = User("trader");
    ASSERT_TRUE(trader && trader->RightsGroup);
    ASSERT_TRUE(RunUntil([&] { return trader->RightsGroup->GetCount() == 1; }));
    auto* right = dynamic_cast<TRight*>(trader->RightsGroup->Item(0));
    ASSERT_NE(right, nullptr);
    form.script = {{[](TFormValues& v) { v.choices["Modify"] = 2; }}};
    EXPECT_EQ(model.ShowModal(*right), 1);
    ASSERT_TRUE(RunUntil([&] { return RightsOnServer(odd) == 0x8800; }));
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts().front();

    // "Managing" is a right on a market; on an instrument the dialog does
    // not offer it, and the server refuses it from anyone who sends it.
    TItemPtr made = TItemReg::NewItem(TRight::Type, 0, trader->RightsGroup);
    auto* managing = dynamic_cast<TRight*>(made.get());
    ASSERT_NE(managing, nullptr);
    managing->RightsByte = 0x25;
    managing->ObjectId = keys.at("instr");
    managing->ObjWndType = 4;
    ProtocolServices()->ProcCrtAction(std::move(made), {});
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_TRUE(BoxSays(0, Str(832))) << BoxTexts()[0];
    EXPECT_EQ(ServerErrorText(sim::kErrRightsSet), Str(832));
    EXPECT_EQ(trader->RightsGroup->GetCount(), 1);
    EXPECT_EQ(RightsOnServer(odd), 0x8800);
}

TEST_F(RightDialogs, TheServerRefusesATraderGrantingRights) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    TItem* firm = Find(4, keys.at("firm"));
    ASSERT_NE(firm, nullptr);
    // Nothing is the trader's to set; the OK sends a right all the same.
    form.script = {{}};
    EXPECT_EQ(model.ShowNew(*firm, wtMarkets, keys.at("market")), 1);
    EXPECT_FALSE(form.state.Enabled("View"));
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_TRUE(BoxSays(0, ServerErrorText(sim::kErrNoRights))) << BoxTexts()[0];
}

TEST_F(RightDialogs, TheOperatorsEmergencyStopFollowsHisRight) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    const auto mayStop = [this] {
        const TSession& s = terminal->protocol.Session();
        return HoldsStopRight(s.RootGroups.FindUserByNick(s.State.LoginNick));
    };
    EXPECT_FALSE(mayStop());
    // A right on the main board of another byte does not let him.
    const std::uint32_t viewOnly = PutRight("oper", 5, 1, 0);
    const std::uint32_t stop = PutRight("oper", 1, 4, 0);
    ASSERT_TRUE(RunUntil(mayStop));
    OnServer([&](sim::Server& s) {
        s.exchange().Remove(stop);
        return 0;
    });
    ASSERT_TRUE(RunUntil([&] { return !mayStop(); }));
    EXPECT_EQ(RightsOnServer(viewOnly), 5);
}

// The demo's rights as the operator loads them: each owner's byte of the
// long, whatever the other bytes hold, and his own right to stop trading.
class DemoRights : public E2eTest {
protected:
    void SetUp() override { SetUpDemo(); }
    std::uint8_t FirstRight(std::uint32_t gid, const std::string& key) {
        const TItem* owner = Find(gid, keys.at(key));
        const TItemGroup* rights = nullptr;
        if (const auto* user = dynamic_cast<const TUser*>(owner)) rights = user->RightsGroup;
        if (const auto* firm = dynamic_cast<const TFirm*>(owner)) rights = firm->RightsGroup;
        if (!rights || rights->GetCount() == 0) return 0xEE;
        return static_cast<std::uint8_t>(static_cast<const TRight*>(rights->Item(0))->RightsByte);
    }
};

TEST_F(DemoRights, EachOwnerReadsItsOwnByte) {
    ASSERT_TRUE(terminal->LogIn("oper", "oper"));
    ASSERT_TRUE(RunUntil([&] { return FirstRight(4, "alfa") != 0xEE && FirstRight(5, "trader2") != 0xEE; }));
    EXPECT_EQ(FirstRight(5, "trader"), 0x05);
    EXPECT_EQ(FirstRight(5, "trader2"), 0x05);  // the long is 0x7F0005FF
    EXPECT_EQ(FirstRight(5, "conf"), 0x05);
    EXPECT_EQ(FirstRight(4, "alfa"), 0x05);
    const TSession& s = terminal->protocol.Session();
    EXPECT_TRUE(HoldsStopRight(s.RootGroups.FindUserByNick("oper")));
}

}  // namespace
}  // namespace e2e
