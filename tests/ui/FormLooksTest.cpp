// The looks a model's form state gives the widgets, the program's colours
// on the screen, radio choices in the user's language, labels on a colour
// and the arrow pair.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/Str.h"
#include "ui/FormLooks.h"
#include "ui/QtControls.h"

namespace {

// Checks by parameter how a colour number becomes a QColor, then applies form states to a real
// form and reads the result back from its widgets. A state is filled by control name,
// ApplyFormState() finds the widgets by object name, and the tests look at text, palette, font and
// size policy. Several tests apply a second state to the same form, since what an earlier one set
// must be undone or left alone. The last tests take radio groups, labels and the arrow pair
// without the fixture.
struct ColorCase {
    std::uint32_t color;
    QColor expected;  // invalid: the palette's role below
    QPalette::ColorRole role;
};

class ColorOfCases : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorOfCases, ReadsBlueGreenRedAndTakesSystemColoursFromThePalette) {
    QPalette palette;
    // Three distinct colours of the test's own, so that a mix-up of roles shows and the desktop's
    // palette plays no part.
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::WindowText, QColor(4, 5, 6));
    palette.setColor(QPalette::ToolTipBase, QColor(7, 8, 9));
    const ColorCase& c = GetParam();
    // A default-made QColor is invalid, which picks the comparison with the palette. The role of a
    // plain colour case is not looked at.
    EXPECT_EQ(ColorOf(c.color, palette), c.expected.isValid() ? c.expected : palette.color(c.role));
}

// The low byte is red and the high one blue: 0x0000FF gives (255, 0, 0), and 0x008080 has blue 0,
// green 128 and red 128, so (128, 128, 0).
INSTANTIATE_TEST_SUITE_P(
    Colours, ColorOfCases,
    ::testing::Values(ColorCase{0x0000FF, QColor(255, 0, 0), {}}, ColorCase{0xFF0000, QColor(0, 0, 255), {}},
                      ColorCase{0x008080, QColor(128, 128, 0), {}}, ColorCase{0xFFFFFF, QColor(255, 255, 255), {}},
                      ColorCase{entrycolors::ButtonFace, {}, QPalette::Button},
                      ColorCase{entrycolors::WindowText, {}, QPalette::WindowText},
                      ColorCase{entrycolors::InfoBackground, {}, QPalette::ToolTipBase}));

// A form with one widget of each kind the state speaks of.
class FormStateTest : public ::testing::Test {
protected:
    // The members' initialisers have made the widgets before this body runs. The layout makes them
    // children of `form`, which deletes them. The form is shown because a child's isVisible() is
    // false while its parent is hidden.
    FormStateTest() {
        auto* layout = new QVBoxLayout(&form);
        for (QWidget* w : std::initializer_list<QWidget*>{label, button, group, memo, edit}) layout->addWidget(w);
        label->setObjectName("L_Price");
        button->setObjectName("Button4");
        group->setObjectName("Direction");
        memo->setObjectName("t_error");
        edit->setObjectName("Price");
        form.show();
    }
    // Reads the colour group the widget is in at the moment; for a disabled widget that is the
    // disabled one, so the tests about disabled controls name the group themselves.
    QColor Role(QWidget* w, QPalette::ColorRole role) const { return w->palette().color(role); }
    // The style's palette, which a reset control must come back to.
    QColor Standard(QPalette::ColorRole role) const { return form.style()->standardPalette().color(role); }

    QWidget form;
    QLabel* label = new QLabel("Цена:");
    QPushButton* button = new QPushButton("+ Подать");
    QGroupBox* group = new QGroupBox("Direction");
    QPlainTextEdit* memo = new QPlainTextEdit;
    QLineEdit* edit = new QLineEdit;
};

TEST_F(FormStateTest, ShownEnabledAndCaptionsGoToTheirWidgets) {
    TFormState state;
    state.Show("L_Price", false);
    state.Enable("Button4", false);
    state.SetCaption("Button4", "+ Изменить");
    state.SetCaption("Direction", "Направление");
    state.SetCaption("t_error", "Цена превышает лимит");
    // The name "form" means the form itself: its caption becomes the window title, while hiding it
    // has no effect.
    state.SetCaption("form", "Заявка");
    state.Show("form", false);
    // A name without a widget must be passed over, without stopping the rest of the state.
    state.Show("NoSuchControl", false);
    ApplyFormState(form, state);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(label->text(), "Цена:") << "no caption set: the design text stays";
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), "+ Изменить");
    EXPECT_EQ(group->title(), "Направление");
    // One SetCaption() serves different kinds of widget: the text of a button, the title of a
    // group, the contents of a memo.
    EXPECT_EQ(memo->toPlainText(), "Цена превышает лимит");
    EXPECT_EQ(form.windowTitle(), "Заявка");
    EXPECT_TRUE(form.isVisible()) << "the form itself is never hidden by its state";
}

TEST_F(FormStateTest, ColoursBoldAndReadOnlyAndTheirReturnToTheDefaults) {
    TFormState state;
    // Indexing the state by a name adds an entry for it, whose fields keep their defaults until
    // set.
    state["Price"].color = 0x0000FF;
    state["Price"].background = 0x00FFFF;
    state["Price"].bold = true;
    state["Price"].readOnly = true;
    state["L_Price"].color = 0x008000;
    state["Button4"].color = 0xFF0000;
    ApplyFormState(form, state);
    EXPECT_EQ(Role(edit, QPalette::Text), QColor(255, 0, 0)) << "an edit's letters are its text role";
    // 0x00FFFF has red and green full and blue 0, so yellow.
    EXPECT_EQ(Role(edit, QPalette::Base), QColor(255, 255, 0));
    EXPECT_TRUE(edit->font().bold());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(Role(label, QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(Role(button, QPalette::ButtonText), QColor(0, 0, 255)) << "a button's caption takes the colour";

    ApplyFormState(form, TFormState{});  // names not set: nothing changes
    EXPECT_TRUE(edit->isReadOnly());

    TFormState plain;
    // Indexing alone adds an entry with nothing set. Unlike a missing name, it takes the colours,
    // bold and read-only back to the defaults.
    plain["Price"];
    plain["L_Price"];
    ApplyFormState(form, plain);
    EXPECT_EQ(Role(edit, QPalette::Text), Standard(QPalette::Text));
    EXPECT_EQ(Role(edit, QPalette::Base), Standard(QPalette::Base));
    EXPECT_FALSE(edit->font().bold());
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(Role(label, QPalette::WindowText), Standard(QPalette::WindowText));
}

// A coloured control that is disabled writes as the style writes disabled
// controls: it must not look as if it took input.
TEST_F(FormStateTest, ADisabledControlKeepsTheDisabledLettersOfTheStyle) {
    TFormState state;
    state["Price"].color = 0x0000FF;
    state["Price"].enabled = false;
    state["Button4"].color = 0xFF0000;
    state["Button4"].enabled = false;
    ApplyFormState(form, state);
    const QPalette standard = form.style()->standardPalette();
    // The group is named in full, as the colour set in the state belongs to the enabled control
    // and must not reach the disabled letters.
    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Text), standard.color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(button->palette().color(QPalette::Disabled, QPalette::ButtonText),
              standard.color(QPalette::Disabled, QPalette::ButtonText));
    // The red is already in the active group, so enabling the control needs no new colour.
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0)) << "enabled again, red again";
}

// A label takes no input: disabled with its panel (an order's view), it keeps
// its colour, and a heading stays white on its direction's colour; and a
// control the model may show while the form is up keeps its room hidden.
TEST_F(FormStateTest, ADisabledLabelKeepsItsColourAndAControlItsRoom) {
    TFormState state;
    state["L_Price"].color = entrycolors::White;
    state["L_Price"].background = entrycolors::Green;
    state["L_Price"].enabled = false;
    state["Price"].keepsRoom = true;
    state.Show("Price", false);
    ApplyFormState(form, state);
    // Here the disabled group does get the state's colour, unlike the edit and the button of the
    // test above.
    EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(255, 255, 255));
    // With this policy the layout keeps the hidden edit's place, and the other controls do not
    // move when it comes and goes.
    EXPECT_TRUE(edit->sizePolicy().retainSizeWhenHidden());
    // The edit is still hidden in this second state; just the room is given up.
    state["Price"].keepsRoom = false;
    ApplyFormState(form, state);
    EXPECT_FALSE(edit->sizePolicy().retainSizeWhenHidden());
}

TEST(TranslateRadios, ChoicesTakeTheUsersLanguageKeepingTheChoiceQuietly) {
    QWidget form;
    auto* direction = new RadioGroup("Direction", &form);
    direction->setObjectName("Direction");
    direction->SetItems({"x", "y"});
    // The choice is made before the signal is connected, so `changes` counts what
    // TranslateRadios() sends and nothing else.
    direction->SetItemIndex(1);
    int changes = 0;
    QObject::connect(direction, &RadioGroup::itemIndexChanged, [&changes](int) { ++changes; });
    // An entry gives a group's object name and the string numbers of its two choices. A group the
    // form does not have is passed over.
    TranslateRadios(form, {{"Direction", 494, 495}, {"NoSuchGroup", 498, 499}});
    EXPECT_EQ(direction->Items(), (QStringList{QString::fromStdString(Str(494)), QString::fromStdString(Str(495))}));
    EXPECT_EQ(direction->ItemIndex(), 1);
    // A signal here would look like the user's own choice to whoever listens to the group.
    EXPECT_EQ(changes, 0);
}

TEST(WhiteLabels, EveryLabelOfTheFormWritesWhite) {
    QWidget form;
    auto* panel = new QWidget(&form);
    auto* top = new QLabel("Продажа", &form);
    // The inner label lies in a panel and has a red of its own. White set on the form's palette
    // would not override that, so the labels must be reached at any depth and set themselves.
    auto* inner = new QLabel("Цена", panel);
    QPalette red = inner->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    inner->setPalette(red);
    WhiteLabels(form);
    for (QLabel* label : {top, inner}) EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST(UpDown, EachArrowStepsItsOwnWay) {
    TUpDown arrows;
    std::vector<bool> steps;
    QObject::connect(&arrows, &TUpDown::step, [&steps](bool up) { steps.push_back(up); });
    const QList<QToolButton*> buttons = arrows.findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // Without a focus policy a click on an arrow leaves the focus where it was.
    for (QToolButton* b : buttons) EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    // The arrows are picked by their type, not by the order of the children. Down is clicked
    // before up, so the expected steps are false, then true; swapped signals would give true,
    // false.
    for (QToolButton* b : buttons)
        if (b->arrowType() == Qt::DownArrow) b->click();
    for (QToolButton* b : buttons)
        if (b->arrowType() == Qt::UpArrow) b->click();
    EXPECT_EQ(steps, (std::vector<bool>{false, true}));
}

}  // namespace
