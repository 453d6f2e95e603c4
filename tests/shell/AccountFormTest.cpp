// The account dialogs' forms over their named controls: what the user
// types, clicks and chooses reaches the model at once and its answer is
// shown; a control the model hides keeps its room, so nothing moves while
// the user works; a text from the server is shown as plain text; the trade
// account's controls stand as its form has them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "admin/AccountDlgs.h"
#include "admin/OrganDlg.h"

namespace {

// Echoes the edit into its label and hides the limit when its switch is off.
class Echo final : public IFormHandler {
public:
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override {
        heard.push_back(name);
        if (name == "InPos") state.SetCaption("L_InPos", "=" + values.Text("InPos"));
        if (name == "UseBuyLimit") state.Show("BuyLimit", values.Checked("UseBuyLimit"));
        if (name == "Firm") values.texts["Name"] = "_firm" + std::to_string(values.Choice("Firm")) + "_";
    }
    std::vector<std::string> heard;
};

TEST(AccountForm, TellsTheModelAndShowsItsAnswerWithoutMovingAnything) {
    std::unique_ptr<TValueForm> form = MakeCashAccForm();
    TFormState state;
    state.SetCaption("L_Firm", "<b>Фирма</b>");
    state.Show("BuyLimit", true);
    form->Setup(state, {{"Firm", {"ALFA", "BETA"}}, {"MarktType", {"a", "b", "c"}}},
                {{{"InPos", "1"}}, {{"UseBuyLimit", true}}, {{"Firm", -1}, {"MarktType", 0}}});
    form->show();
    Echo echo;
    // Exec runs its loop; the clicks come from inside it.
    std::vector<std::string> typed;
    QRect opLimit;
    QTimer::singleShot(0, form.get(), [&] {
        auto* inPos = form->findChild<QLineEdit*>("InPos");
        inPos->setFocus();
        inPos->selectAll();
        QTest::keyClicks(inPos, "25,5");
        opLimit = form->findChild<QLineEdit*>("OPLimit")->geometry();
        form->findChild<QCheckBox*>("UseBuyLimit")->click();
        auto* firm = form->findChild<QComboBox*>("Firm");
        firm->setCurrentIndex(1);
        Q_EMIT firm->activated(1);
        typed.push_back(form->Values().Text("InPos"));
        typed.push_back(form->findChild<QLabel*>("L_InPos")->text().toStdString());
        typed.push_back(form->Values().Text("Name"));
        EXPECT_FALSE(form->findChild<QLineEdit*>("BuyLimit")->isVisible());
        EXPECT_EQ(form->findChild<QLineEdit*>("OPLimit")->geometry(), opLimit);
        form->reject();
    });
    EXPECT_EQ(form->Exec(echo), 2);
    // An amount is a plain edit: it holds what is typed.
    EXPECT_EQ(typed, (std::vector<std::string>{"25,5", "=25,5", "_firm1_"}));
    EXPECT_EQ(echo.heard.back(), "Firm");
    EXPECT_EQ(echo.heard[echo.heard.size() - 2], "UseBuyLimit");
    auto* label = form->findChild<QLabel*>("L_Firm");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>Фирма</b>");
}

// The trade account's ID takes twelve characters typed. A longer ID the
// organisation gives is shown whole, never cut, and the limit comes back as
// the user shortens it.
TEST(AccountForm, TheIdTakesTwelveTypedAndShowsALongerGivenOneWhole) {
    std::unique_ptr<TValueForm> form = MakeTrdAccForm();
    form->Setup({}, {}, {{{"Name", "_RN-1001_"}}, {}, {}});
    form->show();
    auto* id = form->findChild<QLineEdit*>("Name");
    ASSERT_NE(id, nullptr);
    id->setFocus();
    id->end(false);
    QTest::keyClicks(id, "ABCDEF");
    EXPECT_EQ(form->Values().Text("Name"), "_RN-1001_ABC");

    form->Setup({}, {}, {{{"Name", "_KZ0123456789_"}}, {}, {}});
    EXPECT_EQ(form->Values().Text("Name"), "_KZ0123456789_");
    id->end(false);
    QTest::keyClick(id, Qt::Key_Backspace);
    QTest::keyClicks(id, "XY");
    EXPECT_EQ(form->Values().Text("Name"), "_KZ0123456789") << "no more than the text it had";
    QTest::keyClick(id, Qt::Key_Backspace);
    QTest::keyClick(id, Qt::Key_Backspace);
    QTest::keyClicks(id, "XY");
    EXPECT_EQ(form->Values().Text("Name"), "_KZ01234567X") << "twelve again";
}

// The trade account's code lists stand without labels of their own; the
// settlement flag stands in its titled group.
TEST(AccountForm, TheTradeAccountsCodeListsStandUnlabelledAndTheSettlementFlagInItsGroup) {
    std::unique_ptr<TValueForm> form = MakeTrdAccForm();
    form->show();
    for (const char* list : {"ACCKIND", "HOLDTYPE", "ACCTYPE", "SECO", "STAT"}) {
        SCOPED_TRACE(list);
        EXPECT_NE(form->findChild<QComboBox*>(list), nullptr);
        EXPECT_EQ(form->findChild<QLabel*>(QString("L_") + list), nullptr);
    }
    auto* group = form->findChild<QGroupBox*>("GroupBox3");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Параметры Т+2");
    EXPECT_NE(group->findChild<QCheckBox*>("posMSPD"), nullptr);
}

// The organisation's two settlement flags stand together in their titled
// group, with no label of their own beside them.
TEST(AccountForm, TheOrganisationsSettlementFlagsStandInTheirGroup) {
    std::unique_ptr<TValueForm> form = MakeOrganForm();
    form->show();
    auto* group = form->findChild<QGroupBox*>("GroupBox3");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Параметры Т+2");
    for (const char* flag : {"Unfair", "posMSPD"}) EXPECT_NE(group->findChild<QCheckBox*>(flag), nullptr) << flag;
    EXPECT_EQ(form->findChild<QLabel*>("L_T2"), nullptr);
    // Tab goes through the group where its boxes stood, not after the buttons.
    const auto nextTab = [](QWidget* w) {
        do w = w->nextInFocusChain();
        while (!(w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)));
        return w;
    };
    auto* access = form->findChild<QCheckBox*>("AccessDeny");
    ASSERT_NE(access, nullptr);
    std::vector<std::string> order;
    for (QWidget* w = nextTab(access); order.size() < 4; w = nextTab(w)) order.push_back(w->objectName().toStdString());
    EXPECT_EQ(order, (std::vector<std::string>{"Internet", "IFirm", "Unfair", "posMSPD"}));
}

TEST(AccountForm, FocusSelectsAnEditsText) {
    std::unique_ptr<TValueForm> form = MakePosAccForm();
    form->Setup({}, {}, {{{"InPos", "12.50"}}, {}, {}});
    form->show();
    QApplication::setActiveWindow(form.get());
    form->Focus("InPos");
    EXPECT_EQ(form->findChild<QLineEdit*>("InPos")->selectedText(), "12.50");
}

}  // namespace
