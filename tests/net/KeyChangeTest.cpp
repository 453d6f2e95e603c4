// The password step after a change of the user's own keys, and the notice
// that follows a password change: what is sent, what is wiped, when the
// user is told and when the program ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "market/SecurityDialogs.h"
#include "market/Users.h"
#include "net/KeyChange.h"
#include "tests/support/TestEnv.h"

namespace {

// Compared as a whole, line break included. It is the Russian text, which is why the fixture sets
// LangRus.
const char* const kNotice = "Вы изменили пароль входа в торговую систему.\nВам необходимо зайти в систему с новым паролем.";

// Records what the key change asks of the program and plays the server's part. Tests steer it
// through the public fields: result is what the password dialog returns, and the others describe
// the session and the key form.
class FakeHost : public IKeyChangeHost {
public:
    TItem* FindUserByNick(const std::string& nick) override {
        asked.push_back(nick);
        // Only this nick is known; another gives null, the case of an owner who is not in the user
        // list.
        return nick == "trader" ? &user : nullptr;
    }
    int SetPassword(TItem& who, TSetPwdCall& call) override {
        EXPECT_EQ(&who, &user);
        // The password is copied into a string here, so a test can still compare it after the
        // pending one has been wiped.
        calls.push_back({call.direct, call.oldMode, call.newPassword});
        // The callback is stored, not run. The test calls it later with true or false, which
        // separates the sending of the password from the server's answer.
        answered = call.answered;
        return result;
    }
    bool WasRegistered() const override { return registered; }
    bool KeyFormOpen() const override { return formOpen; }
    void KeyFormLine(const std::string& line) override { lines.push_back(line); }
    int SessionKind() const override { return kind; }
    void SetSessionKind(int k) override { kind = k; }
    bool PasswordIsSet() const override { return passwordIsSet; }
    void EndProgram(int code) override { ended.push_back(code); }

    struct Call {
        bool direct, oldMode;
        std::string password;
    };
    TTradUser user{static_cast<TOpList*>(nullptr)};  // a prototype: no group needed
    std::vector<std::string> asked, lines;
    std::vector<Call> calls;
    std::vector<int> ended;
    std::function<void(bool)> answered;
    int result = 1;
    bool registered = true, formOpen = true, passwordIsSet = true;
    int kind = 1;
};

class KeyChange : public ::testing::Test {
protected:
    // The state as the key form leaves it: a change is pending, its owner is known and the chosen
    // password waits to be sent. Tests alter single fields from here.
    KeyChange() {
        LangRus = 1;
        keys.KeyChangePending = true;
        keys.sNewKeysOwnerNick = "trader";
        keys.PendingPassword = SecretBytes("NewPass34");
    }
    ~KeyChange() override { LangRus = savedLang_; }

    KeyState keys;
    FakeHost host;
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;

private:
    // The initializer runs before the constructor's body, so it catches the old language before
    // LangRus is set to 1. The destructor puts it back for the tests that follow.
    int savedLang_ = LangRus;
};

TEST_F(KeyChange, TheNewPasswordIsSentWithoutAFormAndForgotten) {
    FinishKeyChange(keys, host);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_TRUE(host.calls[0].direct);
    EXPECT_FALSE(host.calls[0].oldMode);
    EXPECT_EQ(host.calls[0].password, "NewPass34");
    EXPECT_FALSE(keys.KeyChangePending);
    // Wiped as soon as the password has been handed over, without waiting for the server's answer.
    EXPECT_TRUE(keys.PendingPassword.empty());
    EXPECT_TRUE(boxes.shown.empty()) << "nothing is said before the server has answered";

    // Calling an empty std::function would throw, so the test stops here if no callback was passed
    // on.
    ASSERT_TRUE(host.answered);
    host.answered(true);
    EXPECT_EQ(host.lines, std::vector<std::string>{"Операция завершена."});
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kNotice);
    EXPECT_EQ(host.kind, 10) << "the next connection sets up an SSL session again";
    EXPECT_EQ(host.ended, std::vector<int>{0});

    // The pending flag is already down, so a second call returns without sending anything.
    FinishKeyChange(keys, host);
    EXPECT_EQ(host.calls.size(), 1u) << "a change is finished once";
}

// The user still gets the notice; the flag takes away only the ending of the program.
TEST_F(KeyChange, AChangeFromTheKeysMenuKeepsTheProgramRunning) {
    keys.KeepRunningAfterPasswordChange = true;
    FinishKeyChange(keys, host);
    host.answered(true);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(host.ended.empty());
}

// The password was sent, but the server said no, so there is no form line, no notice and no
// ending.
TEST_F(KeyChange, ARefusedPasswordTellsTheUserNothingMore) {
    FinishKeyChange(keys, host);
    host.answered(false);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(host.ended.empty());
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(KeyChange, APasswordTheDialogDidNotSendIsLoggedAndStillForgotten) {
    // A result of 2 instead of 1 stands for a dialog that sent nothing. It raises no exception, so
    // the log line is the only trace of it.
    host.result = 2;
    FinishKeyChange(keys, host);
    EXPECT_TRUE(keys.PendingPassword.empty());
    EXPECT_FALSE(keys.KeyChangePending);
    EXPECT_EQ(log.lines, std::vector<std::string>{"The new password after the key change was not sent"});
}

TEST_F(KeyChange, NothingPendingDoesNothing) {
    keys.KeyChangePending = false;
    FinishKeyChange(keys, host);
    // Not even the owner is looked up: the flag is tested before anything else.
    EXPECT_TRUE(host.asked.empty());
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(KeyChange, AnUnknownOwnerRaisesOnceAndForgetsThePassword) {
    keys.sNewKeysOwnerNick = "nobody";
    try {
        FinishKeyChange(keys, host);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Change passw: sNewKeysOwnerNick == NULL");
    }
    EXPECT_TRUE(host.calls.empty());
    // The flag has to go down although the call leaves by an exception; if it stayed up, each
    // later call would raise the same error.
    EXPECT_FALSE(keys.KeyChangePending) << "the clock does not raise it again every second";
    EXPECT_TRUE(keys.PendingPassword.empty());
}

// Keys for another user: the password chosen in the key form becomes the
// owner's first password once the form has sent the certificate request;
// a form that sent none sets nothing; the password is never kept.
struct ForUserCase {
    const char* what;
    bool requestSent;
    const char* owner;  // the nick the form recorded
    int dialogResult;
    bool sent;          // the first password went to the dialog
    const char* error;  // "" none
    const char* logLine;
};

class KeysForUser : public ::testing::TestWithParam<ForUserCase> {};

TEST_P(KeysForUser, SetTheFirstPasswordOnlyWhenTheFormSentItsRequest) {
    const ForUserCase& c = GetParam();
    KeyState keys;
    FakeHost host;
    testenv::FakeSystemLog log;
    host.result = c.dialogResult;
    // These leftovers would look like a finished form: if they were not cleared first, a form
    // closed early would set the old password for the new user.
    keys.CertRequestSent = true;  // left over from an earlier form
    keys.PendingPassword = SecretBytes("Stale9999");
    std::vector<std::string> forms;
    // Takes the place of the key form. The checks at its start show the state the real form would
    // find, and the assignments below are what it leaves behind, with or without a sent request.
    const auto runForm = [&](const std::string& nick) {
        forms.push_back(nick);
        EXPECT_TRUE(keys.ForAnotherUser);
        EXPECT_FALSE(keys.CertRequestSent) << "an earlier form's request does not count";
        EXPECT_TRUE(keys.PendingPassword.empty());
        keys.sNewKeysOwnerNick = c.owner;
        if (c.requestSent) {
            keys.PendingPassword = SecretBytes("Client77");
            keys.CertRequestSent = true;
        }
    };
    std::string error;
    try {
        GenerateKeysForUser(keys, host, "trader", runForm);
    } catch (const Exception& e) {
        // error stays empty when nothing is thrown, so one comparison below covers both outcomes.
        error = e.what();
    }
    EXPECT_EQ(forms, std::vector<std::string>{"trader"});
    EXPECT_EQ(error, c.error);
    if (c.sent) {
        ASSERT_EQ(host.calls.size(), 1u);
        EXPECT_TRUE(host.calls[0].direct);
        EXPECT_FALSE(host.calls[0].oldMode);
        EXPECT_EQ(host.calls[0].password, "Client77");
    } else {
        EXPECT_TRUE(host.calls.empty());
    }
    // Holds in each case, also after an exception or a dialog that sent nothing: neither the
    // password nor the request mark may reach the next form.
    EXPECT_TRUE(keys.PendingPassword.empty());
    EXPECT_FALSE(keys.CertRequestSent);
    // An empty text in the case means that no line at all is expected, not one empty line.
    EXPECT_EQ(log.lines, *c.logLine ? std::vector<std::string>{c.logLine} : std::vector<std::string>{});
}

// "PasswordNotSent" has sent set to true because the dialog was called; its result 2 then leads to
// the log line. When the form closes early the dialog is not reached, so its result has no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeysForUser,
    ::testing::Values(ForUserCase{"RequestSent", true, "trader", 1, true, "", ""},
                      ForUserCase{"FormClosedBeforeTheRequest", false, "trader", 1, false, "", ""},
                      ForUserCase{"OwnerUnknown", true, "nobody", 1, false, "Change passw: sNewKeysOwnerNick == NULL", ""},
                      ForUserCase{"PasswordNotSent", true, "trader", 2, true, "",
                                  "The first password of trader's new keys was not sent"}),
    [](const auto& info) { return std::string(info.param.what); });

// After the password step, by the session and the key form.
struct After {
    // The fields up to passwordIsSet are the situation; line and notice are the outcome. A notice
    // comes with two more effects: the session kind becomes 10 and the program ends with code 0.
    const char* name;
    bool registered, formOpen, forAnotherUser;
    int kind;
    bool passwordIsSet;
    bool line, notice;
};

class AfterChangeKeysCase : public KeyChange, public ::testing::WithParamInterface<After> {};

TEST_P(AfterChangeKeysCase, TellsTheUserOnlyWhenTheChangeIsTheLogins) {
    const After& a = GetParam();
    host.registered = a.registered;
    host.formOpen = a.formOpen;
    keys.ForAnotherUser = a.forAnotherUser;
    host.kind = a.kind;
    host.passwordIsSet = a.passwordIsSet;
    AfterChangeKeys(keys, host);
    EXPECT_EQ(host.lines, a.line ? std::vector<std::string>{"Операция завершена."} : std::vector<std::string>{});
    EXPECT_EQ(boxes.shown.size(), a.notice ? 1u : 0u);
    EXPECT_EQ(host.ended, a.notice ? std::vector<int>{0} : std::vector<int>{});
    // Without a notice the session kind must stay as it was, so the next connection is made as
    // before.
    EXPECT_EQ(host.kind, a.notice ? 10 : a.kind);
}

// With the form open the notice comes for one's own keys and for a new client's, but the closing
// line only for one's own. With the form closed only kind 0 without a password set gives a notice;
// kind 1, or kind 0 with a password, gives nothing. Before registration nothing is said even
// though the form is open.
INSTANTIATE_TEST_SUITE_P(
    Steps, AfterChangeKeysCase,
    ::testing::Values(After{"NotRegisteredYet", false, true, false, 1, true, false, false},
                      After{"OwnKeysFormOpen", true, true, false, 1, true, true, true},
                      After{"NewClientsFormOpen", true, true, true, 2, true, false, true},
                      After{"FormClosedSslSession", true, false, false, 1, true, false, false},
                      After{"FormClosedFirstPasswordOverTcp", true, false, false, 0, false, false, true},
                      After{"FormClosedTcpPasswordSet", true, false, false, 0, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
