#pragma once
// Socket failures in the terms the system log has always used: the errno of a
// failed call becomes its Windows Sockets code, and SocketErrorText gives the
// name of the call and the text for a code.
#include <string>

//! The calls a socket failure is reported for (the first argument of
//! SocketErrorText). The names are those the log has always shown.
enum SockFunction : int {
    SfStartup = 0,          // "WSAStartUp()"
    SfCleanup = 1,          // "WSACleanUp()"
    SfLookupStart = 2,      // "WSAAsyncGetHostByName()"
    SfLookupMessage = 3,    // "WSAAsyncGetHostByName() message"
    SfSelect = 4,           // "WSAAsyncSelect()": a connect that ended with an error
    SfSelectMessage = 5,    // "WSAAsyncSelect() message with the event ..."
    SfSocket = 6,           // "socket()"
    SfCloseSocket = 7,      // "closesocket()"
    SfConnect = 8,          // "connect()"
    SfSend = 9,             // "send()"
    SfRecv = 10,            // "recv()"
};

//! Event numbers of SfSelectMessage.
enum SockSelectEvent : int { FdRead = 1, FdWrite = 2, FdOob = 4, FdAccept = 8, FdConnect = 16, FdClose = 32 };

// The Windows Sockets codes the connection itself looks at.
inline constexpr int WsaEWouldBlock = 10035;
inline constexpr int WsaEConnRefused = 10061;

//! The Windows Sockets code of an errno: EINPROGRESS and EAGAIN are
//! WSAEWOULDBLOCK (10035), ECONNRESET and EPIPE WSAECONNRESET (10054), and so
//! on. An errno without a counterpart comes back unchanged (all of them are
//! far below 10000), so the log shows "Undefined error <errno>".
int WsaErrorFromErrno(int error);

//! The Windows Sockets code of a getaddrinfo failure; EAI_SYSTEM gives the
//! code of `systemErrno`. Failures without a counterpart give 11003
//! (WSANO_RECOVERY).
int WsaErrorFromLookup(int gaiError, int systemErrno);

//! The text for a code of a call, and the call's name in `functionName`:
//! the call's own texts first, then the common ones, else
//! "Undefined error <code>". Code 0 stands for the current errno. Function
//! SfSelectMessage takes the event number, names it in the function name and
//! raises Exception for an event that is not one of SockSelectEvent.
std::string SocketErrorText(int function, int code, int event, std::string& functionName);
