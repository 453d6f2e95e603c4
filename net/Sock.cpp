#include "net/Sock.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/OptionText.h"
#include "core/Str.h"
#include "net/SocketError.h"
#include "net/TlsStream.h"

namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Characters of a UTF-8 text (a Windows-1251 byte each on the wire).
std::size_t CharCount(const std::string& text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// A dotted IPv4 address in the forms the system has always taken
// ("10.1.2.3", also "10.258" and the like), host byte order.
bool DottedAddress(const std::string& text, std::uint32_t& address) {
    in_addr a;
    if (text.find('\0') != std::string::npos || ::inet_aton(text.c_str(), &a) == 0) return false;
    address = ntohl(a.s_addr);
    return true;
}

}  // namespace

TSock::TSock(const SockServices& services, ISockListener& listener, std::string logPath)
    : api_(services.socket),
      hookup_(services.hookup),
      poster_(services.poster),
      resolver_(services.resolver),
      clock_(services.clock),
      queue_(services.poster, listener, services.clock),
      log_(std::move(logPath)),
      self_(std::make_shared<TSock*>(this)) {
    queue_.SetDrained([this] { DrainEnded(); });
    hookup_.SetWatcher(this);
}

TSock::~TSock() {
    Close();
    Abandon();
    hookup_.SetWatcher(nullptr);
    // Work promised to the end of a drain that will not end now still runs.
    for (auto& task : afterDrain_) poster_.Post(std::move(task));
}

std::uint8_t TSock::SocketState() const {
    switch (phase_) {
    case Phase::Idle: return 0;
    case Phase::Lookup: return 1;
    case Phase::Connected: return 3;
    default: return 2;
    }
}

// ---- opening and connecting

int TSock::Open(const std::string& port, const std::string& host, bool connectNow, const SockProxy& proxy) {
    if (phase_ == Phase::Connected) return 1;
    // A second request while an attempt runs starts over: the old socket
    // and lookup must not live on beside the new ones.
    Abandon();
    known_ = false;
    ClearOutput();
    port_ = port;
    host_ = host;
    const std::int32_t number = StrToInt(port);
    if (number < 1 || number > 65535) return 2;
    if (host.empty()) return 3;
    if (CharCount(host) > MaxHostText) return 4;
    portNumber_ = static_cast<std::uint16_t>(number);
    proxy_ = proxy;
    connectNow_ = connectNow;
    if (DottedAddress(host, address_)) {
        known_ = true;
        if (connectNow_) Connect();
        return 0;
    }
    int error = 0;
    if (!StartLookup(host, &TSock::ServerLookupDone, error)) {
        ReportError(SfLookupStart, error);
        return 5;
    }
    phase_ = Phase::Lookup;
    return 0;
}

bool TSock::StartLookup(const std::string& host, LookupDone done, int& error) {
    if (++lastHandle_ == 0) ++lastHandle_;
    const std::uint32_t handle = lastHandle_;
    const bool started = resolver_.Resolve(
        host,
        [self = std::weak_ptr<TSock*>(self_), handle, done](const LookupResult& result) {
            const auto alive = self.lock();
            // The answer to a lookup that was abandoned is dropped.
            if (!alive || (*alive)->lookupHandle_ != handle) return;
            (*alive)->lookupHandle_ = 0;
            ((*alive)->*done)(result);
        },
        error);
    if (started) lookupHandle_ = handle;
    return started;
}

void TSock::ServerLookupDone(const LookupResult& result) {
    phase_ = Phase::Idle;
    if (result.error != 0) {
        queue_.PushLookupFailed();
        return;
    }
    address_ = result.address;
    known_ = true;
    if (connectNow_) Connect();
}

void TSock::Connect() {
    if (!known_ || phase_ == Phase::Connected) return;
    Abandon();
    splitter_.Clear();
    // The rest of a frame cut off by the last connection's end would start
    // the new stream with garbage.
    if (outHead_ != 0) ClearOutput();
    if (proxy_.use) {
        StartProxy();
        return;
    }
    if (!CreateSocket()) return;
    phase_ = Phase::Connecting;
    const int error = BeginConnect(address_, portNumber_);
    if (error == 0) {
        Established();
    } else if (error > 0) {
        ConnectFailed(SfConnect, WsaErrorFromErrno(error));
    }
}

int TSock::BeginConnect(std::uint32_t address, std::uint16_t port) {
    SetWatch(false, true);
    const SysResult r = api_.Connect(fd_, address, port);
    if (!r.Failed()) return 0;
    if (r.error != EINPROGRESS && !WouldBlock(r.error)) return r.error;
    // An address that drops our packets would keep the attempt for minutes.
    hookup_.StartTimer(ConnectWaitMs);
    return -1;
}

int TSock::ConnectOutcome() {
    const SysResult r = api_.PendingError(fd_);
    return r.Failed() ? r.error : static_cast<int>(r.value);
}

bool TSock::CreateSocket() {
    const SysResult r = api_.Create();
    if (r.Failed()) {
        phase_ = Phase::Idle;
        ReportError(SfSocket, WsaErrorFromErrno(r.error));
        return false;
    }
    fd_ = static_cast<int>(r.value);
    return true;
}

// The socket turned writable while connecting: the connect has ended.
void TSock::ConnectCompleted() {
    const int error = ConnectOutcome();
    if (error == 0) {
        Established();
    } else {
        // The end of the connect is a notification of FD_CONNECT: its error
        // is reported as the notification's, in the table of WSAAsyncSelect().
        ConnectFailed(SfSelect, WsaErrorFromErrno(error), FdConnect);
    }
}

void TSock::Established() {
    sslFailure_ = {};
    hookup_.StopTimer();
    stream_ = std::make_unique<PlainStream>(api_, fd_);
    phase_ = Phase::Connected;
    writable_ = true;
    SetWatch(true, false);
    ++serial_;
    queue_.PushEvent(SeConnected);
    if (outHead_ < out_.Size()) ScheduleFlush();
}

void TSock::ConnectFailed(int function, int code, int event) {
    // The socket is of no further use: nobody else would close it.
    DropSocket();
    phase_ = Phase::Idle;
    queue_.PushEvent(SeNotEstablished);
    ReportError(function, code, event);
}

// ---- the proxy

void TSock::StartProxy() {
    // The broadcast address never names a server (it was always the lookup's
    // "no address").
    if (address_ == 0xFFFFFFFFu) return ProxyFailed(Socks5BadAddress);
    std::int32_t port = 0;
    try {
        port = StrToInt(proxy_.port);
    } catch (const Exception&) {
        port = 0;
    }
    if (port < 1 || port > 65535) return ProxyFailed(Socks5BadAddress);
    proxyPort_ = static_cast<std::uint16_t>(port);
    if (proxy_.host.empty()) return ProxyFailed(Socks5NoHost);
    phase_ = Phase::ProxyLookup;
    if (DottedAddress(proxy_.host, proxyAddress_)) return ConnectToProxy();
    int error = 0;
    if (!StartLookup(proxy_.host, &TSock::ProxyLookupDone, error)) ProxyFailed(Socks5NoHost);
}

void TSock::ProxyLookupDone(const LookupResult& result) {
    if (result.error != 0) return ProxyFailed(Socks5NoHost);
    proxyAddress_ = result.address;
    ConnectToProxy();
}

void TSock::ConnectToProxy() {
    const SysResult created = api_.Create();
    if (created.Failed()) return ProxyFailed(Socks5NoSocket);
    fd_ = static_cast<int>(created.value);
    phase_ = Phase::ProxyConnecting;
    const int error = BeginConnect(proxyAddress_, proxyPort_);
    if (error == 0) {
        StartHandshake();
    } else if (error > 0) {
        ProxyFailed(Socks5Unreachable);
    }
}

void TSock::StartHandshake() {
    phase_ = Phase::Handshake;
    handshake_.emplace(proxy_.auth, proxy_.user, proxy_.password, address_, portNumber_);
    handshakeOut_ = handshake_->Start();
    StartReplyWait();
    SendHandshake();
}

void TSock::SendHandshake() {
    while (!handshakeOut_.empty()) {
        const SysResult r = api_.Send(fd_, handshakeOut_.data(), handshakeOut_.size());
        if (r.Failed()) {
            if (!WouldBlock(r.error)) return ProxyFailed(Socks5Refused);
            break;
        }
        handshakeOut_.erase(0, static_cast<std::size_t>(r.value));
    }
    SetWatch(true, !handshakeOut_.empty());
}

void TSock::StartReplyWait() {
    replyDeadline_ = clock_.MonotonicMs() + ProxyReplyWaitMs;
    hookup_.StartTimer(ProxyReplyWaitMs);
}

void TSock::HandshakeData() {
    std::uint8_t bytes[1024];
    const SysResult r = api_.Recv(fd_, bytes, sizeof bytes);
    if (r.Failed() && WouldBlock(r.error)) return;
    // An error or the proxy closing in the middle of its answer.
    if (r.value <= 0) return ProxyFailed(Socks5Refused);
    const std::size_t n = static_cast<std::size_t>(r.value);
    const std::size_t used = handshake_->Feed({bytes, n}, handshakeOut_);
    if (handshake_->Failure() != Socks5Ok) return ProxyFailed(handshake_->Failure());
    if (!handshake_->Done()) {
        if (used > 0) StartReplyWait();
        SendHandshake();
        return;
    }
    hookup_.StopTimer();
    handshake_.reset();
    Established();
    // What came after the proxy's answer is the server's.
    if (used < n) {
        const std::size_t rest = n - used;
        std::memcpy(splitter_.Space().data(), bytes + used, rest);
        log_.LogData(bytes + used, rest, false);
        SplitFrames(rest);
    }
}

void TSock::ProxyFailed(int code) {
    handshake_.reset();
    handshakeOut_.clear();
    lookupHandle_ = 0;
    DropSocket();
    phase_ = Phase::Idle;
    queue_.PushProxyFailed(code);
}

// ---- closing

void TSock::Abandon() {
    if (phase_ == Phase::Idle || phase_ == Phase::Connected) return;
    lookupHandle_ = 0;
    handshake_.reset();
    handshakeOut_.clear();
    DropSocket();
    phase_ = Phase::Idle;
}

void TSock::DropSocket() {
    if (fd_ < 0) return;
    hookup_.Unwatch();
    hookup_.StopTimer();
    readWatched_ = writeWatched_ = readPaused_ = false;
    // The session's end goes into its log while the socket is still there.
    stream_.reset();
    streamFailed_ = flushOnRead_ = false;
    const SysResult r = api_.Close(fd_);
    // The system has freed the number even when close failed; keeping it
    // could later close a descriptor that has been handed out again.
    fd_ = -1;
    if (r.Failed()) ReportError(SfCloseSocket, WsaErrorFromErrno(r.error));
}

void TSock::Close() {
    if (phase_ != Phase::Connected) return;
    phase_ = Phase::Idle;
    writable_ = false;
    DropSocket();
    queue_.PushEvent(SeClosed);
}

// ---- readiness

void TSock::SetWatch(bool read, bool write) {
    if (fd_ < 0 || (read == readWatched_ && write == writeWatched_)) return;
    readWatched_ = read;
    writeWatched_ = write;
    hookup_.Watch(fd_, read, write);
}

// The hookup's callbacks come from the event loop: what they queue is handed
// out at their end, at once when nothing of the connection waits in the loop
// (a read then costs no post at all), and what the handlers write goes out
// right after, in one send.
void TSock::SocketReadable() {
    {
        SocketEventQueue::Collect collect(queue_);
        switch (phase_) {
        case Phase::Connected:
            ReadData();
            // A TLS write that waited for the peer's records goes on.
            if (flushOnRead_ && phase_ == Phase::Connected) {
                flushOnRead_ = false;
                writable_ = true;
                ScheduleFlush();
            }
            break;
        case Phase::Handshake: HandshakeData(); break;
        default: break;
        }
    }
    CallbackDone();
}

void TSock::SocketWritable() {
    {
        SocketEventQueue::Collect collect(queue_);
        switch (phase_) {
        case Phase::Connecting: ConnectCompleted(); break;
        case Phase::ProxyConnecting:
            if (ConnectOutcome() != 0)
                ProxyFailed(Socks5Unreachable);
            else
                StartHandshake();
            break;
        case Phase::Handshake: SendHandshake(); break;
        case Phase::Connected:
            writable_ = true;
            SetWatch(readWatched_, false);
            Flush();
            break;
        default: break;
        }
    }
    CallbackDone();
}

void TSock::SocketTimer() {
    {
        SocketEventQueue::Collect collect(queue_);
        if (phase_ == Phase::Connecting) {
            // A connect that runs out of time ends like any other failed
            // connect: as the FD_CONNECT notification's error.
            ConnectFailed(SfSelect, WsaErrorFromErrno(ETIMEDOUT), FdConnect);
        } else if (phase_ == Phase::ProxyConnecting) {
            ProxyFailed(Socks5Unreachable);
        } else if (phase_ == Phase::Connected) {
            if (!stream_->HandshakeDone()) StreamFailed("SSL handshake time-out", SslTimeoutFailure(handshakeWaitMs_));
        } else if (phase_ == Phase::Handshake) {
            const std::int64_t left = replyDeadline_ - clock_.MonotonicMs();
            if (left <= 0)
                ProxyFailed(Socks5Refused);
            else
                hookup_.StartTimer(static_cast<int>(left));
        }
    }
    CallbackDone();
}

bool TSock::TurnBegins() noexcept {
    const bool queued = queue_.TurnBegins();
    return queued || (!afterDrain_.empty() && !runningAfterDrain_) || flushWanted_;
}

void TSock::LoopTurn() {
    const std::weak_ptr<TSock*> alive = self_;
    queue_.TurnWork();
    if (alive.expired()) return;
    // A handler that left work and then opened a box: the work runs and the
    // server gets what the handler wrote while the box is up.
    RunAfterDrain();
    if (!alive.expired()) FlushWanted();
}

void TSock::CallbackDone() {
    const std::weak_ptr<TSock*> alive = self_;
    queue_.Dispatch();
    if (!alive.expired()) FlushWanted();
}

void TSock::DrainEnded() {
    const std::weak_ptr<TSock*> alive = self_;
    RunAfterDrain();
    if (alive.expired()) return;
    FlushWanted();
    if (readPaused_ && queue_.FrameBytes() <= ReadPauseBytes) {
        readPaused_ = false;
        SetWatch(true, writeWatched_);
        // Bytes a TLS session has decrypted already bring no event of the socket.
        if (IsConnected() && stream_->Pending() > 0) ReadData();
    }
}

void TSock::AfterDrain(std::function<void()> task) {
    if (!queue_.InHandler()) return poster_.Post(std::move(task));
    afterDrain_.push_back(std::move(task));
}

void TSock::RunAfterDrain() {
    if (runningAfterDrain_) return;
    const std::weak_ptr<TSock*> alive = self_;
    runningAfterDrain_ = true;
    try {
        while (!afterDrain_.empty()) {
            std::function<void()> task = std::move(afterDrain_.front());
            afterDrain_.pop_front();
            task();
            if (alive.expired()) return;
        }
    } catch (...) {
        // The rest is not lost with the one that failed.
        if (!alive.expired()) {
            runningAfterDrain_ = false;
            while (!afterDrain_.empty()) {
                poster_.Post(std::move(afterDrain_.front()));
                afterDrain_.pop_front();
            }
        }
        throw;
    }
    runningAfterDrain_ = false;
}

void TSock::FlushWanted() {
    if (!flushWanted_) return;
    flushWanted_ = false;
    Flush();
}

// ---- receiving

void TSock::ReadData() {
    if (phase_ != Phase::Connected || streamFailed_) return;
    try {
        if (StreamHandshake()) ReadStream();
    } catch (const SSLException& e) {
        StreamFailed(e.Message());
    }
}

void TSock::ReadStream() {
    // A stream that may hold bytes no event of the socket announces (a TLS
    // session's decrypted records) is read until it has none: they would
    // wait for a next packet that may never come.
    while (phase_ == Phase::Connected && !readPaused_) {
        const std::span<std::uint8_t> space = splitter_.Space();
        const StreamResult r = stream_->Read(space.data(), space.size());
        if (r.kind != StreamResult::Done) return ReadStopped(r);
        log_.LogData(space.data(), r.count, false);
        SplitFrames(r.count);
        if (phase_ == Phase::Connected && queue_.FrameBytes() > ReadPauseBytes) {
            readPaused_ = true;
            SetWatch(false, writeWatched_);
        }
        if (!r.more) return;
    }
}

void TSock::ReadStopped(const StreamResult& result) {
    switch (result.kind) {
    case StreamResult::WouldBlock:
        if (result.wantsWrite) SetWatch(readWatched_, true);
        break;
    case StreamResult::Closed: Close(); break;
    case StreamResult::Failed:
        // Reported once: the owner closes the connection; until then the
        // failing socket is not read again.
        SetWatch(false, writeWatched_);
        ReportError(SfRecv, WsaErrorFromErrno(result.error));
        break;
    case StreamResult::Done: break;
    }
}

void TSock::SplitFrames(std::size_t n) {
    const auto status = splitter_.Commit(
        n, [this](std::span<const std::uint8_t> frames, std::size_t count) { queue_.PushFrames(frames, count); });
    if (status == FrameSplitter::Status::Ok) return;
    // Nothing after a length word that no frame may have can be read: close,
    // so that the owner reconnects, rather than keep a connection that
    // delivers nothing more.
    WriteLog(splitter_.BadLength() == 0 ? "TSock::ReadData() - frame of length 0"
                                        : "TSock::ReadData() - buffer overflow");
    Close();
}

// ---- sending

void TSock::Send(const TData& frame) {
    const std::uint32_t body = frame.BodyLength();
    if (body > frame.Capacity()) throw Exception("Frame longer than its block in TSock::Send()");
    const std::size_t size = body + 4u;
    out_.Append(frame.Bytes(), size);
    queuedBytes_ += body;
    if (out_.Size() - outHead_ >= FlushAtOnce) {
        Flush();
    } else {
        ScheduleFlush();
    }
}

void TSock::ScheduleFlush() {
    // The drain or callback under way sends when it ends.
    if (queue_.InHandler() || queue_.Collecting() || runningAfterDrain_) {
        flushWanted_ = true;
        return;
    }
    if (flushPosted_) return;
    flushPosted_ = true;
    poster_.Post([self = std::weak_ptr<TSock*>(self_)] {
        if (const auto alive = self.lock()) {
            (*alive)->flushPosted_ = false;
            (*alive)->Flush();
        }
    });
}

void TSock::Flush() {
    if (phase_ != Phase::Connected || !writable_ || streamFailed_) return;
    try {
        if (!StreamHandshake()) return;
        WriteOut();
    } catch (const SSLException& e) {
        return StreamFailed(e.Message());
    }
    DropSent();
}

void TSock::WriteOut() {
    while (outHead_ < out_.Size()) {
        const StreamResult r = stream_->Write(out_.Data() + outHead_, out_.Size() - outHead_);
        if (r.kind != StreamResult::Done) return WriteStopped(r);
        outHead_ += r.count;
        RetireSentFrames();
    }
}

void TSock::WriteStopped(const StreamResult& result) {
    writable_ = false;
    if (result.kind == StreamResult::Failed) return ReportError(SfSend, WsaErrorFromErrno(result.error));
    if (result.wantsWrite) {
        SetWatch(readWatched_, true);
    } else {
        // The session waits for the peer's records: the next read goes on.
        flushOnRead_ = true;
    }
}

void TSock::DropSent() {
    if (outHead_ == out_.Size()) {
        outBase_ += out_.Size();
        out_.Clear();
        outHead_ = 0;
    } else if (outHead_ >= FlushAtOnce && outHead_ * 2 >= out_.Size()) {
        // Drop what has been sent, up to the frame that is partly sent (the
        // log writes frames whole).
        const std::size_t cut = static_cast<std::size_t>(unsent_ - outBase_);
        out_.DropFront(cut);
        outBase_ += cut;
        outHead_ -= cut;
    }
}

void TSock::RetireSentFrames() {
    const std::uint64_t sent = outBase_ + outHead_;
    // Everything sent and no log to write: out_ holds whole frames only,
    // so every one of them is done.
    if (outHead_ == out_.Size() && !log_.On()) {
        unsent_ = sent;
        queuedBytes_ = 0;
        return;
    }
    // The frames lie one after the other in out_: each length word tells
    // where the next one begins.
    while (sent - unsent_ >= 4) {
        const std::uint8_t* start = out_.Data() + (unsent_ - outBase_);
        std::uint32_t body;
        std::memcpy(&body, start, 4);
        if (sent - unsent_ < body + 4u) break;
        if (log_.On()) log_.LogData(start, body + 4u, true);
        queuedBytes_ -= body;
        unsent_ += body + 4u;
    }
}

void TSock::ClearOutput() {
    out_.Clear();
    outHead_ = 0;
    outBase_ = 0;
    unsent_ = 0;
    queuedBytes_ = 0;
}

// ---- the TLS session

const Tssl_client* TSock::SslSession() const {
    const auto* tls = dynamic_cast<const TlsStream*>(stream_.get());
    return tls ? &tls->Session() : nullptr;
}

void TSock::create_ssl_session(const std::string& nick, SecretBytes passphrase, SslFiles files,
                               SslSettings settings, SslServer server) {
    // A failure of an earlier session says nothing of this one's.
    sslFailure_ = {};
    if (phase_ != Phase::Connected || SslOn())
        throw SSLException("ERROR: TSock::create_ssl_session: WSAAsyncSelect(.. #1");
    // What was written in clear goes out in clear, before the first record.
    Flush();
    if (outHead_ < out_.Size()) throw SSLException("ERROR: TSock::create_ssl_session: the output in clear is not sent");
    const int waitMs = settings.handshakeWaitMs;
    handshakeWaitMs_ = waitMs;
    auto tls = std::make_unique<TlsStream>(SslSetup{api_, fd_, nick, std::move(passphrase), std::move(files),
                                                    std::move(settings), std::move(server)});
    // From here on every byte both ways goes through the session.
    std::unique_ptr<IByteStream> plain = std::exchange(stream_, std::move(tls));
    try {
        // A server that never answers must not hold the connection for good.
        hookup_.StartTimer(waitMs);
        StreamHandshake();
    } catch (...) {
        hookup_.StopTimer();
        // A server that answered at once: why it failed outlives the session.
        sslFailure_ = stream_->Failure();
        stream_ = std::move(plain);
        throw;
    }
}

bool TSock::StreamHandshake() {
    if (stream_->HandshakeDone()) return true;
    const StreamResult r = stream_->Handshake();
    if (r.kind == StreamResult::Done) {
        hookup_.StopTimer();
        // What was queued meanwhile follows the marker.
        if (outHead_ < out_.Size()) ScheduleFlush();
        return true;
    }
    if (r.wantsWrite) {
        writable_ = false;
        SetWatch(readWatched_, true);
    }
    return false;
}

void TSock::StreamFailed(const std::string& message, SslFailure failure) {
    if (streamFailed_) return;
    streamFailed_ = true;
    sslFailure_ = failure.kind != SslFailure::None ? std::move(failure) : stream_ ? stream_->Failure() : SslFailure{};
    hookup_.StopTimer();
    SetWatch(false, false);
    queue_.PushSslFailed(message);
}

// ---- failures

void TSock::ReportError(int function, int code, int event) {
    std::string name;
    const std::string text = SocketErrorText(function, code, event, name);
    WriteLog("Winsock internal error in " + name);
    WriteLog("- " + text);
    queue_.PushEvent(SeError);
}
