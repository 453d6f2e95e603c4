// Operations 26 and 27 of a logged-in session, and the points of new deals
// for the sessions that watch their instrument (see Charts.h).
#include <algorithm>
#include <vector>

#include "sim/engine/Charts.h"
#include "sim/engine/Connection.h"
#include "sim/engine/Session.h"

namespace sim {

namespace {

// The same "#id" form that the connection code puts in its notes.
std::string Who(const Connection& c) { return "#" + std::to_string(c.id); }

}  // namespace

// Switches the stream first and, when it is now on, replays the existing deals through ChartPoint,
// the same way new deals take later.
void SessionProtocol::OnChartData(Connection& c, std::uint8_t, Reader& r) {
    const bool on = r.Char() != 0;
    const auto instrument = static_cast<std::uint32_t>(r.Long());
    s_.charts_.Toggle(c.id, instrument, on);
    if (!on) return;
    // The deals so far, in the order they were made.
    std::vector<const Object*> deals;
    for (const auto& [gid, group] : s_.store_.Groups()) {
        if (group.owner != instrument) continue;
        for (std::uint32_t id : group.members)
            if (const Object* o = s_.store_.Find(id); o && ChartedDeal(*o)) deals.push_back(o);
    }
    // Both sides of a trade share a Serial, so the id settles their order. With ids 1003 and 1004
    // under one Serial, 1003 draws the point and FirstSide drops 1004.
    std::sort(deals.begin(), deals.end(), [](const Object* a, const Object* b) {
        return a->Int("Serial") != b->Int("Serial") ? a->Int("Serial") < b->Int("Serial") : a->id < b->id;
    });
    for (const Object* deal : deals) s_.ChartPoint(c, instrument, *deal);
}

void SessionProtocol::OnChartHistory(Connection& c, std::uint8_t, Reader& r) {
    const auto instrument = static_cast<std::uint32_t>(r.Long());
    const std::int32_t from = r.Long();
    const std::int32_t to = r.Long();
    const Object* item = s_.store_.Find(instrument);
    double price = 0;
    // The first field with a positive price wins. Each is looked up in the type before it is read,
    // and a price left at 0 makes HistoryDays use its own base.
    for (const char* field : {"AverPrice", "OpeningPrice"})
        if (item && price <= 0 && item->def->Find(field) >= 0) price = item->Real(field);
    const std::vector<HistoryDay> days = HistoryDays(instrument, from, to, price);
    // Each day travels as an object of its own, with a fresh id.
    for (const HistoryDay& day : days)
        s_.Update(c, GrafHistLetter(s_.store_.catalogue(), s_.charts_.NextId(), s_.store_.Version(), instrument, day));
    s_.Note(Who(c) + " chart history of " + std::to_string(instrument) + ": " + std::to_string(days.size()) + " days");
}

void Server::ChartPoint(Connection& c, std::uint32_t instrument, const Object& deal) {
    // FirstSide records the serial as it tests it, so call it only when the point is really about
    // to be sent.
    if (!charts_.FirstSide(c.id, static_cast<std::uint32_t>(deal.Int("Serial")))) return;
    Update(c, GrafLetter(store_.catalogue(), charts_.NextId(), store_.Version(), instrument, deal));
}

void Server::ChartDeal(const Object& o) {
    if (!ChartedDeal(o)) return;
    const std::uint32_t instrument = DealInstrument(store_, o);
    if (!instrument) return;
    // Watchers returns a list of its own, and a closed connection stays in it until Reap forgets
    // it; hence the fresh lookup and state test for each id.
    for (int id : charts_.Watchers(instrument))
        if (Connection* c = FindOpen(id); c && c->In()) ChartPoint(*c, instrument, o);
}

}  // namespace sim
