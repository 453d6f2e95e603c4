// The currency dialog's model: a new currency's create request, a change
// of what was edited and nothing for an OK that changed nothing, the names
// the staff's alone, a rate that is no number refused, a currency gone
// while the form was up.
#include "admin/model/CurrDlgModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Packet.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Currency.h"
#include "market/MarketClasses.h"
#include "tests/admin/FormScript.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/MarketLetters.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SessionState.h"
#include "tests/support/ContextSession.h"

namespace {

using marketletters::ObjectFrame;

using formscript::ScriptedForm;
using formscript::Step;

// One showing: the texts the user leaves in the form (none: as shown), the
// button and what happens meanwhile.
Step Typed(std::optional<TCurrTexts> texts = std::nullopt, int result = 1, std::function<void()> during = nullptr) {
    // The step runs later, inside ShowModal, so the texts are copied into the lambda and do not
    // refer to the parameter. Without texts the type callback stays unset and the form keeps what
    // the model showed. Result 1 stands for OK and 2 for Cancel.
    Step step;
    if (texts)
        step.type = [t = *texts](TFormValues& v) {
            v.texts["Name"] = t.name;
            v.texts["FullNameRus"] = t.fullNameRus;
            v.texts["FullNameEng"] = t.fullNameEng;
            v.texts["UstKurs"] = t.rate;
        };
    step.result = result;
    step.during = std::move(during);
    return step;
}

// The administration provider whose currency binding is the model's, over
// the fakes of every other dialog.
class CurrencyDialogs final : public IAdminDialogs {
public:
    // The references are set before InstallPart publishes this object, because members are
    // initialised in declaration order. The provider that was there is kept so that the destructor
    // can put it back.
    CurrencyDialogs(TCurrDlgModel& model, IAdminDialogs& others)
        : model_(model), others_(others), previous_(InstallPart(&TSessionParts::AdminDialogs, this)) {}
    ~CurrencyDialogs() override { InstallPart(&TSessionParts::AdminDialogs, previous_); }
    const TInstrDlgBinding& InstrDlg() const override { return others_.InstrDlg(); }
    const TCurrDlgBinding& CurrDlg() const override { return model_.Binding(); }
    const TDepoMsgDlgBinding& DepoMsgDlg() const override { return others_.DepoMsgDlg(); }
    const TUserDlgBinding& UserDlg() const override { return others_.UserDlg(); }
    const TMpriceDlgBinding& MpriceDlg() const override { return others_.MpriceDlg(); }
    const TOrganDlgBinding& OrganDlg() const override { return others_.OrganDlg(); }
    const TFirmDlgBinding& FirmDlg() const override { return others_.FirmDlg(); }
    const TRightDlgBinding& RightDlg() const override { return others_.RightDlg(); }
    const TSchedDlgBinding& SchedDlg() const override { return others_.SchedDlg(); }
    // The other dialogs are not part of these tests, so opening one does nothing. Only ShowCurrDlg
    // below leads to the model under test.
    void ShowInstrDlg(TItem*, std::uint16_t) override {}
    void ShowRtSelectDlg(TItem&) override {}
    void ShowCurrDlg(TItem* currency) override { model_.ShowModal(currency); }
    void ShowDepoMsgDlg(TItem&) override {}
    void ShowUserDlg(TItem*) override {}
    void ShowOrganDlg(TItem*, bool) override {}
    void ShowFirmDlg(TItem*) override {}
    void ShowRightDlg(TItem&) override {}
    void ShowRtObjectDlg(TItem&) override {}
    void ShowSchedDlg(TItem&) override {}
    void ShowMpriceDlg(TItem*) override {}

private:
    TCurrDlgModel& model_;
    IAdminDialogs& others_;
    IAdminDialogs* previous_;
};

// Runs the dialog model against a scripted form and a recording protocol, with currencies in group
// 8. A test sets view.script, calls ShowModal, and then reads what the form was given, which boxes
// appeared and which requests were sent.
class CurrModel : public ::testing::Test {
protected:
    //! The session that holds the user's kind.
    testenv::ContextSession ownSession_;
    void SetUp() override {
        // The tests compare message texts in English, so the language is switched here and set
        // back to 1 in TearDown.
        LangRus = 0;
        // An operator counts as staff and may edit the names; the test of other users replaces
        // this kind.
        testenv::SetUserType(utOperator);
        const TItemClassUnit units[] = {RegisterReferenceClasses};
        RegisterItemClasses(units, {});
        TItemReg::DefineAllOptions();
        currencies_ = new TItemGroup(8, wtCurrencies, nullptr);
    }
    void TearDown() override {
        // Deleting the group takes the currencies the test created with it, while their classes
        // are still registered.
        delete currencies_;
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        ClearGroupPaths();
        testenv::SetUserType(utNone);
        LangRus = 1;
    }

    // The two full names are fixed, so a test that wants them unchanged has to type exactly these
    // texts again. The values follow the class's field order: short name, Russian name, English
    // name, rate.
    TCurr* Currency(std::uint32_t id, const std::string& name, double rate) {
        ObjectFrame f = ObjectFrame::Create(8, id, TCurr::Type);
        f.Text(name).Text("Доллар США").Text("US dollar").Double(rate);
        return dynamic_cast<TCurr*>(marketletters::ApplyObject(f.Body()));
    }
    //! The fields a change request carried, by their descriptor bits.
    std::vector<int> ChangedBits() const {
        // This expectation does not stop the test, so the empty case is handled below to avoid
        // indexing into nothing.
        EXPECT_EQ(protocol.changes.size(), 1u);
        return protocol.changes.empty() ? std::vector<int>{} : protocol.changes[0].bits;
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    marketfakes::Host host;
    marketfakes::Protocol protocol;
    // The order of these members matters: the model holds a reference to the view, and the
    // provider holds references to the model and to the fake dialogs. Each must be declared after
    // what it uses, and is then destroyed before it.
    ScriptedForm view;
    TCurrDlgModel model{view};
    CurrencyDialogs currencyDialogs{model, dialogs};

private:
    TItemGroup* currencies_ = nullptr;
};

TEST_F(CurrModel, ANewCurrencyIsCreatedWithItsFourFields) {
    view.script = {Typed(TCurrTexts{"EUR", "Евро", "Euro", "1 234.5"})};
    EXPECT_EQ(model.ShowModal(nullptr), 1);
    // A new currency's short name is typed first; the staff type the names.
    EXPECT_TRUE(view.state.Enabled("Name"));
    EXPECT_TRUE(view.state.Enabled("FullNameRus"));
    EXPECT_TRUE(view.state.Enabled("FullNameEng"));
    // For a new currency the form starts on the short name, which is open for typing only in this
    // case.
    EXPECT_EQ(view.focus, "Name");
    EXPECT_EQ(view.state.Caption("form"), Str(482));
    EXPECT_EQ(view.state.Caption("L_Name"), Str(204));
    ASSERT_EQ(protocol.creates.size(), 1u);
    EXPECT_EQ(protocol.creates[0].gid, 8u);
    EXPECT_EQ(protocol.creates[0].type, TCurr::Type);
    const auto& body = protocol.creates[0].body;
    TData block = TData::FromBody(body.data(), body.size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    // The mask comes first in the body and has to be read before the fields. Each read moves the
    // packet on, so the checks below also fix the order of the four fields.
    packet.GetMask(mask);
    EXPECT_EQ(packet.GetText(), "EUR");
    EXPECT_EQ(packet.GetText(), "Евро");
    EXPECT_EQ(packet.GetText(), "Euro");
    // The rate shown is the rate sent, digit groups and all.
    EXPECT_DOUBLE_EQ(packet.GetDouble(), 1234.5);
}

// OK still returns 1 when nothing was edited, but no request goes out. The rate is shown with four
// decimals, so this also shows that "450.5000" read back from the form counts as the same value as
// 450.5.
TEST_F(CurrModel, AnUntouchedOkSendsNothing) {
    TCurr* usd = Currency(5, "USD", 450.5);
    view.script = {Typed()};
    EXPECT_EQ(model.ShowModal(usd), 1);
    EXPECT_FALSE(view.state.Enabled("Name"));
    // The short name is locked for an existing currency, so the focus goes to the first field the
    // staff can edit.
    EXPECT_EQ(view.focus, "FullNameRus");
    EXPECT_EQ(view.shown.Text("Name"), "USD");
    EXPECT_EQ(view.shown.Text("UstKurs"), "450.5000");
    EXPECT_TRUE(protocol.changes.empty());
    EXPECT_TRUE(protocol.creates.empty());
}

TEST_F(CurrModel, AChangeCarriesWhatWasEdited) {
    TCurr* usd = Currency(5, "USD", 450.5);
    // The first showing has a comma in the rate and the second a point. Both also try to rename
    // the currency to "XXX", which must not reach the request.
    TCurrTexts texts{"XXX", "Доллар США", "US dollar", "451,25"};
    // A comma is no decimal point here: refused, shown again with the focus.
    view.script = {Typed(texts), Typed(TCurrTexts{"XXX", "Доллар США", "US dollar", "451.25"})};
    EXPECT_EQ(model.ShowModal(usd), 1);
    // One ShowModal call covers both showings: a refused number brings the form back instead of
    // ending the dialog.
    EXPECT_EQ(view.showings, 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Wrong number entered");
    EXPECT_EQ(view.focus, "UstKurs");
    // The short name is no part of a change.
    EXPECT_EQ(ChangedBits().size(), 1u);
    // The dialog only sends a request. The currency itself keeps the old rate, since no answer
    // from the server is applied in this test.
    EXPECT_EQ(usd->UstKurs, 450.5);
}

TEST_F(CurrModel, ANegativeRateGoesAsTyped) {
    TCurr* usd = Currency(5, "USD", 450.5);
    view.script = {Typed(TCurrTexts{"USD", "Доллар США", "US dollar", "-1.25"})};
    EXPECT_EQ(model.ShowModal(usd), 1);
    EXPECT_TRUE(boxes.shown.empty());
    // This must hold before the body is read: with the rate as the only field sent, the first
    // number in the packet is the rate.
    ASSERT_EQ(ChangedBits().size(), 1u);
    formscript::Body b(protocol.changes[0].body);
    EXPECT_DOUBLE_EQ(b.packet.GetDouble(), -1.25);
}

TEST_F(CurrModel, OthersThanTheStaffChangeTheRateAlone) {
    testenv::SetUserType(utTrader);
    TCurr* usd = Currency(5, "USD", 450.5);
    // The script writes new names into locked fields. The request still carries one field, so the
    // model leaves the names out for such a user even if the form hands back different ones.
    view.script = {Typed(TCurrTexts{"USD", "Иное", "Other", "452"})};
    EXPECT_EQ(model.ShowModal(usd), 1);
    EXPECT_FALSE(view.state.Enabled("FullNameRus"));
    EXPECT_FALSE(view.state.Enabled("FullNameEng"));
    // With the short name and both full names locked, the rate is the first field left to edit.
    EXPECT_EQ(view.focus, "UstKurs");
    EXPECT_EQ(ChangedBits().size(), 1u);
}

TEST_F(CurrModel, CancelAndAGoneCurrencySendNothing) {
    TCurr* usd = Currency(5, "USD", 450.5);
    // Cancel comes with edited texts, so the result shows that they are dropped and not merely
    // that nothing was typed.
    view.script = {Typed(TCurrTexts{"USD", "", "", "1"}, 2)};
    EXPECT_EQ(model.ShowModal(usd), 2);
    // The user presses OK, but the currency is deleted while the form is up. The model has to
    // notice this after the form closes, and from here on usd must not be used.
    view.script = {Typed(TCurrTexts{"USD", "", "", "1"}, 1, [] { FindGroup(8)->DeleteById(5, true); })};
    // The result is 2, as for Cancel, although the form returned 1, so a caller does not take the
    // edit as accepted.
    EXPECT_EQ(model.ShowModal(usd), 2);
    // One box over both runs: the plain cancel showed none, and the lost currency is the case that
    // is reported.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(821));
    EXPECT_TRUE(protocol.changes.empty());
}

}  // namespace
