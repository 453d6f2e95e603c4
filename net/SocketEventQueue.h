#pragma once
// The socket's events on their way to the connection's owner, in the order
// they happened, through one queue drained on the UI thread. A read that
// brings hundreds of frames costs at most two posts to the event loop, not
// one per frame, and the order of frames, connects and closes is kept.
//
// The drain hands out one entry at a time. While entries remain it has a
// drain posted behind itself before it runs a handler, so a handler that
// runs a nested loop (a message box, the waiting form, the login dialog)
// goes on receiving the events that follow, in order, as posted window
// messages always were received.
#include <cstddef>
#include <deque>
#include <memory>

#include "core/Packet.h"

class IPoster;

//! Window message numbers of the connection.
inline constexpr int WM_SOCKEVENT = 2258;    //!< socket event (the codes below)
inline constexpr int WM_SOCKSELECT = 2259;   //!< socket readiness (the hookup's callbacks here)
inline constexpr int WM_SOCKHOST = 2260;     //!< host lookup done (a posted task here)
inline constexpr int WM_CONNCONTROL = 3022;  //!< connection control request

//! Codes of WM_SOCKEVENT.
enum SockEventCode : int {
    SeConnected = 2,       //!< connection established (directly or through the proxy)
    SeFrame = 3,           //!< a frame arrived; the event carries its block
    SeClosed = 5,          //!< a connected socket was closed, whoever closed it
    SeNotEstablished = 6,  //!< the connect failed; a socket error (10) follows
    SeError = 10,          //!< a socket call failed; logged already
};

//! What the socket tells its owner (the connection control). Every call comes
//! from the event queue's drain on the UI thread, never from inside TSock's
//! own handlers, so the owner may show boxes, run nested loops and call
//! TSock::Open, Close or Send from any of them.
class ISockListener {
public:
    virtual ~ISockListener() = default;
    //! WM_SOCKEVENT: `code` is a SockEventCode; `frame` is the received block
    //! (length word and body) for SeFrame, now the listener's, else null.
    virtual void SockEvent(int code, std::unique_ptr<TData> frame) = 0;
    //! The server's host name could not be resolved; the socket is idle. The
    //! owner shows SockLookupFailedText with caption SockLookupFailedCaption.
    virtual void SockLookupFailed() = 0;
    //! The proxy handshake failed (code 1 bad address or port, 2 a host name
    //! not resolved, 3 the proxy refused or answered wrongly, 4 no socket,
    //! 5 proxy unreachable or credentials it cannot take); the socket is
    //! closed and idle. The owner shows SockProxyFailedText (empty caption)
    //! and the connection settings.
    virtual void SockProxyFailed(int code) = 0;
};

//! The boxes the owner shows for the two failures; the same text in both
//! languages.
inline constexpr const char* SockLookupFailedText = "Can't convert host address!";
inline constexpr const char* SockLookupFailedCaption = "WinSock Error";
inline constexpr const char* SockProxyFailedText = "Не удалось подключиться к прокси-серверу";

class SocketEventQueue {
public:
    SocketEventQueue(IPoster& poster, ISockListener& listener);
    ~SocketEventQueue();
    SocketEventQueue(const SocketEventQueue&) = delete;
    SocketEventQueue& operator=(const SocketEventQueue&) = delete;

    //! Appends a socket event (and its frame for SeFrame); posts a drain
    //! unless one is posted already.
    void PushEvent(int code, std::unique_ptr<TData> frame = nullptr);
    //! Appends the report of a failed host lookup.
    void PushLookupFailed();
    //! Appends the report of a failed proxy handshake.
    void PushProxyFailed(int code);

    //! Hands the entries to the listener, oldest first (the posted task).
    void Drain();

    //! Entries not handed out yet.
    std::size_t Size() const { return entries_.size(); }

private:
    enum class Kind { Event, LookupFailed, ProxyFailed };
    struct Entry {
        Kind kind;
        int code;
        std::unique_ptr<TData> frame;
    };
    void Push(Entry entry);
    void PostDrain();

    IPoster& poster_;
    ISockListener& listener_;
    std::deque<Entry> entries_;
    bool drainPosted_ = false;
    // Posted drains hold it weakly: a drain that outlives the queue does nothing.
    std::shared_ptr<SocketEventQueue*> self_;
};
