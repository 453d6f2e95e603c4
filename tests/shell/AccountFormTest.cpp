// The account dialogs' forms over their named controls: what the user
// types, clicks and chooses reaches the model at once and its answer is
// shown; a control the model hides keeps its room, so nothing moves while
// the user works; a text from the server is shown as plain text.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "admin/AccountDlgs.h"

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
    // A comma typed in a number is its point.
    EXPECT_EQ(typed, (std::vector<std::string>{"25.5", "=25.5", "_firm1_"}));
    EXPECT_EQ(echo.heard.back(), "Firm");
    EXPECT_EQ(echo.heard[echo.heard.size() - 2], "UseBuyLimit");
    auto* label = form->findChild<QLabel*>("L_Firm");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>Фирма</b>");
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
