// The direct quotes dialog, the two-sided order dialog with its
// confirmation, and the market-maker obligation dialog, rendered filled for
// zarq_order_screens.
#include <cstdio>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

#include "core/UserKind.h"
#include "orders/BOrderDlg.h"
#include "orders/DirQuotDlg.h"
#include "orders/NtradeDlg.h"
#include "orders/OrderForms.h"
#include "tests/orders/EntryModel.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/SessionState.h"

using namespace entrytest;

namespace {

// Renders the quote, two-sided order and obligation dialogs in turn, each from a zero-delay timer
// that is queued before the blocking show call and closes the form after saving it. The market
// items are created first, since the dialogs are opened by their firm, instrument or item id. Two
// pieces of shared state are changed on the way and put back: the host's confirm flag, needed for
// the two-sided confirmation, and the user type, needed for the obligation.
constexpr std::uint32_t DirQuots = 2013, Obligation = 9001;

bool Save(QWidget& w, const QString& folder, const char* name) {
    screencheck::Check(w, QString::fromUtf8(name));
    const QString path = folder + "/" + name + ".png";
    const bool saved = w.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toStdString().c_str());
    return saved;
}

// A name that matches no edit is passed over silently.
void Set(QWidget& form, const char* name, const char* text) {
    if (auto* edit = form.findChild<QLineEdit*>(name)) edit->setText(text);
}

}  // namespace

void RenderQuoteScreens(TOrderForms& dialogs, FakeEntryHost& host, const QString& folder) {
    EntryMarket::Create(4, Alfa, 34, {{"NickName", "ALFA"}});
    EntryMarket::Create(4, Beta, 34, {{"NickName", "BETA"}});
    EntryMarket::Create(DirQuots, 8001, 73,
                        {{"BuyPrice", 1845.0}, {"SellPrice", 1856.0}, {"BuyQty", 500}, {"SellQty", 300},
                         {"FirmId", Alfa}, {"Note", "до конца недели"}, {"DirSav", 1}, {"Active", 1}});

    TDirQuotDlg& quotes = dialogs.DirQuotForm();
    QTimer::singleShot(0, &quotes, [&quotes, folder] {
        QTableWidget& grid = quotes.Grid();
        // Done inside the loop, once ShowFirm has filled the table: QTableWidget::item returns
        // null for a cell that holds no item.
        grid.item(0, 2)->setText("1 000");
        quotes.adjustSize();
        QApplication::processEvents();
        Save(quotes, folder, "direct-quotes");
        quotes.reject();
    });
    quotes.Model().ShowFirm(Alfa, 110);

    TBOrderDlg& border = dialogs.BOrderForm();
    QTimer::singleShot(0, &border, [&border, &host, folder] {
        // The spread follows the field being typed: the form is the active one.
        border.activateWindow();
        QApplication::processEvents();
        Set(border, "Volume", "1 000");
        Set(border, "BPrice", "1845");
        // Focus moves to the spread before its text is set, and the events are processed in
        // between so that the focus change is delivered first. The 11 typed next is the distance
        // between 1845 and 1856, the prices of the direct quote above.
        border.findChild<QLineEdit*>("Spred")->setFocus();
        QApplication::processEvents();
        Set(border, "Spred", "11");
        // Each side of the order has its own account box, and activated is emitted by hand because
        // setCurrentIndex does not send it.
        for (const char* box : {"TrdAcc", "BTrdAcc"}) {
            auto* account = border.findChild<QComboBox*>(box);
            account->setCurrentIndex(0);
            Q_EMIT account->activated(0);
        }
        border.findChild<QLineEdit*>("Hours")->setText("18");
        border.findChild<QLineEdit*>("Minutes")->setText("45");
        border.adjustSize();
        QApplication::processEvents();
        Save(border, folder, "two-sided-order");
        // Both the flag and the next timer must be in place before the click, which blocks in the
        // confirmation's loop until that timer's callback rejects it.
        host.confirm = true;
        QTimer::singleShot(0, &border, [&border, &host, folder] {
            TConfBOrderDlg& confirm = border.Confirmation();
            confirm.adjustSize();
            QApplication::processEvents();
            Save(confirm, folder, "two-sided-confirm");
            confirm.reject();
            host.confirm = false;
            // Closes the order form only after the click has returned to its loop, not from within
            // the confirmation's.
            QTimer::singleShot(0, &border, [&border] { border.reject(); });
        });
        border.findChild<QPushButton*>("Button1")->click();
    });
    TBOrderCall call;
    call.instrumentId = Share;
    border.Model().ShowModal(call);

    // Kept so that the caller's user type can be restored after the obligation is rendered as an
    // operator.
    const std::uint8_t user = UserType();
    testenv::SetUserType(utOperator);
    // Dates are packed as year, month and day, with the year above bit 16 and the month above bit
    // 8, so these two run from 1 to 31 March 2025. Numbers packed this way compare in date order.
    EntryMarket::Create(15, Obligation, 95,
                        {{"InstrId", Share}, {"FirmId", Alfa}, {"MinQty", 100}, {"MinVol", 185000.0}, {"SpredPC", 1.0},
                         {"ExtremeSpread", 10.0}, {"StartDate", 2025 << 16 | 3 << 8 | 1},
                         {"EndDate", 2025 << 16 | 3 << 8 | 31}, {"LastDealPriceDisp", 5.0}});
    // Runs before the form is opened; the callback below types nothing, so the picture shows the
    // item's own values.
    if (TItem* item = FindItem(wtMMQuots, Obligation)) item->ItemToControls();
    TNtradeDlg& ntrade = dialogs.NtradeForm();
    QTimer::singleShot(0, &ntrade, [&ntrade, folder] {
        ntrade.adjustSize();
        QApplication::processEvents();
        Save(ntrade, folder, "mm-obligation");
        ntrade.reject();
    });
    ntrade.Model().ShowModal({15, Obligation}, Alfa);
    testenv::SetUserType(user);
}
