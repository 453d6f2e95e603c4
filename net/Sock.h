#pragma once
// TSock: the terminal's one TCP connection to the trading server. It resolves
// the server's host name off the UI thread, connects directly or through a
// SOCKS5 proxy, sends frames from one batched output buffer, cuts what it
// receives into frames, and reports everything to its owner (the connection
// control) through the ordered event queue: frames and the events 2, 5, 6
// and 10 of WM_SOCKEVENT, and the two failures that the owner shows boxes for.
// Nothing here blocks, shows a box or calls the owner from inside its own
// handlers.
//
// Usage (the owner implements ISockListener):
//
//   TSock sock({socket, hookup, poster, resolver, Clock()}, listener);
//   sock.Open("1530", "trade.example", true);   // 0 accepted, 1..5 refused
//   ... listener.SockEvent(SeConnected, {}) arrives from the drain
//   sock.Send(frame);                           // batched; flushed once per batch
//   ... listener.SockEvent(SeFrame, block) for each frame received
//   sock.Close();                               // SeClosed follows
//
// SocketState: 0 idle, 1 resolving the server's name, 2 connecting (proxy
// handshake included), 3 connected. Only state 3 sends, receives and closes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Packet.h"
#include "net/ByteBuffer.h"
#include "net/ByteStream.h"
#include "net/FrameSplitter.h"
#include "net/Resolver.h"
#include "net/Socket.h"
#include "net/SocketEventQueue.h"
#include "net/SocketLog.h"
#include "net/Socks5.h"
#include "net/SslClient.h"
#include "platform/Clock.h"
#include "platform/EventHookup.h"

//! What the connection runs on: the system's services or their fakes.
struct SockServices {
    ISocket& socket;
    ISocketHookup& hookup;
    IPoster& poster;  //!< drains the event queue, runs batched flushes
    IResolver& resolver;
    const IClock& clock;  //!< the proxy's reply waits, the drains' time budget
};

//! The SOCKS5 proxy settings of a connection.
struct SockProxy {
    bool use = false;
    std::string host, port;
    bool auth = false;  //!< offer user/password authentication
    std::string user, password;
};

class TSock final : private ISocketWatcher {
public:
    //! Output waiting beyond this is sent at once instead of after the batch.
    static constexpr std::size_t FlushAtOnce = 64 * 1024;
    //! How long the proxy may keep us waiting for each part of its answer.
    static constexpr int ProxyReplyWaitMs = 3000;
    //! How long a connect (to the server or the proxy) may take; then it
    //! fails as timed out (10060), as it always did after about 21 seconds.
    static constexpr int ConnectWaitMs = 21000;
    //! The longest host text Open takes, in characters.
    static constexpr std::size_t MaxHostText = 80;
    //! Received frames waiting for the drain beyond this many bytes stop
    //! the reading until the drain has handed them out: the server is held
    //! back by TCP's flow control instead of the queue growing without end.
    static constexpr std::size_t ReadPauseBytes = 256 * 1024;

    //! `logPath`: the socket log's file; empty for "socket.log" in the data folder.
    TSock(const SockServices& services, ISockListener& listener, std::string logPath = {});
    ~TSock() override;
    TSock(const TSock&) = delete;
    TSock& operator=(const TSock&) = delete;

    //! Starts a connection. Results: 0 accepted (connecting, or looking the
    //! host up); 1 already connected, nothing changed; 2 the port is not in
    //! 1..65535; 3 empty host; 4 host longer than 80 characters; 5 the lookup
    //! could not be started (logged, event 10). A port text that is no
    //! number raises EConvertError. An attempt under way (lookup, connect,
    //! proxy handshake) is abandoned first: its socket is closed without an
    //! event and its lookup's answer is dropped. The output queue is emptied.
    int Open(const std::string& port, const std::string& host, bool connectNow, const SockProxy& proxy = {});

    //! Connects to the address Open found, unless connected; an attempt under
    //! way is abandoned first. Open and the lookup's answer call it.
    void Connect();

    //! Closes a connected socket and reports SeClosed; nothing in other states.
    void Close();

    //! Queues a copy of the frame (length word and body). Sent after the
    //! current batch of work (the drain of the socket's events it is part
    //! of, or a posted flush), or at once when FlushAtOnce bytes wait. The
    //! owner sends only while connected; the queue outlives a close and is
    //! emptied by the next Open. Raises Exception when the length word says
    //! more than the block holds.
    void Send(const TData& frame);

    //! Sends what the socket takes now; a partly sent frame keeps its place
    //! and the rest follows when the socket can take more.
    void Flush();

    //! Reads what the socket has and delivers the complete frames (called
    //! when the socket is readable).
    void ReadData();

    //! Work to run between two received frames while a drain hands many
    //! out (SocketEventQueue::SetBetweenEntries).
    void SetBetweenFrames(std::function<void()> work) { queue_.SetBetweenEntries(std::move(work)); }
    //! The frame's handler left part of its work for later
    //! (SocketEventQueue::Unfinished).
    void Unfinished() { queue_.Unfinished(); }

    //! Runs the task once the frames at hand have been handled: at the end
    //! of the drain whose handler asks (or at the first turn of a loop that
    //! handler runs), before what the handlers wrote is sent; asked outside
    //! a handler, it is posted. Work that follows a batch of letters costs
    //! no wake-up of the loop of its own.
    void AfterDrain(std::function<void()> task);

    //! Switches the connected socket over to a TLS session: from now on
    //! every byte both ways goes through it, the handshake first (its own
    //! marker before any queued frame). The set-up runs here and raises
    //! SSLException; a later failure of the session (the handshake, a
    //! handshake that takes longer than the settings allow, a broken
    //! record) stops the socket's reading and writing and reaches the
    //! owner as SockSslFailed. Closing the socket ends the session.
    void create_ssl_session(const std::string& nick, SecretBytes passphrase, SslFiles files, SslSettings settings,
                            SslServer server);
    //! A TLS session carries the connection.
    bool SslOn() const { return SslSession() != nullptr; }
    //! The session, while there is one.
    const Tssl_client* SslSession() const;
    //! Why the last session failed, in the user's terms (kind None when it
    //! has not); kept until the next session begins.
    const SslFailure& SslFailureReason() const { return sslFailure_; }
    //! Reports a failed call as the socket's own failures are: two log
    //! lines and the error event (10).
    void ReportFailure(int function, int code) { ReportError(function, code); }

    //! Switches the socket log on or off.
    void SetLog(bool on) { log_.SetLog(on); }
    bool LogOn() const { return log_.On(); }
    //! Writes bytes to the socket log when it is on.
    void LogData(const std::uint8_t* bytes, std::size_t count, bool sent) { log_.LogData(bytes, count, sent); }

    std::uint8_t SocketState() const;
    bool IsConnected() const { return phase_ == Phase::Connected; }
    //! Sum of the bodies of the frames not completely sent.
    std::size_t QueuedBytes() const { return queuedBytes_; }
    //! The host and port texts of the last Open.
    const std::string& HostText() const { return host_; }
    const std::string& PortText() const { return port_; }
    //! Counts established connections: a caller that waited in a nested loop
    //! compares it to know whether it still talks to the same connection.
    std::uint32_t ConnectionSerial() const { return serial_; }

private:
    enum class Phase { Idle, Lookup, ProxyLookup, Connecting, ProxyConnecting, Handshake, Connected };
    using LookupDone = void (TSock::*)(const LookupResult&);

    void SocketReadable() override;
    void SocketWritable() override;
    void SocketTimer() override;
    bool TurnBegins() noexcept override;
    void LoopTurn() override;
    //! The end of a callback from the loop: what it queued is handed out,
    //! then what the handlers wrote is sent.
    void CallbackDone();
    //! The end of a drain run: what the handlers wrote goes out, and the
    //! reading goes on once the queue has room.
    void DrainEnded();
    //! Sends the output that a drain or a callback left for its end.
    void FlushWanted();
    //! Runs the tasks left for the end of a drain.
    void RunAfterDrain();

    bool StartLookup(const std::string& host, LookupDone done, int& error);
    void ServerLookupDone(const LookupResult& result);
    void ProxyLookupDone(const LookupResult& result);
    bool CreateSocket();
    //! Starts connecting fd_: 0 connected at once, -1 under way, else the
    //! errno of a connect that failed at once.
    int BeginConnect(std::uint32_t address, std::uint16_t port);
    //! The errno a connect under way ended with; 0 connected.
    int ConnectOutcome();
    void ConnectCompleted();
    void Established();
    void ConnectFailed(int function, int code, int event = 0);
    void StartProxy();
    void ConnectToProxy();
    void StartHandshake();
    void SendHandshake();
    void HandshakeData();
    void StartReplyWait();
    void ProxyFailed(int code);
    void Abandon();
    void DropSocket();
    void SetWatch(bool read, bool write);
    void SplitFrames(std::size_t n);
    void ScheduleFlush();
    void RetireSentFrames();
    void ClearOutput();
    void ReportError(int function, int code, int event = 0);
    //! Moves the stream's handshake on; true once it is through. Raises
    //! what the stream raises.
    bool StreamHandshake();
    //! Reads what the stream has, while the connection lasts and the queue
    //! has room.
    void ReadStream();
    void ReadStopped(const StreamResult& result);
    //! Writes the output until it is sent or the stream takes no more.
    void WriteOut();
    void WriteStopped(const StreamResult& result);
    //! Forgets the output that has been sent.
    void DropSent();
    //! The stream's session failed: nothing more is read or written.
    //! `failure`: why, when the session itself does not know (a time-out).
    void StreamFailed(const std::string& message, SslFailure failure = {});

    ISocket& api_;
    ISocketHookup& hookup_;
    IPoster& poster_;
    IResolver& resolver_;
    const IClock& clock_;
    SocketEventQueue queue_;
    SocketLog log_;

    Phase phase_ = Phase::Idle;
    int fd_ = -1;
    bool readWatched_ = false, writeWatched_ = false;
    bool readPaused_ = false;  // the queue holds more than ReadPauseBytes
    std::uint32_t lookupHandle_ = 0;  // the lookup whose answer is wanted; 0 none
    std::uint32_t lastHandle_ = 0;
    std::uint32_t serial_ = 0;

    std::string port_, host_;
    std::uint16_t portNumber_ = 0;
    bool connectNow_ = false;
    bool known_ = false;  // address_ holds the server's address
    std::uint32_t address_ = 0;
    SockProxy proxy_;
    std::uint16_t proxyPort_ = 0;
    std::uint32_t proxyAddress_ = 0;
    std::optional<Socks5Handshake> handshake_;
    std::string handshakeOut_;
    std::int64_t replyDeadline_ = 0;

    FrameSplitter splitter_;
    // What the connected socket's bytes go through: the socket itself, or
    // the TLS session over it once switched over. Set while connected.
    std::unique_ptr<IByteStream> stream_;
    bool streamFailed_ = false;
    SslFailure sslFailure_;
    int handshakeWaitMs_ = 0;
    // A write waits for the stream to read (the peer's handshake records).
    bool flushOnRead_ = false;

    // Output: the bytes of every frame not completely sent, one after the
    // other, each beginning with its length word; outHead_ is the first byte
    // not sent and unsent_ the first byte of the first frame not completely
    // sent. Positions count from the first byte ever queued, so dropping
    // sent bytes moves nothing.
    ByteBuffer out_;
    std::size_t outHead_ = 0;
    std::uint64_t outBase_ = 0;  // stream position of out_[0]
    std::uint64_t unsent_ = 0;   // stream position of the first frame not completely sent
    std::size_t queuedBytes_ = 0;
    bool writable_ = false;
    bool flushPosted_ = false;
    // Output written during a drain or a socket callback, sent at its end
    // (or at the turn of a loop a handler runs) instead of by a posted flush.
    bool flushWanted_ = false;
    // Tasks for the end of the drain under way, oldest first.
    std::deque<std::function<void()>> afterDrain_;
    bool runningAfterDrain_ = false;

    // Posted tasks hold it weakly: a task that outlives the socket does nothing.
    std::shared_ptr<TSock*> self_;
};
