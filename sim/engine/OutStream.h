#pragma once
// The bytes one connection sends, shaped by the session's output faults:
// frames that wait their time (delay), several frames to one write (merge),
// writes of a few bytes at a time (split) and a point in the stream where it
// stops, closes or resets (hold, cut).
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "sim/engine/Faults.h"
#include "sim/engine/IoLoop.h"

namespace sim {

class TlsEnd;

class OutStream {
public:
    //! Whether a frame may go straight to the bytes ready for the socket:
    //! nothing shapes the stream and no frame waits.
    bool Straight(const Faults& f) const {
        return f.mergeFrames <= 1 && f.frameDelayMs == 0 && pending_.empty() && merge_.empty();
    }
    //! A frame of that body straight to the bytes ready for the socket.
    void Append(std::string_view body);
    //! A frame's bytes through the merge and delay faults; `cutAfter` bytes
    //! into them the stream stops with `action`. Pump moves them on.
    void Shape(std::string bytes, std::optional<std::size_t> cutAfter, CutAction action, const Faults& f);
    //! Moves the frames that are due to the bytes ready; answers when the
    //! next waiting frame is due, if one waits.
    std::optional<Clock::time_point> Pump(Clock::time_point now);
    //! A held stop lifts, waiting frames are due now and gathered frames
    //! leave as they are (Pump moves them on).
    void Release(const Faults& f);
    //! Frames gathered for a merge go on as they are (through the delay).
    void EndGathering(const Faults& f);
    //! No frame waits or is being gathered.
    bool Idle() const { return pending_.empty() && merge_.empty(); }

    enum class End {
        Flushed,  // everything ready went out
        Blocked,  // the socket takes no more now
        Wait,     // a split stream waits for its next piece (until `until`)
        Cut,      // the stream reached its cut point (`cut` says what then)
        Failed,   // the socket failed (`error`)
    };
    struct Result {
        End end = End::Flushed;
        Clock::time_point until{};
        CutAction cut = CutAction::Hold;
        int error = 0;
    };
    //! Writes what is ready, as far as the socket, the split fault and the
    //! cut point let it; `writes` counts the sends.
    //! With `tls`, the pieces go through the TLS session, and its cipher
    //! bytes to the socket.
    Result WriteTo(int fd, const Faults& f, std::uint64_t& writes, TlsEnd* tls = nullptr);

    // Timers the server keeps for the stream, so that one runs at a time.
    bool pumpTimer = false;
    bool chunkTimer = false;

private:
    struct Frame {
        Clock::time_point due;
        std::string bytes;
        std::optional<std::size_t> cutAfter;
        CutAction cutAction = CutAction::Hold;
    };
    void Delay(std::string bytes, std::optional<std::size_t> cutAfter, CutAction action, const Faults& f);

    // Frames waiting for their time, frames gathered for a merge, then the
    // bytes ready for the socket.
    std::deque<Frame> pending_;
    std::string merge_;
    int mergeCount_ = 0;
    std::optional<std::size_t> mergeCut_;
    CutAction mergeCutAction_ = CutAction::Hold;
    std::string wire_;
    std::size_t wireStart_ = 0;
    std::uint64_t queued_ = 0;   // bytes ever moved to `wire_`
    std::uint64_t written_ = 0;  // bytes ever written to the socket
    std::optional<std::uint64_t> stopAt_;
    CutAction stopAction_ = CutAction::Hold;
    Clock::time_point nextChunk_{};
};

}  // namespace sim
