// The repo order dialog (an ordinary repo priced from the market, an
// automatic repo's sell) and the dialog that meets a repo order, rendered
// filled for zarq_order_screens.
#include "orders/OrderForms.h"
#include "orders/RepoDlg.h"
#include "orders/RepoSatDlg.h"
#include "tests/orders/EntryModel.h"
#include "tests/orders/RepoMarket.h"
#include "tests/orders/screens/Screens.h"

using namespace entrytest;
using namespace screens;

void RenderRepoScreens(TOrderForms& dialogs, const QString& folder) {
    CreateRepoMarkets(100.125);

    TRepoDlg& repo = dialogs.RepoForm();
    WhenShown(repo, folder, "repo-new", [&repo] {
        repo.findChild<RadioGroup*>("Direction")->SetItemIndex(0);
        Set(repo, "Quantity", "1000");
        Set(repo, "RepoTax", "10");
        Set(repo, "RiskLevel", "0.5");
        Set(repo, "Day", "14");
        Set(repo, "Month", "4");
        Set(repo, "Year", "2025");
        Choose(repo, "Firm", 1);
        Choose(repo, "TrdAcc", 1);
    });
    TDlgShow show;
    show.instrumentId = Kztk;
    dialogs.ShowRepoDlg(show);

    WhenShown(repo, folder, "repo-auto-sell", [&repo] {
        repo.findChild<RadioGroup*>("Direction")->SetItemIndex(1);
        Set(repo, "OpenPrice", "12.5");
        Set(repo, "Quantity", "100");
        Choose(repo, "TrdAcc", 1);
    });
    show.instrumentId = Kztk7;
    dialogs.ShowRepoDlg(show);

    // BETA offers ALFA a repo of 1 000 KZTK for 30 days at 10 %.
    EntryMarket::Create(RepoOrders, 5301, 77,
                        {{"Number", 91}, {"Direction", 1}, {"Price", 100.13}, {"Quantity", 1000},
                         {"ClosePrice", 100.95}, {"CloseDate", 2025 << 16 | 4 << 8 | 13}, {"RepoTax", 10.0},
                         {"FromFirmId", static_cast<int>(RepoBeta)}, {"ToFirmId", static_cast<int>(RepoAlfa)},
                         {"CloseVolume", 100950.0}});
    TRepoSatDlg& sat = dialogs.RepoSatForm();
    WhenShown(sat, folder, "repo-meet", [&sat] {
        sat.findChild<RadioGroup*>("MyDirection")->SetItemIndex(0);
        Set(sat, "RepoTaxSat", "10");
        Set(sat, "MyQuantity", "1000");
        Set(sat, "Day", "13");
        Set(sat, "Month", "4");
        Set(sat, "Year", "2025");
        Choose(sat, "TrdAcc", 0);
    });
    dialogs.ShowRepoSatDlg({RepoOrders, 5301});
}
