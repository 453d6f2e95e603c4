// zarq_admin_screens <folder>: renders the account, organisation, user and
// firm dialogs filled, to PNG files for people to look at (nothing compares
// them): a new cash account with its buy limit, a trade account as the staff
// edit it, a money position of it, an organisation and its central
// depository query, a new internet trader and a trader's properties, a firm
// with its clearing firm, and the rights dialogs. Runs headless on the
// offscreen platform; the dialogs'
// models fill their forms from items of a small market.
#include <clocale>
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "admin/AccountDlgs.h"
#include "admin/FirmDlg.h"
#include "admin/OrganDlg.h"
#include "admin/UserDlg.h"
#include "core/DateTime.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Accounts.h"
#include "market/Firms.h"
#include "market/MarketClasses.h"
#include "market/Organs.h"
#include "market/Users.h"
#include "tests/admin/FormScript.h"
#include "tests/admin/screens/RightScreens.h"
#include "tests/orders/screens/Screens.h"
#include "tests/support/AccountFakes.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestEnv.h"
#include "tests/support/SessionState.h"

namespace {

void RegisterForAccountDialogs() {
    RegisterReferenceClasses();
    RegisterAccountClasses();
    RegisterFirmClasses();
    RegisterOrganClasses();
    RegisterUserClasses();
}

using formscript::Add;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zarq_admin_screens <folder>\n");
        return 2;
    }
    // The session whose state holds the user's kind and the server's clock.
    testenv::ContextSession login;
    testenv::RuntimeDir runtime;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    LangRus = screencheck::StartLanguage();
    testenv::SetUserType(utOperator);
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs organDialogs;
    marketfakes::Protocol protocol;
    TAccountDlgs accounts;
    TUserDlg userDlg{SessionContext(), [] { return false; }};
    organDialogs.user = userDlg.Model().Binding();
    testenv::SetServerDate(MakeDate1(14, 12, 2026));
    {
        // The forms' models over the fakes' controls, which the classes bind.
        accountfakes::Dialogs bound;
        const TItemClassUnit units[] = {RegisterForAccountDialogs};
        RegisterItemClasses(units, {});
        TItemReg::DefineAllOptions();
        {
        TItemGroup organs(3, wtOrgans, nullptr), firms(4, wtFirms, nullptr), users(5, wtUsers, nullptr),
            trade(19, wtTrdAccounts, nullptr), cash(21, wtCashAccounts, nullptr);
        auto* organ = Add<TOrgan>(organs, 31);
        organ->OrganName = "АО Альфа-Инвест";
        organ->BankAcc = "KZ0012345";
        organ->DepoAcc = "AI002";
        Add<TOrgan>(organs, 32)->OrganName = "ТОО Бета Капитал";
        auto* firm = Add<TFirm>(firms, 41);
        firm->NickName = "ALFA";
        firm->OrganId = 31;
        Add<TFirm>(firms, 42)->NickName = "BETA";
        auto* account = Add<TTrdAcc>(trade, 71);
        account->AccName = "ALFA-01";
        account->OrganId = 31;
        account->ACCKIND = 2;
        account->HOLDTYPE = 4;
        account->ACCTYPE = 1;
        account->SECO = 5;
        account->IRS = 1;
        account->MarktType = 1;
        account->ReqConfirm = 1;
        account->ShowPos = 1;
        account->Avtomat = 1;
        TItemGroup positions(150, wtPosAccounts, account);
        auto* position = Add<TPosAcc>(positions, 81);
        position->KZT = 1;
        position->InPos = 1500000;
        position->IBAN = "KZ86125KZT5004100100";

        TValueForm& cashForm = accounts.CashForm();
        TCashAccDlgModel cashModel{cashForm, bound.cash};
        screens::WhenShown(cashForm, folder, "account-cash-new", [&cashForm] {
            screens::Choose(cashForm, "Firm", 1);
            screens::Set(cashForm, "InPos", "1 000 000");
            Q_EMIT cashForm.findChild<QLineEdit*>("InPos")->textEdited("1 000 000");
            cashForm.findChild<QCheckBox*>("UseBuyLimit")->click();
            screens::Set(cashForm, "BuyLimit", "250 000.5");
            Q_EMIT cashForm.findChild<QLineEdit*>("BuyLimit")->textEdited("250 000.5");
        });
        cashModel.ShowModal(nullptr);

        TValueForm& tradeForm = accounts.TradeForm();
        TTrdAccDlgModel tradeModel{tradeForm, bound.trd};
        screens::WhenShown(tradeForm, folder, "account-trade", nullptr);
        tradeModel.ShowModal(account);

        TOrganDlg organDlg;
        TOrganDlgModel organModel{organDlg.Form(), organDialogs.organ};
        organ->Address = "г. Алматы, пр. Абая, 10";
        organ->RNN = "600400123456";
        organ->OpAcc = "KZ86125KZT5004100100";
        screens::WhenShown(organDlg.Form(), folder, "organisation", nullptr);
        organModel.ShowModal(organ, false);
        screens::WhenShown(organDlg.Form(), folder, "organisation-query", [&organDlg] {
            screens::Set(organDlg.Form(), "SearchName", "AI002KZ001");
        });
        organModel.ShowModal(organ, true);

        {
        // In an SSL session on the operator's own keys: the new client's
        // keys are made with it. The operator's session still, with its
        // kind and clock.
        testenv::ContextSession keysSession;
        keysSession.session.State = login.session.State;
        keysSession.session.State.SessionKind = 1;
        keysSession.session.State.LoginNick = "oper";
        screens::WhenShown(userDlg.Form(), folder, "user-new", [&userDlg] {
            userDlg.Form().findChild<QRadioButton*>("UserType3")->click();
            screens::Set(userDlg.Form(), "NickName", "client7");
            screens::Set(userDlg.Form(), "UserName", "Клиентов Клиент");
            screens::Choose(userDlg.Form(), "Firm", 1);
        });
        userDlg.Model().ShowModal(nullptr);
        }
        auto* trader = Add<TTradUser>(users, 71);
        trader->NickName = "ivan";
        trader->UserName = "Иванов Иван Иванович";
        trader->FirmNumber = 41;
        trader->PwdDate = MakeDate1(1, 12, 2026);
        trader->QualDate = MakeDate1(31, 12, 2027);
        trader->RegTime = 0x0A1E00;
        trader->RegDate = MakeDate1(3, 3, 2024);
        trader->Author = "oper";
        trader->Dll = 1;
        trader->AccessMask = 0x21;
        screens::WhenShown(userDlg.Form(), folder, "user-trader", nullptr);
        userDlg.Model().ShowModal(trader);

        TFirmDlg firmDlg;
        TFirmDlgModel firmModel{firmDlg.Form(), organDialogs.firm};
        firm->LongCode = "F-0001";
        firm->ClearingFirmId = 42;
        firm->Fizik = 1;
        firm->TradeKinds = 0x10;
        screens::WhenShown(firmDlg.Form(), folder, "firm", nullptr);
        firmModel.ShowModal(firm);

        TValueForm& positionForm = accounts.PositionForm();
        TPosAccDlgModel positionModel{positionForm, bound.pos};
        screens::WhenShown(positionForm, folder, "account-position-money", nullptr);
        positionModel.ShowModal(position, 0);

        }
        FreeWndInfoTable();
        TItemReg::ReleaseAll();
        ClearGroupPaths();
    }
    RenderRightScreens(folder);
    return screencheck::Status(0);
}
