// The client program itself: it does not link the trade library and finds
// it through its run path; started where the library is not, it says so on
// stderr and ends with 1. And `make run`'s script without a display.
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

TEST(ClientProgram, WithoutTheTradeLibraryItSaysSoAndEndsWithOne) {
    testenv::TempDir dir;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.path() + "bin")));
    const QString copy = QString::fromStdString(dir.path() + "bin/client");
    ASSERT_TRUE(QFile::copy(Program(), copy));
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", QString::fromStdString(dir.path() + "data"));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path()));
    env.remove("LD_LIBRARY_PATH");
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(QString::fromStdString(dir.path()));
    client.start(copy, {});
    ASSERT_TRUE(client.waitForStarted(30000));
    QByteArray err;
    for (int i = 0; i < 300 && !err.contains("LoadLibrary #"); ++i) {
        client.waitForReadyRead(100);
        err += client.readAllStandardError();
    }
    EXPECT_TRUE(err.contains("client: LoadLibrary #")) << err.toStdString();
    EXPECT_TRUE(err.contains("libtrade.so.1")) << err.toStdString();
    // The box that says it waits for its OK; an end request answers for it.
    client.terminate();
    ASSERT_TRUE(client.waitForFinished(30000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 1);
}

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
