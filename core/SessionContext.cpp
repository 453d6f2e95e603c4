#include "core/SessionContext.h"

#include "core/MainServices.h"
#include "core/Session.h"
#include "platform/Clock.h"

namespace {

// Until the shell is up nobody shows anything: notices go nowhere.
class SilentMainServices final : public IMainServices {
public:
    void DoChildAction(TChildAction, TItemGroup*, TItem*) override {}
    void DoChildInvalidate(int, uint32_t) override {}
    void ReshowMMQuotes(TItem&) override {}
    void OpenWindow(TItemGroup&, bool) override {}
    bool Started() const override { return false; }
    bool Hidden() const override { return true; }
    bool ActiveChild(uint32_t&) const override { return false; }
};

constinit SilentMainServices silent;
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

IMainServices& TSessionContext::SilentMainServices() { return silent; }

IClock& TSessionContext::Clock() const { return Parts.Clock ? *Parts.Clock : SystemClock(); }

std::int32_t TSessionContext::TradeDate() const { return Parts.Session ? Parts.Session->State.TradeDate : 0; }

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
