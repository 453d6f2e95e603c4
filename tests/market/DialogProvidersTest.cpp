// Each feature's dialogs come from the provider installed for it. With none
// installed, the feature's fields bind no control, and opening one of its
// dialogs raises the program's exception naming the provider it lacks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/Exceptions.h"
#include "market/AccountDialogs.h"
#include "market/AdminDialogs.h"
#include "market/MessageDialogs.h"
#include "market/OrderDialogs.h"
#include "market/OrderEntryDialogs.h"
#include "market/SecurityDialogs.h"

namespace {

// Rows are built by position, so the order of these fields must match every initializer in the
// suite below.
struct Unprovided {
    // Becomes the suffix of the generated test's name, so it must be unique among the rows and
    // hold only characters GoogleTest accepts there, hence "dealConfirmation" without a space.
    const char* what;
    // Held as a callable so that the dialog is requested inside the test's try block, not while
    // the parameter list is being built, where the exception would escape the check.
    std::function<void()> open;
    const char* provider;
};

// The fixture installs nothing and clears nothing, so the cases hold only while no provider has
// been installed earlier in the same process.
class NoProvider : public ::testing::TestWithParam<Unprovided> {};

TEST_P(NoProvider, RefusesToOpenADialogAndNamesTheProvider) {
    try {
        GetParam().open();
        // Reached only when the call returns normally; an exception of an unrelated type passes
        // the handler and GoogleTest reports it as a failure.
        FAIL() << "a dialog opened without its provider";
    } catch (const Exception& e) {
        // The whole text must match: the "keys" row expects "No SecurityDialogs installed".
        EXPECT_EQ(e.Message(), std::string("No ") + GetParam().provider + " installed");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Features, NoProvider,
    ::testing::Values(Unprovided{"instrument", [] { AdminDialogs().ShowInstrDlg(nullptr, 2); }, "AdminDialogs"},
                      Unprovided{"user", [] { AdminDialogs().ShowUserDlg(nullptr); }, "AdminDialogs"},
                      Unprovided{"currency", [] { AdminDialogs().ShowCurrDlg(nullptr); }, "AdminDialogs"},
                      Unprovided{"keys", [] { SecurityDialogs().GenerateKeys("trader1"); }, "SecurityDialogs"},
                      Unprovided{"message", [] { MessageDialogs().ShowMsgDlg("trader1", 0); }, "MessageDialogs"},
                      Unprovided{"direct", [] { OrderEntryDialogs().ShowDirectDlg(7); }, "OrderEntryDialogs"},
                      Unprovided{"order", [] { OrderEntryDialogs().ShowOrderDlg({}); }, "OrderEntryDialogs"},
                      Unprovided{"transit", [] { OrderEntryDialogs().ReshowTransitDlg(3); }, "OrderEntryDialogs"},
                      Unprovided{"dealConfirmation", [] { OrderDialogs().ShowConfirmDlg({}); }, "OrderDialogs"},
                      Unprovided{"prolongation", [] { OrderDialogs().ShowProlongDlg({}, 0); }, "OrderDialogs"},
                      Unprovided{"cashAccount", [] { AccountDialogs().ShowCashAccDlg(nullptr); }, "AccountDialogs"},
                      Unprovided{"command", [] { AccountDialogs().ShowCmdDlg(nullptr, 63); }, "AccountDialogs"}),
    [](const auto& info) { return std::string(info.param.what); });

// Unlike the openers above, these accessors must return without throwing, with null pointers in
// the fields.
TEST(NoProviderBindings, CarryNoControl) {
    EXPECT_EQ(AdminDialogs().InstrDlg().Name, nullptr);
    EXPECT_EQ(AdminDialogs().UserDlg().NickName, nullptr);
    EXPECT_EQ(SecurityDialogs().SignForm().EditSignRes, nullptr);
    EXPECT_EQ(SecurityDialogs().SetPwdDlg().passStore, nullptr);
    EXPECT_EQ(OrderEntryDialogs().TransitDlg().Price, nullptr);
    EXPECT_EQ(AccountDialogs().CashAccDlg().Name, nullptr);
    EXPECT_EQ(OrderDialogs().OrderDlg().Price, nullptr);
}

// What is no dialog's stays: a payment's state has its byte, and no order
// dialog is open.
TEST(NoOrderDialogs, KeepThePaymentStateAndCountTheOrderDialogClosed) {
    // Checks that the pointer is set, not the value behind it.
    EXPECT_NE(OrderDialogs().RepoKP().NewState, nullptr);
    EXPECT_TRUE(OrderDialogs().OrderDlgClosed());
}

}  // namespace
