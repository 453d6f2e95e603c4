#pragma once
// A session of its own in the session context in force while it lives (the
// one there before is put back at its end): the trading date and the full
// update of tests that run without a protocol. Its refresh sends nothing.
#include "core/Session.h"
#include "core/SessionContext.h"
#include "platform/Clock.h"
#include "tests/support/QuietRefreshLink.h"

namespace testenv {

class ContextSession {
public:
    ContextSession() : previous_(InstallPart(&TSessionParts::Session, &session)) {}
    ~ContextSession() { InstallPart(&TSessionParts::Session, previous_); }
    ContextSession(const ContextSession&) = delete;
    ContextSession& operator=(const ContextSession&) = delete;

    //! The refresh of a group goes out: a full update runs until its answer
    //! (EndFullUpdate).
    void StartFullUpdate(TItemGroup& group) { session.Refresh.ScheduleRefresh(group); }
    void EndFullUpdate(TItemGroup& group) { session.Refresh.FinishRefresh(group); }

    QuietRefreshLink link;
    FakeClock clock;
    TSession session{link, clock};

private:
    TSession* previous_;
};

}  // namespace testenv
