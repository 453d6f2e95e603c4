#pragma once
// The simulator's server: listeners and sessions on non-blocking POSIX
// sockets, driven by one poll loop (RunOnce) that a single thread calls.
// Every method of Server belongs to that thread; Simulator runs it on a
// thread of its own and hands calls over.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sim/core/Exchange.h"
#include "sim/core/Faults.h"
#include "sim/core/Protocol.h"
#include "sim/core/Store.h"

namespace sim {

using Clock = std::chrono::steady_clock;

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
};

//! Extra facts about a user that are not fields of the user object.
struct UserAuth {
    std::string password;     // kept for the demo's README; logins check the digest fields
    bool locked = false;      // notice 9
    bool sslOnly = false;     // notice 0
    bool expired = false;     // notice 1 before the login answer
    bool passwordSet = true;  // 0 makes the terminal ask for a new password
};

enum class SessionState { Version, Hello, Digest, Confirm, LoggedIn, Closed };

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
    void Wake();

    Store& store() { return store_; }
    Exchange& exchange() { return exchange_; }
    ServerConfig& config() { return config_; }
    void SetUserAuth(std::uint32_t userId, UserAuth auth) { auth_[userId] = std::move(auth); }
    const UserAuth* AuthOf(std::uint32_t userId) const;
    //! The user object with that nick, or null.
    const Object* UserByNick(const std::string& nick) const;

    // Sessions, by the simulator's own session number (1, 2, ...).
    std::vector<SessionInfo> Sessions() const;
    std::optional<SessionInfo> Session(int id) const;
    //! The newest session of a nick that is not closed, 0 when none.
    int SessionOfNick(const std::string& nick) const;
    //! The newest session, 0 when none.
    int LastSession() const;
    Faults& FaultsOf(int id);
    //! Faults every new session starts with.
    Faults& DefaultFaults() { return defaultFaults_; }

    // Faults that act at once on one session.
    void Release(int id);  //!< held bytes, delayed frames and held answers go out now
    void SendRaw(int id, const std::string& bytes);     //!< bytes into the stream as they are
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

private:
    struct Conn;
    struct OutFrame {
        Clock::time_point due;
        std::string bytes;
        std::optional<std::size_t> cutAfter;
        CutAction cutAction = CutAction::Hold;
    };

    // StoreListener
    void Created(const Object& o) override;
    void Changed(const Object& o, const Mask& fields) override;
    void Deleted(std::uint32_t id, std::uint32_t gid) override;

    Conn* Find(int id);
    const Conn* Find(int id) const;
    void Accept(int listener);
    void ReadFrom(Conn& c);
    void ReadLetters(Conn& c);
    void WriteTo(Conn& c);
    void Pump(Conn& c);
    void Ready(Conn& c);
    void Shut(Conn& c, bool reset, const std::string& why);
    void After(int ms, int connId, std::function<void(Conn&)> fn);
    void RunTimers();

    void Emit(Conn& c, const std::string& body, bool refreshAnswer = false);
    void EmitFrameBytes(Conn& c, std::string bytes, std::optional<std::size_t> cutAfter, CutAction action);
    void Line(const Conn& c, bool toClient, const std::string& text);
    std::string Stamp() const;
    void Record(std::string line);

    void Handle(Conn& c, const std::string& body);
    void HandleBare(Conn& c, Reader& r);
    void LoggedInLetter(Conn& c, Reader& r);
    void Login(Conn& c, std::uint32_t first, std::uint32_t second);
    void GroupRequest(Conn& c, std::uint32_t gid, std::int32_t req, std::uint32_t stamp, bool tradeAccounts);
    void TradeAccounts(Conn& c, std::uint32_t gid, std::int32_t req, std::uint32_t stamp);
    void ItemRequest(Conn& c, std::uint32_t gid, std::uint32_t id, std::uint32_t version);
    void Action(Conn& c, std::uint8_t oper, Reader& r);
    void Answer(Conn& c, std::uint16_t number, std::uint16_t code);
    void SendAnswers(Conn& c, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& pairs);
    void SuperUpdate(Conn& c, std::uint32_t stamp);
    void FullObject(Writer& w, const Object& o);
    void SendObject(Conn& c, const Object& o);
    bool KnowsGroup(const Conn& c, std::uint32_t gid) const;
    void Violation(Conn& c, const std::string& what);

    ServerConfig config_;
    Store store_;
    Exchange exchange_;
    Faults defaultFaults_;
    std::unordered_map<std::uint32_t, UserAuth> auth_;
    std::vector<int> listeners_;
    int wakeFd_ = -1;
    std::map<int, std::unique_ptr<Conn>> conns_;
    int nextConn_ = 1;
    std::multimap<Clock::time_point, std::pair<int, std::function<void(Conn&)>>> timers_;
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
    std::vector<pollfd> pollFds_;
    std::vector<int> pollIds_;
    Writer scratch_;       // bodies of the letters a refresh streams
    bool active_ = false;  // the last turn had something to do
};

}  // namespace sim
