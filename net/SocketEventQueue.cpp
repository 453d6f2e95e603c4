#include "net/SocketEventQueue.h"

#include "platform/EventHookup.h"

SocketEventQueue::SocketEventQueue(IPoster& poster, ISockListener& listener)
    : poster_(poster), listener_(listener), self_(std::make_shared<SocketEventQueue*>(this)) {}

SocketEventQueue::~SocketEventQueue() = default;

void SocketEventQueue::PushEvent(int code, std::unique_ptr<TData> frame) {
    Push({Kind::Event, code, std::move(frame)});
}

void SocketEventQueue::PushLookupFailed() { Push({Kind::LookupFailed, 0, nullptr}); }

void SocketEventQueue::PushProxyFailed(int code) { Push({Kind::ProxyFailed, code, nullptr}); }

void SocketEventQueue::Push(Entry entry) {
    entries_.push_back(std::move(entry));
    if (!drainPosted_) PostDrain();
}

void SocketEventQueue::PostDrain() {
    drainPosted_ = true;
    poster_.Post([self = std::weak_ptr<SocketEventQueue*>(self_)] {
        // No strong hold across the drain: a handler may destroy the queue,
        // and the drain must then see it gone.
        SocketEventQueue* queue = nullptr;
        if (const auto alive = self.lock()) queue = *alive;
        if (!queue) return;
        queue->drainPosted_ = false;
        queue->Drain();
    });
}

void SocketEventQueue::Drain() {
    std::weak_ptr<SocketEventQueue*> alive = self_;
    while (!entries_.empty()) {
        Entry entry = std::move(entries_.front());
        entries_.pop_front();
        // A nested loop inside the handler must find the rest waiting.
        if (!entries_.empty() && !drainPosted_) PostDrain();
        switch (entry.kind) {
        case Kind::Event: listener_.SockEvent(entry.code, std::move(entry.frame)); break;
        case Kind::LookupFailed: listener_.SockLookupFailed(); break;
        case Kind::ProxyFailed: listener_.SockProxyFailed(entry.code); break;
        }
        // The handler may have destroyed the connection and this queue.
        if (alive.expired()) return;
    }
}
