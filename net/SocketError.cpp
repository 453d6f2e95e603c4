/*
 * Turns the failure numbers of socket calls and name lookups into Windows Sockets codes, and those
 * codes into log text. An errno or a getaddrinfo result is first mapped to a code by one of two
 * switches; SocketErrorText then takes that code with the number of the call that failed. It
 * searches the call's own table before the shared one, because the same code reads differently
 * from call to call. The tables are constant and nothing is kept between calls; the one outside
 * input is errno, read when the code passed in is 0.
 */
#include "net/SocketError.h"

#include <netdb.h>

#include <cerrno>
#include <cstdio>

#include "core/Exceptions.h"

namespace {

// One row of a text table. The text points to a string literal, so it stays valid for the whole
// run and Find can hand it out without copying.
struct CodeText {
    int code;
    const char* text;
};

// Scans the table from the top and returns the first row with the code, so a second row with the
// same code in one table would never be reached. N is deduced from the array, so rows can be added
// without keeping a count. Null means no row matched, which SocketErrorText takes as the signal to
// look further.
template <std::size_t N>
const char* Find(const CodeText (&table)[N], int code) {
    for (const CodeText& row : table)
        if (row.code == code) return row.text;
    return nullptr;
}

const CodeText kStartup[] = {
    {10022, "WSAEINVAL: The WS version specified by the application is ..."},
    {10091, "WSASYSNOTREADY: underlying network subsystem is not ready for network communication"},
    {10092, "WSAVERNOTSUPPORTED: The version of WS API support requested is not provided by this particular WinSock"},
};
const CodeText kLookupStart[] = {
    {10035, "WSAEWOULDBLOCK: The asynchronous operation cannot be scheduled at this time"},
};
const CodeText kLookupMessage[] = {
    {10055, "WSAENOBUFS: No/insufficient buffer space is available"},
    {11001, "WSAHOST_NOT_FOUND: Authoritative Answer Host not found"},
    {11002, "WSATRY_AGAIN: Non-Authoritative Host not found, or SERVERFAIL"},
    {11003, "WSANO_RECOVERY: Non recoverable errors, FORMERR, REFUSED, NOTIMP"},
    {11004, "WSANO_DATA: Valid name, no data record of requested type"},
};
const CodeText kSelect[] = {
    {10022, "WSAEINVAL: One of the specified parameters was invalid"},
};
const CodeText kSocket[] = {
    {10041, "WSAEPROTOTYPE: The specified protocol is the wrong type for this socket"},
    {10043, "WSAEPROTONOSUPPORT: The specified protocol is not supported"},
    {10044, "WSAESOCKTNOSUPPORT: The specified socket type is not supported in this address family"},
    {10047, "WSAEAFNOTSUPPORT: The specified address family is not supported"},
    {10055, "WSAENOBUFS: No buffer space is available. The socket cannot be created"},
};
const CodeText kCloseSocket[] = {
    {10035, "WSAEWOULDBLOCK: the socket is marked as nonblocking and the SO_LINGER is set ..."},
};
const CodeText kConnect[] = {
    {10014, "WSAEFAULT: The 'namelen' argument is incorrect"},
    {10022, "WSAEINVAL: The socket is already bound to an address"},
    {10039, "WSAEDESTADDRREQ: A destination address is required"},
    {10047, "WSAEAFNOTSUPPORT: addresses in the specified family cannot be used with this socket"},
    {10048, "WSAADDRINUSE: The specified address is already in use"},
    {10049, "WSAEADDRNOTAVAIL: The specified address is not available from the local machine"},
    {10051, "WSAENETUNREACH: The network can't be reached from this host at this time"},
    {10055, "WSAENOBUFS: No buffer space is available. The socket cannot be connected"},
    {10056, "WSAEISCONN: The socket is already connected"},
    {10060, "WSAETIMEDOUT: Attempt to connect timed out without establishing a connection"},
    {10061, "WSAECONNREFUSED: The attempt to connect was forcefully rejected"},
};
const CodeText kSend[] = {
    {10013, "WSAEACCES: The requested address is a broadcast address, but the ..."},
    {10014, "WSAEFAULT: The second parameter ('buf') is not a valid part of the user address space"},
    {10040, "WSAEMSGSIZE: The socket is of type SOCK_DGRAM, and the datagram is ..."},
    {10052, "WSAENETRESET: The connection must be reset because the Windows Sockets ..."},
    {10058, "WSAESHUTDOWN: The socket has been shutdown; it is not possible to send() ..."},
};
const CodeText kRecv[] = {
    {10058, "WSAESHUTDOWN: The socket has been shutdown; it is not possible to recv() ..."},
};
// Searched after the call's own table, so a row here shows for the calls that have no row of their
// own for that code. 10022 on a connect gives "already bound to an address" from kConnect, while
// 10022 on a recv finds nothing in kRecv and gets the bind() text below.
const CodeText kCommon[] = {
    {10004, "WSAEINTR: The (blocking) call was canceled via WSACancelBlockingCall()"},
    {10022, "WSAEINVAL: The socket has not been bound with bind()"},
    {10024, "WSAEMFILE: No more file descriptors are available"},
    {10035, "WSAEWOULDBLOCK: the socket is marked as non-blocking and the requested ..."},
    {10036, "WSAEINPROGRESS: A blocking WS operation is in progress"},
    {10038, "WSAENOTSOCK: The descriptor is a file, not a socket"},
    {10045, "WSAEOPNOTSUPP: MSG_OOB was specified, but the socket is not of type ..."},
    {10050, "WSAENETDOWN: The WS implementation has detected that the ..."},
    {10053, "WSAECONNABORTED: The connection was aborted due to timeout or other failure"},
    {10054, "WSAECONNRESET: The connection is reset by the remote side"},
    {10055, "WSAENOBUFS: The WS implementation reports a buffer deadly ..."},
    {10057, "WSAENOTCONN: The socket is not connected"},
    {10093, "WSANOTINITIALISED: A successful WSAStartUp() must occur before using this API call"},
};

// Compares whole values, not bits: a combination such as FdRead | FdWrite (3) has no name and
// gives null, like any unknown number.
const char* EventName(int event) {
    switch (event) {
    case FdRead: return "FD_READ";
    case FdWrite: return "FD_WRITE";
    case FdOob: return "FD_OOB";
    case FdAccept: return "FD_ACCEPT";
    case FdConnect: return "FD_CONNECT";
    case FdClose: return "FD_CLOSE";
    default: return nullptr;
    }
}

}  // namespace

// Works on the value passed in and never reads errno itself, so callers can translate an error
// they saved earlier. On Linux, for example, 111 (ECONNREFUSED) becomes 10061.
int WsaErrorFromErrno(int error) {
    switch (error) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    // Where EAGAIN and EWOULDBLOCK are the same number, as on Linux, a second case label would not
    // compile; the preprocessor check adds it just where they differ.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    // A non-blocking connect that has merely started shares the code of "nothing fits now", so one
    // comparison with WsaEWouldBlock covers both. 10036 is not used here: its text speaks of a
    // blocking operation.
    case EINPROGRESS: return 10035;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET:
    // Writing to a connection the peer has closed gives EPIPE on Unix; joined with ECONNRESET, it
    // gets the "reset by the remote side" text of kCommon.
    case EPIPE: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    // 0 also passes through as 0, and so does a number that is already a Windows Sockets code,
    // such as 10060.
    default: return error;
    }
}

// systemErrno matters for EAI_SYSTEM alone and is ignored otherwise. The caller has to save it
// right after the failed lookup, since later calls may overwrite errno.
int WsaErrorFromLookup(int gaiError, int systemErrno) {
    switch (gaiError) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return 11004;
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: return WsaErrorFromErrno(systemErrno);
    default: return 11003;
    }
}

// The switch sets the call's name and tries its own table, leaving text null when there is no
// match; the steps after it fall back to kCommon and then to a numbered message. An unknown
// function number does not raise: it is named "Unknown function" and its code is still looked up.
std::string SocketErrorText(int function, int code, int event, std::string& functionName) {
    // Has to stay the first step: building the strings below may allocate and change errno. A
    // caller that passes 0 must likewise make no other call between the failure and this one.
    if (code == 0) code = WsaErrorFromErrno(errno);
    const char* text = nullptr;
    switch (function) {
    case SfStartup:
        functionName = "WSAStartUp()";
        text = Find(kStartup, code);
        break;
    case SfCleanup: functionName = "WSACleanUp()"; break;
    case SfLookupStart:
        functionName = "WSAAsyncGetHostByName()";
        text = Find(kLookupStart, code);
        break;
    case SfLookupMessage:
        functionName = "WSAAsyncGetHostByName() message";
        text = Find(kLookupMessage, code);
        break;
    case SfSelect:
        functionName = "WSAAsyncSelect()";
        text = Find(kSelect, code);
        break;
    case SfSelectMessage: {
        const char* name = EventName(event);
        // Raised before functionName is assigned, so the caller's string keeps its old content.
        if (!name) throw Exception("Invalid combination of AFunction and AEvent in SocketErrorText()");
        functionName = std::string("WSAAsyncSelect() message with the event ") + name;
        // The connect event reports how a connect ended, so it borrows connect()'s texts: 10061
        // gives the WSAECONNREFUSED line. With FdRead the same code skips kConnect, is not in
        // kCommon either, and ends as "Undefined error 10061".
        if (event == FdConnect) text = Find(kConnect, code);
        break;
    }
    case SfSocket:
        functionName = "socket()";
        text = Find(kSocket, code);
        break;
    case SfCloseSocket:
        functionName = "closesocket()";
        text = Find(kCloseSocket, code);
        break;
    case SfConnect:
        functionName = "connect()";
        text = Find(kConnect, code);
        break;
    case SfSend:
        functionName = "send()";
        text = Find(kSend, code);
        break;
    case SfRecv:
        functionName = "recv()";
        text = Find(kRecv, code);
        break;
    default: functionName = "Unknown function"; break;
    }
    if (!text) text = Find(kCommon, code);
    if (text) return text;
    // The fixed part takes 16 characters and a 32-bit int at most 11, so with the terminator 28 of
    // the 40 bytes are enough. The return copies the buffer into the std::string, so the local
    // array does not outlive its use.
    char undefined[40];
    std::snprintf(undefined, sizeof undefined, "Undefined error %d", code);
    return undefined;
}
