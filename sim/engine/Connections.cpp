// The connections' side of the loop: accepting, reading frames, writing the
// shaped stream, closing, and letting closed connections go.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/engine/Session.h"

namespace sim {

namespace {

constexpr std::size_t kClosedKept = 64;  // closed sessions Session() still knows

}  // namespace

std::uint16_t Server::Listen(const std::string& host, std::uint16_t port) { return loop_.Listen(host, port); }

// One turn of the loop. The first Reap removes connections shut since the last turn, the second
// those shut during this one; no connection is erased while events are being handled.
void Server::RunOnce(int maxWaitMs) {
    Reap();
    watch_.clear();
    for (auto& [id, c] : conns_)
        if (c->fd >= 0) watch_.push_back({id, c->fd, c->wantWrite});
    for (const IoLoop::Ready& r : loop_.Wait(watch_, maxWaitMs, accepted_)) {
        // Handling an earlier event may have shut this connection, so it is looked up again by id
        // and its descriptor tested.
        Connection* c = Find(r.id);
        if (!c || c->fd < 0) continue;
        // Hang-ups and errors go to the read path too, where recv reports the cause and the
        // connection is shut.
        if (r.events & (POLLIN | POLLHUP | POLLERR)) ReadFrom(*c);
        if (c->fd >= 0 && (r.events & POLLOUT)) WriteTo(*c);
    }
    loop_.RunTimers();
    Reap();
}

Connection* Server::Find(int id) {
    const auto it = conns_.find(id);
    return it == conns_.end() ? nullptr : it->second.get();
}

const Connection* Server::Find(int id) const {
    const auto it = conns_.find(id);
    return it == conns_.end() ? nullptr : it->second.get();
}

Connection* Server::FindOpen(int id) {
    Connection* c = Find(id);
    return c && c->Open() ? c : nullptr;
}

// The timer keeps the id and not the reference, because the connection may be closed or erased
// before it fires; the call is then dropped.
void Server::After(int ms, int connId, std::function<void(Connection&)> fn) {
    loop_.After(ms, [this, connId, fn = std::move(fn)] {
        if (Connection* c = FindOpen(connId)) fn(*c);
    });
}

void Server::Accepted(int fd) {
    auto c = std::make_unique<Connection>();
    c->id = nextConn_++;
    c->fd = fd;
    c->info.id = c->id;
    c->faults = defaultFaults_;
    // Taken before the pointer moves into the map; the Connection itself stays where it is, so the
    // reference remains good.
    Connection& ref = *c;
    conns_.emplace(c->id, std::move(c));
    Note("#" + std::to_string(ref.id) + " connected");
    Writer w;
    w.Char(kVersion).Text(config_.versionText).Char(config_.major).Char(config_.minor);
    w.Char(config_.updateHint).Char(config_.testSystem);
    Emit(ref, w.Body());
}

void Server::ReadFrom(Connection& c) {
    // Everything the letters read now cause leaves in one write per
    // session, after the reading.
    Batch([&] { ReadLetters(c); });
}

void Server::Batch(const std::function<void()>& work) {
    // A nested batch just runs its work and leaves the writing to the outermost one.
    if (batching_) return work();
    batching_ = true;
    work();
    batching_ = false;
    // The list is moved out before the writes, so ids added meanwhile cannot disturb the loop.
    // Batching is already off here, so output caused by these writes goes out directly.
    std::vector<int> dirty;
    dirty.swap(dirty_);
    for (int id : dirty)
        if (Connection* d = Find(id)) WriteTo(*d);
    // Its room serves the next batch.
    dirty.clear();
    if (dirty_.empty()) dirty_.swap(dirty);
}

// Reads until the socket has no more, feeding the frame splitter and passing each whole frame to
// the protocol. Incomplete frames wait in the splitter for the next read.
void Server::ReadLetters(Connection& c) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            ++c.info.counters.reads;
            c.info.counters.bytesIn += static_cast<std::uint64_t>(n);
            std::string_view bytes(buf, static_cast<std::size_t>(n));
            std::string plain;
            if (c.tls) {
                if (!TlsBytes(c, bytes, plain)) return;
                bytes = plain;
            }
            c.in.Feed(bytes);
            std::string body;
            try {
                while (c.fd >= 0 && c.in.Next(body)) protocol_->Letter(c, body);
            } catch (const WireError& e) {
                // Once the framing is broken, the start of the next frame cannot be found, so the
                // connection is shut.
                Violation(c, e.what());
                Shut(c, false, "unreadable stream");
                return;
            }
            // A letter's handler may have shut the connection, and recv must not be called on a
            // closed descriptor.
            if (c.fd < 0) return;
            // A short read took all there was; the poll reports anything
            // newer, so asking again would only cost a call.
            if (static_cast<std::size_t>(n) < sizeof buf) return;
            continue;
        }
        if (n == 0) return Shut(c, false, "peer closed");
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) Shut(c, false, std::string("recv: ") + std::strerror(errno));
        return;
    }
}

// Returns false only after the connection has been shut. True with an empty plain means that more
// bytes are needed, either for the handshake or for the marker.
bool Server::TlsBytes(Connection& c, std::string_view cipher, std::string& plain) {
    c.tls->Feed(cipher);
    if (!c.tls->Established()) {
        const TlsEnd::Step step = c.tls->Handshake();
        // Sent before the step is judged, so whatever a failed handshake left to send gets its
        // chance before the close.
        if (!SendTls(c)) return false;
        if (step == TlsEnd::Step::Failed) {
            Shut(c, false, "TLS handshake failed: " + c.tls->Error());
            return false;
        }
        if (step == TlsEnd::Step::Waiting) return true;
        Note("#" + std::to_string(c.id) + " TLS with the certificate of \"" + c.tls->PeerCommonName() + "\"");
    }
    // Runs in the same call that completes the handshake, since the bytes just fed may already
    // hold application data.
    const bool open = c.tls->Read(plain);
    if (!SendTls(c)) return false;
    if (!open) {
        Shut(c, false, "TLS: " + c.tls->Error());
        return false;
    }
    if (c.markerSeen) return true;
    // The terminal's first plaintext bytes are the marker, then frames.
    constexpr std::string_view kMarker = "-handshake-";
    c.marker += plain;
    plain.clear();
    // The marker may arrive in pieces, so only the part received so far is compared: "-hand"
    // matches and waits, "-hx" fails at once.
    const std::size_t have = std::min(c.marker.size(), kMarker.size());
    if (c.marker.compare(0, have, kMarker.substr(0, have)) != 0) {
        Violation(c, "the TLS session did not begin with -handshake-");
        Shut(c, false, "no handshake marker");
        return false;
    }
    if (c.marker.size() < kMarker.size()) return true;
    // What follows the 11 marker bytes already belongs to the frames and is handed on.
    plain = c.marker.substr(kMarker.size());
    c.marker.clear();
    c.markerSeen = true;
    return true;
}

bool Server::SendTls(Connection& c) {
    const int sent = c.tls->SendTo(c.fd);
    if (sent < 0) {
        Shut(c, false, std::string("send: ") + std::strerror(errno));
        return false;
    }
    // Nothing could be written, so the poll is asked to report when the socket takes data again.
    if (sent == 0) c.wantWrite = true;
    return true;
}

void Server::StartTls(Connection& c) {
    c.tlsAfterFlush = false;
    c.tls = std::make_unique<TlsEnd>(*tls_);
    Note("#" + std::to_string(c.id) + " TLS begins");
}

// Closes the socket but leaves the Connection in the map for Reap, because callers up the stack
// still hold references to it. A second call finds fd at -1 and does nothing.
void Server::Shut(Connection& c, bool reset, const std::string& why) {
    if (c.fd < 0) return;
    if (reset) {
        // Lingering with a zero timeout makes close drop unsent data and send a TCP reset instead
        // of the normal ending.
        const linger l{1, 0};
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(c.fd);
    c.fd = -1;
    c.info.state = SessionState::Closed;
    c.wantWrite = false;
    reap_.push_back(c.id);
    Note("#" + std::to_string(c.id) + (reset ? " reset: " : " closed: ") + why);
}

void Server::ShutWhenFlushed(Connection& c) {
    c.closeWhenFlushed = true;
    WriteTo(c);
}

void Server::Reap() {
    for (int id : reap_) {
        const auto it = conns_.find(id);
        if (it == conns_.end()) continue;
        // The session's facts are copied out before the erase destroys them; past kClosedKept the
        // oldest copy goes, while closedCount_ keeps the full total.
        closed_.push_back(it->second->info);
        if (closed_.size() > kClosedKept) closed_.pop_front();
        ++closedCount_;
        charts_.Forget(id);
        conns_.erase(it);
    }
    reap_.clear();
}

// ---- output

void Server::Emit(Connection& c, const std::string& body, bool refreshAnswer) {
    if (!c.Open()) return;
    ++c.info.counters.framesOut;
    // Counted when the frame is emitted, with 4 bytes on top of the body: a body of 10 counts 14.
    c.info.counters.bytesOut += body.size() + 4;
    if (config_.transcript) Line(c, true, DescribeToClient(body, store_));
    // Decided before the path is chosen, since a frame with a cut has to go through Shape even if
    // nothing else shapes the stream.
    const std::optional<std::size_t> cut = TakeCut(c.faults, refreshAnswer);
    if (!cut && c.out.Straight(c.faults)) {
        // Nothing shapes the stream: the frame goes straight to the bytes
        // ready for the socket.
        c.out.Append(body);
        Ready(c);
        return;
    }
    EmitFrameBytes(c, MakeFrame(body), cut, c.faults.cutAction);
}

void Server::EmitFrameBytes(Connection& c, std::string bytes, std::optional<std::size_t> cutAfter, CutAction action) {
    if (!c.Open()) return;
    c.out.Shape(std::move(bytes), cutAfter, action, c.faults);
    Pump(c);
}

void Server::Pump(Connection& c) {
    const auto next = c.out.Pump(Clock::now());
    // The flag allows one pending timer per connection; the callback clears it first so that Pump
    // can set the next.
    if (next && !c.out.pumpTimer) {
        c.out.pumpTimer = true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now()).count();
        // The cast drops fractions, so 2.7 ms becomes 2; adding one makes the timer fire after the
        // due time and not just before it.
        After(static_cast<int>(ms) + 1, c.id, [this](Connection& cc) {
            cc.out.pumpTimer = false;
            Pump(cc);
        });
    }
    Ready(c);
}

// Writes at once outside a batch. Inside one, the dirty flag puts the connection on the list a
// single time, however many frames it gets.
void Server::Ready(Connection& c) {
    if (!batching_) return WriteTo(c);
    if (!c.dirty) {
        c.dirty = true;
        dirty_.push_back(c.id);
    }
}

void Server::WriteTo(Connection& c) {
    c.dirty = false;
    if (c.fd < 0) return;
    if (c.tls) {
        // What the session encrypted earlier goes first; letters wait for
        // the end of the handshake.
        c.wantWrite = false;
        // SendTls sets wantWrite again when the socket is full, so the call stops here if the
        // connection was shut or is blocked.
        if (c.tls->Waiting() > 0 && (!SendTls(c) || c.wantWrite)) return;
        if (!c.tls->Established()) return;
    }
    const OutStream::Result r = c.out.WriteTo(c.fd, c.faults, c.info.counters.writes, c.tls.get());
    // Only a full socket asks for a write event; waits for a set time use the timer below.
    c.wantWrite = r.end == OutStream::End::Blocked;
    switch (r.end) {
    case OutStream::End::Flushed:
        // TLS begins once the last letter in clear is out, not while a
        // delayed or gathered one still waits for its turn.
        if (c.tlsAfterFlush && c.out.Idle()) StartTls(c);
        if (c.closeWhenFlushed && c.out.Idle()) Shut(c, false, "done");
        return;
    case OutStream::End::Blocked: return;
    case OutStream::End::Wait: {
        if (c.out.chunkTimer) return;
        c.out.chunkTimer = true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.until - Clock::now()).count();
        After(static_cast<int>(ms) + 1, c.id, [this](Connection& cc) {
            cc.out.chunkTimer = false;
            WriteTo(cc);
        });
        return;
    }
    case OutStream::End::Cut:
        // A Hold cut leaves the connection open with nothing further done here; the others close
        // it, with a reset if the cut asks for one.
        if (r.cut != CutAction::Hold) Shut(c, r.cut == CutAction::Reset, "cut in the stream");
        return;
    case OutStream::End::Failed: Shut(c, false, std::string("send: ") + std::strerror(r.error)); return;
    }
}

}  // namespace sim
