// The main of every Qt-free test program: numbers formatted with "." and a
// private data folder for the run, removed when the run ends.
#include <clocale>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    std::optional<testenv::DataHome> home;
    if (testenv::NeedsFolders()) home.emplace();
    return RUN_ALL_TESTS();
}
