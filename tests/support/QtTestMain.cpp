// The main of every Qt test program: a QApplication on the offscreen
// platform, numbers formatted with ".", a private data folder and a private
// runtime folder for the run, both removed when the run ends. Listing the
// tests (test discovery) makes no folder and no application.
#include <clocale>
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Made before the application, so they go after it.
    std::optional<testenv::DataHome> home;
    std::optional<testenv::RuntimeDir> runtime;
    if (testenv::NeedsFolders()) {
        home.emplace();
        runtime.emplace();
    }
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
