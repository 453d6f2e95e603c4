#include "net/SocketEventQueue.h"

#include <algorithm>
#include <cstring>

#include "platform/Clock.h"
#include "platform/EventHookup.h"

SocketEventQueue::SocketEventQueue(IPoster& poster, ISockListener& listener, const IClock& clock)
    : poster_(poster), listener_(listener), clock_(clock), self_(std::make_shared<SocketEventQueue*>(this)) {}

SocketEventQueue::~SocketEventQueue() = default;

namespace {

// The store drops the frames handed out once they are this many bytes and
// at least half of it.
constexpr std::size_t CompactStoreAt = 64 * 1024;

}  // namespace

void SocketEventQueue::PushEvent(int code) { Push({Kind::Event, code, 0}); }

void SocketEventQueue::PushLookupFailed() { Push({Kind::LookupFailed, 0, 0}); }

void SocketEventQueue::PushProxyFailed(int code) { Push({Kind::ProxyFailed, code, 0}); }

void SocketEventQueue::PushSslFailed(std::string message) {
    sslFailures_.push_back(std::move(message));
    Push({Kind::SslFailed, 0, 0});
}

void SocketEventQueue::PushFrames(std::span<const std::uint8_t> frames, std::size_t count) {
    if (count == 0) return;
    if (storeHead_ == store_.Size()) {
        store_.Clear();
        storeHead_ = 0;
    } else if (storeHead_ >= CompactStoreAt && storeHead_ * 2 >= store_.Size()) {
        store_.DropFront(storeHead_);
        storeHead_ = 0;
    }
    store_.Append(frames.data(), frames.size());
    // Frames right behind frames are one run.
    if (!entries_.empty() && entries_.back().kind == Kind::Frames)
        entries_.back().frames += count;
    else
        entries_.push_back({Kind::Frames, SeFrame, count});
    Pushed();
}

void SocketEventQueue::Push(Entry entry) {
    entries_.push_back(entry);
    Pushed();
}

void SocketEventQueue::Unfinished() {
    unfinished_ = true;
    Pushed();
}

void SocketEventQueue::Pushed() {
    // Somebody hands it out: the posted drain, the drain whose handler is
    // running, or the socket callback's Dispatch.
    if (drainsPosted_ > 0 || collecting_ || InHandler()) return;
    PostDrain();
}

std::size_t SocketEventQueue::Size() const {
    std::size_t size = 0;
    for (const Entry& entry : entries_) size += entry.kind == Kind::Frames ? entry.frames : 1;
    return size;
}

TData* SocketEventQueue::TakeBlock(std::unique_ptr<TData>& block) {
    block = spareBlock_ ? std::move(spareBlock_) : std::make_unique<TData>(FrameBlockSize);
    return block.get();
}

inline TData* SocketEventQueue::LendFrame(std::unique_ptr<TData>& block) {
    TData* lent = block ? block.get() : TakeBlock(block);
    const std::uint8_t* frame = store_.Data() + storeHead_;
    std::uint32_t length;
    std::memcpy(&length, frame, 4);
    std::memcpy(lent->Bytes(), frame, length + 4u);
    storeHead_ += length + 4u;
    return lent;
}

void SocketEventQueue::PostDrain(bool first) {
    ++drainsPosted_;
    auto drain = [self = std::weak_ptr<SocketEventQueue*>(self_)] {
        // No strong hold across the drain: a handler may destroy the queue,
        // and the drain must then see it gone.
        SocketEventQueue* queue = nullptr;
        if (const auto alive = self.lock()) queue = *alive;
        if (!queue) return;
        --queue->drainsPosted_;
        ++queue->turns_;  // run by the loop: any handler below is suspended in it
        queue->Drain();
    };
    if (first)
        poster_.PostFirst(std::move(drain));
    else
        poster_.Post(std::move(drain));
}

void SocketEventQueue::Dispatch() {
    if (!WorkWaits() || drainsPosted_ > 0) return;
    // A message of the connection waiting in the loop is older than these
    // events: they go behind it.
    if (poster_.Waiting() > 0) {
        PostDrain();
        return;
    }
    Drain();
}

void SocketEventQueue::TurnWork() {
    if (!OwedToTheLoop()) return;
    // With a drain on the stack this turn belongs to a loop that one of its
    // handlers runs: the rest was owed to it.
    if (running_ > 0)
        Drain();
    else
        Dispatch();
}

bool SocketEventQueue::HandOut(std::unique_ptr<TData>& block, const std::weak_ptr<SocketEventQueue*>& alive) {
    Entry& front = entries_.front();
    const Kind kind = front.kind;
    const int code = front.code;
    TData* frame = nullptr;
    std::string failure;
    if (kind == Kind::SslFailed) {
        failure = std::move(sslFailures_.front());
        sslFailures_.pop_front();
    }
    if (kind == Kind::Frames) {
        frame = LendFrame(block);
        if (--front.frames == 0) entries_.pop_front();
    } else {
        entries_.pop_front();
    }
    // A nested loop inside the handler must find the rest waiting.
    // When nothing of ours waits in the loop, its first turn takes
    // them (LoopTurn), ahead of whatever the handler posts;
    // otherwise they go behind what waits, as posted messages would.
    if (!entries_.empty() && drainsPosted_ == 0 && poster_.Waiting() > 0) PostDrain();
    handlerTurn_ = turns_;
    switch (kind) {
    case Kind::Event:
    case Kind::Frames: listener_.SockEvent(code, frame); break;
    case Kind::LookupFailed: listener_.SockLookupFailed(); break;
    case Kind::ProxyFailed: listener_.SockProxyFailed(code); break;
    case Kind::SslFailed: listener_.SockSslFailed(failure); break;
    }
    // The handler may have destroyed the connection and this queue.
    return !alive.expired();
}

void SocketEventQueue::Drain() {
    std::weak_ptr<SocketEventQueue*> alive = self_;
    {
        // Puts the drain depth and the outer handler's turn back on every way
        // out, unless a handler destroyed the queue.
        // The drain's block goes to the next drain, or with the drain when
        // a handler destroyed the queue: a handler's frame outlives both.
        struct Depth {
            const std::weak_ptr<SocketEventQueue*>& alive;
            SocketEventQueue& queue;
            std::uint64_t outerTurn;
            std::unique_ptr<TData> block;  // the frames of this drain are lent in it
            ~Depth() {
                if (alive.expired()) return;
                --queue.running_;
                queue.handlerTurn_ = outerTurn;
                if (block && !queue.spareBlock_) queue.spareBlock_ = std::move(block);
            }
        } depth{alive, *this, handlerTurn_, nullptr};
        ++running_;
        const std::int64_t start = clock_.MonotonicMs();
        std::size_t handed = 0;    // entries (and steps) this drain handed out
        std::size_t nextLook = 1;  // the count at which the clock is read next
        while (WorkWaits()) {
            if (handed == nextLook) {
                const std::int64_t now = clock_.MonotonicMs();
                const std::int64_t spent = now - start;
                if (spent >= DrainBudgetMs) {
                    // Out of time: the loop gets its turn (paints, timers,
                    // input) and the rest follows it, still ahead of anything
                    // read later and of the connection's messages that wait,
                    // as it would have been handed out before them.
                    PostDrain(true);
                    break;
                }
                // Handlers that have not yet moved the clock on are quick:
                // as many again go before the next reading, at most
                // MaxUnclockedEntries; once it moves, every entry is clocked.
                nextLook = handed + (spent == 0 ? std::min(handed, MaxUnclockedEntries) : 1);
            }
            if (handed > 0 && betweenEntries_) betweenEntries_();
            ++handed;
            if (unfinished_) {
                // The rest of a letter goes before anything received after it.
                unfinished_ = false;
                handlerTurn_ = turns_;
                const bool more = listener_.SockContinue();
                if (alive.expired()) return;
                if (more) unfinished_ = true;
                continue;
            }
            if (!HandOut(depth.block, alive)) return;
        }
    }
    if (drained_ && !InHandler()) drained_();
}
