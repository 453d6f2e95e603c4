// The user dialog's form: its kinds are a titled group of radio buttons made
// from the model's list, a click on one is told to the model at once and
// its answer shown, a button the model disables cannot be chosen, no button
// checked is a choice too, and nothing moves while the kind changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "admin/UserDlg.h"

namespace {

// Shows the firm only for the first two kinds.
class Kinds final : public IFormHandler {
public:
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override {
        heard.push_back(name + "=" + std::to_string(values.Choice(name)));
        state.Show("Firm", values.Choice("UserType") < 2);
    }
    std::vector<std::string> heard;
};

TEST(UserForm, ItsKindsAreRadioButtonsThatTellTheModel) {
    std::unique_ptr<TValueForm> form = MakeUserForm();
    TFormState state;
    state.SetCaption("UserType", "User Type:");
    state.Enable("UserType4", false);
    const TFormLists lists{{"UserType", {"Trader", "Operator", "Confirmative", "i-Trader", "Broker", "Registrator"}},
                           {"Firm", {"ALFA"}}};
    form->Setup(state, lists, {{{"NickName", "petr"}}, {}, {{"UserType", 0}, {"Firm", 0}}});
    form->show();
    auto* group = form->findChild<QGroupBox*>("UserType");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "User Type:");
    ASSERT_NE(form->findChild<QRadioButton*>("UserType5"), nullptr);
    EXPECT_EQ(form->findChild<QRadioButton*>("UserType3")->text(), "i-Trader");
    EXPECT_TRUE(form->findChild<QRadioButton*>("UserType0")->isChecked());
    Kinds kinds;
    std::vector<int> chosen;
    QRect nick;
    QTimer::singleShot(0, form.get(), [&] {
        nick = form->findChild<QLineEdit*>("NickName")->geometry();
        form->findChild<QRadioButton*>("UserType3")->click();
        chosen.push_back(form->Values().Choice("UserType"));
        form->findChild<QRadioButton*>("UserType4")->click();
        chosen.push_back(form->Values().Choice("UserType"));
        EXPECT_FALSE(form->findChild<QComboBox*>("Firm")->isVisible());
        EXPECT_EQ(form->findChild<QLineEdit*>("NickName")->geometry(), nick);
        form->reject();
    });
    EXPECT_EQ(form->Exec(kinds), 2);
    EXPECT_EQ(chosen, (std::vector<int>{3, 3})) << "a disabled kind is not chosen";
    EXPECT_EQ(kinds.heard, std::vector<std::string>{"UserType=3"});
    // No kind checked: none of the buttons is.
    form->Setup(state, lists, {{}, {}, {{"UserType", -1}}});
    EXPECT_EQ(form->Values().Choice("UserType"), -1);
    EXPECT_FALSE(form->findChild<QRadioButton*>("UserType3")->isChecked());
}

}  // namespace
