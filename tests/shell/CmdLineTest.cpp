/*
 * Drives the lookup of command-line options and the conversion of the port and interval texts they
 * carry. SetCommandLine stores the arguments that a later ParseCmdOption searches, so a lookup
 * test stores its own first and puts an empty line back afterwards. The conversions take their
 * text directly and need no stored arguments.
 */
#include "shell/CmdLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct OptionCase {
    std::vector<std::string> args;  // after the program's name
    const char* letters;
    // Limit handed to the lookup, counted in characters and not in bytes.
    std::size_t longest;
    bool found;
    std::string value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OptionCase. A failing case then reads like "-h srv [Hh]".
void PrintTo(const OptionCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << ' ';
    *os << "[" << c.letters << "]";
}

// Slot 0 stands for the program's name. The pointer array dies on return, while the strings it
// points to live on in the caller's case.
void UseArgs(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"client"};
    for (const auto& a : args) argv.push_back(a.c_str());
    SetCommandLine(static_cast<int>(argv.size()), argv.data());
}

class CmdLineTest : public ::testing::TestWithParam<OptionCase> {
protected:
    // The stored arguments outlive a test, so without this the next lookup would search them.
    void TearDown() override { SetCommandLine(0, nullptr); }
};

// Takes a string because a Cyrillic letter is two bytes in UTF-8, which the fill constructor of
// std::string cannot repeat.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST_P(CmdLineTest, ParseCmdOption) {
    const OptionCase& c = GetParam();
    UseArgs(c.args);
    // Starts filled, so that a lookup that finds nothing has to empty it.
    std::string buffer = "left over";
    EXPECT_EQ(ParseCmdOption(c.letters, buffer, c.longest), c.found);
    EXPECT_EQ(buffer, c.value);
}

// Together the rows fix the search order /H, -H, /h, -h. An empty value is passed over: "/H:"
// followed by "-hsrv" gives "srv".
INSTANTIATE_TEST_SUITE_P(
    Cases, CmdLineTest,
    ::testing::Values(
        OptionCase{{"/H:srv"}, "Hh", kCmdHostLen, true, "srv"},
        OptionCase{{"-Hsrv"}, "Hh", kCmdHostLen, true, "srv"},
        OptionCase{{"-h:srv"}, "Hh", kCmdHostLen, true, "srv"},
        OptionCase{{"-h", "srv"}, "Hh", kCmdHostLen, false, ""},  // the value is not the next argument
        OptionCase{{"/Hx", "/hy"}, "Hh", kCmdHostLen, true, "x"},  // upper case wins
        OptionCase{{"/hy", "/Hx"}, "Hh", kCmdHostLen, true, "x"},
        OptionCase{{"-Hx", "/hy"}, "Hh", kCmdHostLen, true, "x"},
        OptionCase{{"-Ha", "/Hb"}, "Hh", kCmdHostLen, true, "b"},  // the slash form is looked for first
        OptionCase{{"-Ha", "-Hb"}, "Hh", kCmdHostLen, true, "a"},  // the first one counts
        OptionCase{{"/H:", "-hsrv"}, "Hh", kCmdHostLen, true, "srv"},
        OptionCase{{}, "Hh", kCmdHostLen, false, ""},
        OptionCase{{"srv"}, "Hh", kCmdHostLen, false, ""},
        // Paths are no options: /home/... must not give the host "ome/...".
        OptionCase{{"/home/user/zarq"}, "Hh", kCmdHostLen, false, ""},
        OptionCase{{"/tmp/x", "-t5"}, "Tt", kCmdIntervalLen, true, "5"},
        OptionCase{{"/I:/home/user/info"}, "Ii", kCmdInfoPathLen, true, "/home/user/info"},
        OptionCase{{"/I:/home/a"}, "Hh", kCmdHostLen, false, ""},
        OptionCase{{"-I/home/user/info"}, "Ii", kCmdInfoPathLen, true, "/home/user/info"},
        OptionCase{{"/I:/my documents/info"}, "Ii", kCmdInfoPathLen, true, "/my documents/info"},
        // An option letter inside another option's value is part of that value.
        OptionCase{{"/I:C:\\-Pdir"}, "Pp", kCmdPortLen, false, ""},
        OptionCase{{"/P:1530x"}, "Pp", kCmdPortLen, true, "1530x"},
        OptionCase{{"/P::5"}, "Pp", kCmdPortLen, true, ":5"},  // one ':' is skipped
        OptionCase{{"/T:0"}, "Tt", kCmdIntervalLen, true, "0"},
        // Longer values are cut to the buffer's length in characters.
        OptionCase{{"/H:" + std::string(50, 'a')}, "Hh", kCmdHostLen, true, std::string(40, 'a')},
        OptionCase{{"/P:" + std::string(12, '1')}, "Pp", kCmdPortLen, true, std::string(10, '1')},
        OptionCase{{"/I:" + Repeat("я", 70)}, "Ii", kCmdInfoPathLen, true, Repeat("я", 70)},
        OptionCase{{"/I:" + Repeat("я", 130)}, "Ii", kCmdInfoPathLen, true, Repeat("я", 128)},
        OptionCase{{"/I:x" + Repeat("я", 130)}, "Ii", kCmdInfoPathLen, true, "x" + Repeat("я", 127)},
        OptionCase{{"/H:" + Repeat("ж", 41)}, "Hh", kCmdHostLen, true, Repeat("ж", 40)}));

// The only argument looks like an option but stands in slot 0, which the search must skip.
TEST(CmdLineProgramName, IsNoOption) {
    const char* argv[] = {"-Hprogram"};
    SetCommandLine(1, argv);
    std::string buffer;
    EXPECT_FALSE(ParseCmdOption("Hh", buffer, kCmdHostLen));
    SetCommandLine(0, nullptr);
}

// Reading stops at the first character that is no digit, and no digits give 0. Too large a number
// stops at 2147483647, but -5 passes, as no port range is applied.
TEST(CmdLineValues, PortIsTheLeadingInteger) {
    const struct {
        const char *value, *port;
    } cases[] = {{"1530x", "1530"}, {"x", "0"}, {"  42", "42"}, {"-5", "-5"}, {"+7", "7"},
                 {"99999999999", "2147483647"}, {"dir", "0"}};
    for (const auto& c : cases) EXPECT_EQ(CmdPortText(c.value), c.port) << c.value;
}

// The leading integer is read first and limited afterwards: "abc" counts as 0 and becomes 1, "900"
// becomes 600.
TEST(CmdLineValues, IntervalIsKeptWithinOneToSixHundred) {
    const struct {
        const char* value;
        int seconds;
    } cases[] = {{"0", 1}, {"900", 600}, {"30", 30}, {"1", 1}, {"600", 600}, {"abc", 1}, {"-5", 1}, {"15s", 15}};
    for (const auto& c : cases) EXPECT_EQ(CmdIntervalSeconds(c.value), c.seconds) << c.value;
}
