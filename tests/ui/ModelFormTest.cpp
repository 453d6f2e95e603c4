// The form over a dialog model: handlers one at a time with the state shown
// after each, focus asked for while hidden, focus-out checks after the focus
// has settled, and the named controls with their adapters.
#include <stdexcept>

#include <QApplication>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"
#include "ui/ModelForm.h"
#include "ui/NumberEdit.h"

namespace {

// Drives the base form through a small form with two edits, a check box, a radio group and a
// label, and counts how often the state is shown. The using-declarations let the tests call the
// base's functions directly. Handle() runs an action and then Refresh(), and CheckOnExit() puts a
// check off to the event loop and runs it the same way. A test therefore calls processEvents()
// before it looks at what an exit check did.
class Form : public TModelForm {
public:
    Form() {
        auto* layout = new QVBoxLayout(this);
        // The name given here is the one that EditCtl(), FocusControl() and a failed check use to
        // find the edit.
        layout->addWidget(price = Edit("Price", this));
        layout->addWidget(volume = Edit("Volume", this));
        layout->addWidget(Check("MM", "Маркет-мейкер", this));
        layout->addWidget(Radio("Direction", "Direction", {"Buy", "Sell"}, this));
        layout->addWidget(Label("L_Price", "Цена:", this));
    }
    using TModelForm::CheckCtl;
    using TModelForm::CheckOnExit;
    using TModelForm::EditCtl;
    using TModelForm::FocusControl;
    using TModelForm::Handle;
    using TModelForm::RadioCtl;
    using TModelForm::SyncBox;

    // Counts in place of showing a state, so that a test can tell how many handlers ran to their
    // end.
    void Refresh() override { ++refreshes; }

    // Shown and active, its events handled.
    void Open() {
        show();
        // A widget gets the focus only in the active window, so the tests about focus and
        // selection need this.
        activateWindow();
        QApplication::processEvents();
    }

    TNumberEdit* price;
    TNumberEdit* volume;
    int refreshes = 0;
};

TEST(ModelForm, AHandlerRunsNoOtherInsideItAndTheStateIsShownOnceAfter) {
    Form form;
    std::string ran;
    form.Handle([&] {
        ran += "outer ";
        form.Handle([&] { ran += "inner"; });
    });
    // The inner handler is dropped, not put off: it has not run even after the outer one ended.
    EXPECT_EQ(ran, "outer ");
    EXPECT_EQ(form.refreshes, 1);
}

TEST(ModelForm, AHandlerThatRaisesLeavesTheFormReadyForTheNext) {
    Form form;
    // The exception reaches the caller and the refresh is skipped. The mark that a handler is
    // running must still be cleared, or the next Handle() would be dropped as a nested one.
    EXPECT_THROW(form.Handle([] { throw std::runtime_error("bad"); }), std::runtime_error);
    EXPECT_EQ(form.refreshes, 0);
    bool ran = false;
    form.Handle([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(form.refreshes, 1);
}

TEST(ModelForm, NamedControlsHaveTheirAdapters) {
    Form form;
    // The adapter writes through to the widget itself, as the line below reads from the edit.
    form.EditCtl("Price")->SetText("150.70");
    EXPECT_EQ(form.price->text(), "150.70");
    EXPECT_EQ(form.price->maximumWidth(), 130);
    form.CheckCtl("MM")->SetChecked(true);
    EXPECT_TRUE(form.findChild<QCheckBox*>("MM")->isChecked());
    IRadioCtl* direction = form.RadioCtl("Direction");
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->Count(), 2);
    EXPECT_EQ(form.findChild<QLabel*>("L_Price")->text(), "Цена:");
    // An unknown name raises instead of giving a null adapter, so a misspelt name shows at once.
    EXPECT_THROW(form.EditCtl("Nothing"), std::out_of_range);
}

TEST(ModelForm, AFocusAskedForWhileHiddenIsGivenWhenShown) {
    Form form;
    form.volume->setText("1 000");
    // The form is still hidden, so the request has to be kept until it is shown. With true the
    // whole text is selected as well.
    form.FocusControl("Volume", true);
    EXPECT_FALSE(form.volume->hasFocus());
    form.Open();
    EXPECT_TRUE(form.volume->hasFocus());
    EXPECT_EQ(form.volume->selectedText(), "1 000");
}

TEST(ModelForm, AChoiceBoxIsRefilledOnlyWhenItsEntriesDiffer) {
    QComboBox box;
    const std::vector<TAccountEntry> accounts{{1, "Счёт 1"}, {2, "Счёт 2"}};
    Form::SyncBox(box, accounts, 1);
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), "Счёт 1");
    EXPECT_EQ(box.currentIndex(), 1);

    int refills = 0;
    // Clearing the box removes rows from its model, so this counts refills. The first filling came
    // before the connection and is not counted.
    QObject::connect(box.model(), &QAbstractItemModel::rowsRemoved, [&refills] { ++refills; });
    // Same entries, another index: the choice moves and the rows stay.
    Form::SyncBox(box, accounts, 0);
    EXPECT_EQ(refills, 0) << "the same entries stay";
    EXPECT_EQ(box.currentIndex(), 0);

    // One differing entry is enough for a refill, and -1 leaves nothing chosen.
    Form::SyncBox(box, {{1, "Счёт 1"}, {3, "Счёт 3"}}, -1);
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(box.itemText(1), "Счёт 3");
    EXPECT_EQ(box.currentIndex(), -1);
}

// A failed focus-out check is said once the focus has settled, and the
// focus goes back to its edit.
TEST(ModelForm, AFailedExitCheckIsSaidAfterTheFocusSettledAndTheEditGetsItBack) {
    testenv::FakeMessageBoxes boxes;
    Form form;
    form.Open();
    form.price->setText("abc");
    // The focus is in the other edit before the check starts, so finding it in the price
    // afterwards proves that the failure moved it back.
    form.volume->setFocus();
    int checks = 0;
    form.CheckOnExit(form.price, [&]() -> std::optional<TCheckFailure> {
        ++checks;
        // The message, the control that gets the focus, and whether its text is selected.
        return TCheckFailure{"Неверная цена", "Price", true};
    });
    EXPECT_EQ(checks, 0) << "the check waits for the event loop";
    EXPECT_TRUE(boxes.shown.empty());
    QApplication::processEvents();
    EXPECT_EQ(checks, 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Неверная цена");
    EXPECT_TRUE(form.price->hasFocus());
    EXPECT_EQ(form.price->selectedText(), "abc");
    EXPECT_EQ(form.refreshes, 1) << "the check ran as a handler";
}

// The exit check of one edit runs after the next was entered with its text
// selected: what the check writes into the next stays selected, so that the
// user's typing replaces it; an edit the user has typed in is left alone.
TEST(ModelForm, AValueWrittenByAnExitCheckIntoTheNextEditStaysSelected) {
    testenv::FakeMessageBoxes boxes;
    Form form;
    form.Open();
    // An empty edit has nothing to select, yet the value written into it must come out selected
    // too.
    for (const char* before : {"", "105.6"}) {
        form.price->setFocus();
        form.volume->setText(before);
        form.volume->setFocus();
        // Stands for entering the edit with its text selected, which the check must find and keep.
        form.volume->selectAll();
        form.CheckOnExit(form.price, [&]() -> std::optional<TCheckFailure> {
            form.EditCtl("Volume")->SetText("105.60");
            return std::nullopt;
        });
        QApplication::processEvents();
        EXPECT_EQ(form.volume->selectedText(), "105.60") << before;
        // Typing replaces the selected "105.60". Were the selection lost, the keys would be added
        // at its end and give "105.60105.96".
        QTest::keyClicks(form.volume, "105.96");
        EXPECT_EQ(form.volume->text(), "105.96") << before;
    }
    // The edit now holds the typed "105.96" with no selection, so this time the written value must
    // not be selected.
    form.CheckOnExit(form.price, [&]() -> std::optional<TCheckFailure> {
        form.EditCtl("Volume")->SetText("105.60");
        return std::nullopt;
    });
    QApplication::processEvents();
    EXPECT_FALSE(form.volume->hasSelectedText()) << "the user had typed there";
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(ModelForm, AnExitCheckStartsNoOtherWhileItsBoxIsOpenNorOnAHiddenForm) {
    testenv::FakeMessageBoxes boxes;
    Form form;
    auto fail = [] { return std::optional<TCheckFailure>(TCheckFailure{"Неверно", "", false}); };
    form.CheckOnExit(form.price, fail);
    QApplication::processEvents();
    EXPECT_TRUE(boxes.shown.empty()) << "hidden";

    form.Open();
    // Runs while the first check's box is up. The nested processEvents() gives the second check
    // its chance to run, and it must not open a box of its own.
    boxes.whileOpen = [&] {
        form.CheckOnExit(form.volume, fail);
        QApplication::processEvents();
    };
    form.CheckOnExit(form.price, fail);
    QApplication::processEvents();
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(ModelForm, AnExitCheckThatPassesSaysNothing) {
    testenv::FakeMessageBoxes boxes;
    Form form;
    form.Open();
    // An empty optional means that the check passed. It still ran as a handler, so the state is
    // shown once.
    form.CheckOnExit(form.price, [] { return std::optional<TCheckFailure>(); });
    QApplication::processEvents();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(form.refreshes, 1);
}

}  // namespace
