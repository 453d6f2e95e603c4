// The repo order dialog (an ordinary repo priced from the market, an
// automatic repo's sell), the dialog that meets a repo order and the
// transit order dialog (a sell with its expiry date, an automatic repo's
// buy with its pledge box) and the repo obligation's dialogs (its change, a
// buyer's prolongation answering the seller's, the new closing terms of an
// automatic repo) and the valuation group dialog (a new group of the
// automatic repo market's sector), rendered filled for zarq_order_screens.
#include "orders/MpriceDlg.h"
#include "orders/OrderForms.h"
#include "orders/RepoDlg.h"
#include "orders/RepoInfoDlgs.h"
#include "orders/RepoSatDlg.h"
#include "market/RepoInfo.h"
#include "core/UserKind.h"
#include "orders/TransitDlg.h"
#include "core/Session.h"
#include "tests/orders/EntryModel.h"
#include "tests/orders/RepoMarket.h"
#include "tests/orders/screens/Screens.h"
#include "tests/support/SessionState.h"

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

    // The user's repo deal on a margin instrument: the broker's commission,
    // typed in money, shown as a per cent of the deal's volume too.
    EntryMarket::Change(221, Kztk, 48, {{"MarzhEnbd", 1}});
    EntryMarket::Create(RepoDeals, 7201, 79,
                        {{"TrdAccId", static_cast<int>(AlfaRepo)}, {"Serial", 31}, {"State", 1}, {"Direction", 0},
                         {"Price", 100.13}, {"Quantity", 1000}, {"Amount", 100130.0}, {"ClosePrice2", 100.95},
                         {"CloseVolume2", 100950.0}, {"CloseDate", 2025 << 16 | 4 << 8 | 13},
                         {"RepoOpenPrice", 100.13}, {"OpenDate", 2025 << 16 | 3 << 8 | 14}, {"RepoTax", 10.0}});
    const std::uint8_t kind = UserType();
    testenv::SetUserType(utTrader);
    WhenShown(repo, folder, "repo-deal-commission", [&repo] { Set(repo, "Comission", "250.33"); });
    if (TItem* deal = FindItem(wtDeals, 7201)) deal->Properties();
    testenv::SetUserType(kind);

    // The trader of ALFA, whose broker BETA is of one organisation.
    if (TSession* session = CurrentSession()) session->State.LoginNick = "trader";
    EntryMarket::Create(5, 901, 7, {{"NickName", "trader"}, {"FirmId", static_cast<int>(RepoAlfa)}});
    EntryMarket::Change(4, RepoAlfa, 34, {{"OrganId", 5}});
    EntryMarket::Change(4, RepoBeta, 34, {{"OrganId", 5}});
    TTransitDlg& transit = dialogs.TransitForm();
    WhenShown(transit, folder, "transit-sell", [&transit] {
        Set(transit, "Price", "1851.5");
        Set(transit, "Volume", "20");
        Set(transit, "ExpDay", "20");
        Set(transit, "ExpMonth", "3");
        Set(transit, "ExpYear", "2025");
        Choose(transit, "TrdAcc", 0);
        Choose(transit, "Firm", 1);
    });
    OrderEntryDialogs().ShowTransitDlg(Share, 1, 0);
    WhenShown(transit, folder, "transit-auto-buy", [&transit] {
        Set(transit, "Price", "12.5");
        Set(transit, "Volume", "100");
        Choose(transit, "TrdAcc", 0);
    });
    OrderEntryDialogs().ShowTransitDlg(Kztk7, 0, 0);

    // An obligation of ALFA (buyer) and BETA (seller) on KZTK, kept in its
    // sector's group; the seller
    // proposed to prolong it to 05.05.2025 at 101.50.
    EntryMarket::Change(201, 210, 15, {{"RepoGroup", 103}});
    EntryMarket::Create(103, 901, TRepoInfo::Type,
                        {{"InstrumentId", static_cast<int>(Kztk)}, {"Quantity", 1000}, {"OpenDealNumber", 9100},
                         {"BuyerFirmId", static_cast<int>(RepoAlfa)}, {"SellerFirmId", static_cast<int>(RepoBeta)},
                         {"ClosePrice", 100.95}, {"CloseDate", 2025 << 16 | 4 << 8 | 13},
                         {"SellerProlongDate", 2025 << 16 | 5 << 8 | 5}, {"SellerProlongPrice", 101.5}});
    auto* obligation = dynamic_cast<TRepoInfo*>(FindItem(wtRepoInfo, 901));
    const std::uint8_t userType = UserType();
    testenv::SetUserType(utTrader);
    TRepoInfoDlg& info = dialogs.RepoInfoForm();
    WhenShown(info, folder, "repo-obligation-change", [&info] { Set(info, "ClosePrice", "101.10"); });
    obligation->Properties();
    TProlongDlg& prolong = dialogs.ProlongForm();
    WhenShown(prolong, folder, "repo-prolongation", [&prolong] {
        Set(prolong, "DayB", "5");
        Set(prolong, "MonthB", "5");
        Set(prolong, "YearB", "2025");
        Set(prolong, "ClosePriceB", "101.50");
    });
    obligation->DoAction(7);
    testenv::SetUserType(userType);
    TAvtRepoChgDlg& terms = dialogs.AvtRepoChgForm();
    WhenShown(terms, folder, "repo-new-closing-terms", nullptr);
    TAvtRepoChange change;
    change.Day = "20";
    change.Month = "3";
    change.Year = "2025";
    change.Day1 = "14";
    change.Month1 = "3";
    change.Year1 = "2025";
    change.ZCPrice = "100.8219";
    change.ZCPrice1 = "100.4110";
    change.ZCVolume = "100 821.90";
    change.ZCVolume1 = "100 411.00";
    dialogs.ShowAvtRepoChgDlg(change);

    TMpriceDlg mprice;
    WhenShown(mprice, folder, "valuation-group", [&mprice] {
        Set(mprice, "NGroup", "3");
        Set(mprice, "Ndays", "365");
        Set(mprice, "Rdays", "2");
        Set(mprice, "Nyield", "12.5");
        Set(mprice, "KoefA", "0");
        Set(mprice, "KoefB", "0");
        Set(mprice, "Ndiskont1", "10");
        Set(mprice, "Ndiskont2", "15");
        Set(mprice, "Ndiskont3", "20");
        mprice.findChild<RadioGroup*>("Nway")->SetItemIndex(0);
        Choose(mprice, "SListBox", mprice.findChild<QComboBox*>("SListBox")->findText("AUTOREPO"));
        Choose(mprice, "GListBox", 0);
    });
    mprice.Model().ShowModal(nullptr);
}
