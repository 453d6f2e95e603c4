// The commands that trade/README.md gives an outside programmer, run as they
// stand there: install the library from this build, build a program against
// it with pkg-config, and start it, with a terminal to answer its order.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeTestSupport.h"

namespace {

// The lines of the first `sh` block after a heading, without comments.
std::vector<std::string> ShellBlock(const std::string& text, const std::string& heading) {
    std::vector<std::string> lines;
    std::size_t at = text.find(heading);
    if (at == std::string::npos || (at = text.find("```sh\n", at)) == std::string::npos) return lines;
    std::istringstream block(text.substr(at + 6, text.find("```", at + 6) - at - 6));
    for (std::string line; std::getline(block, line);) {
        if (const std::size_t hash = line.find(" #"); hash != std::string::npos) line.erase(hash);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

void Replace(std::string& line, const std::string& what, const std::string& with) {
    for (std::size_t at = line.find(what); at != std::string::npos; at = line.find(what, at + with.size()))
        line.replace(at, what.size(), with);
}

TEST(Readme, TheBuildCommandsMakeAProgramThatStarts) {
#ifdef TRADE_SANITIZED
    GTEST_SKIP() << "a program built without the sanitizers cannot load the sanitized library";
#endif
    std::ifstream in(TRADE_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> commands = ShellBlock(text.str(), "## Building against it");
    ASSERT_EQ(commands.size(), 3u) << text.str();

    tradetest::TempFolder tmp;
    const std::string& dir = tmp.dataHome();
    for (std::size_t i = 0; i < 2; ++i) {
        std::string line = commands[i];
        Replace(line, "/opt/zarq", dir + "/prefix");
        Replace(line, "--install build ", std::string("--install '") + TRADE_BUILD_DIR + "' ");
        Replace(line, "myprog.c", std::string("'") + TRADE_SOURCE_DIR + "/examples/post_order.c'");
        const std::string shell = "cd '" + dir + "' && " + line + " > '" + dir + "/log' 2>&1";
        ASSERT_EQ(std::system(shell.c_str()), 0) << line;
    }
    // The program finds the library by its run path alone.
    ::unsetenv("LD_LIBRARY_PATH");
    ASSERT_EQ(commands[2], "./myprog");
    tradetest::Worker terminal(dir, {"terminal"});
    ASSERT_EQ(terminal.ReadLine(), "ready");
    auto program = tradetest::Worker::Program(dir + "/myprog", dir, {});
    EXPECT_EQ(program->ReadLine(), "order 1 posted");
    EXPECT_EQ(program->ReadLine(), "order 1: final status " + std::to_string(faketerm::ServerAnswer(1)));
    EXPECT_EQ(program->Wait(), 0);
    terminal.CloseInput();
    EXPECT_EQ(terminal.Wait(), 0);
}

}  // namespace
