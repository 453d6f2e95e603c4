/*
 * Checks that ending the process runs its hooks in reverse order and yields the given exit code.
 * Each case forks, so that the child ends and the test runner lives on; the hooks leave their
 * trace in a marker file, which the parent reads after waiting.
 */
#include "platform/Terminate.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

namespace {

// Runs TerminateProcessNow in a child and returns its exit status.
int ExitStatusOf(int code, const std::string& marker) {
    const pid_t pid = fork();
    if (pid == 0) {
        AddTerminateHook([marker] { std::ofstream(marker, std::ios::app) << "first;"; });
        AddTerminateHook([marker] { std::ofstream(marker, std::ios::app) << "second;"; });
        AddTerminateHook([] { throw 1; });  // a failing hook does not stop the end
        std::printf("buffered output is flushed");
        TerminateProcessNow(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit statuses lie in 0..255, so -1000 matches no case when a signal ended the child.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

TEST(TerminateProcessNow, RunsHooksLastFirstAndEndsWithTheCode) {
    testenv::TempDir tmp;
    // Only the low eight bits reach the parent: -1 becomes 255.
    const std::pair<int, int> cases[] = {{0, 0}, {-1, 255}, {3, 3}};
    for (const auto& [code, status] : cases) {
        const std::string marker = tmp.path() + "hooks" + std::to_string(status);
        EXPECT_EQ(ExitStatusOf(code, marker), status) << code;
        std::ifstream in(marker);
        std::string ran;
        std::getline(in, ran);
        EXPECT_EQ(ran, "second;first;");
    }
}

}  // namespace
