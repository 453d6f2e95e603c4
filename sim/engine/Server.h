#pragma once
// The simulator's server: listeners and sessions on non-blocking POSIX
// sockets, driven by one poll loop (RunOnce) that a single thread calls.
// Every method of Server belongs to that thread; Simulator runs it on a
// thread of its own and hands calls over.
//
// The work is split by concern: the I/O loop (IoLoop: sockets, poll,
// timers); the connections' reading, writing and closing (Connections.cpp);
// the per-connection protocol (SessionProtocol: login, refresh, numbered
// requests); the fault injection (Faults, OutStream, AnswerBook and the
// immediate faults in Server.cpp); the updates that store changes cause
// (Updates.cpp); and the transcript (Server.cpp).
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/engine/Charts.h"
#include "sim/engine/Exchange.h"
#include "sim/engine/Faults.h"
#include "sim/engine/Files.h"
#include "sim/engine/IoLoop.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/Store.h"
#include "sim/engine/Stream.h"
#include "sim/engine/Tls.h"

namespace sim {

struct ServerConfig {
    std::string versionText = "Zarq trading-server simulator";
    std::uint8_t major = 2;
    std::uint8_t minor = 53;
    std::uint8_t updateHint = 0;
    std::uint8_t testSystem = 1;
    std::int32_t tradeDate = 0;  // packed year<<16|month<<8|day; 0 for today
    std::size_t tradeAccountsPerLetter = 20;
    bool transcript = true;
    std::size_t transcriptLimit = 200000;  // lines kept in memory; older ones go
    //! Every transcript line also goes here (a file, stdout).
    std::function<void(const std::string&)> transcriptSink;
    //! Packed time of day and date of "now"; the local clock when empty.
    Exchange::Now now;
    //! The CA's certificate and key (ca.cert, ca.key.pem) and the users'
    //! certificates (<nick>.cert); empty: certificates are not simulated.
    std::string keysFolder;
    //! The keys of TLS sessions; without them a terminal that asks for
    //! SSL is told to use plain TCP.
    TlsConfig tls;
};

//! Extra facts about a user that are not fields of the user object.
struct UserAuth {
    std::string password;     // kept for the demo's README; logins check the digest fields
    bool locked = false;      // notice 9
    bool sslOnly = false;     // notice 0
    bool expired = false;     // notice 1 before the login answer
    bool passwordSet = true;  // 0 makes the terminal ask for a new password
};

//! Nick: an SSL session's bare nick is due, then TLS and the hello.
enum class SessionState { Version, Nick, Hello, Digest, Confirm, LoggedIn, Closed };

struct Counters {
    std::uint64_t framesIn = 0, framesOut = 0, bytesIn = 0, bytesOut = 0;
    std::uint64_t writes = 0;         // sends to the socket (a split stream takes several a frame)
    std::uint64_t reads = 0;          // receives that brought bytes
    std::uint64_t objectsSent = 0;    // full objects (updates code 1 and trade-account records)
    std::uint64_t itemRequests = 0;
    std::unordered_map<std::uint32_t, int> groupRequests;  // group and trade-account requests per group
    double lastRoundTrip = -1, lastTraffic = -1;
    int protocolErrors = 0;           // letters that broke the rules
};

struct SessionInfo {
    int id = 0;
    std::string nick;
    std::uint32_t userId = 0;
    std::uint32_t sessionId = 0;
    SessionState state = SessionState::Version;
    std::uint16_t lastNumber = 0;  // last action number seen
    Counters counters;
};

struct Connection;
class SessionProtocol;

class Server : private StoreListener {
public:
    explicit Server(ServerConfig config = {}, const Catalogue& catalogue = Catalogue::Builtin());
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    //! Listens on host:port (port 0: a free one); answers the port. Several
    //! listeners may run at once.
    std::uint16_t Listen(const std::string& host, std::uint16_t port);
    //! One turn of the loop: waits at most `maxWaitMs` for sockets, timers
    //! or a wake-up, then does what is due.
    void RunOnce(int maxWaitMs);
    //! Makes a RunOnce that waits return early (any thread may call it).
    void Wake() { loop_.Wake(); }

    Store& store() { return store_; }
    Exchange& exchange() { return exchange_; }
    //! The server's files and the uploads.
    FileStore& files() { return files_; }
    ServerConfig& config() { return config_; }
    void SetUserAuth(std::uint32_t userId, UserAuth auth) { auth_[userId] = std::move(auth); }
    //! Takes SSL sessions with the keys of `config` from the next session
    //! on (none: plain TCP only); raises std::runtime_error when they do not load.
    void UseTls(const TlsConfig& config);
    const UserAuth* AuthOf(std::uint32_t userId) const;
    //! The user object with that nick, or null.
    const Object* UserByNick(const std::string& nick) const;

    // Sessions, by the simulator's own session number (1, 2, ...). A
    // closed session is let go at the next turn of the loop; the last few
    // stay known to Session() and all are counted.
    std::vector<SessionInfo> Sessions() const;  //!< the live ones, oldest first
    std::size_t ClosedSessions() const { return closedCount_; }
    std::optional<SessionInfo> Session(int id) const;
    //! The newest session of a nick that is not closed, 0 when none.
    int SessionOfNick(const std::string& nick) const;
    //! The newest live session, 0 when none.
    int LastSession() const;
    //! Whether the session's user is shown the object: another member's
    //! trade accounts are not. A session not known sees everything.
    bool ShownTo(int session, const Object& o) const;
    Faults& FaultsOf(int id);
    //! Faults every new session starts with.
    Faults& DefaultFaults() { return defaultFaults_; }

    // Faults that act at once on one session.
    void Release(int id);  //!< held bytes, delayed frames and held answers go out now
    void SendRaw(int id, const std::string& bytes);     //!< bytes into the stream as they are
    //! Bytes straight to the socket, past the session's TLS: its stream of
    //! records is damaged (or cut off inside a record).
    void SendPastTls(int id, const std::string& bytes);
    void SendLetter(int id, const std::string& body);   //!< one frame of that body
    void SendBadLength(int id, BadLength kind);
    void SendNotice(int id, int type);       //!< letter 24
    void SendErrorNotice(int id, int code);  //!< letter 18
    void SendAskAnswers(int id);             //!< letter 12
    void Close(int id, bool reset);

    //! Every frame both ways, one line each.
    const std::deque<std::string>& Transcript() const { return transcript_; }
    void ClearTranscript() { transcript_.clear(); }
    //! A note of the simulator's own in the transcript.
    void Note(const std::string& text);

    std::int32_t TradeDate() const;
    std::pair<std::int32_t, std::int32_t> Now() const;

    //! A stream of order changes and trades at `perSecond` updates a second
    //! to every session (0 stops it).
    void Stream(int perSecond);
    //! The updates the stream made since it started.
    std::uint64_t Streamed() const { return stream_.Emitted(); }

private:
    friend class SessionProtocol;
    using AnswerPair = std::pair<std::uint16_t, std::uint16_t>;

    // StoreListener (Updates.cpp): the sessions that hold or may see an
    // object hear of it.
    void Created(const Object& o) override;
    void Changed(const Object& o, const Mask& fields) override;
    void Deleted(std::uint32_t id, std::uint32_t gid) override;
    //! An update to a session now, or after the answer of the request that
    //! runs.
    void Update(Connection& c, const std::string& body);
    //! A full object's fields as `to` may see them (another user's secret
    //! fields go as zeros).
    void WriteFull(Writer& w, const Object& o, const Connection& to) const;
    //! The fields of a change `to` may see (another user's secret fields
    //! are left out).
    Mask Visible(const Object& o, const Mask& fields, const Connection& to) const;
    void SendObject(Connection& c, const Object& o);  //!< letter 4, code 1
    //! Whether `to` is shown the object at all: another member's trade
    //! accounts (and so their positions) never reach a user.
    bool Shown(const Connection& to, const Object& o) const;
    // Charts (ChartSessions.cpp): a deal's point to a session that watches
    // its instrument, and a new deal's to every such session.
    void ChartPoint(Connection& c, std::uint32_t instrument, const Object& deal);
    void ChartDeal(const Object& o);
    bool KnowsGroup(const Connection& c, std::uint32_t gid) const;

    // Connections (Connections.cpp): accepting, reading, writing, closing.
    Connection* Find(int id);
    const Connection* Find(int id) const;
    Connection* FindOpen(int id);
    void Accepted(int fd);
    void ReadFrom(Connection& c);
    //! Runs `work`; the output it makes leaves in one write per session
    //! when it ends (at the end of the outermost batch).
    void Batch(const std::function<void()>& work);
    void ReadLetters(Connection& c);
    //! Received cipher bytes: the handshake, then the plaintext after the
    //! marker into `plain`; false when the connection was shut.
    bool TlsBytes(Connection& c, std::string_view cipher, std::string& plain);
    //! Sends the waiting cipher bytes; false when the connection was shut.
    bool SendTls(Connection& c);
    void StartTls(Connection& c);
    void WriteTo(Connection& c);
    void Pump(Connection& c);
    void Ready(Connection& c);
    void Shut(Connection& c, bool reset, const std::string& why);
    //! Closes the connection once what is queued has gone out.
    void ShutWhenFlushed(Connection& c);
    void After(int ms, int connId, std::function<void(Connection&)> fn);
    void Reap();
    //! Makes the stream's updates that are due and comes back soon.
    void StreamTurn();

    // Output of letters, through the session's faults.
    void Emit(Connection& c, const std::string& body, bool refreshAnswer = false);
    void EmitFrameBytes(Connection& c, std::string bytes, std::optional<std::size_t> cutAfter, CutAction action);
    void SendAnswers(Connection& c, const std::vector<AnswerPair>& pairs);
    //! A numbered answer through the session's answer-mode faults.
    void Answer(Connection& c, std::uint16_t number, std::uint16_t code);

    // Transcript.
    void Line(const Connection& c, bool toClient, const std::string& text);
    std::string Stamp() const;
    void Record(std::string line);
    void Violation(Connection& c, const std::string& what);

    ServerConfig config_;
    std::unique_ptr<TlsContext> tls_;  // null: no TLS
    Store store_;
    Exchange exchange_;
    FileStore files_;
    IoLoop loop_;
    std::unique_ptr<SessionProtocol> protocol_;  // the protocol, for every connection
    std::function<void(int fd)> accepted_;       // what the loop does with a new connection
    Faults defaultFaults_;
    std::unordered_map<std::uint32_t, UserAuth> auth_;
    std::map<int, std::unique_ptr<Connection>> conns_;
    std::deque<SessionInfo> closed_;  // the last sessions let go
    std::size_t closedCount_ = 0;
    std::vector<int> reap_;           // closed, to be let go
    int nextConn_ = 1;
    std::deque<std::string> transcript_;
    Clock::time_point started_;
    // While a numbered request runs, the updates it causes wait here (by
    // session) so that they follow its answer.
    std::vector<std::pair<int, std::string>>* deferred_ = nullptr;
    // While letters are read, output is only gathered; the sessions with
    // something to send are written once the reading is done.
    bool batching_ = false;
    std::vector<int> dirty_;
    // Kept between turns of the loop so that a turn allocates nothing.
    std::vector<IoLoop::Watch> watch_;
    Writer scratch_;  // bodies of the letters a refresh streams
    UpdateStream stream_{store_, exchange_};
    ChartStreams charts_;
    bool streamTurnDue_ = false;  // a turn of the stream is scheduled
};

}  // namespace sim
