#include "net/TlsStream.h"

#include <algorithm>

namespace {

// The record layer takes at most an int at a time; a shorter count is a
// partial read or write like the socket's.
int RecordCount(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, 1u << 30)); }

}  // namespace

StreamResult TlsStream::Waiting() const {
    return {.kind = StreamResult::WouldBlock, .wantsWrite = session_.WantsWrite()};
}

StreamResult TlsStream::Handshake() { return session_.Handshake() ? StreamResult{} : Waiting(); }

StreamResult TlsStream::Read(std::uint8_t* bytes, std::size_t n) {
    const int got = session_.Read(bytes, RecordCount(n));
    if (got == Tssl_client::SslWouldBlock) return Waiting();
    return {.count = static_cast<std::size_t>(got), .more = true};
}

StreamResult TlsStream::Write(const std::uint8_t* bytes, std::size_t n) {
    const int put = session_.Write(bytes, RecordCount(n));
    if (put == Tssl_client::SslWouldBlock) return Waiting();
    return {.count = static_cast<std::size_t>(put)};
}
