// The notices of the login stage: every text in both languages, and what the
// connection does about each.
#include "core/Exceptions.h"
#include "net/LoginNotices.h"
#include "tests/net/ConnectionFixture.h"

namespace nettest {
namespace {

struct NoticeCase {
    int type;
    const char* russian;
    const char* english;
    bool settings;   // the connection settings open after the box
    bool connects;   // a connect request follows the box
};

// Type 2 is left out because it disconnects and reconnects around its box; it has its own test
// below.
const NoticeCase kNotices[] = {
    {0, "Вы можете работать только через SSL", "You can work through SSL only", true, false},
    {1, "Срок действия старого пароля/ключей истек", "Password/keys period of validity is done", false, false},
    {3, "Попытка использовать неактуальные ключи!", "Your keys deprecated!", false, false},
    {4, "Ошибка при создании SSL сессии.", "Error while creating SSL session!", false, false},
    {5, "Неверные данные для регистрации!", "Wrong data for registration!", false, true},
    {6, "Вы можете работать только через TCP", "You can work through TCP only", true, false},
    {7, "Извините, Вашей организации заблокирован удаленный доступ.", "Sorry, access denied for your organization.", false, false},
    {8, "Сертификат не найден!\r\nВозможно указан неверный ID пользователя", "Certificate did't found!", false, true},
    {9, "Извините, учетная запись заблокирована", "Sorry, user account is locked", false, false},
};

// ConnectionTest is already a GoogleTest fixture, so only the parameter interface is added.
// TestWithParam would bring in the Test base a second time.
class LoginNoticeTest : public ConnectionTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(LoginNoticeTest, ShowsItsTextAndActs) {
    const NoticeCase& c = GetParam();
    // English comes last on purpose: LangRus stays 0, and the box further down is expected in
    // English.
    for (const int lang : {1, 0}) {
        LangRus = lang;
        EXPECT_EQ(LoginNoticeText(c.type), lang == 1 ? c.russian : c.english);
    }
    LogIn();
    // The server closes after a notice; the close arrives while the box is up.
    api.ReceiveClose();
    // Runs while the box is open, so the connection handles the server's close before
    // ShowLoginNotice returns.
    boxes.whileOpen = [&] {
        hookup.Readable();
        Run();
    };
    ShowLoginNotice(c.type, control, ui);
    // A connect request is only queued by the notice. It takes effect when the queue runs here.
    Run();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, c.english);
    EXPECT_EQ(boxes.shown[0].caption, "System message") << "the default caption";
    EXPECT_EQ(ui.Called("MIConnOptClick"), c.settings);
    // LogIn() made the first connect, so a notice that reconnects brings the count to 2.
    EXPECT_EQ(api.connects.size(), c.connects ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Types, LoginNoticeTest, ::testing::ValuesIn(kNotices),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

TEST_F(ConnectionTest, AlreadyAtWorkDisconnectsWhileTheBoxIsUpAndConnectsAfterIt) {
    LogIn();
    // Both start at the opposite of what is expected, so the test fails if the box never opens and
    // the lambda never runs.
    bool suspended = false, connectedWhileUp = true;
    boxes.whileOpen = [&] {
        suspended = control.ReconnectSuspended();
        Run();  // the disconnect request runs inside the box
        connectedWhileUp = control.IsConnected();
        // Stands for the user pressing Connect during the box. The request is dropped, not kept
        // for later, so the total is 2 and not 3.
        control.MIConnectClick();
        Run();  // refused while suspended
    };
    ShowLoginNotice(2, control, ui);
    EXPECT_TRUE(suspended);
    EXPECT_FALSE(connectedWhileUp);
    EXPECT_TRUE(Logged("Disconnection request"));
    EXPECT_FALSE(control.ReconnectSuspended());
    // Checked before the next Run(): the suspension has been lifted, but the new connect request
    // is still waiting in the queue.
    EXPECT_EQ(api.connects.size(), 1u) << "nothing connects while the box is up";
    Run();
    EXPECT_EQ(api.connects.size(), 2u) << "connected again after the box";
    EXPECT_EQ(LoginNoticeText(2), "This user is already login!");
}

TEST_F(ConnectionTest, UnknownNoticeTypeRaises) {
    // 10 is the first number after the last known type and -1 lies below the first. Both raise,
    // and no box is shown.
    EXPECT_THROW(LoginNoticeText(10), Exception);
    EXPECT_THROW(ShowLoginNotice(-1, control, ui), Exception);
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace nettest
