// The repo order dialog (an ordinary repo priced from the market, an
// automatic repo's sell) rendered filled for zarq_order_screens.
#include "orders/OrderForms.h"
#include "orders/RepoDlg.h"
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
}
