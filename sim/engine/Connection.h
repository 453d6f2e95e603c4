#pragma once
// One terminal's connection as the server keeps it: the socket, the
// session's facts and faults, the incoming frames, the outgoing stream, the
// numbered answers and the objects the terminal holds. Internal to the
// server's own files.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "sim/engine/AnswerBook.h"
#include "sim/engine/OutStream.h"
#include "sim/engine/Server.h"
#include "sim/engine/Tls.h"

namespace sim {

// The objects a terminal holds. Ids are handed out densely from 1000 up,
// so a bitmap serves them without a node per id; ids a scenario puts far
// beyond go to a set.
class IdSet {
public:
    void insert(std::uint32_t id) {
        if (id >= kDense) {
            sparse_.insert(id);
            return;
        }
        if (id / 64 >= bits_.size()) bits_.resize(std::max<std::size_t>(id / 64 + 1, bits_.size() * 2), 0);
        bits_[id / 64] |= Bit(id);
    }
    //! Answers whether the id was there.
    bool erase(std::uint32_t id) {
        if (id >= kDense) return sparse_.erase(id) != 0;
        if (!count(id)) return false;
        bits_[id / 64] &= ~Bit(id);
        return true;
    }
    bool count(std::uint32_t id) const {
        if (id >= kDense) return sparse_.count(id) != 0;
        return id / 64 < bits_.size() && (bits_[id / 64] & Bit(id)) != 0;
    }

private:
    static constexpr std::uint32_t kDense = 1u << 24;  // 2 MB of bits at the most
    static std::uint64_t Bit(std::uint32_t id) { return std::uint64_t{1} << (id % 64); }
    std::vector<std::uint64_t> bits_;
    std::unordered_set<std::uint32_t> sparse_;
};

struct Connection {
    int id = 0;
    int fd = -1;
    SessionInfo info;
    Faults faults;
    FrameSplitter in{kMaxBodyFromClient};
    std::uint32_t firmId = 0, organId = 0;
    int kind = 0;  // user kind of the login answer

    OutStream out;
    AnswerBook answers;
    IdSet objects;  // objects this terminal holds

    // TLS: it starts once the letters in clear (the key information and
    // the user's certificate) have gone out; inside it "-handshake-" comes
    // before the first frame.
    std::unique_ptr<TlsEnd> tls;
    bool tlsAfterFlush = false;
    bool markerSeen = false;
    std::string marker;  // the first plaintext bytes, until the marker is whole

    bool wantWrite = false;
    bool dirty = false;  // has output waiting for the end of a read
    bool closeWhenFlushed = false;

    bool Open() const { return info.state != SessionState::Closed; }
    bool In() const { return info.state == SessionState::LoggedIn; }
    //! Whether this connection's user is the object `id`.
    bool Is(std::uint32_t userObject) const { return info.userId != 0 && info.userId == userObject; }
};

}  // namespace sim
