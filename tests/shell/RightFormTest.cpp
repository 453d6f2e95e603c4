// The rights dialogs' forms over their named controls: a radio group shows
// the model's entries and none chosen when the model says so, a click on
// one reaches the model at once; a kind clicked lists its objects anew, and
// a double click on an object is OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

#include "admin/RightDlgs.h"

namespace {

// Drives the two rights dialogs through their named Qt controls, with small handlers in the
// model's place. Setup gives a form its captions and visibility, the entries of its groups and the
// values chosen; Exec then runs it modally and passes each change to the handler's Changed. As
// Exec blocks, the user's clicks are queued on a zero timer beforehand and run inside its event
// loop. Heard only notes the names, while Kinds calls Setup again from within Changed.
class Heard final : public IFormHandler {
public:
    void Changed(const std::string& name, TFormValues&, TFormState&) override { heard.push_back(name); }
    std::vector<std::string> heard;
};

TEST(RightForm, ShowsTheLevelsEntriesAndNoneChosenAndHearsAClick) {
    std::unique_ptr<TValueForm> form = MakeRightForm();
    TFormState state;
    state.SetCaption("View", "View Rights");
    state.SetCaption("ObjName", "<b>SHARES</b>");
    state.SetCaption("Bit7", "Транзитные приказы");
    state.Show("Bit6", false);
    form->Setup(state, {{"View", {"Not Defined", "Visible", "Not Visible"}}, {"Modify", {"Not Defined", "Enabled"}}},
                {{}, {{"Bit7", true}}, {{"View", -1}, {"Modify", 1}}});
    // Qt reports a child as visible only when its window is shown, so this comes before the
    // isVisible checks.
    form->show();
    auto* view = form->findChild<QGroupBox*>("View");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), "View Rights");
    // A button is named after its group and the entry's index: View0 is "Not Defined", View2 "Not
    // Visible".
    for (const char* name : {"View0", "View1", "View2"}) {
        auto* button = form->findChild<QRadioButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_FALSE(button->isChecked()) << name;
    }
    EXPECT_TRUE(form->findChild<QRadioButton*>("Modify1")->isChecked());
    EXPECT_EQ(form->Values().Choice("View"), -1);
    EXPECT_FALSE(form->findChild<QCheckBox*>("Bit6")->isVisible());
    EXPECT_EQ(form->findChild<QCheckBox*>("Bit7")->text(), "Транзитные приказы");
    auto* name = form->findChild<QLabel*>("ObjName");
    // With plain text the tags in an object's name are shown as typed; Qt's automatic format would
    // make them bold.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), "<b>SHARES</b>");

    Heard model;
    QTimer::singleShot(0, form.get(), [&] {
        form->findChild<QRadioButton*>("View2")->click();
        form->accept();
    });
    EXPECT_EQ(form->Exec(model), 1);
    // The model hears the group's name, not the button's, and hears it once; accepting adds
    // nothing.
    EXPECT_EQ(model.heard, std::vector<std::string>{"View"});
    EXPECT_EQ(form->Values().Choice("View"), 2);

    // A right with two entries hides the third.
    form->Setup(state, {{"View", {"Not Defined", "Visible"}}}, {{}, {}, {{"View", 0}}});
    EXPECT_FALSE(form->findChild<QRadioButton*>("View2")->isVisible());
    // The new Setup replaces the choice the click left, moving View from 2 back to 0.
    EXPECT_TRUE(form->findChild<QRadioButton*>("View0")->isChecked());
}

// Lists the kind's objects anew, as the object choice's model does.
class Kinds final : public IFormHandler {
public:
    explicit Kinds(IFormView& view) : view_(view) {}
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override {
        // Only a change of kind relists; answering one of ObjList too would throw away the row
        // just chosen.
        if (name != "ObjType") return;
        // A row number means nothing in another list: row 1 is BONDS among the markets but BETA
        // among the firms.
        values.choices["ObjList"] = -1;
        // The values already hold the new kind when Changed is called, so 1 picks the firms and 0
        // the markets.
        view_.Setup(state, {{"ObjType", {"Market", "Firms"}}, {"ObjList", values.Choice("ObjType") ? firms : markets}},
                    values);
    }
    std::vector<std::string> markets{"SHARES", "BONDS"}, firms{"ALFA", "BETA", "GAMMA"};

private:
    IFormView& view_;
};

TEST(RtObjectForm, AKindClickedListsItsObjectsAndADoubleClickIsOk) {
    std::unique_ptr<TValueForm> form = MakeRtObjectForm();
    Kinds kinds(*form);
    form->Setup({}, {{"ObjType", {"Market", "Firms"}}, {"ObjList", kinds.markets}}, {{}, {}, {{"ObjType", 0}}});
    form->show();
    int listed = 0;
    QTimer::singleShot(0, form.get(), [&] {
        form->findChild<QRadioButton*>("ObjType1")->click();
        auto* list = form->findChild<QListWidget*>("ObjList");
        // Counted right after the click: three firms in place of two markets show that the
        // relisting was done within it.
        listed = list->count();
        list->setCurrentRow(2);
        // Nothing here calls accept, so Exec returning 1 comes from the double click alone.
        Q_EMIT list->itemDoubleClicked(list->item(2));
    });
    EXPECT_EQ(form->Exec(kinds), 1);
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(form->Values().Choice("ObjType"), 1);
    EXPECT_EQ(form->Values().Choice("ObjList"), 2);
    EXPECT_TRUE(form->findChild<QRadioButton*>("ObjType1")->isChecked());
}

}  // namespace
