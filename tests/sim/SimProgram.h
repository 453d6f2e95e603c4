#pragma once
// The `sim` program run as a child process, for the tests of what only the
// program does: its command line, its console on stdin and its signals.
// The child is killed and reaped when the object goes, whatever the test did.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace simtest {

//! What the program's stdin is.
enum class Stdin {
    OpenPipe,  // a pipe the test keeps open and may write to
    DevNull,   // /dev/null: at its end at once
    Closed,    // no descriptor 0 at all
    File,      // a regular file of commands
};

inline const char* Name(Stdin s) {
    switch (s) {
    case Stdin::OpenPipe: return "open_pipe";
    case Stdin::DevNull: return "dev_null";
    case Stdin::Closed: return "closed";
    case Stdin::File: return "file";
    }
    return "?";
}

class SimProgram {
public:
    using Clock = std::chrono::steady_clock;

    //! Starts `sim ARGS...` with stdin as asked; stdout and stderr are
    //! captured. `fileText` is the content of a File stdin.
    SimProgram(const std::vector<std::string>& args, Stdin in = Stdin::OpenPipe, const std::string& fileText = "") {
        int out[2], err[2], inPipe[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        if (in == Stdin::OpenPipe && ::pipe2(inPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        int inFd = -1;
        if (in == Stdin::DevNull) inFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in == Stdin::File) inFd = FileWith(fileText);
        std::vector<std::string> argv = {ZARQ_SIM_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            // Only async-signal-safe calls until the exec.
            if (in == Stdin::OpenPipe) ::dup2(inPipe[0], 0);
            else if (in == Stdin::Closed) ::close(0);
            else ::dup2(inFd, 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            ::execv(cargv[0], cargv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (inPipe[0] >= 0) ::close(inPipe[0]);
        in_ = inPipe[1];
        if (inFd >= 0) ::close(inFd);
    }
    ~SimProgram() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
        for (int fd : {out_, err_, in_})
            if (fd >= 0) ::close(fd);
    }
    SimProgram(const SimProgram&) = delete;
    SimProgram& operator=(const SimProgram&) = delete;

    pid_t pid() const { return pid_; }

    //! The next line of stdout, waiting at most `within`; empty at its end.
    std::string Line(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        const auto deadline = Clock::now() + within;
        for (;;) {
            const std::size_t nl = outText_.find('\n', outAt_);
            if (nl != std::string::npos) {
                std::string line = outText_.substr(outAt_, nl - outAt_);
                outAt_ = nl + 1;
                return line;
            }
            if (!Fill(out_, outText_, deadline)) return {};
        }
    }
    //! The port of the "listening" line.
    std::uint16_t Port() {
        const std::string l = Line();
        const std::size_t colon = l.rfind(':', l.find(" with "));
        if (l.rfind("sim: listening on ", 0) != 0 || colon == std::string::npos) throw std::runtime_error("no listening line: " + l);
        return static_cast<std::uint16_t>(std::stoi(l.substr(colon + 1)));
    }
    //! Everything on stderr until the program ends it.
    std::string Errors(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        const auto deadline = Clock::now() + within;
        while (Fill(err_, errText_, deadline)) {
        }
        return errText_;
    }
    //! Writes to the program's stdin (an open pipe).
    void Type(const std::string& text) {
        if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write to stdin");
    }
    void Signal(int sig) { ::kill(pid_, sig); }

    //! The exit status once the program ends within `within`, or nothing.
    std::optional<int> Wait(std::chrono::milliseconds within) {
        const auto deadline = Clock::now() + within;
        while (!status_) {
            int st = 0;
            const pid_t r = ::waitpid(pid_, &st, WNOHANG);
            if (r == pid_) status_ = st;
            else if (Clock::now() >= deadline) return std::nullopt;
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return status_;
    }

private:
    // A regular file of that text that lives in memory only.
    static int FileWith(const std::string& text) {
        const int fd = ::memfd_create("sim-stdin", MFD_CLOEXEC);
        if (fd < 0) throw std::runtime_error("memfd_create");
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
        ::lseek(fd, 0, SEEK_SET);
        return fd;
    }
    // Reads what is there into `text`; false at the end or the deadline.
    static bool Fill(int fd, std::string& text, Clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        text.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1, in_ = -1;
    std::string outText_, errText_;
    std::size_t outAt_ = 0;
    std::optional<int> status_;
};

}  // namespace simtest
