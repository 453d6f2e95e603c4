// The `sim` program itself: it stops at SIGTERM or SIGINT within a second
// whatever its stdin is, and its port is free then; it runs in the
// background of a terminal without stopping for input; its console runs
// commands; mistakes on its command line are explained.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <fstream>

#include "sim/engine/CommandLine.h"
#include "tests/sim/RawClient.h"
#include "tests/sim/SimProgram.h"

namespace {

using simtest::SimProgram;
using simtest::Stdin;
using namespace std::chrono_literals;

// Runs the built program as a child process and judges it from outside, by its output, its exit
// status and whether its port answers. SimProgram starts it with a chosen kind of stdin;
// OnTerminal gives it a pseudo-terminal, since stops by job control happen only with a controlling
// terminal. The tests that connect pass port 0 or get it from OnTerminal, so the system picks a
// free port, and they read the real number with Port() before anything else. Command line mistakes
// are checked twice, by calling the parser directly and by running the program.
std::string Demo() { return std::string(ZARQ_SOURCE_DIR) + "/sim/scenarios/demo.json"; }

// Any runtime_error from Connect counts as a refusal, whatever its cause; another exception would
// fail the test.
bool Refused(std::uint16_t port) {
    raw::Client c;
    try {
        c.Connect(port);
    } catch (const std::runtime_error&) {
        return true;
    }
    return false;
}

// ---- signals, whatever stdin is

struct StopCase {
    Stdin in;
    int signal;
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, EndsWithinASecondAndFreesThePort) {
    SimProgram sim({"--port", "0", "--scenario", Demo()}, GetParam().in, "sessions\n");
    const std::uint16_t port = sim.Port();
    raw::Client c;
    c.Connect(port);
    ASSERT_EQ(c.LogIn("trader", "trader").kind, 3) << "it serves";
    if (GetParam().in == Stdin::File) {
        // The file's command ran (before or after the login: the list ends
        // with the count).
        std::string line;
        // An empty line also ends the loop, so a missing count fails at the check below instead of
        // being waited for again and again.
        while (!(line = sim.Line(2s)).empty() && line != "closed sessions: 0") {
        }
        EXPECT_EQ(line, "closed sessions: 0");
    }
    // With /dev/null, a closed stdin or a file, the input is over almost at once. The 200 ms give
    // a program that took this for a quit the time to exit and be caught.
    EXPECT_FALSE(sim.Wait(200ms)) << "the end of stdin does not end it";
    sim.Signal(GetParam().signal);
    const auto status = sim.Wait(1s);
    // Must be an ASSERT, because the next check reads the status, which is there only if the
    // program ended.
    ASSERT_TRUE(status) << "still running a second after the signal";
    // A process killed by the signal's default action would not count as exited, so this also
    // shows that the program handles the signal and returns 0.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(sim.Line(), "sim: stopped");
    EXPECT_TRUE(Refused(port)) << "the listener is closed";
    EXPECT_TRUE(c.WaitClosed()) << "and the session";
}

INSTANTIATE_TEST_SUITE_P(
    Stdins, StopTest,
    ::testing::Values(StopCase{Stdin::OpenPipe, SIGTERM}, StopCase{Stdin::OpenPipe, SIGINT}, StopCase{Stdin::DevNull, SIGTERM},
                      StopCase{Stdin::Closed, SIGTERM}, StopCase{Stdin::File, SIGINT}),
    [](const auto& info) {
        // Joins both values because neither is unique alone: OpenPipe and SIGTERM each occur in
        // several rows, and gtest refuses duplicate names.
        return std::string(simtest::Name(info.param.in)) + (info.param.signal == SIGTERM ? "_sigterm" : "_sigint");
    });

// ---- the console

TEST(Program, ConsoleRunsTheReadmesExampleAndQuits) {
    SimProgram sim({"--port", "0", "--scenario", Demo()});
    sim.Port();
    // Both commands arrive in one write, so the console must split them at the newline and answer
    // in order.
    sim.Type("change 2001 State=5\nshow 2001\n");
    EXPECT_EQ(sim.Line(), "changed 1 field(s)");
    EXPECT_NE(sim.Line().find(" State=5 "), std::string::npos);
    sim.Type("quit\n");
    const auto status = sim.Wait(1s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// ---- on a terminal

// The program on a terminal of its own: in a process group of its own,
// which is the terminal's foreground group or not. A session leader holds
// the terminal and reports how the program ended: its exit code, or 100
// when it was stopped (as a read of the terminal from the background
// stops it).
class OnTerminal {
public:
    explicit OnTerminal(bool foreground) {
        // O_NOCTTY keeps the terminal from becoming the test process's own controlling terminal.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pseudo-terminal");
        const std::string slave = ::ptsname(master_);
        int out[2], report[2];
        // Close-on-exec keeps the pipe ends out of the program. The copies that dup2 makes for its
        // stdout and stderr do not inherit the flag and stay open.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::string program = ZARQ_SIM_PROGRAM, port = "--port", zero = "0";
        // Built before the fork, because the child may then make only async-signal-safe calls and
        // making strings can allocate memory.
        char* argv[] = {program.data(), port.data(), zero.data(), nullptr};
        leader_ = ::fork();
        if (leader_ < 0) throw std::runtime_error("fork");
        if (leader_ == 0) Leader(slave.c_str(), argv, out[1], report[1], foreground);
        ::close(out[1]);
        ::close(report[1]);
        out_ = out[0];
        // The parent has closed its write end, so if the leader exits early this read returns 0
        // and throws instead of blocking.
        if (::read(report[0], &sim_, sizeof sim_) != sizeof sim_) throw std::runtime_error("no report");
        ::close(report[0]);
    }
    ~OnTerminal() {
        // Killing the program is enough to end the leader too, since it is waiting for it; End
        // then reaps the leader.
        if (!ended_) {
            ::kill(sim_, SIGKILL);
            End(5s);
        }
        ::close(out_);
        ::close(master_);
    }

    std::uint16_t Port() {
        const std::string l = Line();
        return static_cast<std::uint16_t>(std::stoi(l.substr(l.rfind(':', l.find(" with ")) + 1)));
    }
    std::string Line() {
        std::string line;
        char ch;
        pollfd p{out_, POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(out_, &ch, 1) == 1 && ch != '\n') line += ch;
        return line;
    }
    void Type(const std::string& text) { ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    //! The program's state letter in /proc ('T' when stopped).
    char State() const {
        std::ifstream stat("/proc/" + std::to_string(sim_) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The program's name stands in parentheses and may itself hold spaces or parentheses, so
        // the search is for the last one. In "12 (sim) S 1" the letter is two places further on.
        const std::size_t close = all.rfind(')');
        return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
    }
    void Signal(int sig) { ::kill(sim_, sig); }
    //! The leader's report once it ends within `within`, or -1.
    int End(std::chrono::milliseconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            int st = 0;
            if (::waitpid(leader_, &st, WNOHANG) == leader_) {
                // Tells the destructor not to signal the program's pid again, which the system may
                // have given to another process by then.
                ended_ = true;
                return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(2ms);
        }
    }

private:
    [[noreturn]] static void Leader(const char* slave, char** argv, int out, int report, bool foreground) {
        // Only async-signal-safe calls from here on.
        ::setsid();
        const int tty = ::open(slave, O_RDWR);
        // setsid left the new session without a terminal, and this makes the slave its controlling
        // one. Codes 120 and 121 mean that the set-up failed, 127 that exec failed and 101 that a
        // signal killed the program.
        if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(120);
        const pid_t sim = ::fork();
        // Child and parent both call setpgid for the same process, so the group exists whichever
        // of them runs first.
        if (sim == 0) {
            ::setpgid(0, 0);
            ::dup2(tty, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::setpgid(sim, sim);
        // Otherwise the leader's own group stays in the foreground, and a read of the terminal by
        // the program would stop it.
        if (foreground) ::tcsetpgrp(tty, sim);
        // Sent only after the groups are settled, so the constructor does not return before
        // foreground or background is decided.
        if (::write(report, &sim, sizeof sim) != sizeof sim) ::_exit(121);
        int st = 0;
        ::waitpid(sim, &st, WUNTRACED);
        // WUNTRACED makes waitpid return for a stop as well as for an end. The stopped program is
        // killed and reaped here, so it is not left behind.
        if (WIFSTOPPED(st)) {
            ::kill(sim, SIGKILL);
            ::waitpid(sim, &st, 0);
            ::_exit(100);
        }
        ::_exit(WIFEXITED(st) ? WEXITSTATUS(st) : 101);
    }

    int master_ = -1, out_ = -1;
    pid_t leader_ = -1, sim_ = -1;
    bool ended_ = false;
};

TEST(Program, RunsInTheBackgroundOfATerminalWithoutStoppingForInput) {
    OnTerminal t(false);
    const std::uint16_t port = t.Port();
    t.Type("sessions\n");  // typed on the terminal, which is not the program's now
    // Time for the program to attempt a read of the terminal and be stopped, if it were going to.
    std::this_thread::sleep_for(300ms);
    raw::Client c;
    c.Connect(port);
    EXPECT_EQ(c.LogIn("root", "", false).kind, 0) << "answers (no such user in an empty market)";
    EXPECT_NE(t.State(), 'T') << "not stopped";
    t.Signal(SIGTERM);
    EXPECT_EQ(t.End(2s), 0) << "100: it was stopped by a read of the terminal";
}

TEST(Program, ReadsItsConsoleInTheForegroundOfATerminal) {
    OnTerminal t(true);
    t.Port();
    t.Type("sessions\n");
    // The terminal's echo of the typed text goes to the master side, while the program writes to a
    // pipe, so only its answer is read here.
    EXPECT_EQ(t.Line(), "closed sessions: 0");
    t.Type("quit\n");
    EXPECT_EQ(t.End(2s), 0);
}

// ---- the command line

struct BadLine {
    const char* name;
    std::vector<std::string> args;
    // The bare message; the program prints it after "sim: " and follows it with the usage.
    const char* says;
};

class UsageTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(UsageTest, ExplainsTheMistakeAndShowsTheUsage) {
    // Holds pointers into the parameter's strings, which outlive the call to the parser.
    std::vector<const char*> argv = {"sim"};
    for (const auto& a : GetParam().args) argv.push_back(a.c_str());
    try {
        sim::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        FAIL() << "accepted";
    } catch (const sim::UsageError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().says);
    }
    SimProgram sim(GetParam().args, Stdin::DevNull);
    const std::string errors = sim.Errors();
    const auto status = sim.Wait(5s);
    ASSERT_TRUE(status);
    // Exit code 2 marks a mistake on the command line; a scenario that cannot be opened gives 1.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    EXPECT_EQ(errors, std::string("sim: ") + GetParam().says + "\n" + sim::kUsage);
}

// 65536 is one above the highest port, and "15x" must be refused although it begins with a valid
// number.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, UsageTest,
    ::testing::Values(BadLine{"port_word", {"--port", "abc"}, "--port takes a number from 0 to 65535, not \"abc\""},
                      BadLine{"port_too_big", {"--port", "65536"}, "--port takes a number from 0 to 65535, not \"65536\""},
                      BadLine{"port_negative", {"--port", "-1"}, "--port takes a number from 0 to 65535, not \"-1\""},
                      BadLine{"port_trailing", {"--port", "15x"}, "--port takes a number from 0 to 65535, not \"15x\""},
                      BadLine{"no_value", {"--scenario"}, "--scenario needs a value"},
                      BadLine{"empty_file", {"--transcript", ""}, "--transcript takes a file name"},
                      BadLine{"host_name", {"--host", "localhost"}, "--host takes an IPv4 address such as 127.0.0.1, not \"localhost\""},
                      BadLine{"unknown", {"--verbose"}, "unknown option \"--verbose\""},
                      BadLine{"stray", {"demo.json"}, "unexpected argument \"demo.json\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Program, AcceptsEveryOption) {
    const char* argv[] = {"sim", "--host", "0.0.0.0", "--port", "0", "--scenario", "a.json", "--transcript", "t.log", "--catalogue", "c.json"};
    // 11 is the program name plus five pairs of option and value; it must be changed along with
    // the array.
    const sim::Options o = sim::ParseCommandLine(11, argv);
    EXPECT_EQ(o.host, "0.0.0.0");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.scenario, "a.json");
    EXPECT_EQ(o.transcript, "t.log");
    EXPECT_EQ(o.catalogue, "c.json");
    const char* help[] = {"sim", "--help"};
    EXPECT_TRUE(sim::ParseCommandLine(2, help).help);
}

TEST(Program, AMissingScenarioIsAnErrorNotAUsage) {
    SimProgram sim({"--port", "0", "--scenario", "/nonexistent/demo.json"}, Stdin::DevNull);
    // The whole error output is compared, so a usage text after the message would fail the test.
    EXPECT_EQ(sim.Errors(), "sim: cannot open /nonexistent/demo.json\n");
    const auto status = sim.Wait(5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
}

}  // namespace
