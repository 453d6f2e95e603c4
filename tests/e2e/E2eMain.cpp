// The main of the end-to-end tests: a QCoreApplication (the connection needs
// QtCore's event loop, no windows), numbers formatted with ".", a private
// data folder and runtime folder for the run, both removed when it ends.
// Listing the tests (test discovery) makes no folder and no application.
#include <clocale>
#include <csignal>
#include <optional>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::optional<testenv::DataHome> home;
    std::optional<testenv::RuntimeDir> runtime;
    if (testenv::NeedsFolders()) {
        home.emplace();
        runtime.emplace();
    }
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // As the program does: a peer that has gone never ends the process.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
