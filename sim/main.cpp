// sim: the trading-server simulator on the command line.
//   sim [--host ADDR] [--port N] [--scenario FILE] [--transcript FILE] [--catalogue FILE]
// Commands come one a line on stdin ("help" lists them); the program runs
// until "quit", SIGINT or SIGTERM, whatever stdin is: a terminal, a pipe
// that stays open, a file, or nothing. Started in the background of an
// interactive shell it leaves the terminal alone until brought to the
// foreground.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "sim/engine/CommandLine.h"
#include "sim/engine/Control.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"

namespace {

// SIGINT and SIGTERM arrive on a descriptor the main loop polls; they are
// blocked before any thread starts, so that no thread takes them instead.
int StopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // A read or write of the terminal from the background must not stop
    // the program, and a closed output must not end it.
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGTTOU, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const int fd = signalfd(-1, &stop, SFD_CLOEXEC);
    if (fd < 0) throw std::runtime_error("signalfd failed");
    return fd;
}

// The simulator of the options, listening, with what it needs to live.
struct Running {
    std::unique_ptr<sim::Catalogue> catalogue;
    std::ofstream transcript;
    std::unique_ptr<sim::Simulator> simulator;
};

void Start(const sim::Options& o, Running& r) {
    if (!o.catalogue.empty()) {
        std::ifstream in(o.catalogue, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open " + o.catalogue);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        r.catalogue = std::make_unique<sim::Catalogue>(sim::Catalogue::FromJson(text));
    }
    sim::ServerConfig config;
    if (!o.transcript.empty()) {
        r.transcript.open(o.transcript, std::ios::out | std::ios::trunc);
        if (!r.transcript) throw std::runtime_error("cannot write " + o.transcript);
        config.transcriptSink = [&file = r.transcript](const std::string& line) { file << line << '\n' << std::flush; };
    }
    config.transcriptLimit = 10000;
    config.keysFolder = o.keys;
    config.tls.folder = o.keys;
    r.simulator = std::make_unique<sim::Simulator>(config, r.catalogue ? *r.catalogue : sim::Catalogue::Builtin());
    if (!o.scenario.empty()) sim::LoadScenarioFile(r.simulator->server(), o.scenario);
    const std::uint16_t port = r.simulator->Start(o.port, o.host);
    std::cout << "sim: listening on " << o.host << ":" << port << " with " << r.simulator->server().store().ObjectCount()
              << " objects; type help for commands" << std::endl;
}

// The commands typed on stdin, read only while that is allowed: stdin is
// open, and is not a terminal whose foreground belongs to another process
// group (a read would stop the program, as for `sim ... &`).
class Console {
public:
    explicit Console(sim::Simulator& simulator) : simulator_(simulator) {}

    bool Readable() const {
        if (!open_ || Clock::now() < quietUntil_) return false;
        if (!::isatty(STDIN_FILENO)) return true;
        const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
        return foreground < 0 || foreground == ::getpgrp();
    }
    //! Reads what stdin has; false once "quit" was typed.
    bool Read(short events) {
        if (events & POLLNVAL) return Closed();
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n == 0) return Closed();
        if (n < 0) {
            // EIO: the terminal became another group's while we looked.
            if (errno == EIO) quietUntil_ = Clock::now() + std::chrono::milliseconds(500);
            else if (errno != EINTR && errno != EAGAIN) open_ = false;
            return true;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!Run(line)) return false;
        }
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;

    bool Closed() {
        open_ = false;
        const std::string last = std::move(pending_);
        pending_.clear();
        return last.empty() || Run(last);
    }
    bool Run(std::string line) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "quit" || line == "exit") return false;
        std::cout << simulator_.Call([&](sim::Server& s) { return sim::RunCommand(s, line); }) << std::flush;
        return true;
    }

    sim::Simulator& simulator_;
    bool open_ = true;
    Clock::time_point quietUntil_{};
    std::string pending_;
};

// Waits for a stop signal or "quit", running the console's commands.
void Serve(int signals, Console& console) {
    for (;;) {
        const bool reading = console.Readable();
        pollfd fds[2] = {{signals, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Without the console, look again now and then: the program may
        // come to the foreground.
        const int n = ::poll(fds, reading ? 2 : 1, reading ? -1 : 500);
        if (n < 0 && errno != EINTR) return;
        if (n <= 0) continue;
        if (fds[0].revents) return;
        if (reading && fds[1].revents && !console.Read(fds[1].revents)) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options options;
    try {
        options = sim::ParseCommandLine(argc, argv);
    } catch (const sim::UsageError& e) {
        std::cerr << "sim: " << e.what() << "\n" << sim::kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << sim::kUsage;
        return 0;
    }
    Running running;
    int signals = -1;
    try {
        signals = StopSignals();
        Start(options, running);
    } catch (const std::exception& e) {
        std::cerr << "sim: " << e.what() << "\n";
        return 1;
    }
    Console console(*running.simulator);
    Serve(signals, console);
    running.simulator.reset();  // stops the loop, closes the listeners and sessions
    std::cout << "sim: stopped" << std::endl;
    return 0;
}
