// The direct order dialog (a new order, an order's view, a direct deal's
// commission) and the dialog that meets a direct order, rendered filled for
// zarq_order_screens.
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "core/Item.h"
#include "orders/DirectDlg.h"
#include "orders/OrderForms.h"
#include "tests/orders/EntryModel.h"
#include "tests/orders/screens/Screens.h"

using namespace entrytest;
using namespace screens;

// Each picture takes two steps: WhenShown queues a callback, and the call after it opens the
// dialog, whose modal loop runs that callback to fill, save and reject the form. The queuing has
// to come first, because the opening call returns only when the form is closed. The market items a
// dialog opens on are created before it is opened, and the two firms are added only where FindItem
// does not find them yet.
void RenderDirectScreens(TOrderForms& dialogs, const QString& folder) {
    if (!FindItem(wtFirms, Alfa)) EntryMarket::Create(4, Alfa, 34, {{"NickName", "ALFA"}});
    if (!FindItem(wtFirms, Beta)) EntryMarket::Create(4, Beta, 34, {{"NickName", "BETA"}});

    TDirectDlg& direct = dialogs.DirectForm();
    WhenShown(direct, folder, "direct-new", [&direct] {
        direct.findChild<RadioGroup*>("Direction")->SetItemIndex(1);
        Set(direct, "Price", "1851.50");
        Set(direct, "Quantity", "200");
        // Choose also emits activated, which Qt sends for a user's pick but not for
        // setCurrentIndex alone.
        Choose(direct, "Firm", 1);
        Choose(direct, "TrdAcc", 0);
    });
    TDlgShow show;
    show.instrumentId = Share;
    dialogs.ShowDirectDlg(show);

    // A direct order of BETA's to the user's firm: its view, then meeting it.
    EntryMarket::Create(OrderGroup, 5101, 55,
                        {{"Number", 88}, {"TrdAccId", static_cast<int>(Acc01)}, {"Direction", 1}, {"Price", 1850.0},
                         {"Quantity", 300}, {"VolContr", 555000.0}, {"FromFirmId", static_cast<int>(Beta)},
                         {"ToFirmId", static_cast<int>(Alfa)}, {"Settlement", 0}});
    // With a null fill WhenShown types nothing, so the picture shows what opening the order put in
    // the form.
    WhenShown(direct, folder, "direct-order-view", nullptr);
    if (TItem* order = FindItem(wtOrders, 5101)) order->Properties();

    TDirSatDlg& sat = dialogs.DirSatForm();
    WhenShown(sat, folder, "direct-satisfy", [&sat] {
        // Side 0 against the order's Direction 1, with the same price of 1850 and the whole
        // quantity of 300.
        sat.findChild<RadioGroup*>("MyDirection")->SetItemIndex(0);
        Set(sat, "MyPrice", "1850");
        Set(sat, "MyQuantity", "300");
        Choose(sat, "TrdAcc", 0);
    });
    dialogs.ShowDirSatDlg({OrderGroup, 5101});

    // The figures agree with each other: 300 at 1850.0 is 555000.0, and the commission of 832.5 is
    // 0.15 % of that.
    EntryMarket::Create(2004, 7101, 41,
                        {{"TrdAccId", static_cast<int>(Acc01)}, {"Serial", 60}, {"Direction", 0}, {"Price", 1850.0},
                         {"Quantity", 300}, {"Amount", 555000.0}, {"Comission", 832.5}, {"PartnerName", "trader2"},
                         {"PartnerFirmName", "BETA"}});
    WhenShown(direct, folder, "direct-deal-commission", [&direct] { Set(direct, "VolContr", "555 000.00"); });
    if (TItem* deal = FindItem(wtDeals, 7101)) deal->Properties();
}
