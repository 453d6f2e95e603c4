// Socket failures in the log's terms: errno to Windows Sockets codes, and the
// call names and texts of SocketErrorText.
#include <gtest/gtest.h>

#include <netdb.h>

#include <cerrno>
#include <string>

#include "core/Exceptions.h"
#include "net/SocketError.h"

namespace {

// Checks the two mappings from failure numbers to Windows Sockets codes, and the lookup that turns
// a call, a code and an event into a name and a text. Two tables of cases drive most of it:
// GoogleTest runs the fixture's test body once for each row, so a case is added as a row and not
// as a new test. Plain tests cover what doesn't fit a row: lookup results with their second
// argument, an event that must raise, and a code taken from errno.
struct ErrnoCase {
    int error;
    int wsa;
};

// Empty because it only ties the row type to the suite; the test body reads its row through
// GetParam().
class ErrnoMapping : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMapping, GivesTheWindowsSocketsCode) {
    EXPECT_EQ(WsaErrorFromErrno(GetParam().error), GetParam().wsa);
}

// Several errnos share a code, so the mapping can't be turned back: EMFILE and ENFILE both give
// 10024, ECONNRESET and EPIPE both give 10054. On Linux EAGAIN and EWOULDBLOCK are the same
// number, so those two rows test one input.
INSTANTIATE_TEST_SUITE_P(
    EveryMappedErrno, ErrnoMapping,
    ::testing::Values(ErrnoCase{EINTR, 10004}, ErrnoCase{EBADF, 10009}, ErrnoCase{EACCES, 10013},
                      ErrnoCase{EFAULT, 10014}, ErrnoCase{EINVAL, 10022}, ErrnoCase{EMFILE, 10024},
                      ErrnoCase{ENFILE, 10024}, ErrnoCase{EAGAIN, 10035}, ErrnoCase{EWOULDBLOCK, 10035},
                      ErrnoCase{EINPROGRESS, 10035}, ErrnoCase{EALREADY, 10037}, ErrnoCase{ENOTSOCK, 10038},
                      ErrnoCase{EDESTADDRREQ, 10039}, ErrnoCase{EMSGSIZE, 10040}, ErrnoCase{EPROTOTYPE, 10041},
                      ErrnoCase{ENOPROTOOPT, 10042}, ErrnoCase{EPROTONOSUPPORT, 10043},
                      ErrnoCase{ESOCKTNOSUPPORT, 10044}, ErrnoCase{EOPNOTSUPP, 10045},
                      ErrnoCase{EAFNOSUPPORT, 10047}, ErrnoCase{EADDRINUSE, 10048},
                      ErrnoCase{EADDRNOTAVAIL, 10049}, ErrnoCase{ENETDOWN, 10050}, ErrnoCase{ENETUNREACH, 10051},
                      ErrnoCase{ENETRESET, 10052}, ErrnoCase{ECONNABORTED, 10053}, ErrnoCase{ECONNRESET, 10054},
                      ErrnoCase{EPIPE, 10054}, ErrnoCase{ENOBUFS, 10055}, ErrnoCase{ENOMEM, 10055},
                      ErrnoCase{EISCONN, 10056}, ErrnoCase{ENOTCONN, 10057}, ErrnoCase{ESHUTDOWN, 10058},
                      ErrnoCase{ETIMEDOUT, 10060}, ErrnoCase{ECONNREFUSED, 10061}, ErrnoCase{EHOSTDOWN, 10064},
                      ErrnoCase{EHOSTUNREACH, 10065},
                      // Without a counterpart the errno itself stays.
                      ErrnoCase{EIO, EIO}, ErrnoCase{ENOSPC, ENOSPC}));

TEST(LookupMapping, GivesTheWindowsSocketsCode) {
    // Success must stay 0 and not become an error code.
    EXPECT_EQ(WsaErrorFromLookup(0, 0), 0);
    EXPECT_EQ(WsaErrorFromLookup(EAI_NONAME, 0), 11001);
    EXPECT_EQ(WsaErrorFromLookup(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(WsaErrorFromLookup(EAI_FAIL, 0), 11003);
    // EAI_NODATA and EAI_ADDRFAMILY are GNU extensions of netdb.h and need _GNU_SOURCE, which g++
    // defines by default on Linux.
    EXPECT_EQ(WsaErrorFromLookup(EAI_NODATA, 0), 11004);
    EXPECT_EQ(WsaErrorFromLookup(EAI_ADDRFAMILY, 0), 11004);
    EXPECT_EQ(WsaErrorFromLookup(EAI_MEMORY, 0), 10055);
    // EAI_SYSTEM means that the reason is in errno, so here the second argument decides:
    // ECONNREFUSED gives 10061, the same code as in the errno table above. The other rows pass 0
    // for it.
    EXPECT_EQ(WsaErrorFromLookup(EAI_SYSTEM, ECONNREFUSED), 10061);
    EXPECT_EQ(WsaErrorFromLookup(EAI_SERVICE, 0), 11003);
}

struct TextCase {
    // The code is already a Windows Sockets number, not an errno. The event is 0 except in the
    // rows for SfSelectMessage, where it becomes part of the name.
    int function, code, event;
    const char* name;
    const char* text;
};

class ErrorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorText, NamesTheCallAndGivesTheText) {
    const TextCase& c = GetParam();
    std::string name;
    // The text is the return value and the name comes back through the last argument, so this call
    // has to run before the name is compared.
    EXPECT_EQ(SocketErrorText(c.function, c.code, c.event, name), c.text);
    EXPECT_EQ(name, c.name);
}

// The call matters as much as the code: 10022 reads as an invalid parameter for SfSelect, an
// address already bound for SfConnect, and a missing bind() for SfRecv. A text changed for one
// call must leave the others alone.
INSTANTIATE_TEST_SUITE_P(
    Tables, ErrorText,
    ::testing::Values(
        // The call's own text.
        TextCase{SfStartup, 10092, 0, "WSAStartUp()",
                 "WSAVERNOTSUPPORTED: The version of WS API support requested is not provided by this particular WinSock"},
        TextCase{SfLookupStart, 10035, 0, "WSAAsyncGetHostByName()",
                 "WSAEWOULDBLOCK: The asynchronous operation cannot be scheduled at this time"},
        TextCase{SfLookupMessage, 11001, 0, "WSAAsyncGetHostByName() message",
                 "WSAHOST_NOT_FOUND: Authoritative Answer Host not found"},
        TextCase{SfSelect, 10022, 0, "WSAAsyncSelect()", "WSAEINVAL: One of the specified parameters was invalid"},
        TextCase{SfSocket, 10055, 0, "socket()", "WSAENOBUFS: No buffer space is available. The socket cannot be created"},
        TextCase{SfCloseSocket, 10035, 0, "closesocket()",
                 "WSAEWOULDBLOCK: the socket is marked as nonblocking and the SO_LINGER is set ..."},
        TextCase{SfConnect, 10061, 0, "connect()", "WSAECONNREFUSED: The attempt to connect was forcefully rejected"},
        TextCase{SfSend, 10058, 0, "send()",
                 "WSAESHUTDOWN: The socket has been shutdown; it is not possible to send() ..."},
        TextCase{SfRecv, 10058, 0, "recv()",
                 "WSAESHUTDOWN: The socket has been shutdown; it is not possible to recv() ..."},
        // The common table where the call has no text of its own.
        TextCase{SfRecv, 10054, 0, "recv()", "WSAECONNRESET: The connection is reset by the remote side"},
        TextCase{SfSend, 10053, 0, "send()", "WSAECONNABORTED: The connection was aborted due to timeout or other failure"},
        TextCase{SfCleanup, 10093, 0, "WSACleanUp()",
                 "WSANOTINITIALISED: A successful WSAStartUp() must occur before using this API call"},
        TextCase{SfConnect, 10022, 0, "connect()", "WSAEINVAL: The socket is already bound to an address"},
        TextCase{SfRecv, 10022, 0, "recv()", "WSAEINVAL: The socket has not been bound with bind()"},
        // A refused connect is reported as a notification error: neither
        // table knows it there.
        TextCase{SfSelect, 10061, 0, "WSAAsyncSelect()", "Undefined error 10061"},
        TextCase{SfRecv, 5, 0, "recv()", "Undefined error 5"},
        TextCase{11, 10054, 0, "Unknown function", "WSAECONNRESET: The connection is reset by the remote side"},
        TextCase{-1, 1, 0, "Unknown function", "Undefined error 1"},
        // Notification messages name their event; a connect's takes the
        // connect() texts.
        TextCase{SfSelectMessage, 10061, FdConnect, "WSAAsyncSelect() message with the event FD_CONNECT",
                 "WSAECONNREFUSED: The attempt to connect was forcefully rejected"},
        TextCase{SfSelectMessage, 10061, FdRead, "WSAAsyncSelect() message with the event FD_READ",
                 "Undefined error 10061"},
        TextCase{SfSelectMessage, 10054, FdClose, "WSAAsyncSelect() message with the event FD_CLOSE",
                 "WSAECONNRESET: The connection is reset by the remote side"}));

// Being a plain TEST, this uses ErrorText only as a suite name and not as the fixture; the table's
// tests run under Tables/ErrorText.
TEST(ErrorText, SelectMessageWithAnUnknownEventRaises) {
    std::string name;
    // Code 10054 has a text when the event is FdClose, as the table shows, so it is the event that
    // makes these calls throw.
    for (int event : {0, 3, 64}) {
        EXPECT_THROW(SocketErrorText(SfSelectMessage, 10054, event, name), Exception) << event;
    }
}

TEST(ErrorText, CodeZeroIsTheCurrentErrno) {
    std::string name;
    // Set right before the call, since library calls in between may change errno. ECONNRESET
    // becomes 10054 and so finds the same text as the row that passes SfRecv and 10054.
    errno = ECONNRESET;
    EXPECT_EQ(SocketErrorText(SfRecv, 0, 0, name), "WSAECONNRESET: The connection is reset by the remote side");
}

}  // namespace
