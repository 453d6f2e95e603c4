#include "core/SessionContext.h"

#include "core/MainServices.h"
#include "core/MarketTables.h"
#include "core/Session.h"
#include "core/UserKind.h"

namespace {

// Before the main window is up and after it went, nobody shows anything.
constinit TNoMainWindow noWindow;

// The idle context lasts as long as the program, and its destructor never
// runs: what its lists hold when the program ends (test items, a market a
// test left) is left to the system, since the objects those items reach on
// their way out may be gone by then.
union IdleContext {
    constexpr IdleContext() : context() {}
    ~IdleContext() {}
    TSessionContext context;
};
constinit IdleContext idle;

}  // namespace

constinit TSessionContext* sessioncontext::inForce = &idle.context;

IMainServices& TSessionContext::NoMainWindow() { return noWindow; }

TSessionContext::~TSessionContext() {
    // As at the end of the program: the items go while the tables still
    // answer (the groups their items own leave them on the way), then the
    // lists, then the tables.
    if (tables_) tables_->FreeLists();
}

TMarketTables& TSessionContext::MakeMarketTables() {
    tables_.reset(new TMarketTables(*this));
    return *tables_;
}

void TSessionContext::TablesDeleter::operator()(TMarketTables* tables) const noexcept { delete tables; }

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
    sessioncontext::inForce = &context_;
}

TContextInForce::~TContextInForce() {
    sessioncontext::inForce = previous_;
}
