// zarq_order_screens <folder>: renders the order-entry forms filled, to PNG
// files for people to look at (nothing compares them): a new limit order,
// one outside its price band, a market order, an order's view, a deal's
// commission, the confirmation, the crediting form and the deal
// confirmation. Runs headless on the offscreen platform over the test market.
#include <clocale>
#include <cstdio>
#include <functional>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/Str.h"
#include "orders/ConfOrdDlg.h"
#include "orders/ConfirmDlg.h"
#include "orders/OrderDlg.h"
#include "orders/OrderForms.h"
#include "tests/orders/EntryModel.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestEnv.h"
#include "ui/QtControls.h"

using namespace entrytest;

//! The direct quotes, two-sided order and obligation dialogs (QuoteScreens.cpp).
void RenderQuoteScreens(TOrderForms& dialogs, FakeEntryHost& host, const QString& folder);

namespace {

// Sets up a test market with fake hosts, opens the order-entry dialogs one after another and grabs
// each into a PNG under this folder. Modal dialogs are driven from inside: a zero-delay timer is
// queued before the blocking call, fires in the dialog's own loop, fills and saves the form, then
// rejects it so that the call returns. The folder is set in main before the first Save, and is
// handed as an argument to the three Render functions called at the end, which save through
// helpers of their own.
QString folder;

// A failed write is printed and returned, but the callers here ignore the result, so the run goes
// on to the next picture.
bool Save(QWidget& w, const char* name) {
    screencheck::Check(w, QString::fromUtf8(name));
    const QString path = folder + "/" + name + ".png";
    const bool saved = w.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toStdString().c_str());
    return saved;
}

//! Shows the order dialog for a call, lets fill type into it, saves it and
//! closes it.
void Render(TOrderForms& dialogs, const TOrderCall& call, const char* name, const std::function<void(TOrderDlg&)>& fill) {
    TOrderDlg& form = dialogs.OrderForm();
    // Queued before ShowModal, which blocks until the form closes. The form is the timer's context
    // object too, so Qt drops the call if the form is destroyed first.
    QTimer::singleShot(0, &form, [&form, name, fill] {
        if (fill) fill(form);
        form.adjustSize();
        // Lets the new size and pending repaints take effect before the form is grabbed.
        QApplication::processEvents();
        Save(form, name);
        // Ends the modal loop; without it ShowModal would wait for a user who is not there.
        form.reject();
    });
    dialogs.Model().ShowModal(call);
}

// Fills the form as a user would. A null price leaves the Price field untouched, which the market
// order relies on.
void Type(TOrderDlg& form, int direction, const char* price, const char* volume) {
    form.findChild<RadioGroup*>("Direction")->SetItemIndex(direction);
    if (price) form.findChild<QLineEdit*>("Price")->setText(price);
    form.findChild<QLineEdit*>("Volume")->setText(volume);
    auto* account = form.findChild<QComboBox*>("TrdAcc");
    account->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so it is sent by hand for whatever listens for a
    // user's choice.
    Q_EMIT account->activated(0);
}

}  // namespace

void RenderDirectScreens(TOrderForms& dialogs, const QString& folder);
void RenderRepoScreens(TOrderForms& dialogs, const QString& folder);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zarq_order_screens <folder>\n");
        return 2;
    }
    // Qt's runtime folder in one of the program's own that goes when it ends.
    testenv::RuntimeDir runtime;
    // Declared after the runtime folder and therefore destroyed before it, so the folder outlives
    // Qt's application object.
    QApplication app(argc, argv);
    // Has to follow the QApplication, whose constructor on Unix takes the locale from the
    // environment. The "C" numeric locale keeps the point as the decimal sign in the C library's
    // number functions.
    std::setlocale(LC_NUMERIC, "C");
    folder = QString::fromLocal8Bit(argv[1]);
    // Creates missing parent folders too, and succeeds when the folder is already there.
    QDir().mkpath(folder);
    LangRus = screencheck::StartLanguage();
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Main main;
    orderfakes::Host orderHost;
    FakeEntryHost host;
    TOrderForms dialogs(host, nullptr);
    dialogs.Install();
    EntryMarket market;
    EntryMarket::Change(InstrumentGroup, Share, 48,
                        {{"LastDeal", 1800.0, 0}, {"LastDealPriceDispPerc", 10.0}, {"BuyLim", 5.0}, {"BestBid", 1795.0, 0},
                         {"BestAsk", 1805.0, 0}, {"AvgPrice", 1801.25}, {"SaveOrderForNextTrade", 1}});

    // Carries only the instrument, and is used again for the confirmation picture further down.
    TOrderCall order;
    order.instrumentId = Share;
    Render(dialogs, order, "order-limit-buy", [](TOrderDlg& f) { Type(f, 0, "1851.50", "20"); });
    // 2100 is about 16.7 % above the last deal of 1800, past the 10 set in LastDealPriceDispPerc.
    Render(dialogs, order, "order-limit-sell-band", [](TOrderDlg& f) { Type(f, 1, "2100", "1 000"); });
    Render(dialogs, order, "order-market", [](TOrderDlg& f) {
        f.findChild<RadioGroup*>("Type")->SetItemIndex(1);
        Type(f, 0, nullptr, "25");
    });

    // 60 of the 100 are still left, and VolContr is the full quantity at the price: 100 at 1851.5
    // is 185150.
    EntryMarket::Create(OrderGroup, 5001, 53,
                        {{"Number", 77}, {"TrdAccId", static_cast<int>(Acc01)}, {"Direction", 1}, {"Price", 1851.5},
                         {"Quantity", 100}, {"RestQuantity", 60}, {"State", 1}, {"VolContr", 185150.0}});
    if (TItem* shown = FindItem(wtOrders, 5001)) shown->ItemToControls();
    TOrderCall view;
    view.mode = 1;
    view.instrumentId = Share;
    view.item = {wtOrders, 5001};
    Render(dialogs, view, "order-view", nullptr);

    EntryMarket::Create(2004, 7001, 27,
                        {{"TrdAccId", static_cast<int>(Acc01)}, {"Serial", 55}, {"Direction", 0}, {"Price", 1851.5},
                         {"Quantity", 1000}, {"State", 0}});
    if (TItem* deal = FindItem(wtDeals, 7001)) deal->ItemToControls();
    TOrderCall commission;
    commission.mode = 3;
    commission.instrumentId = Share;
    commission.item = {wtDeals, 7001};
    Render(dialogs, commission, "order-deal-commission", [](TOrderDlg& f) {
        // The texts match the deal made above: 1000 at 1851.5 is 1 851 500.00, and 0.15 % of that
        // is 2 777.25.
        f.findChild<QLineEdit*>("VolContr")->setText("1 851 500.00");
        f.findChild<QLineEdit*>("ComissPrc")->setText("0.1500");
        f.findChild<QLineEdit*>("Comission")->setText("2 777.25");
    });

    // Set before the button is clicked, as the click is what brings up the confirmation, and
    // cleared again once the form has closed.
    host.confirm = true;
    TOrderDlg& form = dialogs.OrderForm();
    QTimer::singleShot(0, &form, [&form] {
        Type(form, 1, "1860", "500");
        // Queued before the click, because the click does not return while the confirmation's own
        // loop runs. This inner callback fires in that loop, when both the confirmation and the
        // order form behind it can be saved.
        QTimer::singleShot(0, &form, [&form] {
            TConfOrdDlg& confirm = form.Confirmation();
            QApplication::processEvents();
            Save(confirm, "order-confirm");
            Save(form, "order-behind-confirm");
            confirm.reject();
            // Left to a third timer so that the click's handler can return from the rejected
            // confirmation before the order form itself is closed.
            QTimer::singleShot(0, &form, [&form] { form.reject(); });
        });
        form.findChild<QPushButton*>("Button1")->click();
    });
    dialogs.Model().ShowModal(order);
    host.confirm = false;

    TOrdKredit kredit;
    // Shown without a modal loop, so no timer is needed: the events are processed here, the form
    // is grabbed and then hidden.
    kredit.show();
    QApplication::processEvents();
    Save(kredit, "order-kredit");
    kredit.hide();

    TConfirmDlg& confirmDeal = dialogs.ConfirmForm();
    EntryMarket::Create(2004, 7002, 27,
                        {{"TrdAccId", static_cast<int>(Acc02)}, {"Serial", 56}, {"Direction", 1}, {"Price", 1851.5},
                         {"Quantity", 1000}, {"State", 4}});
    // Render serves only the order form, so the same queue, save and reject steps are written out
    // for this dialog.
    QTimer::singleShot(0, &confirmDeal, [&confirmDeal] {
        QApplication::processEvents();
        Save(confirmDeal, "deal-confirm");
        confirmDeal.reject();
    });
    dialogs.ShowConfirmDlg({2004, 7002});

    RenderDirectScreens(dialogs, folder);
    RenderRepoScreens(dialogs, folder);
    RenderQuoteScreens(dialogs, host, folder);
    // The exit code comes from screencheck::Status; failed writes reported by Save do not enter
    // into it directly.
    return screencheck::Status(0);
}
