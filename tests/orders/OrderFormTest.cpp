// The order forms on the screen (offscreen): clicks and keys as a user
// gives them. Two clicks queued on OK, or Enter held through a refused
// check, send one order; Escape and the close box give 2; the confirmation
// refuses on Enter; the deal confirmation shows its deal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "orders/ConfOrdDlg.h"
#include "orders/ConfirmDlg.h"
#include "orders/DirQuotDlg.h"
#include "orders/DirectDlg.h"
#include "orders/OrderDlg.h"
#include "orders/OrderForms.h"
#include "orders/RepoDlg.h"
#include "orders/TransitDlg.h"
#include "orders/model/OrderDlgModel.h"
#include "tests/orders/EntryModel.h"
#include "tests/support/HelpPages.h"
#include "ui/QtControls.h"

namespace entrytest {
namespace {

class OrderForm : public ::testing::Test {
protected:
    void SetUp() override {
        LangRus = 0;
        dialogs.Install();
        market = std::make_unique<EntryMarket>();
    }
    void TearDown() override {
        market.reset();
        LangRus = 1;
    }
    TOrderDlg& Form() { return dialogs.OrderForm(); }
    template <class W>
    W* Widget(const char* name) {
        return Form().findChild<W*>(name);
    }
    //! Runs f once the form's modal loop has started.
    void WhenShown(std::function<void()> f) { QTimer::singleShot(0, &Form(), std::move(f)); }
    //! Types a sell of 10 at 100 on the first account, as a user does.
    void TypeOrder(const char* volume = "10") {
        Widget<RadioGroup>("Direction")->SetItemIndex(1);
        Widget<QLineEdit>("Price")->setText("100");
        Widget<QLineEdit>("Volume")->setText(volume);
        auto* account = Widget<QComboBox>("TrdAcc");
        account->setCurrentIndex(0);
        Q_EMIT account->activated(0);
    }
    TOrderCall NewOrder() const {
        TOrderCall call;
        call.instrumentId = Share;
        return call;
    }
    //! A click queued behind what is queued already.
    static void Click(QPushButton* button) { QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection); }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Main main;
    orderfakes::Host orderHost;
    FakeEntryHost host;
    TOrderForms dialogs{host, nullptr};
    std::unique_ptr<EntryMarket> market;
};

TEST_F(OrderForm, TwoClicksQueuedOnOKSendOneOrder) {
    WhenShown([this] {
        TypeOrder();
        auto* ok = Widget<QPushButton>("Button1");
        Click(ok);
        Click(ok);
    });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 1);
    QCoreApplication::processEvents();  // whatever was still queued
    EXPECT_EQ(market->Creates().size(), 1u);
    EXPECT_FALSE(Form().isVisible());
}

TEST_F(OrderForm, EnterHeldThroughARefusedCheckSendsOneOrder) {
    int presses = 0;
    std::function<void()> press = [&] {
        if (!Form().isVisible()) return;
        if (++presses == 4) TypeOrder("10");  // the user types the volume at last
        QTest::keyClick(&Form(), Qt::Key_Return);
        if (presses < 8) QTimer::singleShot(0, &Form(), press);
    };
    WhenShown([&] {
        TypeOrder("");
        press();
    });
    // Refused three times (no volume), then sent; later presses meet a
    // hidden form.
    boxes.whileOpen = [&] { QTimer::singleShot(0, &Form(), press); };
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(market->Creates().size(), 1u);
    EXPECT_EQ(std::count_if(boxes.shown.begin(), boxes.shown.end(), [](const auto& b) { return b.text == Str(763); }), 3);
}

TEST_F(OrderForm, EscapeAndTheCloseBoxGiveTwo) {
    WhenShown([this] { QTest::keyClick(&Form(), Qt::Key_Escape); });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 2);
    WhenShown([this] { Form().close(); });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 2);
    EXPECT_TRUE(market->Creates().empty());
}

TEST_F(OrderForm, AMarketOrderHidesThePriceAndShowsItsConditions) {
    WhenShown([this] {
        Widget<RadioGroup>("Type")->SetItemIndex(1);
        EXPECT_FALSE(Widget<QLineEdit>("Price")->isVisible());
        EXPECT_TRUE(Widget<QWidget>("TotalVolumeOnly")->isVisible());
        Widget<RadioGroup>("Type")->SetItemIndex(0);
        EXPECT_TRUE(Widget<QLineEdit>("Price")->isVisible());
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
}

// Nothing moves while the user types: the quantity's echo in its label and
// the price-band warnings stay inside their places, so the form keeps its
// size and every control its place; a click aimed at the price lands there.
TEST_F(OrderForm, NoControlMovesWhileTheUserTypesOrPicksAnAccount) {
    WhenShown([this] {
        Widget<RadioGroup>("Direction")->SetItemIndex(0);
        QApplication::processEvents();
        auto places = [this] {
            std::vector<std::pair<std::string, QRect>> out;
            for (const char* name : {"Price", "Volume", "VolContr", "TrdAcc", "Button1", "Button2", "Direction"})
                if (auto* w = Widget<QWidget>(name); w && w->isVisible())
                    out.emplace_back(name, QRect(w->mapTo(&Form(), QPoint(0, 0)), w->size()));
            return out;
        };
        const QSize size = Form().size();
        const auto before = places();
        ASSERT_FALSE(before.empty());
        auto type = [](QLineEdit* edit, const char* text) {
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, text);
            QApplication::processEvents();
        };
        type(Widget<QLineEdit>("Volume"), "999999999999999");
        type(Widget<QLineEdit>("Price"), "1849.3");
        type(Widget<QLineEdit>("Price"), "9999999999");
        if (auto* accounts = Widget<QComboBox>("TrdAcc"); accounts && accounts->count() > 0) {
            accounts->setCurrentIndex(accounts->count() - 1);
            QApplication::processEvents();
        }
        EXPECT_EQ(Form().size(), size);
        EXPECT_EQ(places(), before);
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
}

// The automatic re-submission runs at the period it is given, and never with
// none: a timer of 0 ms would fire at every turn of the loop.
TEST_F(OrderForm, TheAutomaticResubmissionRunsAtThePeriodItIsGiven) {
    auto* timer = Form().findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    Form().SetTimerInterval(3000);
    Form().SetTimer(true);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 3000);
    Form().SetTimerInterval(0);
    EXPECT_FALSE(timer->isActive());
    Form().SetTimer(true);
    EXPECT_FALSE(timer->isActive());
    Form().SetTimerInterval(5000);
    EXPECT_TRUE(timer->isActive()) << "it was asked to run";
    Form().SetTimer(false);
    EXPECT_FALSE(timer->isActive());
}

// The form opens where the user left it, kept inside the screen; before
// the user has placed it, where the window system puts a new dialog.
TEST_F(OrderForm, TheFormOpensWhereTheUserLeftItInsideTheScreen) {
    std::int32_t top = 10000, left = 10000;
    Form().KeepPlaceIn(top, left, 10000);
    WhenShown([this] {
        Form().move(120, 80);
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
    EXPECT_EQ(top, 80);
    EXPECT_EQ(left, 120);
    QPoint shownAt;
    WhenShown([&] {
        shownAt = Form().pos();
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
    EXPECT_EQ(shownAt, QPoint(120, 80));
    top = 50000;
    left = 50000;
    QRect shown, screen;
    WhenShown([&] {
        shown = Form().frameGeometry();
        screen = Form().screen()->availableGeometry();
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
    EXPECT_TRUE(screen.contains(shown)) << "shown at " << shown.x() << "," << shown.y();
}

// Each order form's Help opens the help page at the form's topic; the deal's
// confirmation has none, so its Help is disabled.
TEST_F(OrderForm, TheHelpButtonsOpenTheHelpAtTheFormsTopic) {
    HelpPages pages;
    const std::pair<QWidget*, const char*> forms[] = {{&Form(), "context-1310"},
                                                      {&dialogs.DirectForm(), "context-1410"},
                                                      {&dialogs.DirSatForm(), "context-1410"},
                                                      {&dialogs.RepoForm(), "context-1410"},
                                                      {&dialogs.DirQuotForm(), "context-1410"}};
    for (const auto& [form, topic] : forms) {
        pages.opened.clear();
        auto* help = form->findChild<QPushButton*>("Button3", Qt::FindDirectChildrenOnly);
        ASSERT_NE(help, nullptr) << form->objectName().toStdString();
        help->click();
        ASSERT_EQ(pages.opened.size(), 1u) << form->objectName().toStdString();
        EXPECT_EQ(pages.opened[0].fragment().toStdString(), topic) << form->objectName().toStdString();
        EXPECT_TRUE(pages.opened[0].path().endsWith("help/index.html"));
    }
    EXPECT_FALSE(dialogs.ConfirmForm().findChild<QPushButton*>("Button3")->isEnabled());
}

TEST_F(OrderForm, APriceTypedWithADecimalCommaIsThatPrice) {
    WhenShown([this] {
        Widget<RadioGroup>("Direction")->SetItemIndex(0);
        auto* price = Widget<QLineEdit>("Price");
        price->setFocus();
        price->clear();
        QTest::keyClicks(price, "12,5");
        EXPECT_EQ(price->text().toStdString(), "12.5");
        Form().reject();
    });
    dialogs.Model().ShowModal(NewOrder());
}

//! Runs a call each time a widget is shown.
class OnShow final : public QObject {
public:
    OnShow(QWidget& widget, std::function<void(int)> call) : call_(std::move(call)) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) call_(++shows_);
        return false;
    }

private:
    std::function<void(int)> call_;
    int shows_ = 0;
};

TEST_F(OrderForm, TheConfirmationRefusesOnEnterAndTheOrderComesBack) {
    host.confirm = true;
    int confirmations = 0;
    OnShow confirmShown(Form().Confirmation(), [&](int) {
        QTimer::singleShot(0, &Form(), [&] {
            ++confirmations;
            EXPECT_TRUE(Form().isVisible());  // the order behind its confirmation
            EXPECT_TRUE(Widget<QLineEdit>("Price")->font().bold());
            QTest::keyClick(&Form().Confirmation(), Qt::Key_Return);
        });
    });
    // The first showing types and confirms; the one after the refusal cancels.
    OnShow formShown(Form(), [&](int shows) {
        if (shows == 1) WhenShown([this] {
            TypeOrder();
            Widget<QPushButton>("Button1")->click();
        });
        if (shows == 3) WhenShown([this] { Form().reject(); });
    });
    EXPECT_EQ(dialogs.Model().ShowModal(NewOrder()), 2);
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(market->Creates().empty());
    EXPECT_EQ(Widget<QLineEdit>("Volume")->text(), "10");
    EXPECT_FALSE(Widget<QLineEdit>("Price")->font().bold());
}

// An order's own request loads its fields into the order dialog's controls;
// with no dialog in use that runs none of the dialog's handlers, and the
// request goes out even before any order dialog was opened.
TEST_F(OrderForm, AnOrderIsWithdrawnBeforeAnyDialogWasOpened) {
    EntryMarket::Create(OrderGroup, 5001, 53,
                        {{"Number", 77}, {"TrdAccId", static_cast<int>(Acc01)}, {"Direction", 1}, {"Price", 100.0},
                         {"Quantity", 10}, {"RestQuantity", 10}, {"State", 1}});
    TItem* order = FindItem(wtOrders, 5001);
    ASSERT_NE(order, nullptr);
    EXPECT_NO_THROW(order->DoAction(1));
    int changes = 0;
    for (const auto& frame : market->protocolHost.Take()) changes += frame.size() > 1 && frame[1] == 11;
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Widget<RadioGroup>("Direction")->ItemIndex(), 1) << "the order's fields were loaded";
}

TEST_F(OrderForm, TheDealConfirmationShowsItsDealAndSaysWhenItIsGone) {
    EntryMarket::Create(2004, 7001, 27,
                        {{"TrdAccId", static_cast<int>(Acc02)}, {"Serial", 55}, {"Direction", 1}, {"Price", 1851.5},
                         {"Quantity", 1000}, {"State", 4}});
    TConfirmDlg& confirm = dialogs.ConfirmForm();
    QTimer::singleShot(0, &confirm, [&] {
        EXPECT_EQ(confirm.findChild<QLabel*>("Instrument")->text(), "SHARE1");
        EXPECT_EQ(confirm.findChild<QLineEdit*>("Price")->text(), "1 851.50");
        EXPECT_EQ(confirm.findChild<QLineEdit*>("Quantity")->text(), "1 000");
        EXPECT_EQ(confirm.findChild<RadioGroup*>("Direction")->ItemIndex(), 1);
        QTest::keyClick(&confirm, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.ShowConfirmDlg({2004, 7001}), 2);
    // Quantities run beyond the int range and are shown as they are.
    EntryMarket::Create(2004, 7002, 27,
                        {{"TrdAccId", static_cast<int>(Acc02)}, {"Serial", 56}, {"Direction", 0}, {"Price", 1.5},
                         {"Quantity", 3000000000u}, {"State", 4}});
    QTimer::singleShot(0, &confirm, [&] {
        EXPECT_EQ(confirm.findChild<QLineEdit*>("Quantity")->text(), "3 000 000 000");
        QTest::keyClick(&confirm, Qt::Key_Escape);
    });
    EXPECT_EQ(dialogs.ShowConfirmDlg({2004, 7002}), 2);
    EXPECT_EQ(dialogs.ShowConfirmDlg({2004, 7099}), 2);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, Str(821));
    EXPECT_THROW(dialogs.ShowConfirmDlg({2004, 0}), Exception);
}

TEST_F(OrderForm, TheRepoOrderDialogOpensFromTheInstrumentsEntryAndEscapeGivesTwo) {
    TRepoDlg& repo = dialogs.RepoForm();
    bool shown = false;
    QTimer::singleShot(0, &repo, [&] {
        shown = repo.isVisible();
        QTest::keyClick(&repo, Qt::Key_Escape);
    });
    TOrderEntry entry;
    entry.instrumentId = Share;
    EXPECT_EQ(OrderEntryDialogs().ShowRepoDlg(entry), 2);
    EXPECT_TRUE(shown);
    EXPECT_NE(dialogs.RepoDlg().OpenPrice, nullptr) << "the repo order's fields bind the form's edits";
    EXPECT_TRUE(market->Creates().empty());
}

TEST_F(OrderForm, TheTransitOrderDialogOpensFromTheInstrumentsEntryAndEscapeSendsNothing) {
    TTransitDlg& transit = dialogs.TransitForm();
    bool shown = false;
    QTimer::singleShot(0, &transit, [&] {
        shown = transit.isVisible();
        QTest::keyClick(&transit, Qt::Key_Escape);
    });
    OrderEntryDialogs().ShowTransitDlg(Share, 1, 0);
    EXPECT_TRUE(shown);
    EXPECT_NE(OrderEntryDialogs().TransitDlg().Price, nullptr) << "the transit order's fields bind the form's edits";
    EXPECT_TRUE(market->Creates().empty());
}

// The obligation's fields bind the forms' edits; the new closing terms
// are shown for the user to accept, and Escape declines them.
TEST_F(OrderForm, TheRepoObligationDialogsBindTheirEditsAndEscapeDeclinesNewTerms) {
    EXPECT_NE(dialogs.RepoInfoDlg().ClosePrice, nullptr);
    EXPECT_NE(dialogs.ProlongDlg().ClosePriceB, nullptr);
    EXPECT_NE(dialogs.RepoKP().NewState, nullptr) << "a payment's state is no dialog's";
    QWidget* shown = nullptr;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        if (shown) QTest::keyClick(shown, Qt::Key_Escape);
    });
    TAvtRepoChange change;
    change.ZCPrice = "100.8219";
    EXPECT_EQ(dialogs.ShowAvtRepoChgDlg(change), 2);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->findChild<QLineEdit*>("ZCPrice")->text(), "100.8219");
}

}  // namespace
}  // namespace entrytest

