#include "net/SocketEventQueue.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/EventHookup.h"

SocketEventQueue::SocketEventQueue(IPoster& poster, ISockListener& listener, const IClock& clock)
    : poster_(poster), listener_(listener), clock_(clock), self_(std::make_shared<SocketEventQueue*>(this)) {}

SocketEventQueue::~SocketEventQueue() = default;

void SocketEventQueue::PushEvent(int code, std::unique_ptr<TData> frame) {
    Push({Kind::Event, code, std::move(frame)});
}

void SocketEventQueue::PushLookupFailed() { Push({Kind::LookupFailed, 0, nullptr}); }

void SocketEventQueue::PushProxyFailed(int code) { Push({Kind::ProxyFailed, code, nullptr}); }

void SocketEventQueue::Push(Entry entry) {
    if (entry.frame) frameBytes_ += entry.frame->Size();
    entries_.push_back(std::move(entry));
    // Somebody hands it out: the posted drain, the drain whose handler is
    // running, or the socket callback's Dispatch.
    if (drainsPosted_ > 0 || collecting_ || InHandler()) return;
    PostDrain();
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
    if (entries_.empty() || drainsPosted_ > 0) return;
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

void SocketEventQueue::Drain() {
    std::weak_ptr<SocketEventQueue*> alive = self_;
    {
        // Puts the drain depth and the outer handler's turn back on every way
        // out, unless a handler destroyed the queue.
        struct Depth {
            const std::weak_ptr<SocketEventQueue*>& alive;
            SocketEventQueue& queue;
            std::uint64_t outerTurn;
            ~Depth() {
                if (alive.expired()) return;
                --queue.running_;
                queue.handlerTurn_ = outerTurn;
            }
        } depth{alive, *this, handlerTurn_};
        ++running_;
        const std::int64_t start = clock_.MonotonicMs();
        std::size_t handed = 0;    // entries this drain handed out
        std::size_t nextLook = 1;  // the count at which the clock is read next
        while (!entries_.empty()) {
            if (handed == nextLook) {
                const std::int64_t spent = clock_.MonotonicMs() - start;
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
            ++handed;
            Entry entry = std::move(entries_.front());
            entries_.pop_front();
            if (entry.frame) frameBytes_ -= entry.frame->Size();
            // A nested loop inside the handler must find the rest waiting.
            // When nothing of ours waits in the loop, its first turn takes
            // them (LoopTurn), ahead of whatever the handler posts;
            // otherwise they go behind what waits, as posted messages would.
            if (!entries_.empty() && drainsPosted_ == 0 && poster_.Waiting() > 0) PostDrain();
            handlerTurn_ = turns_;
            switch (entry.kind) {
            case Kind::Event: listener_.SockEvent(entry.code, std::move(entry.frame)); break;
            case Kind::LookupFailed: listener_.SockLookupFailed(); break;
            case Kind::ProxyFailed: listener_.SockProxyFailed(entry.code); break;
            }
            // The handler may have destroyed the connection and this queue.
            if (alive.expired()) return;
        }
    }
    if (drained_ && !InHandler()) drained_();
}
