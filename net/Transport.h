#pragma once
// What the protocol needs of the connection it runs over: the way out for
// its frames, whether the socket stands, the connection control requests
// and the password typed for the login. The connection control implements
// it; tests record the calls (tests/support/ProtocolFakes.h). Every call
// runs on the UI thread.
#include <string>

class TData;

class ITransport {
public:
    virtual ~ITransport() = default;
    //! Sends a frame while the socket is connected (counted); otherwise the
    //! frame is dropped and the answer is false. The caller keeps its block.
    virtual bool Send(const TData& frame) = 0;
    virtual bool IsConnected() const = 0;
    //! Posts WM_CONNCONTROL with a request: 0 connect, 1 disconnect, 2 log
    //! in, 3 registered. It runs later, after what is queued.
    virtual void PostConnControl(int request) = 0;
    //! Closes the connection and connects again once its close has been
    //! handled, without asking (a refused login, an answer out of order).
    virtual void Reconnect() = 0;
    //! The password typed for this login (the password request digests it).
    virtual std::string Password() const = 0;
};
