// The server as a whole: what it is made of, its sessions as the control
// channel and tests see them, the faults that act at once, numbered answers
// and the transcript. The loop, the protocol and the updates have files of
// their own (see Server.h).
#include "sim/engine/Server.h"

#include <sys/socket.h>

#include "sim/engine/TransitRules.h"

#include <unistd.h>

#include <ctime>

#include "sim/engine/Session.h"

namespace sim {

namespace {

std::int32_t PackDate(int y, int m, int d) { return (y << 16) | (m << 8) | d; }
std::int32_t PackTime(int h, int m, int s) { return (h << 16) | (m << 8) | s; }

// Answers the time first and the date second, an order that callers of Now() rely on. Both come
// from one reading of the clock, so they agree even around midnight.
std::pair<std::int32_t, std::int32_t> LocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {PackTime(tm.tm_hour, tm.tm_min, tm.tm_sec), PackDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)};
}

// The group that UserByNick() searches; users put into another group are not found by nick.
constexpr std::uint32_t kUsersGroup = 5;

}  // namespace

// The callbacks hold `this`, so the server must stay at one address while they can be called. The
// exchange asks Now() at each use and thus follows a clock set in the configuration.
Server::Server(ServerConfig config, const Catalogue& catalogue)
    : config_(std::move(config)),
      store_(catalogue),
      exchange_(store_, *this, [this] { return Now(); }),
      protocol_(std::make_unique<SessionProtocol>(*this)),
      accepted_([this](int fd) { Accepted(fd); }),
      started_(Clock::now()) {
    UseTls(config_.tls);
    // The users' certificates are where the CA keeps them, or with the TLS
    // keys.
    exchange_.certificateOf = [this](const std::string& nick) {
        return UserCertificate(config_.keysFolder.empty() ? config_.tls.folder : config_.keysFolder, nick);
    };
}

void Server::UseTls(const TlsConfig& config) {
    // The constructor passes config_.tls itself, so this may assign the object to itself.
    config_.tls = config;
    tls_ = config.Enabled() ? std::make_unique<TlsContext>(config) : nullptr;
}

Server::~Server() {
    // A negative descriptor marks a connection that has no socket left to close.
    for (auto& [id, c] : conns_)
        if (c->fd >= 0) ::close(c->fd);
}

std::pair<std::int32_t, std::int32_t> Server::Now() const { return config_.now ? config_.now() : LocalNow(); }

// A configured trade date wins; 0 means the current date of the server's clock.
std::int32_t Server::TradeDate() const { return config_.tradeDate ? config_.tradeDate : Now().second; }

const UserAuth* Server::AuthOf(std::uint32_t userId) const {
    const auto it = auth_.find(userId);
    return it == auth_.end() ? nullptr : &it->second;
}

const Object* Server::UserByNick(const std::string& nick) const {
    const Group* users = store_.FindGroup(kUsersGroup);
    if (!users) return nullptr;
    const Object* found = nullptr;
    for (std::uint32_t id : users->members) {
        const Object* o = store_.Find(id);
        // Of several users with the same nick the lowest id wins, whatever the order of the group.
        // Each generated market adds a trader "bench", for example.
        if (o && IsUserType(o->Type()) && o->Str("NickName") == nick && (!found || o->id < found->id)) found = o;
    }
    return found;
}

// ---- sessions

std::vector<SessionInfo> Server::Sessions() const {
    std::vector<SessionInfo> out;
    for (const auto& [id, c] : conns_)
        if (c->Open()) out.push_back(c->info);
    return out;
}

std::optional<SessionInfo> Server::Session(int id) const {
    // Live connections are searched first, then the records kept of closed ones, so a session can
    // still be asked about after its end.
    if (const Connection* c = Find(id)) return c->info;
    for (const SessionInfo& s : closed_)
        if (s.id == id) return s;
    return std::nullopt;
}

int Server::SessionOfNick(const std::string& nick) const {
    int found = 0;
    for (const auto& [id, c] : conns_)
        if (c->Open() && c->info.nick == nick) found = id;
    return found;
}

int Server::LastSession() const {
    for (auto it = conns_.rbegin(); it != conns_.rend(); ++it)
        if (it->second->Open()) return it->first;
    return 0;
}

Faults& Server::FaultsOf(int id) {
    Connection* c = Find(id);
    // A reference is answered, so an unknown id has to throw; there is no "none" to return.
    if (!c) throw std::runtime_error("no session #" + std::to_string(id));
    return c->faults;
}

// ---- faults that act at once

void Server::Release(int id) {
    Connection* c = FindOpen(id);
    if (!c) return;
    // Held output is released before the held answers are sent, and the connection is pumped last,
    // when both have been handed over.
    c->out.Release(c->faults);
    for (const auto& letter : c->answers.ReleaseAll()) SendAnswers(*c, letter);
    Pump(*c);
}

void Server::SendRaw(int id, const std::string& bytes) {
    Connection* c = FindOpen(id);
    if (!c) return;
    Note("#" + std::to_string(id) + " S> raw bytes=[" + Hex(bytes) + "]");
    // The bytes go out as they are given, without the letter that Emit() would make of them.
    EmitFrameBytes(*c, bytes, std::nullopt, CutAction::Hold);
}

void Server::SendPastTls(int id, const std::string& bytes) {
    Connection* c = FindOpen(id);
    if (!c) return;
    Note("#" + std::to_string(id) + " S> past TLS bytes=[" + Hex(bytes) + "]");
    // Writes straight to the socket, past the connection's output, so the bytes are not encrypted.
    // send() may take a part, hence the loop; it gives up at the first error. MSG_NOSIGNAL keeps a
    // closed peer from raising SIGPIPE.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(c->fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}

void Server::SendLetter(int id, const std::string& body) {
    if (Connection* c = FindOpen(id)) Emit(*c, body);
}

void Server::SendBadLength(int id, BadLength kind) {
    Connection* c = FindOpen(id);
    if (!c) return;
    SendRaw(id, BadLengthBytes(kind));
    ShutWhenFlushed(*c);
}

void Server::SendNotice(int id, int type) {
    // The type is cut to one byte; SendErrorNotice() sends its code as two.
    SendLetter(id, Writer().Char(kNotice).Char(static_cast<std::uint8_t>(type)).Body());
}

void Server::SendErrorNotice(int id, int code) {
    SendLetter(id, Writer().Char(kErrorNotice).Word(static_cast<std::uint16_t>(code)).Body());
}

void Server::SendAskAnswers(int id) { SendLetter(id, Writer().Char(kAskAnswers).Body()); }

void Server::Close(int id, bool reset) {
    if (Connection* c = Find(id)) Shut(*c, reset, "by the control");
}

// ---- numbered answers

void Server::SendAnswers(Connection& c, const std::vector<AnswerPair>& pairs) {
    Writer w;
    // The letter has no count: the session id is followed by pairs of words, and a word 0 ends the
    // list. The pairs (7, 1) and (8, 0) are sent as 7 1 8 0 0.
    w.Char(kAnswers).Long(static_cast<std::int32_t>(c.info.sessionId));
    for (const auto& [n, code] : pairs) w.Word(n).Word(code);
    w.Word(0);
    Emit(c, w.Body());
}

void Server::Answer(Connection& c, std::uint16_t number, std::uint16_t code) {
    bool holdTimer = false;
    // The connection's answer queue applies the faults and says what goes out now, which may be
    // nothing. It sets holdTimer when answers are kept back for the delay.
    for (const auto& letter : c.answers.Answer({number, code}, c.faults, c.info.lastNumber, holdTimer))
        SendAnswers(c, letter);
    if (!holdTimer) return;
    // The callback uses the connection handed to it rather than `c`, which may be gone when the
    // delay is over.
    After(c.faults.answerDelayMs, c.id, [this](Connection& cc) {
        for (const auto& letter : cc.answers.TakeHeld()) SendAnswers(cc, letter);
    });
}

// ---- transcript

std::string Server::Stamp() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
    std::string frac = std::to_string(ms % 1000);
    // The milliseconds are padded to three digits: 12045 ms is "12.045", not "12.45".
    return std::to_string(ms / 1000) + "." + std::string(3 - frac.size(), '0') + frac;
}

void Server::Record(std::string line) {
    // The sink comes first because the line is moved away afterwards. It gets each recorded line,
    // while the list keeps just the newest ones up to the limit.
    if (config_.transcriptSink) config_.transcriptSink(line);
    transcript_.push_back(std::move(line));
    while (transcript_.size() > config_.transcriptLimit) transcript_.pop_front();
}

void Server::Line(const Connection& c, bool toClient, const std::string& text) {
    if (config_.transcript) Record(Stamp() + " #" + std::to_string(c.id) + (toClient ? " S> " : " C> ") + text);
}

void Server::Note(const std::string& text) {
    if (config_.transcript) Record(Stamp() + " -- " + text);
}

void Server::Violation(Connection& c, const std::string& what) {
    // The count rises even when the transcript is off. The connection is not closed here; that is
    // left to the caller.
    ++c.info.counters.protocolErrors;
    Note("#" + std::to_string(c.id) + " protocol error: " + what);
}

}  // namespace sim
