#pragma once
// Cuts the received byte stream of the trading connection into frames: a
// 32-bit little-endian body length, then the body. Bytes are received
// straight into the splitter's buffer (Space, then Commit); the complete
// frames of a read leave together, in order, as one run of bytes straight
// from the buffer: a read of many small frames costs one hand-over, not one
// per frame. The buffer holds one length
// word and the largest body; a length word that no frame may carry (0, 2^31
// or more, or above the largest body) stops the splitter, since the stream
// can no longer be read, and the connection is to be closed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "core/Packet.h"

class FrameSplitter {
public:
    //! Length word plus the largest body.
    static constexpr std::size_t BufferSize = FrameBlockSize;
    //! The largest body a received frame may have.
    static constexpr std::uint32_t MaxBody = PacketWriteLimit;

    enum class Status {
        Ok,        //!< every complete frame delivered; the rest waits for more bytes
        BadLength  //!< a length word no frame may carry; nothing after it is delivered
    };

    //! Receives the complete frames of one Commit: `count` frames (each its
    //! length word and body) one after the other, filling `frames` exactly.
    //! The bytes are the splitter's and valid during the call only.
    using FrameSink = std::function<void(std::span<const std::uint8_t> frames, std::size_t count)>;

    FrameSplitter();

    //! The free end of the buffer, to receive into. Never empty while the
    //! status is Ok: what is buffered is always part of one frame.
    std::span<std::uint8_t> Space();

    //! Takes n bytes received into Space(), delivers the complete frames to
    //! `sink` in one call (none when there are none), then moves what is left
    //! of an incomplete frame to the buffer's start once. A bad length word
    //! is refused as soon as its 4 bytes are in; the frames before it are
    //! delivered first. After BadLength only Clear starts again.
    Status Commit(std::size_t n, const FrameSink& sink);

    //! Forgets everything buffered; for the next connection.
    void Clear();

    //! Bytes received and not yet delivered.
    std::size_t Buffered() const { return end_ - start_; }
    //! The length word refused by the last BadLength.
    std::uint32_t BadLength() const { return badLength_; }

private:
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t start_ = 0;  // first byte not delivered
    std::size_t end_ = 0;    // one past the last byte received
    std::uint32_t badLength_ = 0;
    bool bad_ = false;
};
