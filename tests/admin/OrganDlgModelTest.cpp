// The organisation dialog's model: a new organisation with its details,
// a change of what was edited and nothing for an OK that changed nothing,
// the central depository's query sent as a change of its code alone, and
// the code's checks; a broker's firm gone leaves the organisation with none,
// and an organisation gone while the form is up sends nothing.
#include "admin/model/OrganDlgModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Firms.h"
#include "market/MarketClasses.h"
#include "market/Organs.h"
#include "tests/admin/FormScript.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SessionState.h"
#include "tests/support/ContextSession.h"

namespace {

using formscript::ScriptedForm;
using formscript::Step;

// Joins both registrations in one unit, because an organisation refers to its broker's firm and
// the dialog lists the firms.
void RegisterForOrgans() {
    RegisterFirmClasses();
    RegisterOrganClasses();
}

// Sets up an operator's session with two firms and no organisation. Each test adds its own through
// Organ, drives the form by script and reads what the protocol was asked to send.
class OrganModel : public ::testing::Test {
protected:
    //! The session that holds the user's kind.
    testenv::ContextSession ownSession_;
    void SetUp() override {
        LangRus = 0;
        testenv::SetUserType(utOperator);
        const TItemClassUnit units[] = {RegisterForOrgans};
        RegisterItemClasses(units, {});
        TItemReg::DefineAllOptions();
        // New organisations must be created in group 3. Firms 41 and 42 are the only ones there,
        // which makes any other number a firm that is gone.
        organs_ = new TItemGroup(3, wtOrgans, nullptr);
        firms_ = new TItemGroup(4, wtFirms, nullptr);
        Firm(41, "ALFA");
        Firm(42, "BETA");
    }
    void TearDown() override {
        // Both groups go before the class registry is released, while the classes of their items
        // are still known.
        delete organs_;
        delete firms_;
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
    void DropOrgan(std::uint32_t id) { organs_->DeleteById(id, true); }
    void Firm(std::uint32_t id, const std::string& nick) { Add<TFirm>(*firms_, id)->NickName = nick; }
    // Always makes number 31, the one DropOrgan is called with. The firm is stored by number and
    // unchecked, so 99 gives an organisation whose broker no longer exists.
    TOrgan* Organ(std::int32_t brokerFirm) {
        auto* o = Add<TOrgan>(*organs_, 31);
        o->OrganName = "Alpha Invest";
        o->BankAcc = "0001";
        o->DepoAcc = "AI002";
        o->Internet = 1;
        o->BrokerFirmId = brokerFirm;
        return o;
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    marketfakes::Protocol protocol;
    ScriptedForm form;
    // Declared after the form and the dialog binding it is given, so that both outlast it.
    TOrganDlgModel model{form, dialogs.organ};

private:
    TItemGroup* organs_ = nullptr;
    TItemGroup* firms_ = nullptr;
};

TEST_F(OrganModel, ANewOrganisationIsCreatedWithItsDetails) {
    form.script = {{[](TFormValues& v) {
        v.texts["Name"] = "ТОО Гамма";
        v.texts["Address"] = "Алматы";
        v.texts["BankAcc"] = "123";
    }}};
    // No organisation given means a new one: OK leads to a create instead of a change.
    EXPECT_EQ(model.ShowModal(nullptr, false), 1);
    EXPECT_TRUE(form.state.Visible("Name"));
    EXPECT_FALSE(form.state.Visible("SearchName"));
    EXPECT_FALSE(form.state.Visible("Internet"));
    EXPECT_EQ(form.focus, "Name");
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 3u);
    const auto& body = protocol.creates[0].body;
    TData block = TData::FromBody(body.data(), body.size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    // The mask comes before the values and has to be read off first. The texts then follow in the
    // order name, address, bank account.
    packet.GetMask(mask);
    EXPECT_EQ(packet.GetText(), "ТОО Гамма");
    EXPECT_EQ(packet.GetText(), "Алматы");
    EXPECT_EQ(packet.GetText(), "123");
}

TEST_F(OrganModel, AnEditSendsWhatChangedAndAnUntouchedOkNothing) {
    TOrgan* organ = Organ(41);
    // An empty step is an OK with nothing touched. It still returns 1, but no change may go out.
    form.script = {{}};
    EXPECT_EQ(model.ShowModal(organ, false), 1);
    EXPECT_EQ(form.shown.Text("Name"), "Alpha Invest");
    // Guards the index below: with nothing chosen the value is -1, which as a size_t would point
    // far outside the list.
    ASSERT_GE(form.shown.Choice("IFirm"), 0);
    EXPECT_EQ(form.lists["IFirm"][static_cast<std::size_t>(form.shown.Choice("IFirm"))], "ALFA");
    EXPECT_TRUE(protocol.changes.empty());
    form.script = {{[](TFormValues& v) { v.texts["Address"] = "Астана"; }}};
    EXPECT_EQ(model.ShowModal(organ, false), 1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    EXPECT_EQ(protocol.changes[0].bits.size(), 1u);
}

TEST_F(OrganModel, ABrokersFirmGoneLeavesNone) {
    // No firm has number 99, so the list has nothing to choose.
    TOrgan* organ = Organ(99);
    form.script = {{[](TFormValues& v) { v.texts["Address"] = "Астана"; }}};
    EXPECT_EQ(model.ShowModal(organ, false), 1);
    EXPECT_EQ(form.shown.Choice("IFirm"), -1);
    ASSERT_EQ(protocol.changes.size(), 1u);
    // The user edited the address only. The second bit is the broker's firm, which went from 99 to
    // 0 because nothing was chosen for it.
    EXPECT_EQ(protocol.changes[0].bits.size(), 2u);
    EXPECT_EQ(*dialogs.organ.BrokerFirmId, 0);
}

TEST_F(OrganModel, AnOrganisationDeletedWhileTheFormIsUpIsToldAndNothingSent) {
    // The details page and the depository's query alike.
    for (const bool query : {false, true}) {
        boxes.shown.clear();
        // Made anew in each round, since the step of the round before deleted it.
        TOrgan* organ = Organ(41);
        // Both pages get something to send, the address for the details and ten characters for the
        // query. Without the deletion either round would send a change, so the empty list at the
        // end is no accident.
        form.script = {{[](TFormValues& v) {
                            v.texts["Address"] = "Астана";
                            v.texts["SearchName"] = "AI002ABCDE";
                        },
                        {}, 1, [this] { DropOrgan(31); }}};
        // Not the 1 an accepted OK gives: the caller must not take the edit for sent.
        EXPECT_EQ(model.ShowModal(organ, query), 2) << query;
        ASSERT_EQ(boxes.shown.size(), 1u) << query;
        EXPECT_EQ(boxes.shown[0].text, Str(821)) << query;
    }
    EXPECT_TRUE(protocol.changes.empty());
}

struct QueryCase {
    const char* code;
    bool sent;
};

class OrganQuery : public OrganModel, public ::testing::WithParamInterface<QueryCase> {};

// The length is the one check: what may be typed is the edit's business.
TEST_P(OrganQuery, SendsTheCodeAloneWhenItHasTenCharacters) {
    // Replaces the operator of the set-up: the query is open to a trader too.
    testenv::SetUserType(utTrader);
    TOrgan* organ = Organ(41);
    form.script = {{[](TFormValues& v) { v.texts["SearchName"] = GetParam().code; }}};
    model.ShowModal(organ, true);
    // The search field starts with the organisation's own depository account, which the user goes
    // on typing from.
    EXPECT_EQ(form.shown.Text("SearchName"), "AI002");
    EXPECT_TRUE(form.state.Visible("SearchName"));
    EXPECT_FALSE(form.state.Visible("Name"));
    ASSERT_EQ(protocol.changes.size(), GetParam().sent ? 1u : 0u);
    // A refusal leaves the focus on the code for correction, and there is no letter to decode
    // after it.
    if (!GetParam().sent) {
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, Str(855));
        EXPECT_EQ(form.focus, "SearchName");
        return;
    }
    // One bit: the other details of the organisation stay out of the query.
    EXPECT_EQ(protocol.changes[0].bits.size(), 1u);
    TData block = TData::FromBody(protocol.changes[0].body.data(), protocol.changes[0].body.size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    packet.GetMask(mask);
    EXPECT_EQ(packet.GetText(), GetParam().code);
}

// Length is counted in characters, not bytes: "ЖЖ002ABCDE" has ten characters in twelve bytes of
// UTF-8 and is sent, "ЖЖ002ABCD" has nine in eleven and is refused. The cases of 9 and 11
// characters hold the limit from both sides; small letters and a hyphen pass.
INSTANTIATE_TEST_SUITE_P(Codes, OrganQuery,
                         ::testing::Values(QueryCase{"AI002ABCDE", true}, QueryCase{"0123456789", true},
                                           QueryCase{"AI002ABCD", false}, QueryCase{"AI002ABCDEF", false},
                                           QueryCase{"ai002abcde", true}, QueryCase{"AI002-BCDE", true},
                                           QueryCase{"ЖЖ002ABCDE", true}, QueryCase{"ЖЖ002ABCD", false}));

}  // namespace
