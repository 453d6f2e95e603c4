#pragma once
// A small raw client of the trading connection, written for these tests
// from the wire rules alone: its own frame reader, its own tagged-field
// coding and its own password digest. It shares no code with the
// simulator's codec, so the two readings check each other.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace raw {

using Clock = std::chrono::steady_clock;
constexpr auto kWait = std::chrono::seconds(10);  // bound of every wait; never reached when all is well

// ---- fields

//! One tagged field of a body, whatever its kind.
struct Field {
    enum Kind { Long, Char, Word, Double, Mask, Text } kind = Long;
    std::int64_t i = 0;    // long, char, word
    double d = 0;          // double
    std::string s;         // text (Windows-1251 bytes)
    std::set<int> bits;    // mask
};

//! Builds a body field by field.
class Body {
public:
    Body& L(std::int32_t v) { return Tag(0).Le(static_cast<std::uint32_t>(v), 4); }
    Body& C(std::uint8_t v) { return Tag(1).Le(v, 1); }
    Body& W(std::uint16_t v) { return Tag(2).Le(v, 2); }
    Body& D(double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, 8);
        return Tag(3).Le(b, 8);
    }
    Body& T(const std::string& cp1251) {
        bytes_.push_back(static_cast<char>(cp1251.size() + 5));
        bytes_ += cp1251;
        bytes_.push_back('\0');
        return *this;
    }
    Body& M(const std::set<int>& bits) {
        std::array<std::uint8_t, 16> m{};
        for (int b : bits) m[b / 8] |= static_cast<std::uint8_t>(0x80 >> (b % 8));
        std::uint16_t map = 0;
        std::string tail;
        for (int i = 0; i < 16; ++i)
            if (m[i]) {
                map |= static_cast<std::uint16_t>(0x8000 >> i);
                tail.push_back(static_cast<char>(m[i]));
            }
        Tag(4).Le(map, 2);
        bytes_ += tail;
        return *this;
    }
    const std::string& str() const { return bytes_; }

private:
    Body& Tag(std::uint8_t t) {
        bytes_.push_back(static_cast<char>(t));
        return *this;
    }
    Body& Le(std::uint64_t v, int n) {
        for (int k = 0; k < n; ++k) bytes_.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
        return *this;
    }
    std::string bytes_;
};

//! Every field of a body in order; throws on a malformed one.
inline std::vector<Field> Parse(const std::string& body) {
    std::vector<Field> out;
    std::size_t at = 0;
    auto need = [&](std::size_t n) {
        if (at + n > body.size()) throw std::runtime_error("body ends inside a field at " + std::to_string(at));
    };
    auto le = [&](std::size_t from, int n) {
        std::uint64_t v = 0;
        for (int k = 0; k < n; ++k) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(body[from + k])) << (8 * k);
        return v;
    };
    while (at < body.size()) {
        Field f;
        const auto tag = static_cast<std::uint8_t>(body[at]);
        switch (tag) {
        case 0:
            need(5);
            f.kind = Field::Long;
            f.i = static_cast<std::int32_t>(static_cast<std::uint32_t>(le(at + 1, 4)));
            at += 5;
            break;
        case 1:
            need(2);
            f.kind = Field::Char;
            f.i = static_cast<std::uint8_t>(body[at + 1]);
            at += 2;
            break;
        case 2:
            need(3);
            f.kind = Field::Word;
            f.i = static_cast<std::uint16_t>(le(at + 1, 2));
            at += 3;
            break;
        case 3: {
            need(9);
            f.kind = Field::Double;
            const std::uint64_t b = le(at + 1, 8);
            std::memcpy(&f.d, &b, 8);
            at += 9;
            break;
        }
        case 4: {
            need(3);
            f.kind = Field::Mask;
            const auto map = static_cast<std::uint16_t>(le(at + 1, 2));
            at += 3;
            for (int i = 0; i < 16; ++i) {
                if (!(map & (0x8000 >> i))) continue;
                need(1);
                const auto byte = static_cast<std::uint8_t>(body[at++]);
                for (int b = 0; b < 8; ++b)
                    if (byte & (0x80 >> b)) f.bits.insert(i * 8 + b);
            }
            break;
        }
        default:
            need(static_cast<std::size_t>(tag) - 3);
            f.kind = Field::Text;
            f.s = body.substr(at + 1, tag - 5);
            if (body[at + tag - 4] != '\0') throw std::runtime_error("text without its zero byte");
            at += tag - 3;
            break;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// ---- the password digest

inline std::uint32_t CrcStep(std::uint32_t reg, std::uint8_t byte) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0u);
            t[n] = c;
        }
        return t;
    }();
    return (reg >> 8) ^ table[(reg ^ byte) & 0xFF];
}

inline std::pair<std::uint32_t, std::uint32_t> Digest(const std::string& cp1251) {
    std::uint32_t reg = 0xFFFFFFFFu;
    std::vector<std::uint32_t> words;
    for (int i = 0; i < 1024; ++i) {
        for (char ch : cp1251) reg = CrcStep(reg, static_cast<std::uint8_t>(ch));
        words.push_back(~reg);
    }
    std::pair<std::uint32_t, std::uint32_t> out;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1024; ++i)
            for (std::uint32_t w : words)
                for (int k = 0; k < 4; ++k) reg = CrcStep(reg, static_cast<std::uint8_t>(w >> (8 * k)));
        (round == 0 ? out.first : out.second) = ~reg;
    }
    return out;
}

// ---- the connection

//! What the login answer said.
struct Login {
    int kind = -1;
    std::int32_t stamp = 0, session = 0, date = 0, firmOrOrgan = 0;
    int passwordSet = -1;
    int notice = -1;  // type of a notice letter that came instead
};

class Client {
public:
    ~Client() { Close(); }

    //! Connects to 127.0.0.1:port, without delay on small writes.
    void Connect(std::uint16_t port) {
        Close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            const int e = errno;
            Close();
            throw std::runtime_error("connect to port " + std::to_string(port) + ": " + std::strerror(e));
        }
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }

    void SendRaw(const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("send failed");
            at += static_cast<std::size_t>(n);
        }
    }
    void Send(const std::string& body) {
        std::string frame;
        for (int k = 0; k < 4; ++k) frame.push_back(static_cast<char>((body.size() >> (8 * k)) & 0xFF));
        SendRaw(frame + body);
    }
    void Send(const Body& b) { Send(b.str()); }

    //! Waits for bytes (up to the bound); false at end of stream or error.
    bool Fill() {
        const auto deadline = Clock::now() + kWait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) throw std::runtime_error("nothing arrived within the bound");
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            ++reads;
            if (n > 0) {
                lastRead = static_cast<std::size_t>(n);
                buffer_.append(buf, static_cast<std::size_t>(n));
                return true;
            }
            lastError = n < 0 ? errno : 0;
            eof = true;
            return false;
        }
    }
    //! Bytes that are there right now, without waiting.
    std::size_t Pending() {
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) buffer_.append(buf, static_cast<std::size_t>(n));
        return buffer_.size();
    }
    //! Exactly n bytes of the stream (waits for them).
    std::string Bytes(std::size_t n) {
        while (buffer_.size() < n)
            if (!Fill()) throw std::runtime_error("stream ended after " + std::to_string(buffer_.size()) + " bytes");
        std::string out = buffer_.substr(0, n);
        buffer_.erase(0, n);
        return out;
    }
    //! The next frame's body; nullopt when the stream ends first.
    std::optional<std::string> Frame() {
        for (;;) {
            if (buffer_.size() >= 4) {
                std::uint32_t n = 0;
                for (int k = 0; k < 4; ++k) n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(buffer_[k])) << (8 * k);
                if (n == 0 || n > 160996) throw std::runtime_error("bad length word " + std::to_string(n));
                if (buffer_.size() >= 4 + static_cast<std::size_t>(n)) {
                    std::string body = buffer_.substr(4, n);
                    buffer_.erase(0, 4 + n);
                    return body;
                }
            }
            if (!Fill()) return std::nullopt;
        }
    }
    //! The next frame, parsed; throws when the stream ends.
    std::vector<Field> Letter() {
        auto body = Frame();
        if (!body) throw std::runtime_error("stream ended while a letter was expected");
        return Parse(*body);
    }
    //! Waits for the end of the stream; true when it ends (reset or close).
    bool WaitClosed() {
        while (!eof) {
            buffer_.clear();
            Fill();
        }
        return true;
    }

    // ---- the login exchange

    //! The version letter, then the session-kind answer.
    std::vector<Field> Start(std::uint8_t sessionKind = 0) {
        version = Letter();
        Send(Body().C(sessionKind));
        return version;
    }
    Login LogIn(const std::string& nick, const std::string& password, bool confirm = true) {
        return LogInWithDigest(nick, Digest(password), confirm);
    }
    //! The login with the digest words as given (whatever password they
    //! came from).
    Login LogInWithDigest(const std::string& nick, std::pair<std::uint32_t, std::uint32_t> digest, bool confirm = true) {
        Start();
        Send(Body().C(1).T(nick).C(0));
        Login out;
        auto req = Letter();
        if (req.at(0).i == 24) {
            out.notice = static_cast<int>(req.at(1).i);
            return out;
        }
        if (req.size() != 1 || req[0].i != 1) throw std::runtime_error("no password request");
        const auto [first, second] = digest;
        Send(Body().L(static_cast<std::int32_t>(first)).L(static_cast<std::int32_t>(second)));
        auto ans = Letter();
        while (ans.at(0).i == 24) {
            out.notice = static_cast<int>(ans.at(1).i);
            if (ans.at(1).i != 1) return out;  // only the "expired" notice lets the login go on
            ans = Letter();
        }
        if (ans.at(0).i != 2) throw std::runtime_error("no login answer");
        out.kind = static_cast<int>(ans.at(1).i);
        if (out.kind != 0) {
            out.stamp = static_cast<std::int32_t>(ans.at(2).i);
            out.session = static_cast<std::int32_t>(ans.at(3).i);
            out.date = static_cast<std::int32_t>(ans.at(4).i);
            out.passwordSet = static_cast<int>(ans.at(5).i);
            if (ans.size() > 6) out.firmOrOrgan = static_cast<std::int32_t>(ans.at(6).i);
            session = out.session;
            if (confirm) Send(Body().C(14));
        }
        return out;
    }

    // ---- group refresh, the terminal's way: one object per request

    struct Held {
        int type = 0;
        std::int64_t version = 0;
        std::vector<Field> fields;  // full object fields (after the type word)
    };
    std::map<std::int64_t, std::map<std::int64_t, Held>> groups;  // gid -> id -> object
    std::map<std::int64_t, std::int64_t> stamps;
    std::int32_t requestCounter = 0;
    std::vector<std::vector<Field>> others;  // letters that came in between

    //! Applies an update letter (oper 4) to the held objects.
    void Apply(const std::vector<Field>& l) {
        const std::int64_t gid = l.at(1).i, id = l.at(2).i, ver = l.at(3).i, code = l.at(4).i;
        auto& g = groups[gid];
        if (code == 1) {
            Held h;
            h.type = static_cast<int>(l.at(5).i);
            h.version = ver;
            h.fields.assign(l.begin() + 6, l.end());
            g[id] = std::move(h);
        } else if (code == 3) {
            g.erase(id);
        } else {
            g[id].version = ver;
        }
    }

    //! Refreshes one group from its stamp to its end; answers the last
    //! letter (7 end, 8 restart, or the error reply).
    int Refresh(std::int64_t gid, int maxLetters = 1000000) {
        const std::int32_t req = ++requestCounter;
        Send(Body().C(3).L(static_cast<std::int32_t>(gid)).L(req).L(static_cast<std::int32_t>(stamps[gid])));
        for (int n = 0; n < maxLetters; ++n) {
            const auto l = Letter();
            const std::int64_t oper = l.at(0).i;
            if (oper == 4) {
                Apply(l);
                continue;
            }
            if (oper == (0x80 | 3)) return static_cast<int>(oper);
            if ((oper == 5 || oper == 6 || oper == 7 || oper == 8) && (l.at(1).i != gid || l.at(2).i != req)) {
                others.push_back(l);
                continue;
            }
            if (oper == 5) {
                const std::int64_t id = l.at(3).i, ver = l.at(4).i;
                stamps[gid] = ver;
                auto& g = groups[gid];
                const auto it = g.find(id);
                if (it == g.end()) Send(Body().C(4).L(static_cast<std::int32_t>(gid)).L(static_cast<std::int32_t>(id)).L(0));
                else if (it->second.version != ver)
                    Send(Body().C(4).L(static_cast<std::int32_t>(gid)).L(static_cast<std::int32_t>(id)).L(static_cast<std::int32_t>(it->second.version)));
                Send(Body().C(3).L(static_cast<std::int32_t>(gid)).L(req).L(static_cast<std::int32_t>(ver)));
            } else if (oper == 6) {
                stamps[gid] = l.at(4).i;
                Send(Body().C(3).L(static_cast<std::int32_t>(gid)).L(req).L(static_cast<std::int32_t>(l.at(4).i)));
                groups[gid].erase(l.at(3).i);
            } else if (oper == 7 || oper == 8) {
                if (oper == 8) stamps[gid] = 0;
                return static_cast<int>(oper);
            } else {
                others.push_back(l);
            }
        }
        throw std::runtime_error("refresh did not end");
    }

    // ---- numbered requests

    std::int32_t session = 0;
    std::uint16_t lastNumber = 0;
    std::uint16_t firstIndex = 1;

    //! A header: oper, session, first unanswered, number, and the group for
    //! requests on an object.
    Body Header(std::uint8_t oper, std::int32_t gid) {
        Body b;
        b.C(oper).L(session).W(firstIndex).W(++lastNumber);
        if (oper != 17) b.L(gid);
        return b;
    }
    //! Reads letters until an answer letter; the others are applied or kept.
    std::vector<std::pair<int, int>> Answers() {
        for (;;) {
            const auto l = Letter();
            if (l.at(0).i == 4) {
                Apply(l);
                updates.push_back(l);
                continue;
            }
            if (l.at(0).i != 13) {
                others.push_back(l);
                continue;
            }
            std::vector<std::pair<int, int>> pairs;
            for (std::size_t i = 2; i + 1 < l.size(); i += 2) pairs.emplace_back(static_cast<int>(l[i].i), static_cast<int>(l[i + 1].i));
            if (l.back().kind != Field::Word || l.back().i != 0) throw std::runtime_error("answers not ended by word 0");
            return pairs;
        }
    }
    std::vector<std::vector<Field>> updates;  // update letters seen while waiting for answers

    std::vector<Field> version;
    std::size_t reads = 0;
    std::size_t lastRead = 0;
    bool eof = false;
    int lastError = 0;

private:
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace raw
