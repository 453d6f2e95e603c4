// The direct quotes form on the screen (offscreen): Enter in the grid
// commits the cell and moves on, with an editor open or not, and never
// applies the grid; OK applies what was typed; Escape leaves it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "core/Str.h"
#include "orders/BOrderDlg.h"
#include "orders/DirQuotDlg.h"
#include "orders/OrderForms.h"
#include "ui/QtControls.h"
#include "tests/orders/EntryModel.h"

namespace entrytest {
namespace {

class QuoteForm : public ::testing::Test {
protected:
    void SetUp() override {
        LangRus = 0;
        dialogs.Install();
        market = std::make_unique<EntryMarket>();
        EntryMarket::Create(4, 1010, 34, {{"NickName", "ALFA"}});
        market->protocolHost.Take();
    }
    void TearDown() override {
        market.reset();
        LangRus = 1;
    }
    TDirQuotDlg& Form() { return dialogs.DirQuotForm(); }
    //! Runs f once the form's modal loop has started, and later steps after it.
    void WhenShown(std::function<void()> f) { QTimer::singleShot(0, &Form(), std::move(f)); }
    void Later(std::function<void()> f) { QTimer::singleShot(0, &Form(), std::move(f)); }
    //! Types into a cell through its editor and presses Enter there.
    void TypeInCell(int row, int column, const char* text) {
        QTableWidget& grid = Form().Grid();
        grid.setCurrentCell(row, column);
        // The editor of an earlier cell goes first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid.editItem(grid.item(row, column));
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Main main;
    orderfakes::Host orderHost;
    FakeEntryHost host;
    TOrderForms dialogs{host, nullptr};
    std::unique_ptr<EntryMarket> market;
};

TEST_F(QuoteForm, EnterInTheGridCommitsTheCellAndMovesOn) {
    bool stillOpen = false, openAfterGridEnter = false;
    QString committed;
    int column = -1;
    WhenShown([&] {
        TypeInCell(0, TDirQuotDlgModel::colBuyPrice, "101.5");
        Later([&] {
            stillOpen = Form().isVisible();
            committed = Form().Grid().item(0, TDirQuotDlgModel::colBuyPrice)->text();
            // Enter on the grid itself, no editor open: the next cell.
            Form().Grid().setFocus();
            QTest::keyClick(&Form().Grid(), Qt::Key_Return);
            Later([&] {
                openAfterGridEnter = Form().isVisible();
                column = Form().Grid().currentColumn();
                QTest::keyClick(&Form(), Qt::Key_Escape);
            });
        });
    });
    Form().Model().ShowFirm(1010, 110);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(openAfterGridEnter);
    EXPECT_EQ(committed, "101.5");
    EXPECT_EQ(column, TDirQuotDlgModel::colBuyQty);
    EXPECT_TRUE(boxes.shown.empty());
    // Escape applied nothing, and what was typed stays in the model's grid.
    EXPECT_TRUE(market->Creates().empty());
    EXPECT_EQ(Form().Model().Grid()[1][TDirQuotDlgModel::colBuyPrice], "101.5");
}

TEST_F(QuoteForm, OkAppliesWhatWasTyped) {
    EntryMarket::Change(InstrumentGroup, Share, 48, {{"State", 1}});
    WhenShown([&] {
        TypeInCell(0, TDirQuotDlgModel::colBuyPrice, "101.5");
        Later([&] {
            TypeInCell(0, TDirQuotDlgModel::colBuyQty, "1 000");
            Later([&] {
                Form().findChild<QPushButton*>("Button1")->click();
                // Shown again after a refused check: left, so that the test ends.
                Later([&] { Form().reject(); });
            });
        });
    });
    Form().Model().ShowFirm(1010, 110);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Str(793));
    EXPECT_EQ(market->Creates().size(), 1u);
}

TEST_F(QuoteForm, TheTwoSidedFormKeepsItsSpreadWhileTyped) {
    TBOrderDlg& form = dialogs.BOrderForm();
    QString sell, volume;
    QTimer::singleShot(0, &form, [&] {
        form.activateWindow();
        QApplication::processEvents();
        form.findChild<QLineEdit*>("BPrice")->setText("1845");
        form.findChild<QLineEdit*>("BVolume")->setText("1 000");
        form.findChild<QLineEdit*>("Spred")->setFocus();
        QApplication::processEvents();
        form.findChild<QLineEdit*>("Spred")->setText("11");
        sell = form.findChild<QLineEdit*>("Price")->text();
        volume = form.findChild<QLineEdit*>("Volume")->text();
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    TBOrderCall call;
    call.instrumentId = Share;
    EXPECT_EQ(form.Model().ShowModal(call), 2);
    EXPECT_EQ(sell, "1 856.00");
    EXPECT_EQ(volume, "1 000");
}

// A daily order opened to be changed shows its own re-placement kind and,
// left as it is, sends nothing.
TEST_F(QuoteForm, ADailyTwoSidedOrderOpenedForAChangeKeepsItsKind) {
    TBOrderDlg& form = dialogs.BOrderForm();
    EntryMarket::Create(OrderGroup, 950, 97,
                        {{"Number", 17}, {"Direction", 1}, {"Price", 101.0}, {"Quantity", 10}, {"BPrice", 100.0},
                         {"BQuantity", 10}, {"TrdAccId", Acc01}, {"BTrdAccId", Acc01}, {"VolContr", 1010.0},
                         {"BVolContr", 1000.0}, {"Period", 1}, {"Period1", 1}});
    TItem* order = FindGroup(OrderGroup)->FindBOrder(950);
    ASSERT_NE(order, nullptr);
    int period = -2, kind = -2, shows = 0;
    bool lastDayShown = false;
    // OK on the first showing; should the form come again, Escape.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, &form, [&] {
        if (!form.isVisible()) return;
        if (shows++ > 0) return QTest::keyClick(&form, Qt::Key_Escape);
        period = form.findChild<RadioGroup*>("Period")->ItemIndex();
        kind = form.findChild<RadioGroup*>("Period1")->ItemIndex();
        lastDayShown = form.findChild<QLineEdit*>("Day")->isVisible();
        form.findChild<QPushButton*>("Button1")->click();
    });
    user.start(0);
    market->protocolHost.Take();
    order->Properties();
    user.stop();
    EXPECT_EQ(shows, 1) << ::testing::PrintToString(boxes.shown.size());
    EXPECT_EQ(period, 1);
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(lastDayShown);
    EXPECT_TRUE(market->protocolHost.Take().empty()) << "nothing changed, nothing sent";
}

}  // namespace
}  // namespace entrytest
