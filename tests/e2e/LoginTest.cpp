// Logging in to the simulator over a real socket: every kind of user, and
// every way the server refuses or warns.
#include "market/Instrument.h"
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

class UserKinds : public E2eTest, public ::testing::WithParamInterface<simtest::UserCase> {};

TEST_P(UserKinds, LogInWithTheirKindAndLoadTheMarket) {
    const simtest::UserCase& u = GetParam();
    ASSERT_TRUE(terminal->LogIn(u.nick, u.password)) << u.nick;
    EXPECT_EQ(UserType(), u.kind);
    EXPECT_TRUE(terminal->protocol.LoggedIn());
    EXPECT_EQ(terminal->protocol.LoginNick(), u.nick);
    const int session = SessionOf(u.nick);
    ASSERT_NE(session, 0);
    const auto info = OnServer([&](sim::Server& s) { return *s.Session(session); });
    EXPECT_EQ(info.state, sim::SessionState::LoggedIn);
    EXPECT_EQ(static_cast<std::uint32_t>(terminal->protocol.State().SessionId), info.sessionId);
    EXPECT_EQ(terminal->control.ConnState(), 4);
    EXPECT_TRUE(terminal->control.WasRegistered());
    EXPECT_TRUE(Logged("Login user " + std::string(u.nick)));
    EXPECT_TRUE(Logged("First Full Update Finish"));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Differences(u.nick), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sim, UserKinds, ::testing::ValuesIn(simtest::kUserKinds),
                         [](const auto& info) { return std::string(info.param.nick); });

// The objects reckon from the trading date of the login: KZTK matures on
// 31 December 2030, 2118 days after the simulator's trading day of
// 14 March 2025, so a price of 95 yields 5 / 95 / 2118 * 36500 per cent.
TEST_F(E2eTest, TheObjectsReckonFromTheTradingDateOfTheLogin) {
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    const auto* kztk = dynamic_cast<const TInstrument*>(FindItem(wtInstruments, keys.at("instr")));
    ASSERT_NE(kztk, nullptr);
    EXPECT_NEAR(kztk->DohodFromPrice(95), 0.9070125739, 1e-9);
}

// A wrong password or an unknown nick: the server answers "no" and closes;
// the terminal closes first, connects again and asks once more, saying that
// the server refused, and the right password then logs in.
struct Retry {
    const char* name;
    const char* nick;
    const char* password;
};
class RefusedLogins : public E2eTest, public ::testing::WithParamInterface<Retry> {};

TEST_P(RefusedLogins, AskAgainOnANewConnection) {
    terminal->Answer(GetParam().nick, GetParam().password);
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    EXPECT_EQ(terminal->ui.logins, 2);
    EXPECT_EQ(terminal->ui.notices,
              (std::vector<std::string>{"", "Сервер отказал во входе: неверный ID или пароль."}));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(OnServer([](sim::Server& s) { return s.ClosedSessions(); }), 1u);
    EXPECT_EQ(UserType(), 3);
}

INSTANTIATE_TEST_SUITE_P(Sim, RefusedLogins,
                         ::testing::Values(Retry{"WrongPassword", "trader", "wrong"}, Retry{"UnknownNick", "nobody", "tr"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The notices of the login: the server's word reaches the user, and the
// connection ends as the server ends it (or goes on, for a warning).
struct Notice {
    const char* nick;
    const char* text;
    bool loggedIn;  // the login goes on after the box
};
class LoginNotices : public E2eTest, public ::testing::WithParamInterface<Notice> {};

TEST_P(LoginNotices, ReachTheUser) {
    const Notice& n = GetParam();
    terminal->Answer(n.nick, "x");
    terminal->control.MIConnectClick();
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty() && (n.loggedIn ? terminal->Loaded() : !terminal->control.IsConnected()); }));
    EXPECT_EQ(boxes.shown[0].text, n.text);
    EXPECT_EQ(terminal->protocol.LoggedIn(), n.loggedIn);
    if (!n.loggedIn) {
        RunFor(200);
        EXPECT_EQ(terminal->control.ConnState(), 0);
        EXPECT_EQ(terminal->ui.logins, 1) << "no second dialog behind the box";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, LoginNotices,
    ::testing::Values(Notice{"locked", "Извините, учетная запись заблокирована", false},
                      Notice{"sslonly", "Вы можете работать только через SSL", false},
                      Notice{"blocked", "Извините, Вашей организации заблокирован удаленный доступ.", false},
                      Notice{"expired", "Срок действия старого пароля/ключей истек", true}),
    [](const auto& info) { return std::string(info.param.nick); });

TEST_F(E2eTest, InitialPasswordIsWelcomedAndTheWindowsClosed) {
    ASSERT_TRUE(terminal->LogIn("fresh", "x"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "Добро пожаловать в программу Client!\nВам был установлен первоначальный пароль.\n"
              "В целях безопасности Вы должны изменить первоначальный пароль на свой");
    EXPECT_TRUE(terminal->ui.Called("CloseAllWindows"));
    EXPECT_FALSE(terminal->protocol.State().PasswordIsSet);
}

// The user is at work elsewhere: the box says so, the terminal disconnects
// while it is up and connects again after it; once the other session has
// gone, the login goes through.
TEST_F(E2eTest, UserAlreadyAtWorkConnectsAgainAfterTheNotice) {
    raw::Client other;
    other.Connect(port);
    ASSERT_NE(other.LogIn("trader", "tr").kind, 0);
    boxes.whileOpen = [&] {
        boxes.whileOpen = nullptr;
        other.Close();
        RunUntil([&] { return SessionOf("trader") == 0; });
    };
    terminal->Answer("trader", "tr");
    ASSERT_TRUE(terminal->LogIn("trader", "tr"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"В данный момент такой пользователь уже работает в системе!"});
    EXPECT_EQ(terminal->ui.logins, 2);
}

TEST_F(E2eTest, SslSessionAskedOfAPlainServerIsTurnedAway) {
    terminal->ssl = true;
    terminal->Answer("trader", "tr");
    terminal->control.MIConnectClick();
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.shown[0].text, "Вы можете работать только через TCP");
    EXPECT_TRUE(terminal->ui.Called("MIConnOptClick"));
    EXPECT_FALSE(terminal->protocol.LoggedIn());
}

TEST_F(E2eTest, CancelKeepsTheConnectionAndSendsNothing) {
    terminal->ui.prompts.push_back({2, "trader", "tr", false});
    terminal->control.MIConnectClick();
    ASSERT_TRUE(RunUntil([&] { return terminal->ui.logins == 1; }));
    RunFor(200);
    EXPECT_TRUE(terminal->control.IsConnected());
    EXPECT_EQ(terminal->control.ConnState(), 2);
    EXPECT_EQ(OnServer([](sim::Server& s) { return s.Sessions().front().state; }), sim::SessionState::Hello);
}

}  // namespace
}  // namespace e2e
