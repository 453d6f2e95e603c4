// The security feature as the program starts it: each Keys menu command does
// its one thing, the feature's provider is the context's while the feature
// lives (and the earlier one comes back after), and the signature fields
// carry values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CommandRegistry.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/SecurityDialogs.h"
#include "security/SecurityFeature.h"
#include "tests/support/TestEnv.h"

namespace {

class SecurityFeature : public ::testing::Test {
protected:
    ~SecurityFeature() override { KeysStore = storeBefore_; }

    TSecurityHost Host() {
        return TSecurityHost{
            [] { return false; },
            [this](bool forAnotherUser) { calls.push_back(forAnotherUser ? "keys of a new client" : "own keys"); },
            [this](const std::string& nick) { calls.push_back("keys for " + nick); },
            [this] { calls.push_back("store " + std::to_string(KeysStore)); }};
    }

    TSessionContext context;
    TCommandRegistry commands;
    std::vector<std::string> calls;

private:
    int storeBefore_ = KeysStore;
};

struct CommandRow {
    const char* command;
    int storeBefore;
    int storeAfter;
    const char* call;
};

class KeysMenu : public SecurityFeature, public ::testing::WithParamInterface<CommandRow> {};

TEST_P(KeysMenu, EachCommandDoesItsOneThing) {
    const CommandRow& row = GetParam();
    KeysStore = row.storeBefore;
    const auto feature = RegisterSecurity(commands, context, Host());
    ASSERT_TRUE(commands.Run(row.command));
    EXPECT_EQ(KeysStore, row.storeAfter);
    EXPECT_EQ(calls, std::vector<std::string>{row.call});
}

INSTANTIATE_TEST_SUITE_P(Commands, KeysMenu,
                         ::testing::Values(CommandRow{"MISSLDiskette", 1, 0, "store 0"},
                                           CommandRow{"MISSLIKEY", 0, 1, "store 1"},
                                           CommandRow{"MIGenOwnKeys", 1, 1, "own keys"},
                                           CommandRow{"MIGenKeysFNC", 0, 0, "keys of a new client"}),
                         [](const ::testing::TestParamInfo<CommandRow>& info) { return std::string(info.param.command); });

TEST_F(SecurityFeature, ItsProviderIsTheContextsWhileItLives) {
    ISecurityDialogs* before = context.Parts.SecurityDialogs;
    {
        const auto feature = RegisterSecurity(commands, context, Host());
        ASSERT_NE(context.Parts.SecurityDialogs, before);
        context.SecurityDialogs().GenerateKeys("newbie");
        EXPECT_EQ(calls, std::vector<std::string>{"keys for newbie"}) << "the session's key form makes the keys";
        EXPECT_FALSE(context.SecurityDialogs().PasswordDialogOpen());
    }
    EXPECT_EQ(context.Parts.SecurityDialogs, before);
}

// The signature's parts are the edits of the never-shown signature fields
// form: a signed transit order carries the signature it was given.
TEST_F(SecurityFeature, TheSignatureIsCarriedAsValues) {
    const auto feature = RegisterSecurity(commands, context, Host());
    ITextCtl* hex = context.SecurityDialogs().SignForm().EditSignHex4;
    ASSERT_NE(hex, nullptr);
    hex->SetText("0A1B");
    EXPECT_EQ(hex->Text(), "0A1B");
}

}  // namespace
