/*
 * Turns the outcome of one socket receive or send into a StreamResult, keeping no state between
 * calls.
 */
#include "net/ByteStream.h"

#include <cerrno>

namespace {

// POSIX lets the two codes differ, so both are tested.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

StreamResult PlainStream::Read(std::uint8_t* bytes, std::size_t n) {
    const SysResult r = socket_.Recv(fd_, bytes, n);
    if (r.Failed()) {
        if (WouldBlock(r.error)) return {.kind = StreamResult::WouldBlock};
        return {.kind = StreamResult::Failed, .error = r.error};
    }
    // Tested after failure; n must be above zero, or an empty read would pass for a close.
    if (r.value == 0) return {.kind = StreamResult::Closed};
    return {.count = static_cast<std::size_t>(r.value)};
}

StreamResult PlainStream::Write(const std::uint8_t* bytes, std::size_t n) {
    const SysResult r = socket_.Send(fd_, bytes, n);
    if (r.Failed()) {
        if (WouldBlock(r.error)) return {.kind = StreamResult::WouldBlock, .wantsWrite = true};
        return {.kind = StreamResult::Failed, .error = r.error};
    }
    // May be less than n: of 100 bytes with 60 taken, the caller still holds 40.
    return {.count = static_cast<std::size_t>(r.value)};
}
