// The client program itself: it does not link the trade library and finds
// it through its run path; started where the library is not, or where the
// token library or the crypto library's providers are not, it says so on
// stderr and ends with 1. And `make run`'s script without a display.
#include <map>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

namespace {

QString Program() { return QStringLiteral(ZARQ_CLIENT_PROGRAM); }

TEST(ClientProgram, LoadsTheTradeLibraryAtRunTimeThroughItsRunPath) {
    const QString readelf = QStandardPaths::findExecutable("readelf");
    if (readelf.isEmpty()) GTEST_SKIP() << "readelf is not installed";
    QProcess elf;
    elf.start(readelf, {"-d", Program()});
    ASSERT_TRUE(elf.waitForFinished(30000));
    const QString out = QString::fromUtf8(elf.readAllStandardOutput());
    EXPECT_FALSE(out.contains("libtrade")) << out.toStdString();
    EXPECT_TRUE(out.contains("RUNPATH")) << out.toStdString();
    EXPECT_TRUE(out.contains("$ORIGIN/../trade")) << out.toStdString();
    // No empty entry: the loader would read it as the current folder.
    EXPECT_FALSE(out.contains(":]")) << out.toStdString();
    EXPECT_FALSE(out.contains("[:")) << out.toStdString();
}

// The program copied into bin/ of a scratch folder, beside the libraries a
// test puts there, started with its data in the folder. It reads what the
// program says on stderr until a text comes, and ends it through an end
// request, which answers the box of a failed start.
class CopiedClient {
public:
    explicit CopiedClient(const testenv::TempDir& dir) : dir_(dir) {
        EXPECT_TRUE(QDir().mkpath(Path("bin")));
        EXPECT_TRUE(QFile::copy(Program(), Path("bin/client")));
    }
    QString Path(const char* inside) const { return QString::fromStdString(dir_.path() + inside); }
    //! Starts it with these variables besides its own; what stderr said once
    //! `said` came (or after 30 s).
    QByteArray StartUntil(const QByteArray& said, const std::map<QString, QString>& more = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_DATA_HOME", Path("data"));
        env.insert("XDG_RUNTIME_DIR", Path(""));
        env.remove("LD_LIBRARY_PATH");
        for (const auto& [name, value] : more) env.insert(name, value);
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(Path(""));
        process_.start(Path("bin/client"), {});
        EXPECT_TRUE(process_.waitForStarted(30000));
        QByteArray err;
        for (int i = 0; i < 300 && !err.contains(said); ++i) {
            process_.waitForReadyRead(100);
            err += process_.readAllStandardError();
        }
        return err;
    }
    //! The exit code after an end request; -1 when it did not end normally.
    int EndedWith() {
        process_.terminate();
        if (!process_.waitForFinished(30000) || process_.exitStatus() != QProcess::NormalExit) return -1;
        return process_.exitCode();
    }

private:
    const testenv::TempDir& dir_;
    QProcess process_;
};

TEST(ClientProgram, WithoutTheTradeLibraryItSaysSoAndEndsWithOne) {
    testenv::TempDir dir;
    CopiedClient client(dir);
    const QByteArray err = client.StartUntil("LoadLibrary #");
    EXPECT_TRUE(err.contains("client: LoadLibrary #")) << err.toStdString();
    EXPECT_TRUE(err.contains("libtrade.so.1")) << err.toStdString();
    EXPECT_EQ(client.EndedWith(), 1);
}

// A start that fails after the trade library was bound (no token library,
// or a crypto library without its providers) is told in its box, and the
// program ends with 1: a launcher never takes it for a clean end.
struct FailedStartCase {
    const char* name;
    bool tokenLibrary;     //!< the token library stands where the program finds it
    bool cryptoProviders;  //!< the crypto library finds its providers
    const char* said;      //!< on stderr
};

class ClientProgramStart : public ::testing::TestWithParam<FailedStartCase> {};

TEST_P(ClientProgramStart, ThatFailsEndsWithOne) {
    const FailedStartCase& c = GetParam();
    testenv::TempDir dir;
    CopiedClient client(dir);
    for (const char* folder : {"trade", "platform/token", "modules"}) ASSERT_TRUE(QDir().mkpath(client.Path(folder)));
    ASSERT_TRUE(QFile::copy(ZARQ_TRADE_LIBRARY, client.Path("trade/libtrade.so.1")));
    if (c.tokenLibrary) {
        ASSERT_TRUE(QFile::copy(ZARQ_IDLL_LIBRARY, client.Path("platform/token/libIdll.so")));
    }
    // Without them the crypto library's providers are looked for in an empty folder.
    std::map<QString, QString> more;
    if (!c.cryptoProviders) more["OPENSSL_MODULES"] = client.Path("modules");
    const QByteArray err = client.StartUntil(c.said, more);
    EXPECT_TRUE(err.contains("client: ")) << err.toStdString();
    EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
    // The crypto library is made ready before the token library is bound.
    if (!c.cryptoProviders) {
        EXPECT_FALSE(err.contains("IKeyDLL")) << err.toStdString();
    }
    EXPECT_EQ(client.EndedWith(), 1);
}

INSTANTIATE_TEST_SUITE_P(Libraries, ClientProgramStart,
                         ::testing::Values(FailedStartCase{"NoTokenLibrary", false, true, "IKeyDLL"},
                                           FailedStartCase{"NoCryptoProviders", true, false, "provider"},
                                           FailedStartCase{"NeitherOfThem", false, false, "provider"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunDemo, WithoutADisplayItNamesXvfbRun) {
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    script.setProcessEnvironment(env);
    script.start("bash", {QStringLiteral(ZARQ_SOURCE_DIR "/scripts/run-demo"), "--check-display"});
    ASSERT_TRUE(script.waitForFinished(30000));
    EXPECT_EQ(script.exitCode(), 1);
    EXPECT_TRUE(script.readAllStandardError().contains("xvfb-run make run"));
}

}  // namespace
