#pragma once
// Real peers on the loopback interface for the connection's tests: a free
// port of 127.0.0.1, and Debian's SOCKS5 proxy microsocks started on one
// (and ended by its process id).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testenv {

//! A listening socket on 127.0.0.1 and a free port; -1 on failure.
inline int ListenLoopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

//! A port of 127.0.0.1 that nobody listens on now.
inline std::uint16_t RefusedPort() {
    std::uint16_t port = 0;
    ::close(ListenLoopback(port));
    return port;
}

//! The proxy program, when installed; empty otherwise.
inline std::string MicrosocksPath() {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        std::string candidate = dirs.substr(at, end - at) + "/microsocks";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return {};
}

//! microsocks on 127.0.0.1 and a free port, ended by its process id; with a
//! user, it asks for that user and password.
class Microsocks {
public:
    Microsocks(const std::string& program, const std::string& user = {}, const std::string& password = {}) {
        port_ = RefusedPort();
        std::vector<std::string> args{program, "-i", "127.0.0.1", "-p", std::to_string(port_)};
        if (!user.empty()) args.insert(args.end(), {"-u", user, "-P", password});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Microsocks() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Microsocks(const Microsocks&) = delete;
    Microsocks& operator=(const Microsocks&) = delete;

    //! Waits (at most 10 s) until the proxy takes connections.
    bool Ready() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(port_);
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::uint16_t Port() const { return port_; }

private:
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace testenv
