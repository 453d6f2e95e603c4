// The main of every Qt test program: a QApplication on the offscreen
// platform, numbers formatted with ".", a private data folder.
#include <clocale>
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

int main(int argc, char** argv) {
    testenv::UseFreshDataHome();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
