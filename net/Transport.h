#pragma once
// What the protocol needs of the connection it runs over: the way out for
// its frames, whether the socket stands, the connection control requests
// and the password typed for the login. The connection control implements
// it; tests record the calls (tests/support/ProtocolFakes.h). Every call
// runs on the UI thread.
#include <string>

#include "net/KeyFiles.h"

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
    //! handled, without asking (an answer out of order).
    virtual void Reconnect() = 0;
    //! The server refused the login: the nick and password it was given are
    //! not kept for a reconnection, the login dialog comes back saying so,
    //! and the connection is made again as Reconnect makes it.
    virtual void LoginRefused() = 0;
    //! The login cannot go on for a reason every attempt would meet again
    //! (the files of the login cannot be stored): the user is told
    //! `words`, the connection closed, and nothing reconnects by itself
    //! until the user connects.
    virtual void LoginCannotGoOn(const std::string& words) = 0;
    //! Shows the welcome box of a user who still has the initial password
    //! (modal: letters are handled while it is up). False when the
    //! connection it was shown on is gone by the time the user answers it.
    virtual bool WelcomeBox() = 0;
    //! The password of the session's login (the password request digests it).
    virtual const SecretBytes& Password() const = 0;
    //! The letter being handled leaves the rest of its work for later: the
    //! protocol's ContinueLetter runs, step by step, before anything received
    //! after the letter is handled, and the event loop gets its turns between
    //! the steps.
    virtual void LetterUnfinished() = 0;
};
