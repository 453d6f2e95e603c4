#include "core/Session.h"

#include "core/UserKind.h"

namespace {

TSession* current = nullptr;

}  // namespace

TSession* CurrentSession() { return current; }

TSession* SetCurrentSession(TSession* session) {
    TSession* previous = current;
    current = session;
    return previous;
}

TSession::TSession(IRefreshLink& link, const IClock& clock) : Refresh(link, clock) {}

void TSession::ClearLogin() {
    State.LoggedIn = false;
    UserType = utNone;
    State.LoginNick.clear();
    User.Forget();
}
