// The trade and cash account dialogs as the program has them, their forms
// over their models, driven by keys and clicks: the organisations' box looks
// an organisation up from what is typed into it, and the limits in percent
// take what a number in percent is written with.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

#include "admin/AccountDlgs.h"
#include "core/Str.h"
#include "market/Accounts.h"
#include "market/MarketClasses.h"
#include "tests/admin/FirmSession.h"
#include "tests/support/AccountFakes.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/TestEnv.h"

namespace {

using formscript::Body;

class AccountForms : public ::testing::Test {
protected:
    void SetUp() override {
        // The accounts' fields bind to the forms' own controls, as in the program.
        accountDialogs.trd = dlgs.Trade().Binding();
        accountDialogs.cash = dlgs.Cash().Binding();
        session_.emplace(+[] {
            RegisterReferenceClasses();
            RegisterAccountClasses();
        });
        formscript::FirmSession::Organ(31, "Zeta Bank")->BankAcc = "0000000001";
        formscript::FirmSession::Organ(32, "Alpha Invest")->BankAcc = "0000000002";
        formscript::FirmSession::Organ(33, "Client of Alpha")->BankAcc = "0000000003";
        formscript::FirmSession::Firm(41, "ALFA", 32, 0);
    }
    void TearDown() override { session_.reset(); }

    template <class W>
    W* Child(QWidget& form, const char* name) {
        W* widget = form.findChild<W*>(name);
        if (!widget) ADD_FAILURE() << "no " << name;
        return widget;
    }
    //! Runs f once the form's modal loop has started.
    static void WhenShown(QWidget& form, std::function<void()> f) { QTimer::singleShot(0, &form, std::move(f)); }
    //! Key presses, one a character.
    static void Keys(QWidget* widget, const QString& text) {
        for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Dialogs dialogs;
    marketfakes::Protocol protocol;
    TAccountDlgs dlgs;

private:
    std::optional<formscript::FirmSession> session_;
};

// Every second key counts: "o", "x", "f" look for "of", which the first
// organisation holding it answers, and the account takes its name.
TEST_F(AccountForms, TheOrganisationsBoxLooksUpWhatIsTyped) {
    TValueForm& form = dlgs.TradeForm();
    WhenShown(form, [&] {
        auto* organ = Child<QComboBox>(form, "Organ");
        EXPECT_EQ(organ->count(), 3);
        organ->setFocus();
        Keys(organ, "o");
        EXPECT_EQ(organ->currentText(), "Client of Alpha");
        Keys(organ, "xf");
        EXPECT_EQ(organ->currentText(), "Client of Alpha");
        EXPECT_EQ(Child<QLineEdit>(form, "Name")->text(), "_0000000003_");
        // Leaving the box starts the looked-for text afresh: "z" now.
        for (const QEvent::Type type : {QEvent::FocusOut, QEvent::FocusIn}) {
            QFocusEvent focus(type, Qt::TabFocusReason);
            QCoreApplication::sendEvent(organ, &focus);
        }
        Keys(organ, "xz");
        EXPECT_EQ(organ->currentText(), "Zeta Bank");
        Child<QAbstractButton>(form, "Button1")->click();
    });
    EXPECT_EQ(dlgs.Trade().ShowModal(nullptr), 1);
    ASSERT_EQ(protocol.creates.size(), 1u);
    Body b(protocol.creates[0].body);
    EXPECT_EQ(b.packet.GetLong(), 31);
    EXPECT_EQ(b.packet.GetText(), "_0000000001_");
}

// A limit in percent: a comma is its point, a second point and what is no
// digit are not typed; the amounts are plain edits.
TEST_F(AccountForms, ALimitInPercentTakesDigitsAndOnePoint) {
    TValueForm& form = dlgs.CashForm();
    WhenShown(form, [&] {
        Child<QCheckBox>(form, "l_surmlim")->click();
        auto* surm = Child<QLineEdit>(form, "SurmLim");
        surm->setFocus();
        surm->selectAll();
        Keys(surm, "1,5.2a-");
        EXPECT_EQ(surm->text(), "1.52");
        EXPECT_EQ(Child<QLabel>(form, "l_surmlim_val")->text(), "1.52%");
        auto* inPos = Child<QLineEdit>(form, "InPos");
        inPos->setFocus();
        inPos->selectAll();
        Keys(inPos, "-1x");
        EXPECT_EQ(inPos->text(), "-1x");
        Child<QAbstractButton>(form, "Button2")->click();
    });
    EXPECT_EQ(dlgs.Cash().ShowModal(nullptr), 2);
}

}  // namespace
