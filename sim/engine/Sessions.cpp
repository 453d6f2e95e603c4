// The trading sessions of an instrument (continuous trading 67, auctions
// 68) live in its session group; when the instrument is closed, the one
// still open ends with the closing time of day.
#include "sim/engine/Exchange.h"
#include "sim/engine/Store.h"

namespace sim {

namespace {

constexpr int kTradingSession = 67;
constexpr int kAuctionSession = 68;

}  // namespace

void Exchange::CloseSessions(Object& instrument) {
    Group* sessions = store_.SubGroup(instrument, "SessionGroup");
    if (!sessions) return;
    const std::int32_t time = now_().first;
    const std::vector<std::uint32_t> ids(sessions->members.begin(), sessions->members.end());
    for (std::uint32_t id : ids) {
        Object* session = store_.Find(id);
        if (!session || (session->Type() != kTradingSession && session->Type() != kAuctionSession)) continue;
        if (session->Int("Closed") != 0) continue;
        Values v = session->values;
        const int closed = session->Field("Closed");
        const int closeTime = session->Field("CloseTime");
        v.SetInt(*session->def, closed, 1);
        v.SetInt(*session->def, closeTime, time);
        Mask m;
        m.Set(closed);
        m.Set(closeTime);
        Set(*session, v, m);
    }
}

}  // namespace sim
