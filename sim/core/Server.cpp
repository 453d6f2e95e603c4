/*
 * Runs the simulated server as one poll loop over a wake-up descriptor, the listeners and the
 * sessions. Incoming bytes are split into letters and handled by session state: version, hello,
 * digest, confirmation, then logged in, where requests read the store or go to the exchange. The
 * exchange reports back through Created, Changed and Deleted, which send updates to the sessions
 * concerned. Letters leave through Emit, where a session's faults may delay, merge or cut them,
 * and WriteTo does the sending. Closed sessions stay in the table, so references and ids remain
 * valid.
 */
#include "sim/core/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace sim {

namespace {

constexpr std::uint32_t kUsersGroup = 5;
constexpr std::uint32_t kTradeAccountsGroup = 19;
constexpr std::size_t kMaxSuperUpdateGroups = 30000;   // keeps the letter far below the receive buffer
// Room for the records of a trade-account letter: the body limit less its
// oper code, count and closing fields.
constexpr std::size_t kTradeAccountRoom = kMaxBodyToClient - 32;
constexpr auto kStayAwake = std::chrono::microseconds(100);  // see RunOnce

using AnswerPair = std::pair<std::uint16_t, std::uint16_t>;

// The same layout as ParseDate in the scenario loader, so a date from the clock and a configured
// one can be compared as numbers.
std::int32_t PackDate(int y, int m, int d) { return (y << 16) | (m << 8) | d; }
std::int32_t PackTime(int h, int m, int s) { return (h << 16) | (m << 8) | s; }

// Time comes first and date second; TradeDate and the users of Now rely on that order.
std::pair<std::int32_t, std::int32_t> LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {PackTime(tm.tm_hour, tm.tm_min, tm.tm_sec), PackDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)};
}

// Reads errno, so it has to be called before any other system call gets a chance to change it.
std::string SysError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool IsStandardRoot(std::uint32_t gid) {
    for (const auto& [g, w] : Store::StandardRoots())
        if (g == gid) return true;
    return false;
}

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
        // Grows to what the id needs or to double the size, whichever is more, so that rising ids
        // do not cause a resize for each new word. Id 1000 is bit 40 of word 15 and needs 16
        // words; id 1024 then takes the size to 32.
        if (id / 64 >= bits_.size()) bits_.resize(std::max<std::size_t>(id / 64 + 1, bits_.size() * 2), 0);
        bits_[id / 64] |= Bit(id);
    }
    //! Answers whether the id was there.
    bool erase(std::uint32_t id) {
        if (id >= kDense) return sparse_.erase(id) != 0;
        // Besides giving the answer, this keeps ids beyond the end of the bitmap from being used
        // as an index. Deleted relies on the answer to pick the sessions that get the update.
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

}  // namespace

// All the state of one terminal. When the session closes the descriptor becomes -1, but the entry
// stays, with its counters, so code further up the call chain may still use its reference.
struct Server::Conn {
    int id = 0;
    int fd = -1;
    SessionInfo info;
    Faults faults;
    FrameSplitter in{kMaxBodyFromClient};
    std::uint32_t firmId = 0, organId = 0;
    int kind = 0;

    // Output: frames waiting for their time, frames gathered for a merge,
    // then the bytes ready for the socket.
    std::deque<OutFrame> pending;
    std::string merge;
    int mergeCount = 0;
    std::optional<std::size_t> mergeCut;
    CutAction mergeCutAction = CutAction::Hold;
    std::string wire;
    std::size_t wireStart = 0;
    std::uint64_t queued = 0;   // bytes ever moved to `wire`
    std::uint64_t written = 0;  // bytes ever written to the socket
    // Like `queued` and `written`, a position in the whole stream and not in `wire`, whose front
    // is cut away as bytes are sent.
    std::optional<std::uint64_t> stopAt;
    CutAction stopAction = CutAction::Hold;
    // The default value means that no pause between chunks is in force; WriteTo then does without
    // reading the clock.
    Clock::time_point nextChunk{};
    bool chunkTimer = false;
    bool pumpTimer = false;
    bool wantWrite = false;
    bool dirty = false;  // has output waiting for the end of a read
    bool closeWhenFlushed = false;

    // Numbered answers.
    std::map<std::uint16_t, std::uint16_t> answers;  // stored, by number
    std::vector<AnswerPair> held;
    // The first of two answers in Reverse mode, waiting for the second to go ahead of it.
    std::optional<AnswerPair> reversed;
    std::vector<AnswerPair> merged;

    IdSet objects;  // objects this terminal holds

    bool Open() const { return info.state != SessionState::Closed; }
    bool In() const { return info.state == SessionState::LoggedIn; }
};

Server::Server(ServerConfig config, const Catalogue& catalogue)
    : config_(std::move(config)),
      store_(catalogue),
      exchange_(store_, *this, [this] { return Now(); }),
      started_(Clock::now()) {
    // Non-blocking, because RunOnce reads the descriptor until nothing is left and would otherwise
    // hang on the last read.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::runtime_error(SysError("eventfd"));
}

Server::~Server() {
    for (auto& [id, c] : conns_)
        if (c->fd >= 0) ::close(c->fd);
    for (int fd : listeners_) ::close(fd);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::pair<std::int32_t, std::int32_t> Server::Now() const { return config_.now ? config_.now() : LocalNow(); }

// A configured date of 0 means that the trading day follows the clock.
std::int32_t Server::TradeDate() const { return config_.tradeDate ? config_.tradeDate : Now().second; }

std::uint16_t Server::Listen(const std::string& host, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(SysError("socket"));
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Port 0 lets the system choose a free one. The address is read back after binding, so the
    // port returned is the real one in that case too.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        ::close(fd);
        throw std::runtime_error("not an IPv4 address: " + host);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(fd, 64) < 0) {
        // The message is made before the close, which could overwrite errno.
        const std::string e = SysError("bind/listen");
        ::close(fd);
        throw std::runtime_error(e + " (" + host + ":" + std::to_string(port) + ")");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    listeners_.push_back(fd);
    return ntohs(addr.sin_port);
}

void Server::Wake() {
    // Adds to the eventfd's counter, which makes the poll return. The counter stays set until it
    // is read, so a wake-up sent just before the poll is not lost. A failed write can be ignored:
    // it means the counter is full and thus readable already.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
}

// ---- the loop

void Server::RunOnce(int maxWaitMs) {
    // One pass: wait, accept, serve the sessions that have events, then run the timers that are
    // due. The poll list holds the wake-up descriptor first, then the listeners, then the
    // sessions; pollIds_ runs parallel to that last part.
    std::vector<pollfd>& fds = pollFds_;
    std::vector<int>& ids = pollIds_;
    fds.clear();
    ids.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    for (int l : listeners_) fds.push_back({l, POLLIN, 0});
    for (auto& [id, c] : conns_) {
        if (c->fd < 0) continue;
        // Writability is asked for just while a send is held up by a full socket. An idle socket
        // is nearly always writable, so asking all the time would make the poll return at once and
        // the loop spin.
        fds.push_back({c->fd, static_cast<short>(POLLIN | (c->wantWrite ? POLLOUT : 0)), 0});
        ids.push_back(id);
    }
    int wait = maxWaitMs;
    if (!timers_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timers_.begin()->first - Clock::now());
        // The cast rounds down, so one is added: with 2.7 ms left it gives 2, and a wait of 3
        // wakes after the timer is due and not just before it. A timer already overdue gives 0.
        wait = std::max(0, std::min<int>(wait, static_cast<int>(left.count()) + 1));
    }
    // Right after traffic the terminal's next letter is usually a few
    // microseconds away (it answers every refresh letter at once): looking
    // again for a short while spares the thread going to sleep and being
    // woken, which costs more than the wait itself. Idle, it just sleeps.
    int n = 0;
    if (active_ && wait > 0) {
        const auto until = Clock::now() + kStayAwake;
        do {
            n = ::poll(fds.data(), fds.size(), 0);
        } while (n == 0 && Clock::now() < until);
    }
    if (n == 0) n = ::poll(fds.data(), fds.size(), wait);
    active_ = n > 0;
    if (n > 0) {
        if (fds[0].revents) {
            // Reading resets the eventfd's counter, so several wake-ups end in one pass. The next
            // read finds nothing and stops the loop.
            std::uint64_t v;
            while (::read(wakeFd_, &v, sizeof v) > 0) {
            }
        }
        for (std::size_t i = 0; i < listeners_.size(); ++i)
            if (fds[1 + i].revents & POLLIN) Accept(listeners_[i]);
        const std::size_t base = 1 + listeners_.size();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const short ev = fds[base + i].revents;
            if (!ev) continue;
            // Looked up again by id, because a letter from a session served earlier in this pass
            // may have closed this one. Sessions accepted just above are not in the list and wait
            // for the next pass.
            Conn* c = Find(ids[i]);
            if (!c || c->fd < 0) continue;
            // Hang-ups and errors go through the read path too, where recv reports what happened
            // and the session is shut. The descriptor is tested again below because reading may
            // have closed it.
            if (ev & (POLLIN | POLLHUP | POLLERR)) ReadFrom(*c);
            if (c->fd >= 0 && (ev & POLLOUT)) WriteTo(*c);
        }
    }
    RunTimers();
}

void Server::After(int ms, int connId, std::function<void(Conn&)> fn) {
    // The timer keeps the session's id, not a pointer; RunTimers drops it if the session has
    // closed meanwhile.
    timers_.emplace(Clock::now() + std::chrono::milliseconds(ms), std::make_pair(connId, std::move(fn)));
}

void Server::RunTimers() {
    if (timers_.empty()) return;
    // The time is taken once, so a callback that sets a timer for a later moment does not keep
    // this loop running.
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
        // The entry is moved out and erased before the call, since the callback may add timers of
        // its own.
        auto [connId, fn] = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        if (Conn* c = Find(connId); c && c->Open()) fn(*c);
    }
}

Server::Conn* Server::Find(int id) {
    const auto it = conns_.find(id);
    return it == conns_.end() ? nullptr : it->second.get();
}

const Server::Conn* Server::Find(int id) const {
    const auto it = conns_.find(id);
    return it == conns_.end() ? nullptr : it->second.get();
}

void Server::Accept(int listener) {
    // Takes every waiting connection until accept fails; a listener with more to come is reported
    // by the next poll. The server speaks first: each new session is sent the version letter at
    // once.
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Turns off Nagle's algorithm. Letters are small, and one could otherwise be held back
        // until the terminal has acknowledged the one before.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Conn>();
        c->id = nextConn_++;
        c->fd = fd;
        c->info.id = c->id;
        // A copy, so later changes to the defaults leave this session as it is.
        c->faults = defaultFaults_;
        Conn& ref = *c;
        conns_.emplace(c->id, std::move(c));
        Note("#" + std::to_string(ref.id) + " connected");
        Writer w;
        w.Char(kVersion).Text(config_.versionText).Char(config_.major).Char(config_.minor);
        w.Char(config_.updateHint).Char(config_.testSystem);
        Emit(ref, w.Body());
    }
}

void Server::ReadFrom(Conn& c) {
    // Everything the letters read now cause leaves in one write per
    // session, after the reading.
    batching_ = true;
    // While batching_ is set, Ready notes sessions in dirty_ instead of writing. This covers other
    // sessions as well, as one terminal's request may send updates to many.
    ReadLetters(c);
    batching_ = false;
    std::vector<int> dirty;
    dirty.swap(dirty_);
    for (int id : dirty)
        if (Conn* d = Find(id)) WriteTo(*d);
}

void Server::ReadLetters(Conn& c) {
    char buf[65536];
    for (;;) {
        // Reads until the socket is empty. The splitter keeps an unfinished letter between calls,
        // so a letter may arrive in any number of pieces.
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            ++c.info.counters.reads;
            c.info.counters.bytesIn += static_cast<std::uint64_t>(n);
            c.in.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
            std::string body;
            try {
                while (c.fd >= 0 && c.in.Next(body)) Handle(c, body);
            } catch (const WireError& e) {
                // An error from the splitter means the letter boundaries are lost, so the session
                // cannot go on. An error inside a single letter is caught in Handle and leaves the
                // session open.
                Violation(c, e.what());
                Shut(c, false, "unreadable stream");
                return;
            }
            if (c.fd < 0) return;
            // A short read took all there was; the poll reports anything
            // newer, so asking again would only cost a call.
            if (static_cast<std::size_t>(n) < sizeof buf) return;
            continue;
        }
        if (n == 0) {
            Shut(c, false, "peer closed");
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) Shut(c, false, SysError("recv"));
        return;
    }
}

void Server::Shut(Conn& c, bool reset, const std::string& why) {
    // May be called again on a closed session without effect. Output still waiting in the session
    // is not sent.
    if (c.fd < 0) return;
    if (reset) {
        // Lingering with a timeout of zero makes close drop unsent data and send a reset instead
        // of the normal end of the stream.
        const linger l{1, 0};
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(c.fd);
    c.fd = -1;
    c.info.state = SessionState::Closed;
    c.wantWrite = false;
    Note("#" + std::to_string(c.id) + (reset ? " reset: " : " closed: ") + why);
}

// ---- output

std::string Server::Stamp() const {
    // Seconds since the start with three decimals: 12034 ms has a remainder of 34, which is padded
    // to give "12.034".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
    std::string frac = std::to_string(ms % 1000);
    return std::to_string(ms / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}

void Server::Record(std::string line) {
    // The sink gets the line before it is moved into the bounded list. With a limit of 0 the list
    // stays empty and the sink is the one place that sees it.
    if (config_.transcriptSink) config_.transcriptSink(line);
    transcript_.push_back(std::move(line));
    while (transcript_.size() > config_.transcriptLimit) transcript_.pop_front();
}

void Server::Line(const Conn& c, bool toClient, const std::string& text) {
    if (config_.transcript) Record(Stamp() + " #" + std::to_string(c.id) + (toClient ? " S> " : " C> ") + text);
}

void Server::Note(const std::string& text) {
    if (config_.transcript) Record(Stamp() + " -- " + text);
}

void Server::Violation(Conn& c, const std::string& what) {
    // Counted even when no transcript is kept, so the counter can be relied on without it.
    ++c.info.counters.protocolErrors;
    Note("#" + std::to_string(c.id) + " protocol error: " + what);
}

void Server::Emit(Conn& c, const std::string& body, bool refreshAnswer) {
    // Counts the letter, writes it to the transcript, decides whether a cut falls on it and passes
    // it on. The counters therefore include letters that a fault later holds back or cuts.
    if (!c.Open()) return;
    ++c.info.counters.framesOut;
    c.info.counters.bytesOut += body.size() + 4;
    if (config_.transcript) Line(c, true, DescribeToClient(body, store_));
    std::optional<std::size_t> cut;
    Faults& f = c.faults;
    // The countdown moves on refresh answers alone: 3 means that the third one from now is cut. If
    // that cut falls due, cutNext is left set for the following letter.
    if (refreshAnswer && f.cutAtRefreshAnswer > 0 && --f.cutAtRefreshAnswer == 0) {
        cut = f.cutAfter;
    } else if (f.cutNext) {
        f.cutNext = false;
        cut = f.cutAfter;
    }
    // Frames already waiting in `pending` or `merge` rule out the short way even if the faults
    // have since been lifted, as this letter would overtake them.
    if (!cut && f.mergeFrames <= 1 && f.frameDelayMs == 0 && c.pending.empty() && c.merge.empty()) {
        // Nothing shapes the stream: the frame goes straight to the bytes
        // ready for the socket.
        const auto n = static_cast<std::uint32_t>(body.size());
        // The length goes out with its low byte first and does not count itself: a body of 300
        // bytes is preceded by 2C 01 00 00.
        const char length[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                                static_cast<char>(n >> 24)};
        c.wire.append(length, sizeof length);
        c.wire.append(body);
        c.queued += body.size() + sizeof length;
        Ready(c);
        return;
    }
    EmitFrameBytes(c, MakeFrame(body), cut, f.cutAction);
}

void Server::EmitFrameBytes(Conn& c, std::string bytes, std::optional<std::size_t> cutAfter, CutAction action) {
    if (!c.Open()) return;
    const Faults& f = c.faults;
    // Gathers frames until there are mergeFrames of them and then treats them as one. Until then
    // nothing is queued, so a lot that stays incomplete waits for Release.
    if (f.mergeFrames > 1) {
        if (cutAfter && !c.mergeCut) {
            // The offset counts from the start of the frame and is moved to count from the start
            // of the lot: with 40 bytes gathered, a cut after 6 lies at 46. The first cut in a lot
            // is kept and later ones are dropped.
            c.mergeCut = c.merge.size() + *cutAfter;
            c.mergeCutAction = action;
        }
        c.merge += bytes;
        if (++c.mergeCount < f.mergeFrames) return;
        bytes = std::move(c.merge);
        cutAfter = c.mergeCut;
        action = c.mergeCutAction;
        c.merge.clear();
        c.mergeCount = 0;
        c.mergeCut.reset();
    }
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(f.frameDelayMs);
    // Pump takes frames from the front, so due times must not fall along the queue. Without this,
    // a frame sent after the delay was lowered could fall due before the ones ahead of it.
    if (!c.pending.empty()) due = std::max(due, c.pending.back().due);
    c.pending.push_back(OutFrame{due, std::move(bytes), cutAfter, action});
    Pump(c);
}

void Server::Pump(Conn& c) {
    const auto now = Clock::now();
    while (!c.pending.empty() && c.pending.front().due <= now) {
        OutFrame& f = c.pending.front();
        if (f.cutAfter) {
            // Must be worked out before `queued` grows by this frame: with 1000 bytes queued so
            // far, a cut after 6 stops the stream at 1006.
            c.stopAt = c.queued + *f.cutAfter;
            c.stopAction = f.cutAction;
        }
        c.wire += f.bytes;
        c.queued += f.bytes.size();
        c.pending.pop_front();
    }
    // One timer per session is enough: when it fires, Pump moves whatever is due and sets the next
    // one.
    if (!c.pending.empty() && !c.pumpTimer) {
        c.pumpTimer = true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c.pending.front().due - now).count();
        After(static_cast<int>(ms) + 1, c.id, [this](Conn& cc) {
            cc.pumpTimer = false;
            Pump(cc);
        });
    }
    Ready(c);
}

void Server::Ready(Conn& c) {
    // During a read the session is put on the list once, however many letters it gets; ReadFrom
    // writes them together afterwards. Outside a read, as from a timer, the bytes go out at once.
    if (batching_) {
        if (!c.dirty) {
            c.dirty = true;
            dirty_.push_back(c.id);
        }
        return;
    }
    WriteTo(c);
}

void Server::WriteTo(Conn& c) {
    // Sends what it can and returns when the buffer is empty, a cut is reached, a pause is due or
    // the socket is full. Calling it with nothing to send does no harm, so a direct call during a
    // read may be followed by the batched one.
    c.dirty = false;
    while (c.fd >= 0) {
        if (c.wireStart >= c.wire.size()) {
            c.wire.clear();
            c.wireStart = 0;
            c.wantWrite = false;
            // Frames still waiting for their time or for a merge put off the close, so a last
            // letter that is delayed still gets out.
            if (c.closeWhenFlushed && c.pending.empty() && c.merge.empty()) Shut(c, false, "done");
            return;
        }
        // With Hold the session stays open and later output piles up in `wire` until Release lifts
        // the stop. wantWrite is cleared because a writable socket would otherwise keep waking the
        // loop.
        if (c.stopAt && c.written >= *c.stopAt) {
            c.wantWrite = false;
            if (c.stopAction == CutAction::Close) Shut(c, false, "cut in the stream");
            else if (c.stopAction == CutAction::Reset) Shut(c, true, "cut in the stream");
            return;
        }
        // Without a pause both sides of the next test are the default time point, so it fails and
        // the clock need not be read.
        const auto now = c.nextChunk == Clock::time_point{} ? c.nextChunk : Clock::now();
        if (now < c.nextChunk) {
            c.wantWrite = false;
            if (!c.chunkTimer) {
                c.chunkTimer = true;
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(c.nextChunk - now).count();
                After(static_cast<int>(ms) + 1, c.id, [this](Conn& cc) {
                    cc.chunkTimer = false;
                    WriteTo(cc);
                });
            }
            return;
        }
        std::size_t n = c.wire.size() - c.wireStart;
        if (c.faults.chunkSize) n = std::min(n, c.faults.chunkSize);
        // The stop outranks the chunk size: with 100 bytes waiting, chunks of 30 and a stop 12
        // bytes ahead, 12 are sent. The result is at least 1, since a stop already reached has
        // returned above.
        if (c.stopAt) n = std::min<std::size_t>(n, static_cast<std::size_t>(*c.stopAt - c.written));
        // MSG_NOSIGNAL turns a write to a closed peer into an error to handle here; the default
        // SIGPIPE would end the process.
        const ssize_t s = ::send(c.fd, c.wire.data() + c.wireStart, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (s < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                c.wantWrite = true;
                return;
            }
            Shut(c, false, SysError("send"));
            return;
        }
        c.written += static_cast<std::uint64_t>(s);
        ++c.info.counters.writes;
        c.wireStart += static_cast<std::size_t>(s);
        // Sent bytes are cut away just when they exceed 64 KB and make up more than half the
        // buffer, so that less is moved than is dropped. With 70000 of 100000 sent, 30000 are
        // moved.
        if (c.wireStart > 65536 && c.wireStart * 2 > c.wire.size()) {
            c.wire.erase(0, c.wireStart);
            c.wireStart = 0;
        }
        if (c.faults.chunkSize && c.faults.chunkDelayMs)
            c.nextChunk = Clock::now() + std::chrono::milliseconds(c.faults.chunkDelayMs);
    }
}

// ---- letters from the terminal

void Server::Handle(Conn& c, const std::string& body) {
    ++c.info.counters.framesIn;
    const SessionState st = c.info.state;
    // Letters in these two states carry no operation code, so the transcript has to be told how to
    // read them.
    const Bare bare = st == SessionState::Version ? Bare::SessionKind
                      : st == SessionState::Digest ? Bare::Digest
                                                   : Bare::None;
    if (config_.transcript) Line(c, false, DescribeFromClient(body, store_, bare));
    Reader r(body);
    try {
        switch (st) {
        case SessionState::Version:
        case SessionState::Digest: HandleBare(c, r); return;
        case SessionState::Hello: {
            if (r.Char() != kHello) {
                Violation(c, "a hello letter was expected");
                Shut(c, false, "no hello");
                return;
            }
            c.info.nick = r.Text();
            const int kind = r.Char();
            if (kind != 0) Note("#" + std::to_string(c.id) + " hello with session kind " + std::to_string(kind));
            c.info.state = SessionState::Digest;
            Emit(c, Writer().Char(kPasswordRequest).Body());
            return;
        }
        case SessionState::Confirm:
            // A second reader looks at the letter, which leaves `r` at its start for
            // LoggedInLetter if this is no confirmation.
            if (Reader peek(body); peek.Char() == kLoginConfirm && peek.AtEnd()) {
                // Numbered requests start afresh with each login: lastNumber is 0, so the first
                // one is expected to be 1, and no old answer can be asked for.
                c.answers.clear();
                c.held.clear();
                c.merged.clear();
                c.reversed.reset();
                c.info.lastNumber = 0;
                c.info.state = SessionState::LoggedIn;
                return;
            }
            Violation(c, "the login confirmation was expected");
            // The letter is counted as an error but still served. The state stays at Confirm, so
            // the session gets no updates from the exchange until it confirms.
            LoggedInLetter(c, r);
            return;
        case SessionState::LoggedIn: LoggedInLetter(c, r); return;
        case SessionState::Closed: return;
        }
    } catch (const WireError& e) {
        // The frame was complete, so the next letter can still be found; the bad one is counted
        // and the session goes on.
        Violation(c, e.what());
    }
}

void Server::HandleBare(Conn& c, Reader& r) {
    if (c.info.state == SessionState::Version) {
        const int kind = r.Char();
        if (!r.AtEnd()) {
            Violation(c, "the session-kind answer is one char");
            Shut(c, false, "bad session kind");
            return;
        }
        if (kind == 1) {
            // The SSL session comes with its own issue; until then the
            // terminal is told to use plain TCP.
            Note("#" + std::to_string(c.id) + " asked for SSL, which is not simulated");
            Emit(c, Writer().Char(kNotice).Char(kNoticeTcpOnly).Body());
            // The flag is set after Emit, which may have written the notice already. The extra
            // WriteTo makes sure that somebody sees the flag with an empty buffer and closes the
            // session.
            c.closeWhenFlushed = true;
            WriteTo(c);
            return;
        }
        // An unknown kind is counted as an error and then treated like 0, a plain session.
        if (kind != 0) Violation(c, "session kind " + std::to_string(kind));
        c.info.state = SessionState::Hello;
        return;
    }
    const auto first = static_cast<std::uint32_t>(r.Long());
    const auto second = static_cast<std::uint32_t>(r.Long());
    if (!r.AtEnd()) Violation(c, "the digest answer is two longs");
    Login(c, first, second);
}

const UserAuth* Server::AuthOf(std::uint32_t userId) const {
    const auto it = auth_.find(userId);
    return it == auth_.end() ? nullptr : &it->second;
}

const Object* Server::UserByNick(const std::string& nick) const {
    // If several users share a nick, the one with the lowest id is taken, so the result does not
    // depend on the order of the group's members.
    const Group* users = store_.FindGroup(kUsersGroup);
    if (!users) return nullptr;
    const Object* found = nullptr;
    for (std::uint32_t id : users->members) {
        const Object* o = store_.Find(id);
        if (o && IsUserType(o->Type()) && o->Str("NickName") == nick && (!found || o->id < found->id)) found = o;
    }
    return found;
}

void Server::Login(Conn& c, std::uint32_t first, std::uint32_t second) {
    // Checks run from user and password to account flags, organisation and double login, and the
    // first failure ends the session. A wrong nick or password gets a login answer of kind 0; the
    // other failures get a notice with its own type.
    auto refuse = [&](const std::string& why) {
        Note("#" + std::to_string(c.id) + " login of \"" + c.info.nick + "\" refused: " + why);
        Emit(c, Writer().Char(kLoginAnswer).Char(0).Body());
        c.closeWhenFlushed = true;
        WriteTo(c);
    };
    auto notice = [&](int type, const std::string& why) {
        Note("#" + std::to_string(c.id) + " login of \"" + c.info.nick + "\": " + why);
        Emit(c, Writer().Char(kNotice).Char(static_cast<std::uint8_t>(type)).Body());
        c.closeWhenFlushed = true;
        WriteTo(c);
    };
    const Object* user = UserByNick(c.info.nick);
    if (!user) return refuse("no such user");
    if (static_cast<std::uint32_t>(user->Int("PwdDigestLo")) != first ||
        static_cast<std::uint32_t>(user->Int("PwdDigestHi")) != second)
        return refuse("wrong password");
    // Users without an entry get the default flags. The object is static because `auth` refers to
    // it beyond this line.
    static const UserAuth none;
    const UserAuth& auth = AuthOf(user->id) ? *AuthOf(user->id) : none;
    if (auth.locked) return notice(kNoticeLocked, "account locked");
    if (auth.sslOnly) return notice(kNoticeSslOnly, "SSL only");
    const int type = user->Type();
    // Type 9 names its organisation itself; users with a FirmId reach it through their firm. Both
    // ways serve the check for a blocked organisation, but the session keeps organId for type 9
    // alone.
    std::uint32_t organ = 0;
    if (type == 9) organ = static_cast<std::uint32_t>(user->Int("OrganId"));
    if (user->def->Find("FirmId") >= 0) {
        c.firmId = static_cast<std::uint32_t>(user->Int("FirmId"));
        if (const Object* firm = store_.Find(c.firmId)) organ = static_cast<std::uint32_t>(firm->Int("OrganId"));
    }
    if (type == 9) c.organId = organ;
    if (const Object* org = store_.Find(organ); org && org->def->Find("AccessDeny") >= 0 && org->Int("AccessDeny"))
        return notice(kNoticeOrganBlocked, "organisation blocked");
    // A session waiting for its confirmation counts too, so a second login cannot slip in between
    // the first one's answer and its confirmation. Closed sessions keep their userId and are ruled
    // out by the state.
    for (const auto& [id, other] : conns_) {
        if (other.get() != &c && other->info.userId == user->id &&
            (other->info.state == SessionState::LoggedIn || other->info.state == SessionState::Confirm))
            return notice(kNoticeAlreadyIn, "already logged in as #" + std::to_string(id));
    }
    // An expired password does not stop the login: the notice goes out first and the normal answer
    // follows.
    if (auth.expired) Emit(c, Writer().Char(kNotice).Char(kNoticeExpired).Body());
    c.kind = UserKindOfType(type);
    c.info.userId = user->id;
    // Built from the connection number, so each session has its own: connection 3 gets 0x53000003.
    // Action refuses requests that carry another one.
    c.info.sessionId = 0x53000000u + static_cast<std::uint32_t>(c.id);
    Writer w;
    w.Char(kLoginAnswer).Char(static_cast<std::uint8_t>(c.kind));
    w.Long(static_cast<std::int32_t>(store_.Version())).Long(static_cast<std::int32_t>(c.info.sessionId));
    w.Long(TradeDate()).Char(auth.passwordSet ? 1 : 0);
    // The length of the answer depends on the kind: three kinds get their firm, one its
    // organisation and the rest neither.
    if (c.kind == 3 || c.kind == 6 || c.kind == 7) w.Long(static_cast<std::int32_t>(c.firmId));
    if (c.kind == 4) w.Long(static_cast<std::int32_t>(c.organId));
    c.info.state = SessionState::Confirm;
    Emit(c, w.Body());
}

void Server::LoggedInLetter(Conn& c, Reader& r) {
    // The fields of each letter must be read in the order they are sent. A letter that ends too
    // early raises WireError, which Handle counts.
    const std::uint8_t oper = r.Char();
    switch (oper) {
    case kGroupRequest:
    case kTradeAccountRequest: {
        const auto gid = static_cast<std::uint32_t>(r.Long());
        const std::int32_t req = r.Long();
        const auto stamp = static_cast<std::uint32_t>(r.Long());
        GroupRequest(c, gid, req, stamp, oper == kTradeAccountRequest);
        return;
    }
    case kItemRequest: {
        const auto gid = static_cast<std::uint32_t>(r.Long());
        const auto id = static_cast<std::uint32_t>(r.Long());
        const auto version = static_cast<std::uint32_t>(r.Long());
        ItemRequest(c, gid, id, version);
        return;
    }
    case kDeleteRequest:
    case kCreateRequest:
    case kChangeRequest:
    case kShutDown: Action(c, oper, r); return;
    case kAskForAnswers: {
        // The value is not used, but it has to be read to reach the number behind it.
        r.Long();
        const std::uint16_t first = r.Word();
        // The number tells which answers are still wanted; lower ones are forgotten. With 4, 5 and
        // 6 stored and 5 asked for, 4 is dropped while 5 and 6 are sent again in one letter.
        c.answers.erase(c.answers.begin(), c.answers.lower_bound(first));
        std::vector<AnswerPair> pairs(c.answers.begin(), c.answers.end());
        SendAnswers(c, pairs);
        return;
    }
    case kLoginConfirm:
        Violation(c, "a second login confirmation");
        return;
    case kClockTick: {
        const double tick = r.Double();
        const auto [time, date] = Now();
        // The terminal's own tick goes back unchanged beside the server's time and date.
        Emit(c, Writer().Char(kTime).Long(time).Long(date).Double(tick).Body());
        return;
    }
    case kSuperUpdateRequest: SuperUpdate(c, static_cast<std::uint32_t>(r.Long())); return;
    case kRoundTrip: c.info.counters.lastRoundTrip = r.Double(); return;
    case kTraffic: c.info.counters.lastTraffic = r.Double(); return;
    case kDisconnectUser: {
        const auto user = static_cast<std::uint32_t>(r.Long());
        // Sessions are shut but not removed from the table, so the loop may go on over it. The
        // sender's own session is spared even if it belongs to the same user.
        for (auto& [id, other] : conns_)
            if (other->Open() && other->info.userId == user && other.get() != &c) Shut(*other, false, "disconnected by #" + std::to_string(c.id));
        return;
    }
    case kUpdateCalendar:
    case kClearAccounts:
    case kChartData:
    case kChartHistory:
    case kPrivateData:
        Note("#" + std::to_string(c.id) + " letter " + std::to_string(oper) + " taken, nothing simulated for it");
        return;
    case kFileOperation:
        Note("#" + std::to_string(c.id) + " file operations are not simulated");
        return;
    default: Violation(c, "unknown letter " + std::to_string(oper)); return;
    }
}

// ---- group refresh

bool Server::KnowsGroup(const Conn& c, std::uint32_t gid) const {
    // A session knows the standard roots from the start. Another group is known once the terminal
    // holds the object that owns it; for an instrument's orders, that is the instrument.
    if (IsStandardRoot(gid)) return true;
    const Group* g = store_.FindGroup(gid);
    return g && g->owner && c.objects.count(g->owner);
}

void Server::GroupRequest(Conn& c, std::uint32_t gid, std::int32_t req, std::uint32_t stamp, bool tradeAccounts) {
    // Answers one step of a refresh: one changed or deleted entry after the stamp, or the end. The
    // terminal comes back with a later stamp until the end is reached. Silenced groups are counted
    // too, so a test can see that the request arrived.
    ++c.info.counters.groupRequests[gid];
    Faults& f = c.faults;
    if (f.silentGroups.count(gid)) return;
    const Group* g = store_.FindGroup(gid);
    if (!g) {
        Emit(c, Writer().Char(static_cast<std::uint8_t>(kErrorBit | static_cast<std::uint8_t>(kGroupRequest))).Long(static_cast<std::int32_t>(gid)).Long(req).Word(kErrWrongGid).Body(), true);
        return;
    }
    auto restart = [&] {
        Emit(c, Writer().Char(kRefreshRestart).Long(static_cast<std::int32_t>(gid)).Long(req).Long(0).Body(), true);
    };
    if (auto it = f.restartGroups.find(gid); it != f.restartGroups.end()) {
        // The entry counts the restarts still to come: 2 gives two of them, and the group then
        // answers normally.
        if (--it->second <= 0) f.restartGroups.erase(it);
        return restart();
    }
    // A stamp from before forgotten deletions, or from another run of the
    // server, cannot be continued.
    if ((stamp && stamp < g->horizon) || stamp > store_.Version()) return restart();
    // Comes after the checks above, so silenced groups, forced restarts and outdated stamps work
    // the same for trade accounts.
    if (tradeAccounts && gid == kTradeAccountsGroup) return TradeAccounts(c, gid, req, stamp);
    const auto* e = store_.After(*g, stamp);
    if (!e) {
        Emit(c, Writer().Char(kRefreshEnd).Long(static_cast<std::int32_t>(gid)).Long(req).Body(), true);
        return;
    }
    // The scratch writer is shared with SendObject. That works because Emit copies the body into
    // the session's buffers before it returns.
    Writer& w = scratch_;
    w.Clear();
    // Just id and version go out here, without fields; those are sent in reply to an ItemRequest.
    w.Char(e->second.deleted ? kRefreshDeleted : kRefreshItem).Long(static_cast<std::int32_t>(gid)).Long(req);
    w.Long(static_cast<std::int32_t>(e->second.id)).Long(static_cast<std::int32_t>(e->first));
    Emit(c, w.Body(), true);
}

void Server::FullObject(Writer& w, const Object& o) {
    Catalogue::Write(w, *o.def, o.values, o.def->full);
}

void Server::TradeAccounts(Conn& c, std::uint32_t gid, std::int32_t req, std::uint32_t stamp) {
    const Group& g = *store_.FindGroup(gid);
    // Each account goes into the letter whole, with all its positions, or
    // waits for the next letter: the letter never grows past what the
    // terminal can receive. Only an account too big for any letter is cut
    // short (its last positions left out, noted in the transcript).
    Writer records, account, positions, one;
    // The ids in the letter, collected apart from c.objects, so that an account that turns out not
    // to fit can be taken back.
    std::vector<std::uint32_t> sent;
    int n = 0;
    bool more = false;
    // Goes on right after the stamp, in order of version: with stamp 40 and accounts at 38, 42 and
    // 57, it starts at 42. Deleted entries are passed over, as this letter has no form for them.
    for (auto it = g.byVersion.upper_bound(stamp); it != g.byVersion.end(); ++it) {
        if (it->second.deleted) continue;
        if (n >= static_cast<int>(config_.tradeAccountsPerLetter)) {
            more = true;
            break;
        }
        const Object& acc = *store_.Find(it->second.id);
        account.Clear();
        account.Long(static_cast<std::int32_t>(gid)).Long(req).Long(static_cast<std::int32_t>(acc.id));
        account.Long(static_cast<std::int32_t>(acc.version)).Word(static_cast<std::uint16_t>(acc.Type()));
        FullObject(account, acc);
        // Marks where this account's ids begin; if the account is put off, the list is cut back to
        // here.
        const std::size_t first = sent.size();
        sent.push_back(acc.id);
        positions.Clear();
        int m = 0, left = 0;
        if (const Group* pg = store_.SubGroup(acc, "PosAccGroup")) {
            for (const auto& [v, e] : pg->byVersion) {
                if (e.deleted) continue;
                const Object& p = *store_.Find(e.id);
                one.Clear();
                one.Long(0).Long(static_cast<std::int32_t>(p.id)).Long(static_cast<std::int32_t>(p.version));
                one.Word(static_cast<std::uint16_t>(p.Type()));
                FullObject(one, p);
                // Once one position is left out, all later ones are too, even if a smaller one
                // would fit. The letter thus holds an unbroken first part in order of version.
                if (left || account.Size() + 5 + positions.Size() + one.Size() > kTradeAccountRoom) {
                    ++left;
                    continue;
                }
                positions.Raw(one.Body());
                sent.push_back(p.id);
                ++m;
            }
        }
        // The count stands before the positions, and it is known just after all of them have been
        // tried; hence the separate writer.
        account.Long(m).Raw(positions.Body());
        // The first account is exempt, so every letter with accounts to send carries at least one
        // and the refresh moves on.
        if (n > 0 && records.Size() + account.Size() > kTradeAccountRoom) {
            sent.resize(first);
            more = true;
            break;
        }
        if (left)
            Note("#" + std::to_string(c.id) + " trade account " + std::to_string(acc.id) + ": " + std::to_string(left) +
                 " positions left out, one letter cannot carry them");
        records.Raw(account.Body());
        ++n;
    }
    for (std::uint32_t id : sent) c.objects.insert(id);
    c.info.counters.objectsSent += sent.size();
    Writer w;
    w.Char(kTradeAccounts).Long(n).Raw(records.Body());
    // The closing fields tell whether accounts are left: a restart code with the group if so, an
    // end code with one more long if not.
    if (more) w.Char(kRefreshRestart).Long(static_cast<std::int32_t>(gid));
    else w.Char(kRefreshEnd).Long(static_cast<std::int32_t>(gid)).Long(0);
    Emit(c, w.Body(), true);
}

void Server::SendObject(Conn& c, const Object& o) {
    Writer& w = scratch_;
    w.Clear();
    w.Char(kUpdate).Long(static_cast<std::int32_t>(o.gid)).Long(static_cast<std::int32_t>(o.id));
    w.Long(static_cast<std::int32_t>(o.version)).Char(kUpdCreate).Word(static_cast<std::uint16_t>(o.Type()));
    FullObject(w, o);
    // From here on Changed and Deleted include this session for the object.
    c.objects.insert(o.id);
    ++c.info.counters.objectsSent;
    Emit(c, w.Body());
}

void Server::ItemRequest(Conn& c, std::uint32_t gid, std::uint32_t id, std::uint32_t version) {
    ++c.info.counters.itemRequests;
    const Group* g = store_.FindGroup(gid);
    if (!g) {
        // The terminal holds no such group either; an update for it would
        // only raise there.
        Violation(c, "item request for unknown group " + std::to_string(gid));
        return;
    }
    const Object* o = store_.Find(id);
    Writer w;
    w.Char(kUpdate).Long(static_cast<std::int32_t>(gid)).Long(static_cast<std::int32_t>(id));
    // An object that now sits in another group counts as deleted from this one. The version sent
    // is that of the deletion if the group still remembers it, otherwise the store's present one.
    if (!o || o->gid != gid) {
        const auto t = g->tombstones.find(id);
        w.Long(static_cast<std::int32_t>(t == g->tombstones.end() ? store_.Version() : t->second)).Char(kUpdDelete);
        c.objects.erase(id);
        Emit(c, w.Body());
        return;
    }
    // Version 0 means that the terminal has nothing of the object yet, so it goes out whole as a
    // creation and not as a change.
    if (version == 0) return SendObject(c, *o);
    c.objects.insert(o->id);
    // A version above the object's own was never given by this run (the
    // terminal kept it from an earlier one): every field goes, as a change.
    const Mask changed = version == o->version ? Mask()
                         : version > o->version ? o->def->full
                                                : store_.ChangedAfter(*o, version);
    w.Long(static_cast<std::int32_t>(o->version));
    // With no field to send, the terminal still learns the object's current version, so that it
    // does not ask again from the old one.
    if (changed.Empty()) {
        w.Char(kUpdVersion);
    } else {
        w.Char(kUpdChange).MaskField(changed);
        Catalogue::Write(w, *o->def, o->values, changed);
    }
    Emit(c, w.Body());
}

void Server::SuperUpdate(Conn& c, std::uint32_t stamp) {
    if (stamp > store_.Version()) stamp = 0;  // from another run of the server: everything
    std::vector<const Group*> changed = store_.ChangedSince(stamp);
    std::uint32_t newStamp = store_.Version();
    if (changed.size() > kMaxSuperUpdateGroups) {
        // When the list is cut, the stamp goes back to the last group kept, and the next request
        // picks up the rest. This needs ChangedSince to return groups in rising order of
        // lastChange.
        changed.resize(kMaxSuperUpdateGroups);
        newStamp = changed.back()->lastChange;
    }
    Writer w;
    w.Char(kSuperUpdate).Long(static_cast<std::int32_t>(newStamp)).Word(static_cast<std::uint16_t>(changed.size()));
    for (const Group* g : changed) w.Long(static_cast<std::int32_t>(g->gid));
    Emit(c, w.Body());
}

// ---- numbered requests

void Server::Action(Conn& c, std::uint8_t oper, Reader& r) {
    // Stays empty until the request's number has been read. It decides whether a broken letter can
    // be answered at all.
    std::optional<std::uint16_t> number;
    std::uint16_t code = 0;
    try {
        const auto session = static_cast<std::uint32_t>(r.Long());
        const std::uint16_t first = r.Word();
        number = r.Word();
        const std::uint32_t gid = oper == kShutDown ? 0 : static_cast<std::uint32_t>(r.Long());
        // The cast makes the numbers wrap: after 65535 comes 0. A gap is counted as an error, but
        // the request is still carried out and its number becomes the new last one.
        if (*number != static_cast<std::uint16_t>(c.info.lastNumber + 1))
            Violation(c, "action " + std::to_string(*number) + " after " + std::to_string(c.info.lastNumber));
        c.info.lastNumber = *number;
        c.answers.erase(c.answers.begin(), c.answers.lower_bound(first));

        int type = 0;
        std::uint32_t id = 0;
        Values values;
        Mask mask;
        const TypeDef* def = nullptr;
        // A creation carries no mask: its fields are those flagged kInCreate. For an unknown type
        // the layout is not known, so the rest stays unread and the answer is kErrInvalidType.
        if (oper == kCreateRequest) {
            type = r.Word();
            def = store_.catalogue().Find(type);
            if (def) {
                values = Catalogue::Blank(*def);
                Catalogue::Read(r, *def, values, def->FlagMask(kInCreate));
            }
        } else if (oper == kChangeRequest || oper == kDeleteRequest) {
            id = static_cast<std::uint32_t>(r.Long());
            const Object* o = store_.Find(id);
            if (o) type = o->Type();
            if (oper == kChangeRequest) {
                mask = r.MaskField();
                // The new values are read over a copy of the object's own, so the store is
                // untouched if the letter breaks off or the exchange refuses. Without the object
                // the fields cannot be read; `def` stays null and leads to kErrWrongId.
                if (o) {
                    def = o->def;
                    values = o->values;
                    Catalogue::Read(r, *def, values, mask);
                }
            }
        }
        if (session != c.info.sessionId) {
            Violation(c, "action with session id " + std::to_string(session));
            code = kErrPacket;
        } else {
            for (auto it = c.faults.refusals.begin(); it != c.faults.refusals.end(); ++it) {
                // An oper, type or group of 0 in a refusal matches any. The first refusal that
                // fits decides, so the narrower ones have to be listed first.
                if ((it->oper && it->oper != oper) || (it->type && it->type != type) || (it->gid && it->gid != gid)) continue;
                code = it->code;
                // A count of 0 or less lasts for good; a positive one is used up. The code is
                // copied before this, because erasing the entry ends the life of `it`.
                if (it->count > 0 && --it->count == 0) c.faults.refusals.erase(it);
                if (code == 0) code = 0xFFFF;  // a refusal of code 0 would be a success
                break;
            }
        }
        if (code == 0) {
            const Requester who{c.info.userId, c.info.nick, c.firmId, c.kind};
            // The answer goes out before the updates the request causes: the
            // object arrives as an ordinary update after its answer.
            std::vector<std::pair<int, std::string>> updates;
            // While this is set, Created, Changed and Deleted collect their letters here instead
            // of sending them. It points to a local variable, so it must be null again before this
            // block is left.
            deferred_ = &updates;
            try {
                switch (oper) {
                case kCreateRequest:
                    code = def ? exchange_.Create(who, type, gid, std::move(values), nullptr)
                               : static_cast<std::uint16_t>(kErrInvalidType);
                    break;
                case kChangeRequest:
                    if (!store_.FindGroup(gid)) code = kErrWrongGid;
                    else if (!def) code = kErrWrongId;
                    else code = exchange_.Change(who, gid, id, values, mask);
                    break;
                case kDeleteRequest: code = exchange_.Delete(who, gid, id); break;
                case kShutDown: Note("#" + std::to_string(c.id) + " asked the server to shut down"); break;
                }
            } catch (const StoreError& e) {
                Note("#" + std::to_string(c.id) + " request failed: " + e.what());
                code = kErrInvalidOper;
            }
            deferred_ = nullptr;
            Answer(c, *number, code);
            // Letters go out in the order the exchange caused them. Sessions were noted by id, and
            // Emit ignores those that have closed.
            for (auto& [connId, body] : updates)
                if (Conn* to = Find(connId)) Emit(*to, body);
            return;
        }
    } catch (const WireError& e) {
        Violation(c, e.what());
        // Without a number there is nothing to answer to. If it was read before the letter broke
        // off, the terminal gets kErrPacket and need not wait for an answer.
        if (!number) return;
        code = kErrPacket;
    }
    Answer(c, *number, code);
}

void Server::SendAnswers(Conn& c, const std::vector<AnswerPair>& pairs) {
    // The pairs have no count in front; a zero word ends them. An empty list gives just that word,
    // which is a proper reply when no answers are stored.
    Writer w;
    w.Char(kAnswers).Long(static_cast<std::int32_t>(c.info.sessionId));
    for (const auto& [n, code] : pairs) w.Word(n).Word(code);
    w.Word(0);
    Emit(c, w.Body());
}

void Server::Answer(Conn& c, std::uint16_t number, std::uint16_t code) {
    Faults& f = c.faults;
    // Copied before the countdown, so the last answer of a counted mode is still treated in that
    // mode.
    const AnswerMode mode = f.answerMode;
    if (f.answerModeCount > 0 && --f.answerModeCount == 0) f.answerMode = AnswerMode::Normal;
    const AnswerPair pair{number, code};
    // Stored answers are those that kAskForAnswers can send again, until the terminal reports a
    // higher number.
    auto store = [&](const AnswerPair& p) { c.answers[p.first] = p.second; };
    switch (mode) {
    case AnswerMode::Normal:
        store(pair);
        SendAnswers(c, {pair});
        break;
    case AnswerMode::Hold:
        c.held.push_back(pair);
        // Held answers are not stored until they go out, so asking for answers does not bring them
        // early. The first timer to fire releases all that are held by then; without a delay they
        // wait for Release.
        if (f.answerDelayMs > 0) After(f.answerDelayMs, c.id, [this](Conn& cc) {
            const auto held = std::move(cc.held);
            cc.held.clear();
            for (const auto& p : held) {
                cc.answers[p.first] = p.second;
                SendAnswers(cc, {p});
            }
        });
        return;
    case AnswerMode::Reverse:
        // The first answer is kept and the next one goes ahead of it: requests 7 and 8 are
        // answered 8, then 7. The second half is done after the switch, so it also works if the
        // mode has gone back to normal in between.
        if (!c.reversed) {
            c.reversed = pair;
            return;
        }
        store(pair);
        SendAnswers(c, {pair});
        break;
    case AnswerMode::Duplicate:
        store(pair);
        SendAnswers(c, {pair});
        SendAnswers(c, {pair});
        break;
    // Not stored either, so the terminal cannot get this answer by asking again.
    case AnswerMode::Drop: return;
    case AnswerMode::Beyond:
        store(pair);
        // Sends a number not used yet: with 8 as the last request, the answer is for 9. The true
        // one is stored and can be asked for.
        SendAnswers(c, {{static_cast<std::uint16_t>(c.info.lastNumber + 1), code}});
        break;
    case AnswerMode::Merge:
        store(pair);
        c.merged.push_back(pair);
        // Each answer is stored at once but sent when mergeAnswers of them have come together. A
        // setting below 1 works like 1.
        if (static_cast<int>(c.merged.size()) >= std::max(1, f.mergeAnswers)) {
            SendAnswers(c, c.merged);
            c.merged.clear();
        }
        return;
    }
    // An answer held back to go out second follows the next one.
    if (c.reversed) {
        store(*c.reversed);
        SendAnswers(c, {*c.reversed});
        c.reversed.reset();
    }
}

// ---- updates to sessions

void Server::Created(const Object& o) {
    for (auto& [id, c] : conns_) {
        if (!c->In() || !KnowsGroup(*c, o.gid)) continue;
        if (deferred_) {
            // Built here and not by SendObject, which would send at once. The object is entered as
            // held already, so a change later in the same request also reaches this session,
            // behind the creation.
            Writer w;
            w.Char(kUpdate).Long(static_cast<std::int32_t>(o.gid)).Long(static_cast<std::int32_t>(o.id));
            w.Long(static_cast<std::int32_t>(o.version)).Char(kUpdCreate).Word(static_cast<std::uint16_t>(o.Type()));
            FullObject(w, o);
            c->objects.insert(o.id);
            ++c->info.counters.objectsSent;
            deferred_->emplace_back(id, w.Body());
        } else {
            SendObject(*c, o);
        }
    }
}

void Server::Changed(const Object& o, const Mask& fields) {
    if (fields.Empty()) return;
    // Changed fields that are not flagged for sending are left out. If nothing remains, the letter
    // carries just the new version, so the terminal's copy does not fall behind.
    Mask sent;
    for (int b : fields.Bits())
        if (o.def->fields[b].flags & (kInFull | kByUpdate)) sent.Set(b);
    Writer w;
    w.Char(kUpdate).Long(static_cast<std::int32_t>(o.gid)).Long(static_cast<std::int32_t>(o.id));
    w.Long(static_cast<std::int32_t>(o.version));
    if (sent.Empty()) {
        w.Char(kUpdVersion);
    } else {
        w.Char(kUpdChange).MaskField(sent);
        Catalogue::Write(w, *o.def, o.values, sent);
    }
    for (auto& [id, c] : conns_) {
        // The test is whether the terminal holds the object, not whether it knows the group: a
        // change to an object it was never sent would mean nothing to it.
        if (!c->In() || !c->objects.count(o.id)) continue;
        if (deferred_) deferred_->emplace_back(id, w.Body());
        else Emit(*c, w.Body());
    }
}

void Server::Deleted(std::uint32_t objId, std::uint32_t gid) {
    std::uint32_t version = store_.Version();
    if (const Group* g = store_.FindGroup(gid)) {
        // The version under which the group recorded the deletion is preferred to the store's
        // present one, which may have moved on.
        if (const auto t = g->tombstones.find(objId); t != g->tombstones.end()) version = t->second;
    }
    Writer w;
    w.Char(kUpdate).Long(static_cast<std::int32_t>(gid)).Long(static_cast<std::int32_t>(objId));
    w.Long(static_cast<std::int32_t>(version)).Char(kUpdDelete);
    for (auto& [id, c] : conns_) {
        // Erasing doubles as the test: sessions that did not hold the object get nothing, and the
        // others forget it in the same step.
        if (!c->In() || !c->objects.erase(objId)) continue;
        if (deferred_) deferred_->emplace_back(id, w.Body());
        else Emit(*c, w.Body());
    }
}

// ---- control

std::vector<SessionInfo> Server::Sessions() const {
    std::vector<SessionInfo> out;
    for (const auto& [id, c] : conns_) out.push_back(c->info);
    return out;
}

std::optional<SessionInfo> Server::Session(int id) const {
    const Conn* c = Find(id);
    if (!c) return std::nullopt;
    return c->info;
}

int Server::SessionOfNick(const std::string& nick) const {
    // Later sessions overwrite earlier ones, so with several open sessions of one nick the newest
    // is found; 0 means there is none.
    int found = 0;
    for (const auto& [id, c] : conns_)
        if (c->Open() && c->info.nick == nick) found = id;
    return found;
}

// The table is ordered by id and keeps closed sessions, so this may be one that has already ended.
int Server::LastSession() const { return conns_.empty() ? 0 : conns_.rbegin()->first; }

Faults& Server::FaultsOf(int id) {
    // Returns the live settings, so a change applies from the session's next letter on. Unlike the
    // senders below, which ignore an unknown session, this one throws, as it has nothing to refer
    // to.
    Conn* c = Find(id);
    if (!c) throw std::runtime_error("no session #" + std::to_string(id));
    return c->faults;
}

void Server::Release(int id) {
    // Lets go of all that faults hold back, from the bytes nearest the socket to the answers not
    // yet made into letters, so older output leaves first.
    Conn* c = Find(id);
    if (!c || !c->Open()) return;
    // Stops that close or reset the connection remain in force; just a stop that holds is lifted.
    if (c->stopAt && c->stopAction == CutAction::Hold) c->stopAt.reset();
    for (auto& f : c->pending) f.due = Clock::now();
    if (!c->merge.empty()) {
        // Switched off for the moment, as EmitFrameBytes would otherwise gather the same bytes
        // again. A cut that fell into the lot is passed on with it.
        const int saved = c->faults.mergeFrames;
        c->faults.mergeFrames = 0;
        std::string bytes = std::move(c->merge);
        c->merge.clear();
        c->mergeCount = 0;
        const auto cut = c->mergeCut;
        c->mergeCut.reset();
        EmitFrameBytes(*c, std::move(bytes), cut, c->mergeCutAction);
        c->faults.mergeFrames = saved;
    }
    const auto held = std::move(c->held);
    c->held.clear();
    for (const auto& p : held) {
        c->answers[p.first] = p.second;
        SendAnswers(*c, {p});
    }
    if (c->reversed) {
        c->answers[c->reversed->first] = c->reversed->second;
        SendAnswers(*c, {*c->reversed});
        c->reversed.reset();
    }
    if (!c->merged.empty()) {
        SendAnswers(*c, c->merged);
        c->merged.clear();
    }
    // Needed even if nothing was released above: it moves frames that have just become due and
    // restarts writing after a lifted stop.
    Pump(*c);
}

void Server::SendRaw(int id, const std::string& bytes) {
    // The bytes go out without a length in front and are not counted as a letter, but delay and
    // merging apply to them as to any frame.
    Conn* c = Find(id);
    if (!c || !c->Open()) return;
    Note("#" + std::to_string(id) + " S> raw bytes=[" + Hex(bytes) + "]");
    EmitFrameBytes(*c, bytes, std::nullopt, CutAction::Hold);
}

void Server::SendLetter(int id, const std::string& body) {
    if (Conn* c = Find(id); c && c->Open()) Emit(*c, body);
}

void Server::SendBadLength(int id, BadLength kind) {
    Conn* c = Find(id);
    if (!c || !c->Open()) return;
    // Each kind breaks the length word in its own way: zero, one byte above the limit, a value
    // with the top bit set, which is negative as a signed number, or 100 announced with a far
    // shorter body behind it.
    std::string bytes;
    switch (kind) {
    case BadLength::Zero: bytes = LengthWord(0); break;
    case BadLength::TooLong:
        bytes = LengthWord(static_cast<std::uint32_t>(kMaxBodyToClient + 1)) + std::string(kMaxBodyToClient + 1, '\x01');
        break;
    case BadLength::Negative: bytes = LengthWord(0x80000000u) + std::string(16, '\x01'); break;
    case BadLength::Truncated: bytes = LengthWord(100) + Writer().Char(kNothing).Body(); break;
    }
    SendRaw(id, bytes);
    // After a broken length the stream has no sound boundary left, so the session closes once the
    // bytes are out. As in Login, WriteTo is called again because the first write came before the
    // flag.
    c->closeWhenFlushed = true;
    WriteTo(*c);
}

void Server::SendNotice(int id, int type) {
    SendLetter(id, Writer().Char(kNotice).Char(static_cast<std::uint8_t>(type)).Body());
}

void Server::SendErrorNotice(int id, int code) {
    SendLetter(id, Writer().Char(kErrorNotice).Word(static_cast<std::uint16_t>(code)).Body());
}

void Server::SendAskAnswers(int id) { SendLetter(id, Writer().Char(kAskAnswers).Body()); }

void Server::Close(int id, bool reset) {
    if (Conn* c = Find(id)) Shut(*c, reset, "by the control");
}

}  // namespace sim
