// Passwords against the simulator: a user changes his initial password and
// logs in with the new one, no longer asked to change it; a password staff
// set is an initial one again.
#include <gtest/gtest.h>

#include <string>

#include "core/RootGroups.h"
#include "security/model/SetPwdDlgModel.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

// The form as a user fills it once and presses OK.
class TypedOnce final : public ISetPwdDlgView {
public:
    TypedOnce(std::string entered, std::string old) : entered_(std::move(entered)), old_(std::move(old)) {}
    void Prepare(const std::string&, bool) override {}
    int Exec() override { return shown_++ == 0 ? 1 : 2; }
    std::string Entered() const override { return entered_; }
    std::string Confirmed() const override { return entered_; }
    std::string Old() const override { return old_; }

private:
    std::string entered_, old_;
    int shown_ = 0;
};

class Passwords : public E2eTest {
protected:
    //! Sets the user's password through the dialog's model as the logged-in
    //! user; answers whether the server took it.
    bool SetPassword(const std::string& nick, TSetPwdCall call, const std::string& typed) {
        TypedOnce view(typed, call.current);
        TSetPwdDlgModel model(view, [] { return false; }, Dialogs().SetPwdDlg());
        model.SetUser(terminal->protocol.Session().RootGroups.FindUserByNick(nick));
        int answers = 0;
        bool accepted = false;
        call.answered = [&](bool ok) {
            ++answers;
            accepted = ok;
        };
        if (model.ShowModal(call) != 1) return false;
        EXPECT_TRUE(RunUntil([&] { return answers > 0; }));
        EXPECT_EQ(answers, 1);
        return accepted;
    }
    //! A new terminal, as after a restart, logged in.
    bool LogInAgain(const std::string& nick, const std::string& password) {
        terminal.reset();
        terminal = std::make_unique<Terminal>(port);
        return terminal->LogIn(nick, password);
    }
};

TEST_F(Passwords, AnInitialPasswordChangedLogsInWithTheNewOneAndIsNotAskedAgain) {
    ASSERT_TRUE(terminal->LogIn("fresh", "x"));
    EXPECT_FALSE(terminal->protocol.State().PasswordIsSet);
    TSetPwdCall own;
    own.oldMode = true;
    own.current = "x";
    ASSERT_TRUE(SetPassword("fresh", own, "NewPass22"));

    ASSERT_TRUE(LogInAgain("fresh", "NewPass22"));
    EXPECT_TRUE(terminal->protocol.State().PasswordIsSet);
}

TEST_F(Passwords, APasswordStaffSetIsAnInitialOne) {
    ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    ASSERT_TRUE(SetPassword("trader", TSetPwdCall{}, "Given33Pw"));

    ASSERT_TRUE(LogInAgain("trader", "Given33Pw"));
    EXPECT_FALSE(terminal->protocol.State().PasswordIsSet);
}

}  // namespace
}  // namespace e2e
