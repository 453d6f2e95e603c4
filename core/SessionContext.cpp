#include "core/SessionContext.h"

#include "core/MainServices.h"
#include "core/Session.h"
#include "core/UserKind.h"
#include "platform/Clock.h"

namespace {

// Before the main window is up and after it went, nobody shows anything.
constinit TNoMainWindow noWindow;
constinit TSessionContext idle;

// The program's parts pass from one context to another.
void HandOn(const TSessionParts& from, TSessionParts& to) {
    to.Clock = from.Clock;
    to.SystemLog = from.SystemLog;
    to.MessageBoxes = from.MessageBoxes;
    to.ProtocolLog = from.ProtocolLog;
}

}  // namespace

constinit TSessionContext* sessioncontext::inForce = &idle;

IMainServices& TSessionContext::NoMainWindow() { return noWindow; }

IClock& TSessionContext::Clock() const { return Parts.Clock ? *Parts.Clock : SystemClock(); }

std::uint8_t TSessionContext::UserType() const { return Parts.Session ? Parts.Session->State.UserType : 0; }
uint8_t UserType() { return SessionContext().UserType(); }
std::int32_t TSessionContext::TradeDate() const { return Parts.Session ? Parts.Session->State.TradeDate : 0; }
std::int32_t TSessionContext::ServerDate() const { return Parts.Session ? Parts.Session->State.ServerDate : 0; }
std::int32_t TSessionContext::ServerTime() const { return Parts.Session ? Parts.Session->State.ServerTime : 0; }

bool TSessionContext::FullUpdateRunning() const {
    return Parts.Session && Parts.Session->Refresh.FullUpdateRunning();
}

TContextInForce::TContextInForce(TSessionContext& context)
    : context_(context), previous_(sessioncontext::inForce) {
    HandOn(previous_->Parts, context_.Parts);
    sessioncontext::inForce = &context_;
}

TContextInForce::~TContextInForce() {
    HandOn(context_.Parts, previous_->Parts);
    sessioncontext::inForce = previous_;
}
