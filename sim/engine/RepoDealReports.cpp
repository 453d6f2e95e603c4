/*
 * Turns a list of deals into report text, a fixed sequence of lines per deal, in two layouts. Both
 * take the facts they share from FactsOf, which follows groups and owners through the store, and
 * append each value to one string with ReportLine. No labels are written here, so a value that is
 * absent becomes a dash or a zero rather than a skipped line. The store is only read, and deals
 * come out in the order given.
 */
#include "sim/engine/RepoDealReports.h"

#include <cmath>
#include <cstdio>

#include "sim/engine/DealReports.h"

namespace sim {

namespace {

constexpr int kRepoObligations = 22;
constexpr int kRepoObligation = 80;

// A number with its digit groups split by blanks, as the exchange writes
// volumes ("5 260.00").
std::string Grouped(double v, int decimals) {
    // The sign is taken off before grouping so that it is not counted as a digit: -5260 with 2
    // decimals becomes "5260.00", then "5 260", then "-5 260.00".
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, std::fabs(v));
    std::string digits = b;
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    // Works from the right, so an insertion does not move the places still to come: "1234567" gets
    // a blank at 4, then at 1, giving "1 234 567".
    for (std::size_t at = whole.size(); at > 3; at -= 3) whole.insert(at - 3, " ");
    // With 0 decimals there is no point to find, and substr(npos) would throw, hence the test.
    return (v < 0 ? "-" : "") + whole + (point == std::string::npos ? "" : digits.substr(point));
}

std::string Fixed(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// The obligation whose opening or closing deal of the instrument the deal is.
const Object* ObligationOf(const Store& store, const Object& deal, std::uint32_t instrument) {
    const std::int64_t serial = deal.Int("Serial");
    // Walks the store's groups anew on each call, once per deal of the repo layout that has an
    // instrument; the first match wins.
    for (const auto& [gid, group] : store.Groups()) {
        if (group.wnd != kRepoObligations) continue;
        for (std::uint32_t id : group.members) {
            const Object* o = store.Find(id);
            if (o && o->Type() == kRepoObligation && o->Int("InstrumentId") == instrument &&
                (o->Int("OpenDealNumber") == serial || o->Int("CloseDealNumber") == serial))
                return o;
        }
    }
    return nullptr;
}

// What both layouts say of a deal.
struct DealFacts {
    // These three are borrowed from the store and may be null, so a layout tests them before use.
    const Object* account = nullptr;
    const Object* instrument = nullptr;
    const Object* market = nullptr;
    std::string status;
    // Amount, or price times quantity when Amount is zero: 101.5 times 20 gives 2030.
    double volumeOpen = 0;
};

DealFacts FactsOf(const Store& store, const Object& d) {
    DealFacts f;
    f.account = store.Find(static_cast<std::uint32_t>(d.Int("TrdAccId")));
    // The deal's group is owned by its instrument, so the owner is the way to it.
    const Group* group = store.FindGroup(d.gid);
    f.instrument = group ? store.Find(group->owner) : nullptr;
    // instrument -> group -> sector -> market, each the owner of its group
    const Object* up = f.instrument;
    // A missing group or owner ends the climb early and leaves the market null.
    for (int level = 0; up && level < 3; ++level) {
        const Group* g = store.FindGroup(up->gid);
        up = g ? store.Find(g->owner) : nullptr;
    }
    f.market = up;
    f.status = ReportStatus(d.Int("State"));
    // The deal's amount where the exchange gave one.
    f.volumeOpen = d.Real("Amount") != 0 ? d.Real("Amount") : d.Real("Price") * static_cast<double>(d.Int("Quantity"));
    return f;
}

std::string OrganOf(const Store& store, const DealFacts& f) {
    return f.account ? ReportName(store, static_cast<std::uint32_t>(f.account->Int("OrganId"))) : "-";
}

}  // namespace

std::string RepoDealReportLines(const Store& store, const std::vector<const Object*>& deals) {
    std::string out;
    auto line = [&out](const std::string& utf8) { ReportLine(out, utf8); };
    for (const Object* d : deals) {
        const DealFacts f = FactsOf(store, *d);
        const Object* obligation = f.instrument ? ObligationOf(store, *d, f.instrument->id) : nullptr;
        auto paid = [obligation](const char* field) { return obligation ? obligation->Real(field) : 0.0; };
        line(ReportDate(d->Int("Date")));
        line(ReportTime(d->Int("Time")));
        line(OrganOf(store, f));
        line(f.market ? f.market->Str("FullNameRus") : "-");
        line(std::to_string(d->Int("Serial")));
        line(f.instrument ? ReportName(store, f.instrument->id) : "-");
        line(f.account ? ReportName(store, f.account->id) : "-");
        line(d->Int("Direction") == 0 ? "Покупка" : "Продажа");
        // Leg and status share one line; the test on IsClose is the one that chooses RepoClose in
        // the other layout.
        line((d->Int("IsClose") == 1 ? "РЗ" : "РО") + f.status);
        line(Fixed(d->Real("Price"), 4));
        line(Fixed(d->Real("ClosePrice2"), 4));
        line(Grouped(static_cast<double>(d->Int("Quantity")), 0));
        line(Grouped(f.volumeOpen, 2));
        line(Grouped(d->Real("CloseVolume2"), 2));
        line(Fixed(d->Real("RepoTax"), 2));
        line(Fixed(d->Real("RiskLevel"), 2));
        line(Fixed(paid("SellerCompPaid"), 2));
        line(Fixed(paid("BuyerCompPaid"), 2));
        // These two constants hold their places: dropping them would shift the lines of the deals
        // that follow.
        line("0.00");
        line("0.00");
    }
    return out;
}

std::string AutoRepoDealReportLines(const Store& store, const std::vector<const Object*>& deals) {
    std::string out;
    auto line = [&out](const std::string& utf8) { ReportLine(out, utf8); };
    for (const Object* d : deals) {
        const DealFacts f = FactsOf(store, *d);
        const auto collateral = static_cast<std::uint32_t>(d->Int("CollInstrId"));
        line(ReportDate(d->Int("Date")));
        line(ReportTime(d->Int("Time")));
        line(OrganOf(store, f));
        line(ReportName(store, static_cast<std::uint32_t>(d->Int("OwnFirmId"))));
        line(d->Int("IsClose") == 1 ? "RepoClose" : "RepoOpen");
        line(std::to_string(d->Int("Serial")));
        line(f.account ? ReportName(store, f.account->id) : "-");
        line(Fixed(d->Real("RepoTax"), 4));
        line(Grouped(f.volumeOpen, 2));
        // The deal's own instrument stands in when CollInstrId is zero. Count and price below fall
        // back likewise, each on its own zero: KCnt 0 with Quantity 500 shows 500.
        line(collateral ? ReportName(store, collateral) : (f.instrument ? ReportName(store, f.instrument->id) : "-"));
        line(std::to_string(d->Int("KCnt") ? d->Int("KCnt") : d->Int("Quantity")));
        line(Grouped(d->Real("CloseVolume2"), 2));
        line(Fixed(d->Real("CollPrice") ? d->Real("CollPrice") : d->Real("Price"), 4));
        line(Fixed(d->Real("ClosePrice2"), 4));
        line(f.status);
    }
    return out;
}

}  // namespace sim
