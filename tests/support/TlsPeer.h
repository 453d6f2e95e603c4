#pragma once
// `openssl s_server` with the exchange's old parameters (TLS 1.0,
// AES128-SHA, 1024-bit keys, MD5-signed certificates, a client certificate
// required and checked against the CA) as the TLS peer of the session's
// tests: started on a free port of 127.0.0.1, fed through its input, read
// through its output, and ended by its process id.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/OpenSslCli.h"

extern char** environ;

namespace testenv {

class TlsPeer {
public:
    //! `extra`: further s_server options (they override the script's).
    explicit TlsPeer(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"/bin/bash", SecurityVectors() + "tls_peer.sh", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        Start(args);
    }
    //! The same peer speaking `protocol` ("-tls1_2", "-tls1_3") in place
    //! of the script's TLS 1.0 (s_server takes one protocol option only);
    //! `extra`: further s_server options (they override these).
    static TlsPeer Speaking(const std::string& protocol, const std::vector<std::string>& extra = {}) {
        const std::string v = SecurityVectors();
        Command command{{"/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", v + "ts.cert", "-key",
                         v + "ts.key.pem", "-CAfile", v + "ca.cert", "-Verify", "1", "-verify_return_error", "-cipher",
                         "AES128-SHA:@SECLEVEL=0", protocol, "-naccept", "1"}};
        command.args.insert(command.args.end(), extra.begin(), extra.end());
        return TlsPeer(std::move(command));
    }
    ~TlsPeer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
    }
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    //! Waits (at most 10 s) until the peer listens; its port then.
    std::uint16_t Port() {
        if (port_ == 0 && WaitFor("ACCEPT 127.0.0.1:")) {
            const std::size_t at = outputText_.find("ACCEPT 127.0.0.1:") + 17;
            port_ = static_cast<std::uint16_t>(std::stoi(outputText_.substr(at)));
        }
        return port_;
    }
    //! Waits (at most 10 s) until the peer's output holds `text`.
    bool WaitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (outputText_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || output_ < 0) return false;
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) return outputText_.find(text) != std::string::npos;
            outputText_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    //! What the peer wrote so far (its received bytes included).
    const std::string& Output() const { return outputText_; }
    //! Sends bytes to the client through the peer.
    void Send(const std::string& bytes) {
        if (input_ >= 0) (void)!::write(input_, bytes.data(), bytes.size());
    }

private:
    struct Command {
        std::vector<std::string> args;
    };
    explicit TlsPeer(Command command) { Start(command.args); }
    void Start(std::vector<std::string>& args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }

    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    std::uint16_t port_ = 0;
    std::string outputText_;
};

}  // namespace testenv
