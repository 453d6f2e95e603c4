#include "net/Socks5.h"

#include <algorithm>

Socks5Handshake::Socks5Handshake(bool auth, std::string user, std::string password, std::uint32_t address,
                                 std::uint16_t port)
    : auth_(auth), user_(std::move(user)), password_(std::move(password)), address_(address), port_(port) {}

std::string Socks5Handshake::Start() {
    Expect(Step::Greeting, 2);
    return {'\x05', '\x01', auth_ ? '\x02' : '\x00'};
}

void Socks5Handshake::Expect(Step step, std::size_t n) {
    step_ = step;
    reply_.clear();
    need_ = n;
}

void Socks5Handshake::Fail(int code) {
    step_ = Step::Failed;
    failure_ = code;
}

std::size_t Socks5Handshake::Feed(std::span<const std::uint8_t> bytes, std::string& out) {
    std::size_t used = 0;
    while (used < bytes.size() && step_ != Step::Done && step_ != Step::Failed) {
        const std::size_t take = std::min(need_ - reply_.size(), bytes.size() - used);
        reply_.append(reinterpret_cast<const char*>(bytes.data() + used), take);
        used += take;
        if (reply_.size() == need_) Step_(out);
    }
    return used;
}

// Runs when the answer of the current step is complete.
void Socks5Handshake::Step_(std::string& out) {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(reply_[i]); };
    switch (step_) {
    case Step::Greeting: {
        // Credentials are checked only once the greeting has been answered,
        // as the proxy has always seen the exchange.
        if (auth_ && (user_.empty() || user_.size() > MaxCredential || password_.size() > MaxCredential ||
                      user_.find('\0') != std::string::npos || password_.find('\0') != std::string::npos))
            return Fail(Socks5Unreachable);
        if (at(0) != 5 || at(1) != (auth_ ? 2 : 0)) return Fail(Socks5Refused);
        if (auth_) {
            // The password's length byte goes out even when it is 0.
            out += '\x01';
            out += static_cast<char>(user_.size());
            out += user_;
            out += static_cast<char>(password_.size());
            out += password_;
            return Expect(Step::Auth, 2);
        }
        [[fallthrough]];
    }
    case Step::Auth:
        if (step_ == Step::Auth && (at(0) != 1 || at(1) != 0)) return Fail(Socks5Refused);
        out += {'\x05', '\x01', '\x00', '\x01'};
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(address_ >> shift);
        out += static_cast<char>(port_ >> 8);
        out += static_cast<char>(port_);
        return Expect(Step::ConnectHead, 5);
    case Step::ConnectHead: {
        // VER REP RSV ATYP and the first byte of the bound address, which for
        // a host name is its length.
        if (at(0) != 5 || at(1) != 0) return Fail(Socks5Refused);
        std::size_t rest;
        switch (at(3)) {
        case 1: rest = 4 - 1 + 2; break;
        case 3: rest = at(4) + 2u; break;
        case 4: rest = 16 - 1 + 2; break;
        default: return Fail(Socks5Refused);
        }
        return Expect(Step::ConnectRest, rest);
    }
    case Step::ConnectRest: step_ = Step::Done; return;
    case Step::Done:
    case Step::Failed: return;
    }
}
