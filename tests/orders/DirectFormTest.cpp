// The direct order forms on the screen (offscreen), as a user works them:
// the instrument's command opens the direct order form, two clicks queued
// on OK send one order with what was typed; the meeting form's "Reject"
// gives 5 and Escape 2, neither sending anything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/OrderEntryDialogs.h"
#include "orders/DirectDlg.h"
#include "orders/OrderForms.h"
#include "tests/orders/DirectEntry.h"
#include "ui/FormLooks.h"
#include "ui/QtControls.h"

namespace entrytest {
namespace {

class DirectForm : public ::testing::Test {
protected:
    void SetUp() override {
        LangRus = 0;
        InstallPart(&TSessionParts::TradingLists, &lists, context);
        dialogs.Install();
        market = std::make_unique<EntryMarket>();
        EntryMarket::Create(4, Alfa, 34, {{"NickName", "ALFA"}});
        EntryMarket::Create(4, Beta, 34, {{"NickName", "BETA"}});
    }
    void TearDown() override {
        market.reset();
        InstallPart(&TSessionParts::TradingLists, nullptr, context);
        LangRus = 1;
    }
    //! Runs f once the form's modal loop has started.
    static void WhenShown(QWidget& form, std::function<void()> f) { QTimer::singleShot(0, &form, std::move(f)); }
    static void Choose(QWidget& form, const char* name, int index) {
        auto* box = form.findChild<QComboBox*>(name);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    static void Click(QPushButton* button) { QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection); }

    // The test's own session, in force while the test runs.
    TSessionContext context;
    TContextInForce inForce{context};
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Main main;
    orderfakes::Host orderHost;
    TTradingLists lists;
    FakeEntryHost host;
    TOrderForms dialogs{host, nullptr};
    std::unique_ptr<EntryMarket> market;
};

TEST_F(DirectForm, TheInstrumentsCommandOpensItAndTwoClicksOnOKSendOneOrder) {
    TDirectDlg& form = dialogs.DirectForm();
    WhenShown(form, [&form] {
        form.findChild<RadioGroup*>("Direction")->SetItemIndex(1);
        form.findChild<QLineEdit*>("Price")->setText("150.5");
        form.findChild<QLineEdit*>("Quantity")->setText("1 234 567");
        Choose(form, "Firm", 1);
        Choose(form, "TrdAcc", 0);
        auto* ok = form.findChild<QPushButton*>("Button1");
        Click(ok);
        Click(ok);
    });
    OrderEntryDialogs().ShowDirectDlg(Share);
    QCoreApplication::processEvents();  // whatever was still queued
    const auto creates = market->Creates();
    ASSERT_EQ(creates.size(), 1u);
    const SentItem sent = Decode(creates[0]);
    EXPECT_EQ(sent.Int("Quantity"), 1234567);
    EXPECT_EQ(sent.Real("Price"), 150.5);
    EXPECT_EQ(sent.Int("ToFirmId"), Beta);
    EXPECT_EQ(sent.Real("VolContr"), 1234567 * 150.5);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(boxes.shown.empty());
}

//! Where each visible named control sits in the form, and the form's size.
std::pair<QSize, std::vector<std::pair<std::string, QRect>>> Places(QWidget& form, std::initializer_list<const char*> names) {
    std::vector<std::pair<std::string, QRect>> out;
    for (const char* name : names)
        if (auto* w = form.findChild<QWidget*>(name); w && w->isVisible())
            out.emplace_back(name, QRect(w->mapTo(&form, QPoint(0, 0)), w->size()));
    return {form.size(), out};
}

void Type(QWidget& form, const char* name, const char* text) {
    auto* edit = form.findChild<QLineEdit*>(name);
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QApplication::processEvents();
}

// Choosing a sell shows the depot section's choice of a stock market and a
// buy hides it again; neither that nor typing or picking moves a control.
TEST_F(DirectForm, NoControlMovesWhileTheUserTypesOrPicksADirectionOrAnAccount) {
    TDirectDlg& form = dialogs.DirectForm();
    WhenShown(form, [&form] {
        QApplication::processEvents();
        const auto names = {"Direction", "Firm", "TrdAcc", "Price", "Quantity", "Button1", "Button2", "Button3"};
        const auto before = Places(form, names);
        ASSERT_EQ(before.second.size(), names.size());
        form.findChild<RadioGroup*>("Direction")->SetItemIndex(1);
        QApplication::processEvents();
        EXPECT_TRUE(form.findChild<QWidget*>("Razdel")->isVisible()) << "a sell on a stock market";
        EXPECT_EQ(Places(form, names), before);
        Type(form, "Price", "999999999.5");
        Type(form, "Quantity", "999999999");
        Choose(form, "Firm", 1);
        Choose(form, "TrdAcc", 0);
        form.findChild<RadioGroup*>("Direction")->SetItemIndex(0);
        QApplication::processEvents();
        EXPECT_FALSE(form.findChild<QWidget*>("Razdel")->isVisible());
        EXPECT_EQ(Places(form, names), before);
        form.reject();
    });
    OrderEntryDialogs().ShowDirectDlg(Share);
    EXPECT_TRUE(market->Creates().empty());
}

// The broker's commission of a deal has a stepper beside each of its edits
// that steps neither: a direct deal's commission is typed.
TEST_F(DirectForm, TheCommissionsSteppersStepNothing) {
    TDirectDlg& form = dialogs.DirectForm();
    auto* percent = form.findChild<QLineEdit*>("ComissPrc");
    auto* money = form.findChild<QLineEdit*>("Comission");
    percent->setText("0.1500");
    money->setText("15.00");
    for (const char* name : {"UpDownPrc", "UpDownKzt"}) {
        auto* stepper = form.findChild<TUpDown*>(name);
        ASSERT_NE(stepper, nullptr) << name;
        EXPECT_EQ(stepper->parentWidget()->objectName(), "GroupComiss") << name;
        for (const bool up : {true, false}) Q_EMIT stepper->step(up);
    }
    EXPECT_EQ(percent->text(), "0.1500");
    EXPECT_EQ(money->text(), "15.00");
}

TEST_F(DirectForm, MeetingFormRejectGivesFiveAndEscapeTwo) {
    EntryMarket::Create(OrderGroup, 5001, 55,
                        {{"Number", 77}, {"Direction", 1}, {"Price", 100.5}, {"Quantity", 1000},
                         {"FromFirmId", static_cast<int>(Beta)}, {"ToFirmId", static_cast<int>(Alfa)}});
    TDirSatDlg& form = dialogs.DirSatForm();
    WhenShown(form, [&form] {
        EXPECT_EQ(form.findChild<QLineEdit*>("Firm")->text(), "BETA");
        form.findChild<QPushButton*>("Button4")->click();
    });
    EXPECT_EQ(dialogs.ShowDirSatDlg({OrderGroup, 5001}), 5);
    WhenShown(form, [&form] { QTest::keyClick(&form, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.ShowDirSatDlg({OrderGroup, 5001}), 2);
    EXPECT_TRUE(market->Creates().empty());
}

// A form opens as wide as the controls it shows ask for: the controls the
// call hides (the bill's parameters, the broker's commission) leave no room
// behind, also the first time a form is opened, when its layouts were
// measured with every control shown.
TEST_F(DirectForm, OpensAsWideAsWhatItShows) {
    EntryMarket::Create(OrderGroup, 5001, 55,
                        {{"Number", 77}, {"Direction", 1}, {"Price", 100.5}, {"Quantity", 1000},
                         {"FromFirmId", static_cast<int>(Beta)}, {"ToFirmId", static_cast<int>(Alfa)}});
    struct Case {
        const char* name;
        QWidget& form;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"a new direct order", dialogs.DirectForm(), [] { OrderEntryDialogs().ShowDirectDlg(Share); }},
        {"meeting a direct order", dialogs.DirSatForm(), [this] { dialogs.ShowDirSatDlg({OrderGroup, 5001}); }},
        {"a new direct order again", dialogs.DirectForm(), [] { OrderEntryDialogs().ShowDirectDlg(Share); }}};
    for (const Case& c : cases) {
        QSize opened, asked;
        WhenShown(c.form, [&] {
            opened = c.form.size();
            // Shown, every layout has been laid out with what shows.
            QApplication::processEvents();
            asked = c.form.sizeHint();
            c.form.close();
        });
        c.open();
        EXPECT_GT(asked.width(), 0) << c.name;
        EXPECT_LE(opened.width(), asked.width()) << c.name;
        EXPECT_LE(opened.height(), asked.height()) << c.name;
    }
}

}  // namespace
}  // namespace entrytest
