// Feeds arbitrary bytes to the frame splitter as a received stream, cut into
// reads of sizes that the first byte steers. The frames delivered must be
// exactly those a plain reading of the whole stream finds, in order, each
// read's run exactly its frames; a bad length word must stop the stream where
// that reading stops, never earlier or later; and a read never finds the
// buffer without room while the stream is good.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/FrameSplitter.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Reading {
    std::vector<std::string> frames;
    bool bad = false;
    std::size_t badAt = 0;  // stream offset just past the bad length word
};

// The whole stream read frame by frame, the obvious way.
Reading ReadPlainly(const std::uint8_t* data, std::size_t size) {
    Reading r;
    std::size_t at = 0;
    while (size - at >= 4) {
        std::uint32_t length;
        std::memcpy(&length, data + at, 4);
        if (length == 0 || length > FrameSplitter::MaxBody) {
            r.bad = true;
            r.badAt = at + 4;
            break;
        }
        if (size - at - 4 < length) break;
        r.frames.emplace_back(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t steer = data[0];
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;
    const Reading expected = ReadPlainly(stream, length);

    static FrameSplitter splitter;
    splitter.Clear();
    std::vector<std::string> got;
    std::size_t at = 0;
    bool bad = false;
    for (std::size_t read = 0; at < length; ++read) {
        const std::span<std::uint8_t> space = splitter.Space();
        Check(!space.empty());
        // Reads of 1 to 64 bytes, now and then one as large as fits.
        std::size_t n = 1 + (steer * 31u + read * 17u) % 64u;
        if ((steer + read) % 7 == 0) n = space.size();
        n = std::min({n, space.size(), length - at});
        std::memcpy(space.data(), stream + at, n);
        at += n;
        const auto status = splitter.Commit(n, [&](std::span<const std::uint8_t> frames, std::size_t count) {
            Check(count > 0);
            std::size_t in = 0;
            for (std::size_t i = 0; i < count; ++i) {
                Check(frames.size() - in >= 4);
                std::uint32_t word;
                std::memcpy(&word, frames.data() + in, 4);
                Check(frames.size() - in - 4 >= word);
                got.emplace_back(reinterpret_cast<const char*>(frames.data() + in + 4), word);
                in += 4 + word;
            }
            Check(in == frames.size());
        });
        if (status == FrameSplitter::Status::BadLength) {
            bad = true;
            // Refused in the read that completed the bad word.
            Check(expected.bad && at >= expected.badAt && at - n < expected.badAt);
            std::uint32_t word;
            std::memcpy(&word, stream + expected.badAt - 4, 4);
            Check(splitter.BadLength() == word);
            Check(splitter.Space().empty());
            break;
        }
    }
    Check(bad == expected.bad);
    Check(got == expected.frames);
    if (!bad) {
        std::size_t used = 0;
        for (const std::string& f : got) used += 4 + f.size();
        Check(splitter.Buffered() == length - used);
    }
    return 0;
}
