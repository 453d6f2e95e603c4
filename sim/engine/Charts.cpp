/*
 * Keeps track of which connection watches which instrument and encodes chart data as update
 * letters. ChartStreams holds the watched instruments and the trade serials already sent, both by
 * connection number, until Forget drops them. GrafLetter and GrafHistLetter fill a blank set of
 * catalogue values and write it behind a common head. HistoryDays computes its days from the
 * arguments alone and needs no stored history.
 */
#include "sim/engine/Charts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "sim/engine/Protocol.h"
#include "sim/engine/Store.h"

namespace sim {

namespace {

constexpr int kGrafType = 99;
constexpr int kGrafHistType = 101;
constexpr std::uint32_t kGrafGroup = 16;
constexpr std::uint32_t kGrafHistGroup = 17;

std::int32_t L(std::uint32_t v) { return static_cast<std::int32_t>(v); }

using namespace std::chrono;

// The day of a packed date; none for no date of 1900..2200.
std::optional<sys_days> DaysOf(std::int32_t packed) {
    // The year sits above bit 16, the month in the next byte and the day in the lowest: 0x07E8030F
    // is 2024-03-15. A zero month or day fails ok().
    const year_month_day ymd{year{packed >> 16}, month{static_cast<unsigned>((packed >> 8) & 0xFF)},
                             day{static_cast<unsigned>(packed & 0xFF)}};
    if (!ymd.ok() || ymd.year() < year{1900} || ymd.year() > year{2200}) return std::nullopt;
    return sys_days{ymd};
}

std::int32_t Packed(sys_days d) {
    const year_month_day ymd{d};
    return static_cast<std::int32_t>(static_cast<int>(ymd.year())) << 16 |
           static_cast<std::int32_t>(static_cast<unsigned>(ymd.month())) << 8 |
           static_cast<std::int32_t>(static_cast<unsigned>(ymd.day()));
}

// Writes the head that must come before the field values: group, id, version, the create mark and
// the type.
void Begin(Writer& w, std::uint32_t gid, std::uint32_t id, std::uint32_t version, int type) {
    w.Char(kUpdate).Long(L(gid)).Long(L(id)).Long(L(version)).Char(kUpdCreate).Word(static_cast<std::uint16_t>(type));
}

}  // namespace

void ChartStreams::Toggle(int conn, std::uint32_t instrument, bool on) {
    if (on) {
        // A set, so starting the same stream twice leaves one entry.
        watched_[conn].insert(instrument);
        return;
    }
    // Uses find rather than [], so stopping a stream that never began adds no empty entry for the
    // connection.
    const auto it = watched_.find(conn);
    if (it != watched_.end()) it->second.erase(instrument);
}

void ChartStreams::Forget(int conn) {
    watched_.erase(conn);
    sent_.erase(conn);
}

bool ChartStreams::Watches(int conn, std::uint32_t instrument) const {
    const auto it = watched_.find(conn);
    return it != watched_.end() && it->second.count(instrument) != 0;
}

// Goes through every watching connection; the map's order makes the numbers come out ascending.
std::vector<int> ChartStreams::Watchers(std::uint32_t instrument) const {
    std::vector<int> conns;
    for (const auto& [conn, instruments] : watched_)
        if (instruments.count(instrument)) conns.push_back(conn);
    return conns;
}

// insert reports whether the serial was new, so test and record are one step. The first call for a
// connection also creates its set.
bool ChartStreams::FirstSide(int conn, std::uint32_t serial) { return sent_[conn].insert(serial).second; }

std::uint32_t DealInstrument(const Store& store, const Object& deal) {
    const Group* group = store.FindGroup(deal.gid);
    return group ? group->owner : 0;
}

bool ChartedDeal(const Object& o) { return o.Type() == 27 && o.Int("State") == 0; }

std::string GrafLetter(const Catalogue& catalogue, std::uint32_t id, std::uint32_t version, std::uint32_t instrument,
                       const Object& deal) {
    // The catalogue must define this type, because the result of Find is used directly.
    const TypeDef& t = *catalogue.Find(kGrafType);
    Values v = Catalogue::Blank(t);
    v.SetInt(t, t.Find("InstrumentId"), instrument);
    v.SetReal(t, t.Find("Price"), deal.Real("Price"));
    v.SetInt(t, t.Find("Volume"), deal.Int("Quantity"));
    v.SetInt(t, t.Find("Time"), deal.Int("Time"));
    Writer w;
    Begin(w, kGrafGroup, id, version, kGrafType);
    Catalogue::Write(w, t, v, t.full);
    return w.Body();
}

std::string GrafHistLetter(const Catalogue& catalogue, std::uint32_t id, std::uint32_t version,
                           std::uint32_t instrument, const HistoryDay& day) {
    const TypeDef& t = *catalogue.Find(kGrafHistType);
    Values v = Catalogue::Blank(t);
    v.SetInt(t, t.Find("InstrumentId"), instrument);
    v.SetReal(t, t.Find("High"), day.high);
    v.SetReal(t, t.Find("Low"), day.low);
    v.SetReal(t, t.Find("Open"), day.open);
    v.SetReal(t, t.Find("Close"), day.close);
    v.SetReal(t, t.Find("Average"), day.average);
    v.SetInt(t, t.Find("Volume"), day.volume);
    v.SetInt(t, t.Find("Date"), day.date);
    Writer w;
    Begin(w, kGrafHistGroup, id, version, kGrafHistType);
    Catalogue::Write(w, t, v, t.full);
    return w.Body();
}

std::vector<HistoryDay> HistoryDays(std::uint32_t instrument, std::int32_t from, std::int32_t to, double price) {
    std::vector<HistoryDay> days;
    const std::optional<sys_days> first = DaysOf(from), last = DaysOf(to);
    // An invalid or reversed period gives no days. The limit is on the difference, so at most 3661
    // calendar days are walked, both ends included.
    if (!first || !last || *last < *first || (*last - *first).count() > 3660) return days;
    const double base = price > 0 ? price : 100.0;
    for (sys_days d = *first; d <= *last; d += std::chrono::days{1}) {
        // Weekend days are skipped but still move n on, so Monday's open does not continue from
        // Friday's close.
        if (weekday{d} == Saturday || weekday{d} == Sunday) continue;
        // A made-up walk: the same instrument and day always give the same day.
        const std::int64_t n = d.time_since_epoch().count();
        // A day adds 0.2 to the phase, the same step that separates close from open below, so a
        // day's close matches the next calendar day's open. The instrument only shifts the
        // starting point.
        const double phase = static_cast<double>(n) / 5.0 + static_cast<double>(instrument % 97);
        HistoryDay h;
        h.date = Packed(d);
        // The sine keeps prices within 4% of base, rounded to two decimals. With base 100 and
        // phase 0, open is 100.00 and close 100.79; the 1% margin then makes high 101.79 and low
        // 99.00.
        h.open = std::round(base * (1.0 + 0.04 * std::sin(phase)) * 100) / 100;
        h.close = std::round(base * (1.0 + 0.04 * std::sin(phase + 0.2)) * 100) / 100;
        h.high = std::max(h.open, h.close) + std::round(base * 0.01 * 100) / 100;
        h.low = std::min(h.open, h.close) - std::round(base * 0.01 * 100) / 100;
        h.average = std::round((h.open + h.close + h.high + h.low) / 4 * 100) / 100;
        // The remainder is negative for days before 1970, so 9000 is added and the remainder taken
        // again, which keeps the volume within 1000 to 9999. For n = -1 and instrument 0, -7919
        // becomes 1081 and the volume 2081.
        h.volume = static_cast<std::uint32_t>(1000 + ((n * 7919 + instrument) % 9000 + 9000) % 9000);
        days.push_back(h);
    }
    return days;
}

}  // namespace sim
