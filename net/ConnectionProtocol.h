#pragma once
// The connection control's view of the protocol client: received frames go
// to its dispatch, the login and logout reach its session.
#include <cstdint>
#include <string>

class TData;

//! What the connection control needs of the protocol client and the login
//! session. TProtocol implements it; tests record the calls.
class IConnectionProtocol {
public:
    virtual ~IConnectionProtocol() = default;
    //! Handles one received frame (its body not empty) as an incoming letter.
    virtual void Dispatch(TData& frame) = 0;
    //! `LoggedIn`: the last login answer carried a user type.
    virtual bool LoggedIn() const = 0;
    //! Clears `LoggedIn` and the user kind.
    virtual void ClearLoggedIn() = 0;
    //! `LoginNick`: the nick of the last hello letter.
    virtual std::string LoginNick() const = 0;
    virtual void ClearLoginNick() = 0;
    //! `FirstUpdatePending`: the first full update after a login is running.
    virtual bool FirstUpdatePending() const = 0;
    //! `SessionKind`: 0 plain, 10 SSL requested, 1 and 2 SSL running.
    virtual int SessionKind() const = 0;
    virtual void SetSessionKind(int kind) = 0;
    //! Returns the group refresh to its start for a new session: no group
    //! keeps a request of the old one.
    virtual void ResetGroupRefresh() = 0;
    //! The hello letter (`TLetter::ProcHello`); sets `LoginNick`.
    virtual void ProcHello(const std::string& nick) = 0;
    //! The certificate request (`TLetter::ProcBareNick`).
    virtual void ProcBareNick(const std::string& nick) = 0;
    //! Creates the standard root groups (`TRootGroups::CreateStandard`).
    virtual void CreateStandard() = 0;
    //! Deletes every item group (`TRootGroups::Clear`).
    virtual void ClearRootGroups() = 0;
    //! The monotonic milliseconds at which the oldest refresh request of
    //! this login that the server has not echoed yet was sent; -1 when the
    //! server has echoed every one.
    virtual std::int64_t UnansweredRefreshSinceMs() const = 0;
    //! A step of the rest of a letter that left its work unfinished
    //! (ITransport::LetterUnfinished); true while more of it is left.
    virtual bool ContinueLetter() = 0;
};
