// The whole login and first load through a real SOCKS5 proxy (Debian's
// microsocks, started on a free port): open, with user and password, and a
// proxy that refuses our credentials.
#include "net/Sock.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/Microsocks.h"

namespace e2e {
namespace {

struct ProxyCase {
    const char* name;
    const char* proxyUser;  // the proxy's own; empty: it asks for none
    const char* proxyPassword;
    const char* user;  // ours; empty: no authentication offered
    const char* password;
    bool loads;
};

class ThroughProxy : public E2eTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(ThroughProxy, LogsInAndLoads) {
    const std::string program = testenv::MicrosocksPath();
    if (program.empty()) GTEST_SKIP() << "microsocks is not installed (scripts/deps installs it)";
    const ProxyCase& c = GetParam();
    testenv::Microsocks proxy(program, c.proxyUser, c.proxyPassword);
    ASSERT_TRUE(proxy.Ready());
    terminal->useProxy = true;
    terminal->socksHost = "127.0.0.1";
    terminal->socksPort = std::to_string(proxy.Port());
    terminal->useAuth = *c.user != 0;
    terminal->proxyLogin = c.user;
    terminal->proxyPass = c.password;
    if (c.loads) {
        ASSERT_TRUE(terminal->LogIn("trader", "tr"));
        EXPECT_EQ(Differences("trader"), std::vector<std::string>{});
        EXPECT_TRUE(boxes.shown.empty());
        return;
    }
    terminal->control.MIConnectClick();
    ASSERT_TRUE(RunUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.shown[0].text, SockProxyFailedText);
    EXPECT_TRUE(terminal->ui.Called("MIConnOptClick")) << "the settings open to mend it";
    EXPECT_FALSE(terminal->control.IsConnected());
    EXPECT_EQ(SessionOf("trader"), 0);
}

INSTANTIATE_TEST_SUITE_P(Microsocks, ThroughProxy,
                         ::testing::Values(ProxyCase{"Open", "", "", "", "", true},
                                           ProxyCase{"UserAndPassword", "zarq", "s3cret", "zarq", "s3cret", true},
                                           ProxyCase{"WrongPassword", "zarq", "s3cret", "zarq", "guess", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
