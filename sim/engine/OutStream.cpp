/*
 * Frames enter in one of two ways: Append puts them straight into wire_, while Shape passes them
 * through the merge buffer and the queue pending_, from which Pump moves the due ones into wire_.
 * WriteTo then sends wire_ piece by piece. queued_, written_ and stopAt_ are positions counted
 * from the start of the stream, so a cut stays in place however the bytes are split or wire_ is
 * compacted. Append overtakes whatever waits, so it may be used only while Straight holds.
 */
#include "sim/engine/OutStream.h"

#include "sim/engine/Tls.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace sim {

void OutStream::Append(std::string_view body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    // The length goes out lowest byte first and does not count itself: a body of 300 bytes starts
    // with 2C 01 00 00.
    const char length[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                            static_cast<char>(n >> 24)};
    wire_.append(length, sizeof length);
    wire_.append(body);
    queued_ += body.size() + sizeof length;
}

void OutStream::Shape(std::string bytes, std::optional<std::size_t> cutAfter, CutAction action, const Faults& f) {
    if (f.mergeFrames > 1) {
        if (cutAfter && !mergeCut_) {
            // The cut becomes an offset into the merged bytes, and the first one wins: after a
            // frame of 10 bytes, a cut 5 bytes into the second is kept as 15.
            mergeCut_ = merge_.size() + *cutAfter;
            mergeCutAction_ = action;
        }
        merge_ += bytes;
        if (++mergeCount_ < f.mergeFrames) return;
        bytes = std::move(merge_);
        cutAfter = mergeCut_;
        action = mergeCutAction_;
        merge_.clear();
        mergeCount_ = 0;
        mergeCut_.reset();
    }
    Delay(std::move(bytes), cutAfter, action, f);
}

void OutStream::Delay(std::string bytes, std::optional<std::size_t> cutAfter, CutAction action, const Faults& f) {
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(f.frameDelayMs);
    // A frame is never due before the one ahead of it, even if the delay was lowered meanwhile.
    // This keeps the order and lets Pump look at the front alone.
    if (!pending_.empty()) due = std::max(due, pending_.back().due);
    pending_.push_back(Frame{due, std::move(bytes), cutAfter, action});
}

std::optional<Clock::time_point> OutStream::Pump(Clock::time_point now) {
    while (!pending_.empty() && pending_.front().due <= now) {
        Frame& f = pending_.front();
        if (f.cutAfter) {
            // Taken before queued_ grows, so it counts from the frame's first byte: with 100 bytes
            // queued, a cut after 5 stops at 105.
            stopAt_ = queued_ + *f.cutAfter;
            stopAction_ = f.cutAction;
        }
        wire_ += f.bytes;
        queued_ += f.bytes.size();
        pending_.pop_front();
    }
    if (pending_.empty()) return std::nullopt;
    return pending_.front().due;
}

void OutStream::Release(const Faults& f) {
    if (stopAt_ && stopAction_ == CutAction::Hold) stopAt_.reset();
    const auto now = Clock::now();
    // Done before EndGathering, so the gathered frames still get their own delay.
    for (auto& frame : pending_) frame.due = now;
    EndGathering(f);
}

void OutStream::EndGathering(const Faults& f) {
    if (merge_.empty()) return;
    std::string bytes = std::move(merge_);
    merge_.clear();
    mergeCount_ = 0;
    const auto cut = mergeCut_;
    mergeCut_.reset();
    Delay(std::move(bytes), cut, mergeCutAction_, f);
}

OutStream::Result OutStream::WriteTo(int fd, const Faults& f, std::uint64_t& writes, TlsEnd* tls) {
    for (;;) {
        if (wireStart_ >= wire_.size()) {
            wire_.clear();
            wireStart_ = 0;
            return {End::Flushed};
        }
        if (stopAt_ && written_ >= *stopAt_) return {End::Cut, {}, stopAction_};
        // The clock is read only while a split stream paces its pieces.
        const auto now = nextChunk_ == Clock::time_point{} ? nextChunk_ : Clock::now();
        if (now < nextChunk_) return {End::Wait, nextChunk_};
        std::size_t n = wire_.size() - wireStart_;
        if (f.chunkSize) n = std::min(n, f.chunkSize);
        // The check above ensures that written_ is below the cut, so this cannot wrap and n stays
        // above zero.
        if (stopAt_) n = std::min<std::size_t>(n, static_cast<std::size_t>(*stopAt_ - written_));
        ssize_t s;
        if (tls) {
            // The faults shape the plaintext: each piece is a record of its own.
            if (!tls->Write({wire_.data() + wireStart_, n})) return {End::Failed, {}, CutAction::Hold, EPROTO};
            // With TLS the plaintext is counted, which keeps written_ comparable with queued_ and
            // stopAt_.
            s = static_cast<ssize_t>(n);
        } else {
            s = ::send(fd, wire_.data() + wireStart_, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (s < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK) return {End::Blocked};
                return {End::Failed, {}, CutAction::Hold, errno};
            }
        }
        written_ += static_cast<std::uint64_t>(s);
        ++writes;
        wireStart_ += static_cast<std::size_t>(s);
        // Sent bytes are dropped only once they outweigh the rest, so each erase moves fewer bytes
        // than it frees.
        if (wireStart_ > 65536 && wireStart_ * 2 > wire_.size()) {
            wire_.erase(0, wireStart_);
            wireStart_ = 0;
        }
        if (f.chunkSize && f.chunkDelayMs) nextChunk_ = Clock::now() + std::chrono::milliseconds(f.chunkDelayMs);
        if (tls) {
            const int sent = tls->SendTo(fd);
            if (sent < 0) return {End::Failed, {}, CutAction::Hold, errno};
            if (sent == 0) return {End::Blocked};
        }
    }
}

}  // namespace sim
