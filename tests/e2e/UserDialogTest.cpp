// The user dialog and the user commands over the real connection: the staff
// make a user, change it, extend its password, set its password and remove
// it; an OK that changes nothing sends nothing; the server's refusals (a nick
// taken, the reserved nick, a trader making users, a trader setting
// another user's password) come back as their messages and change nothing.
#include <functional>

#include "admin/model/UserDlgModel.h"
#include "core/DateTime.h"
#include "core/ItemGroup.h"
#include "core/ProtocolServices.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "market/Users.h"
#include "security/model/SetPwdDlgModel.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/e2e/TypedForm.h"
#include "tests/support/SessionState.h"

namespace e2e {
namespace {

// The set-password form: the password typed twice and OK.
class PasswordForm final : public ISetPwdDlgView {
public:
    void Prepare(const std::string&, bool) override {}
    int Exec() override { return 1; }
    std::string Entered() const override { return password; }
    std::string Confirmed() const override { return password; }
    std::string Old() const override { return ""; }
    std::string password;
};

class UserDialog : public E2eTest {
protected:
    TUser* User(const std::string& nick) {
        for (TItem* item : FindGroup(gidUsers)->Items())
            if (auto* u = dynamic_cast<TUser*>(item); u && u->NickName == nick) return u;
        return nullptr;
    }
    std::int64_t OnServerField(std::uint32_t id, const char* field) {
        return OnServer([&](sim::Server& s) { return s.store().Find(id)->Int(field); });
    }
    //! A new trader of the test's firm.
    std::function<void(TFormValues&, IFormHandler&)> NewTrader(const std::string& nick) {
        return Pick(form, "Firm", "ROMA", [nick](TFormValues& v) {
            v.texts["NickName"] = nick;
            v.texts["UserName"] = "Пётр Петров";
            v.checks["cbTerminal"] = true;
        });
    }
    //! The first box shown holds the text.
    bool Told(int str) {
        return RunUntil([&] { return !boxes.shown.empty(); }) &&
               boxes.shown[0].text.find(Str(str)) != std::string::npos;
    }

    TypedForm form;
    TUserDlgModel users{SessionContext(), form, [] { return true; }, Dialogs().user};
};

TEST_F(UserDialog, TheStaffMakeAUserChangeItExtendItsPasswordAndRemoveIt) {
    ASSERT_TRUE(terminal->LogIn("oper", "0per"));
    form.script = {NewTrader("petr")};
    EXPECT_EQ(users.ShowModal(nullptr), 1);
    ASSERT_TRUE(RunUntil([&] { return User("petr") != nullptr; }));
    TUser* petr = User("petr");
    const std::uint32_t id = petr->ObjID;
    EXPECT_EQ(petr->Author, "oper");
    EXPECT_EQ(petr->FirmId(), keys.at("firm"));
    EXPECT_EQ(petr->AccessMask, 1);
    EXPECT_EQ(OnServerField(id, "RegDate"), simtest::kTradeDate) << "the server registers it";

    // Its registration time carries seconds the edits cannot show: an OK
    // that changes nothing still sends nothing.
    const std::size_t frames = RequestFrames();
    form.script = {nullptr};
    EXPECT_EQ(users.ShowModal(User("petr")), 1);
    EXPECT_EQ(RequestFrames(), frames);

    form.script = {[](TFormValues& v, IFormHandler&) {
        v.texts["UserName"] = "Пётр Иванович Петров";
        v.checks["Dll"] = true;
    }};
    EXPECT_EQ(users.ShowModal(User("petr")), 1);
    ASSERT_TRUE(RunUntil([&] { return User("petr")->Dll == 1; }));
    EXPECT_EQ(User("petr")->PersonName(), "Пётр Иванович Петров");

    // The password's validity is extended to 27 days before the server's
    // date, which the main window keeps from the server's time.
    const std::int32_t serverDate = ServerDate();
    testenv::SetServerDate(simtest::kTradeDate);
    ASSERT_TRUE(User("petr")->ActName(7));
    User("petr")->DoAction(7);
    const std::int32_t extended = ServerDateMinusDays(27);
    testenv::SetServerDate(serverDate);
    ASSERT_TRUE(RunUntil([&] { return User("petr")->PwdDate == extended; }));
    EXPECT_EQ(OnServerField(id, "PwdDate"), extended);

    // Staff set its first password: the server notes the day.
    PasswordForm pwdForm;
    pwdForm.password = "Petr2026!x";
    TSetPwdDlgModel passwords{pwdForm, [] { return true; }, Dialogs().pwd};
    passwords.SetUser(User("petr"));
    TSetPwdCall call;
    EXPECT_EQ(passwords.ShowModal(call), TSetPwdDlgModel::Sent);
    ASSERT_TRUE(RunUntil([&] { return OnServerField(id, "PwdDate") == simtest::kTradeDate; }));
    EXPECT_NE(OnServerField(id, "PwdDigestLo"), 0);
    EXPECT_TRUE(boxes.shown.empty()) << BoxTexts().front();
    EXPECT_EQ(Differences("oper"), std::vector<std::string>{});

    ProtocolServices()->ProcDelAction(*User("petr"));
    ASSERT_TRUE(RunUntil([&] { return User("petr") == nullptr; }));
    EXPECT_TRUE(OnServer([&](sim::Server& s) { return s.store().Find(id) == nullptr; }));
}

struct Refusal {
    const char* what;
    const char* login;
    const char* password;
    const char* nick;
    int text;
};

class UserRefusals : public UserDialog, public ::testing::WithParamInterface<Refusal> {};

TEST_P(UserRefusals, ComeBackAsTheirMessagesAndMakeNoUser) {
    const Refusal& r = GetParam();
    ASSERT_TRUE(terminal->LogIn(r.login, r.password));
    const int before = FindGroup(gidUsers)->GetCount();
    form.script = {NewTrader(r.nick)};
    EXPECT_EQ(users.ShowModal(nullptr), 1);
    EXPECT_TRUE(Told(r.text)) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
    EXPECT_EQ(FindGroup(gidUsers)->GetCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, UserRefusals,
                         ::testing::Values(Refusal{"NickTaken", "oper", "0per", "trader", 823},
                                           Refusal{"ReservedNick", "oper", "0per", "system", 827},
                                           Refusal{"ATraderMakesAUser", "trader", "tr", "petr", 819}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(UserDialog, ATraderMayNotSetAnotherUsersPassword) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    const std::uint32_t other = User("itrader")->ObjID;
    const std::int64_t digest = OnServerField(other, "PwdDigestLo");
    PasswordForm pwdForm;
    pwdForm.password = "Other2026!x";
    TSetPwdDlgModel passwords{pwdForm, [] { return true; }, Dialogs().pwd};
    // The terminal offers it to no trader; the server refuses it anyway.
    passwords.SetUser(User("itrader"));
    TSetPwdCall call;
    passwords.ShowModal(call);
    EXPECT_TRUE(Told(819));
    EXPECT_EQ(OnServerField(other, "PwdDigestLo"), digest);
}

}  // namespace
}  // namespace e2e
