/*
 * Builds the session around its refresh, clears a login's traces from State and User, and finds
 * the current session.
 */
#include "core/Session.h"

#include "core/SessionContext.h"
#include "core/UserKind.h"

TSession::TSession(IRefreshLink& link, const IClock& clock) : Refresh(link, clock) {}

void TSession::ClearLogin() {
    State.LoggedIn = false;
    State.UserType = utNone;
    State.LoginNick.clear();
    User.Forget();
}

TSession* CurrentSession() { return SessionContext().Session(); }
