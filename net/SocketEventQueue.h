#pragma once
// The socket's events on their way to the connection's owner, in the order
// they happened, through one queue drained on the UI thread. A read that
// brings hundreds of frames costs no post to the event loop when nothing of
// the connection waits there (the socket's callback hands them out at once),
// and one otherwise, never one per frame; the order of frames, connects and
// closes is kept, and so is their place among the connection's posted
// messages: what waits in the poster is older than the read and runs first,
// what a handler posts runs after the rest of the read.
//
// The drain hands out one entry at a time. A handler that runs a nested loop
// (a message box, the waiting form, the login dialog) goes on receiving the
// events that follow, in order, as posted window messages always were
// received: when the handler begins with nothing waiting in the poster, the
// rest of the queue is owed to the loop's next turn (LoopTurn), which comes
// before anything the handler posted; otherwise a drain is posted behind
// what waits, as a window message would have been.
//
// A drain works for at most DrainBudgetMs of the monotonic clock: a read
// of thousands of updates never holds the UI thread for the whole of it.
// What is left keeps its order and its place ahead of the connection's
// messages, and waits for one drain posted ahead of them: the loop's
// paints, timers and input get their turn in between. The clock is read
// before the second entry; while the handlers have not moved it on, the
// next reading comes after as many entries again as were handed out (at
// most MaxUnclockedEntries), and once it has moved, before every entry: a
// read of a dozen quick letters costs a few readings, not one per letter.
//
// Work that may not wait for the end of a drain (an outside program's
// question to the terminal) is looked at between every two entries: a
// question is answered while a storm of updates is handed out, not behind
// it. The look must be cheap (a flag), being made once per letter.
//
// A handler may leave part of its work for later (Unfinished): a letter
// that would hold the UI thread for many milliseconds is worked in steps.
// The steps (ISockListener::SockContinue) come before any entry that
// follows, so that what comes after the letter still sees the whole of its
// effects, and the drain's budget is looked at between them: the loop gets
// its turns in the middle of such a letter as between two letters.
//
// The frames of a read wait as one run of bytes in the queue's store, and
// each is lent to the listener in a block that its drain keeps for the
// drain's frames: nothing is allocated per frame. A handler that runs a
// nested loop keeps its block; the frames the loop hands out go in another.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/Packet.h"
#include "net/ByteBuffer.h"

class IClock;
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
    //! (length word and body) for SeFrame, else null. The block is lent for
    //! the call: the queue fills it with the next frame afterwards.
    virtual void SockEvent(int code, TData* frame) = 0;
    //! The server's host name could not be resolved; the socket is idle. The
    //! owner shows SockLookupFailedText with caption SockLookupFailedCaption.
    virtual void SockLookupFailed() = 0;
    //! The proxy handshake failed (code 1 bad address or port, 2 a host name
    //! not resolved, 3 the proxy refused or answered wrongly, 4 no socket,
    //! 5 proxy unreachable or credentials it cannot take); the socket is
    //! closed and idle. The owner shows SockProxyFailedText (empty caption)
    //! and the connection settings.
    virtual void SockProxyFailed(int code) = 0;
    //! The connection's TLS session failed (the message of its
    //! SSLException); the socket neither reads nor writes any more and
    //! waits for the owner to close it.
    virtual void SockSslFailed(const std::string& message) = 0;
    //! A step of the work a handler left unfinished (see
    //! SocketEventQueue::Unfinished); true while more of it is left.
    virtual bool SockContinue() = 0;
};

//! The boxes the owner shows for the two failures; the same text in both
//! languages.
inline constexpr const char* SockLookupFailedText = "Can't convert host address!";
inline constexpr const char* SockLookupFailedCaption = "WinSock Error";
inline constexpr const char* SockProxyFailedText = "Не удалось подключиться к прокси-серверу";

class SocketEventQueue {
public:
    //! How long one drain may hand out entries before it leaves the rest to
    //! a posted drain (it always hands out at least one).
    static constexpr std::int64_t DrainBudgetMs = 4;
    //! The most entries a drain hands out between two readings of the clock.
    static constexpr std::size_t MaxUnclockedEntries = 8;

    //! `clock` measures the drains' work against DrainBudgetMs.
    SocketEventQueue(IPoster& poster, ISockListener& listener, const IClock& clock);
    ~SocketEventQueue();
    SocketEventQueue(const SocketEventQueue&) = delete;
    SocketEventQueue& operator=(const SocketEventQueue&) = delete;

    //! Appends a socket event other than SeFrame. A drain under way (or
    //! posted) hands it out; pushed from a socket callback (Collect) it waits
    //! for Dispatch; otherwise a drain is posted.
    void PushEvent(int code);
    //! Appends `count` received frames (SeFrame each), lying one after the
    //! other in `frames` (each its length word and body); the queue keeps a
    //! copy. Handed out as PushEvent's events are.
    void PushFrames(std::span<const std::uint8_t> frames, std::size_t count);
    //! Appends the report of a failed host lookup.
    void PushLookupFailed();
    //! Appends the report of a failed proxy handshake.
    void PushProxyFailed(int code);
    //! Appends the report of a failed TLS session.
    void PushSslFailed(std::string message);

    //! Hands the entries to the listener, oldest first (the posted task).
    void Drain();
    //! The handler running now left part of its work for later: the
    //! listener's SockContinue runs, step by step while it answers true,
    //! before the next entry is handed out. Outside a drain, a drain is
    //! posted for it.
    void Unfinished();

    //! The socket's callbacks from the event loop (readiness, the timer):
    //! what they push waits for the Dispatch that ends them. Being called
    //! from the loop, they also mark a new turn of it.
    class Collect {
    public:
        explicit Collect(SocketEventQueue& queue) : queue_(queue), was_(queue.collecting_) {
            queue.collecting_ = true;
            ++queue.turns_;
        }
        ~Collect() { queue_.collecting_ = was_; }
        Collect(const Collect&) = delete;
        Collect& operator=(const Collect&) = delete;

    private:
        SocketEventQueue& queue_;
        bool was_;
    };
    //! The end of a socket callback: hands out what is queued at once when
    //! nothing of the connection waits in the poster, else posts a drain
    //! behind it. Nothing while a posted drain will do it.
    void Dispatch();
    //! The loop begins a turn: a handler that left entries behind runs a
    //! nested loop, which gets them now, before anything the handler posted.
    //! TurnBegins counts the turn and tells whether TurnWork has anything to
    //! hand out in it.
    bool TurnBegins() noexcept {
        ++turns_;
        return OwedToTheLoop();
    }
    void TurnWork();
    //! A handler of the drain is running, and no loop turn began since it
    //! began: what it does now is part of the drain's work.
    bool InHandler() const { return running_ > 0 && turns_ == handlerTurn_; }
    //! A socket callback is collecting what it pushes.
    bool Collecting() const { return collecting_; }
    //! Called after a drain run has ended, emptied or out of time (not
    //! from a handler): the socket sends what the handlers wrote.
    void SetDrained(std::function<void()> drained) { drained_ = std::move(drained); }
    //! Work to run between every two entries (and steps) of a drain; empty
    //! for none. It runs once per letter of a storm, so it must be cheap; it
    //! must not run a nested loop nor destroy the queue.
    void SetBetweenEntries(std::function<void()> work) { betweenEntries_ = std::move(work); }

    //! Events (each frame one) not handed out yet.
    std::size_t Size() const;
    //! Bytes of the frames not handed out yet.
    std::size_t FrameBytes() const { return store_.Size() - storeHead_; }

private:
    //! Work waits: entries, or a handler's unfinished rest.
    bool WorkWaits() const { return unfinished_ || !entries_.empty(); }
    //! Work waits and no posted drain will take it.
    bool OwedToTheLoop() const { return WorkWaits() && drainsPosted_ == 0; }
    enum class Kind { Event, Frames, LookupFailed, ProxyFailed, SslFailed };
    struct Entry {
        Kind kind;
        int code;            // Event, ProxyFailed; SeFrame for Frames
        std::size_t frames;  // Frames: how many of the store's frames, in order
    };
    void Push(Entry entry);
    //! Somebody hands out what was just pushed, or a drain is posted.
    void Pushed();
    //! Copies the first frame of the store into `block` (made or taken from
    //! the spare when null) and drops it from the store.
    TData* LendFrame(std::unique_ptr<TData>& block);
    //! A drain's first frame: the spare block, or a new one.
    [[gnu::noinline]] TData* TakeBlock(std::unique_ptr<TData>& block);
    //! Hands the oldest entry to the listener, its frame lent in `block`;
    //! false when the handler destroyed the queue.
    bool HandOut(std::unique_ptr<TData>& block, const std::weak_ptr<SocketEventQueue*>& alive);
    //! Posts a drain behind the tasks waiting, or ahead of them (`first`).
    void PostDrain(bool first = false);

    IPoster& poster_;
    ISockListener& listener_;
    const IClock& clock_;
    std::deque<Entry> entries_;
    // The messages of the SslFailed entries, oldest first.
    std::deque<std::string> sslFailures_;
    // The frames not handed out: from storeHead_ to the end, one after the
    // other. Handed out by copy, so the store may move at any push.
    ByteBuffer store_;
    std::size_t storeHead_ = 0;
    // A block to lend frames in, kept from the last drain for the next.
    std::unique_ptr<TData> spareBlock_;
    int drainsPosted_ = 0;  // posted drains not run yet
    bool collecting_ = false;
    bool unfinished_ = false;  // a handler's work waits for its next step
    int running_ = 0;              // drains on the stack
    std::uint64_t turns_ = 0;      // loop turns (and socket callbacks) seen
    std::uint64_t handlerTurn_ = 0;  // turns_ when the innermost handler began
    std::function<void()> drained_;
    std::function<void()> betweenEntries_;
    // Posted drains hold it weakly: a drain that outlives the queue does nothing.
    std::shared_ptr<SocketEventQueue*> self_;
};
