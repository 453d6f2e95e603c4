#pragma once
// A TCP relay on 127.0.0.1 between the terminal and the simulator, for the
// live tests of a network that misbehaves: it either accepts and closes at
// once (a proxy whose server is down), or passes the bytes both ways,
// where it may put garbage in place of the server's first TLS record, or
// put given bytes into the terminal's stream to the server between what
// the terminal sends. The mode may change while it runs; it counts the
// connections it accepted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testenv {

class Relay {
public:
    //! GarbageIntoTls: forwards, but the server's next TLS handshake record
    //! reaches the terminal as 40 bytes of garbage; then it forwards.
    enum class Mode { CloseAtAccept, Forward, GarbageIntoTls };

    //! Listens on a free port of 127.0.0.1; forwards to `targetPort`.
    explicit Relay(std::uint16_t targetPort, Mode mode) : target_(targetPort), mode_(mode) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Address(0);
        socklen_t size = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            throw std::runtime_error("the relay cannot listen");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~Relay() {
        stop_ = true;
        thread_.join();
        for (auto& [client, server] : pairs_) {
            ::close(client);
            ::close(server);
        }
        ::close(listener_);
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    std::uint16_t Port() const { return port_; }
    void SetMode(Mode mode) { mode_ = mode; }
    //! Puts `bytes` into every forwarded connection's stream to the server,
    //! whole, after what the terminal has sent so far (a TLS record header
    //! whose length claims more than ever comes leaves the server's side
    //! waiting for the rest of a record that the terminal's later records
    //! only fill). Returns at once; the relay's thread sends them.
    void InjectUpstream(const std::string& bytes) {
        const std::lock_guard<std::mutex> hold(injectLock_);
        inject_ += bytes;
    }
    //! Connections accepted so far.
    int Accepted() const { return accepted_; }

private:
    static sockaddr_in Address(std::uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    void Accept() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        ++accepted_;
        if (mode_ == Mode::CloseAtAccept) {
            ::close(client);
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = Address(target_);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            ::close(client);
            if (server >= 0) ::close(server);
            return;
        }
        pairs_.emplace_back(client, server);
    }
    // Moves what is there from `from` to `to`; false when either side ended.
    bool Pass(int from, int to, bool fromServer) {
        char buffer[16384];
        ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        // A TLS handshake record starts with its type 22 and version 3.x.
        if (fromServer && mode_ == Mode::GarbageIntoTls && n >= 2 && buffer[0] == 0x16 && buffer[1] == 0x03) {
            for (int i = 0; i < 40; ++i) buffer[i] = char(0xA5 ^ (i * 37));
            n = 40;
            mode_ = Mode::Forward;
        }
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t m = ::send(to, buffer + sent, std::size_t(n - sent), MSG_NOSIGNAL);
            if (m <= 0) return false;
            sent += m;
        }
        return true;
    }
    void Inject() {
        std::string bytes;
        {
            const std::lock_guard<std::mutex> hold(injectLock_);
            bytes.swap(inject_);
        }
        if (bytes.empty()) return;
        for (const auto& [client, server] : pairs_)
            for (std::size_t sent = 0; sent < bytes.size();) {
                const ssize_t m = ::send(server, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (m <= 0) break;
                sent += std::size_t(m);
            }
    }
    void Loop() {
        while (!stop_) {
            Inject();
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [client, server] : pairs_) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            if (fds[0].revents & POLLIN) Accept();
            for (std::size_t i = 0; i < (fds.size() - 1) / 2 && i < pairs_.size(); ++i) {
                auto& [client, server] = pairs_[i];
                const short c = fds[1 + 2 * i].revents, s = fds[2 + 2 * i].revents;
                const bool alive = (!(c & (POLLIN | POLLHUP | POLLERR)) || Pass(client, server, false)) &&
                                   (!(s & (POLLIN | POLLHUP | POLLERR)) || Pass(server, client, true));
                if (alive) continue;
                ::close(client);
                ::close(server);
                client = server = -1;
            }
            std::erase_if(pairs_, [](const auto& p) { return p.first < 0; });
        }
    }

    std::uint16_t target_;
    std::atomic<Mode> mode_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<std::pair<int, int>> pairs_;
    std::atomic<int> accepted_{0};
    std::mutex injectLock_;
    std::string inject_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testenv
