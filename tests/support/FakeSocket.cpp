/*
 * Plays the socket calls from scripts: Connect, Send, Recv and Close take the front answer of
 * their queue, or a default when it is empty. The set of open descriptors ties the calls together,
 * as Send, Recv and PendingError answer EBADF for a number that is not in it. Connect does not
 * look at that set.
 */
#include "tests/support/FakeSocket.h"

#include <cerrno>
#include <cstring>

namespace testenv {

SysResult FakeSocket::Create() {
    if (createError != 0) return {-1, createError};
    const int fd = nextFd++;
    created.push_back(fd);
    open.insert(fd);
    return {fd, 0};
}

SysResult FakeSocket::Connect(int fd, std::uint32_t address, std::uint16_t port) {
    connects.push_back({fd, address, port});
    if (connectAnswers.empty()) return {-1, EINPROGRESS};
    const SysResult r = connectAnswers.front();
    connectAnswers.pop_front();
    return r;
}

SysResult FakeSocket::Send(int fd, const void* bytes, std::size_t n) {
    ++sendCalls;
    if (!open.count(fd)) return {-1, EBADF};
    std::size_t take = n;
    if (!sendAnswers.empty()) {
        const SysResult r = sendAnswers.front();
        sendAnswers.pop_front();
        if (r.Failed()) return r;
        // The script can shorten a write but not stretch it: for 10 bytes, a value of 3 takes 3
        // and a value of 20 takes 10.
        take = std::min<std::size_t>(n, static_cast<std::size_t>(r.value));
    }
    sent.append(static_cast<const char*>(bytes), take);
    return {static_cast<long>(take), 0};
}

SysResult FakeSocket::Recv(int fd, void* bytes, std::size_t n) {
    ++recvCalls;
    if (!open.count(fd)) return {-1, EBADF};
    if (incoming.empty()) return {-1, EAGAIN};
    Incoming& next = incoming.front();
    // The error goes first: an entry with both an error and bytes loses its bytes.
    if (next.error != 0) {
        const int error = next.error;
        incoming.pop_front();
        return {-1, error};
    }
    if (next.bytes.empty()) {
        incoming.pop_front();
        return {0, 0};
    }
    // With 10 bytes queued and room for 4, three calls give 4, 4 and 2. One call does not join two
    // entries.
    const std::size_t take = std::min(n, next.bytes.size());
    std::memcpy(bytes, next.bytes.data(), take);
    next.bytes.erase(0, take);
    if (next.bytes.empty()) incoming.pop_front();
    return {static_cast<long>(take), 0};
}

SysResult FakeSocket::Close(int fd) {
    closed.push_back(fd);
    // As on Linux: the descriptor is gone whatever the answer.
    const bool wasOpen = open.erase(fd) != 0;
    // An entry of 0 is used up as well, and the answer then depends on whether the descriptor was
    // open.
    if (!closeErrors.empty()) {
        const int error = closeErrors.front();
        closeErrors.pop_front();
        if (error != 0) return {-1, error};
    }
    if (!wasOpen) return {-1, EBADF};
    return {0, 0};
}

SysResult FakeSocket::PendingError(int fd) {
    if (!open.count(fd)) return {-1, EBADF};
    return {pendingError, 0};
}

}  // namespace testenv
