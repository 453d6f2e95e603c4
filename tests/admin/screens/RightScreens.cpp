/*
 * Renders the rights dialogs over a small market built on the stack: users, firms, markets and one
 * instrument, with a rights group each for a trader and a firm. Each picture is prepared by a
 * callback registered with the form before its dialog opens modally, so the clicks happen inside
 * the dialog's own loop. The item classes are registered before any item is made and released once
 * the groups are gone.
 */
#include "tests/admin/screens/RightScreens.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

#include "admin/RightDlgs.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Firms.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/MarketClasses.h"
#include "market/Rights.h"
#include "market/Users.h"
#include "tests/admin/FormScript.h"
#include "tests/admin/RightsProvider.h"
#include "tests/orders/screens/Screens.h"
#include "tests/support/ContextSession.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/SessionState.h"

namespace {

// A radio button clicked as a user clicks it.
void Click(QWidget& form, const char* name) {
    // A name the form does not have is passed over silently, so the picture then shows the form
    // unclicked.
    if (auto* button = form.findChild<QRadioButton*>(name)) button->click();
}

// Rows count from 0; a row past the end leaves the list with no current entry.
void Pick(QWidget& form, const char* list, int row) {
    if (auto* w = form.findChild<QListWidget*>(list)) w->setCurrentRow(row);
}

}  // namespace

void RenderRightScreens(const QString& folder) {
    using formscript::Add;
    // Read before the new session and the root kind are set up, so that the last line can put it
    // back.
    const std::uint8_t userType = UserType();
    testenv::ContextSession session;
    testenv::SetUserType(utRoot);
    session.session.State.LoginNick = "root";
    marketfakes::Dialogs others;
    TRightDlgs dlgs;
    rightsprovider::RightsDialogs provider(dlgs.Right(), dlgs.Object(), dlgs.Select(), others);
    const TItemClassUnit units[] = {rightsprovider::RegisterForRights};
    RegisterItemClasses(units, {});
    TItemReg::DefineAllOptions();
    {
        TItemGroup users(TUser::UsersGid, wtUsers, nullptr), firms(4, wtFirms, nullptr), markets(2, wtMarkets, nullptr),
            instruments(600, wtInstruments, nullptr);
        auto* oper = Add<TOperUser>(users, 11);
        oper->NickName = "oper";
        Add<TOperUser>(users, 12)->NickName = "oper2";
        auto* trader = Add<TTradUser>(users, 13);
        trader->NickName = "trader";
        auto* firm = Add<TFirm>(firms, 41);
        firm->NickName = "ALFA";
        Add<TFirm>(firms, 42)->NickName = "BETA";
        auto* shares = Add<TMarket>(markets, 21);
        shares->ShortName = "SHARES";
        Add<TMarket>(markets, 22)->ShortName = "BONDS";
        auto* kztk = Add<TCurInstr>(instruments, 2001);
        kztk->ShortName = "KZTK";
        // These groups are declared after the users and firms, so they are destroyed before the
        // items that point to them.
        TItemGroup traderRights(503, wtRights, trader), firmRights(505, wtRights, firm);
        trader->RightsGroup = &traderRights;
        firm->RightsGroup = &firmRights;
        auto* right = Add<TRight>(traderRights, 70);
        right->RightsByte = 0x65;
        right->ObjectId = shares->ObjID;
        right->ObjWndType = static_cast<char>(wtMarkets);

        // Registered first, because ShowModal returns only when the form has closed.
        screens::WhenShown(dlgs.RightForm(), folder, "right-trader-market", nullptr);
        dlgs.Right().ShowModal(*right);
        screens::WhenShown(dlgs.RightForm(), folder, "right-firm-instrument-new", [&dlgs] {
            Click(dlgs.RightForm(), "View1");
            dlgs.RightForm().findChild<QCheckBox*>("Bit6")->click();
        });
        dlgs.Right().ShowNew(*firm, wtInstruments, kztk->ObjID);
        screens::WhenShown(dlgs.ObjectForm(), folder, "right-object-system", [&dlgs] {
            // The kind is clicked before the row is picked, so row 2, the third entry, is taken
            // from the list as it stands for that kind.
            Click(dlgs.ObjectForm(), "ObjType2");
            Pick(dlgs.ObjectForm(), "ObjList", 2);
        });
        dlgs.Object().ShowModal(*oper);
        screens::WhenShown(dlgs.SelectForm(), folder, "right-owner-operator", [&dlgs] {
            Click(dlgs.SelectForm(), "RtOwnerType2");
            Pick(dlgs.SelectForm(), "RtOwnerList", 1);
        });
        dlgs.Select().ShowModal(*shares);
        // The items outlive the two rights groups, so the pointers are cleared before the block
        // ends and leaves them dangling.
        trader->RightsGroup = nullptr;
        firm->RightsGroup = nullptr;
    }
    FreeWndInfoTable();
    TItemReg::ReleaseAll();
    ClearGroupPaths();
    testenv::SetUserType(userType);
}
