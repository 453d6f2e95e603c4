// Group refresh, the trade-account download, item requests and the super
// update: what a terminal asks for to learn the objects.
#include "sim/engine/Session.h"

namespace sim {

namespace {

constexpr std::uint32_t kTradeAccountsGroup = 19;
constexpr std::size_t kMaxSuperUpdateGroups = 30000;  // keeps the letter far below the receive buffer
// Room for the records of a trade-account letter: the body limit less its
// oper code, count and closing fields.
constexpr std::size_t kTradeAccountRoom = kMaxBodyToClient - 32;

std::int32_t L(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Writers a trade-account letter is built with.
struct Records {
    Writer records, account, positions, one;
};

// One trade account with the positions that fit the letter's room, as a
// record of letter 34 in `w.account`. Answers the positions left out.
int TradeAccountRecord(Store& store, const Object& acc, std::uint32_t gid, std::int32_t req, Records& w,
                       std::vector<std::uint32_t>& sent) {
    Writer& account = w.account;
    Writer& positions = w.positions;
    Writer& one = w.one;
    account.Clear();
    account.Long(L(gid)).Long(req).Long(L(acc.id)).Long(L(acc.version)).Word(static_cast<std::uint16_t>(acc.Type()));
    Catalogue::Write(account, *acc.def, acc.values, acc.def->full);
    sent.push_back(acc.id);
    positions.Clear();
    int m = 0, left = 0;
    if (const Group* pg = store.SubGroup(acc, "PosAccGroup")) {
        for (const auto& [v, e] : pg->byVersion) {
            if (e.deleted) continue;
            const Object& p = *store.Find(e.id);
            one.Clear();
            one.Long(0).Long(L(p.id)).Long(L(p.version)).Word(static_cast<std::uint16_t>(p.Type()));
            Catalogue::Write(one, *p.def, p.values, p.def->full);
            if (left || account.Size() + 5 + positions.Size() + one.Size() > kTradeAccountRoom) {
                ++left;
                continue;
            }
            positions.Raw(one.Body());
            sent.push_back(p.id);
            ++m;
        }
    }
    account.Long(m).Raw(positions.Body());
    return left;
}

}  // namespace

void SessionProtocol::GroupRequest(Connection& c, std::uint32_t gid, std::int32_t req, std::uint32_t stamp,
                                   bool tradeAccounts) {
    ++c.info.counters.groupRequests[gid];
    if (IsSilent(c.faults, gid)) return;
    const Group* g = c.faults.unknownGroups.count(gid) ? nullptr : s_.store_.FindGroup(gid);
    if (!g) {
        const auto errorReply = static_cast<std::uint8_t>(kErrorBit | static_cast<std::uint8_t>(kGroupRequest));
        s_.Emit(c, Writer().Char(errorReply).Long(L(gid)).Long(req).Word(kErrWrongGid).Body(), true);
        return;
    }
    // A stamp from before forgotten deletions, or from another run of the
    // server, cannot be continued.
    if (TakeRestart(c.faults, gid) || (stamp && stamp < g->horizon) || stamp > s_.store_.Version()) {
        s_.Emit(c, Writer().Char(kRefreshRestart).Long(L(gid)).Long(req).Long(0).Body(), true);
        return;
    }
    if (tradeAccounts && gid == kTradeAccountsGroup) return TradeAccounts(c, gid, req, stamp);
    const auto* e = s_.store_.After(*g, stamp);
    // What the user is not shown is passed over as if it were not there.
    while (e && !e->second.deleted && !s_.Shown(c, *s_.store_.Find(e->second.id))) e = s_.store_.After(*g, e->first);
    if (!e) {
        s_.Emit(c, Writer().Char(kRefreshEnd).Long(L(gid)).Long(req).Body(), true);
        return;
    }
    Writer& w = s_.scratch_;
    w.Clear();
    w.Char(e->second.deleted ? kRefreshDeleted : kRefreshItem).Long(L(gid)).Long(req);
    w.Long(L(e->second.id)).Long(L(e->first));
    s_.Emit(c, w.Body(), true);
}

void SessionProtocol::TradeAccounts(Connection& c, std::uint32_t gid, std::int32_t req, std::uint32_t stamp) {
    const Group& g = *s_.store_.FindGroup(gid);
    // Each account goes into the letter whole, with all its positions, or
    // waits for the next letter: the letter never grows past what the
    // terminal can receive. Only an account too big for any letter is cut
    // short (its last positions left out, noted in the transcript).
    Records w;
    std::vector<std::uint32_t> sent;
    int n = 0;
    bool more = false;
    for (auto it = g.byVersion.upper_bound(stamp); it != g.byVersion.end(); ++it) {
        if (it->second.deleted) continue;
        if (n >= static_cast<int>(s_.config_.tradeAccountsPerLetter)) {
            more = true;
            break;
        }
        const Object& acc = *s_.store_.Find(it->second.id);
        if (!s_.Shown(c, acc)) continue;
        const std::size_t first = sent.size();
        const int left = TradeAccountRecord(s_.store_, acc, gid, req, w, sent);
        if (n > 0 && w.records.Size() + w.account.Size() > kTradeAccountRoom) {
            sent.resize(first);
            more = true;
            break;
        }
        if (left)
            s_.Note("#" + std::to_string(c.id) + " trade account " + std::to_string(acc.id) + ": " +
                    std::to_string(left) + " positions left out, one letter cannot carry them");
        w.records.Raw(w.account.Body());
        ++n;
    }
    for (std::uint32_t id : sent) c.objects.insert(id);
    c.info.counters.objectsSent += sent.size();
    Writer letter;
    letter.Char(kTradeAccounts).Long(n).Raw(w.records.Body());
    if (more) letter.Char(kRefreshRestart).Long(L(gid));
    else letter.Char(kRefreshEnd).Long(L(gid)).Long(0);
    s_.Emit(c, letter.Body(), true);
}

void SessionProtocol::ItemRequest(Connection& c, std::uint32_t gid, std::uint32_t id, std::uint32_t version) {
    ++c.info.counters.itemRequests;
    const Group* g = s_.store_.FindGroup(gid);
    if (!g) {
        // The terminal holds no such group either; an update for it would
        // only raise there.
        s_.Violation(c, "item request for unknown group " + std::to_string(gid));
        return;
    }
    const Object* o = s_.store_.Find(id);
    Writer w;
    w.Char(kUpdate).Long(L(gid)).Long(L(id));
    // An object the user is not shown is answered as one that is gone.
    if (!o || o->gid != gid || !s_.Shown(c, *o)) {
        const auto t = g->tombstones.find(id);
        w.Long(L(t == g->tombstones.end() ? s_.store_.Version() : t->second)).Char(kUpdDelete);
        c.objects.erase(id);
        s_.Emit(c, w.Body());
        return;
    }
    if (version == 0) return s_.SendObject(c, *o);
    c.objects.insert(o->id);
    // A version above the object's own was never given by this run (the
    // terminal kept it from an earlier one): every field goes, as a change.
    const Mask changed = s_.Visible(*o,
                                    version == o->version  ? Mask()
                                    : version > o->version ? o->def->full
                                                           : s_.store_.ChangedAfter(*o, version),
                                    c);
    w.Long(L(o->version));
    if (changed.Empty()) {
        w.Char(kUpdVersion);
    } else {
        w.Char(kUpdChange).MaskField(changed);
        Catalogue::Write(w, *o->def, o->values, changed);
    }
    s_.Emit(c, w.Body());
}

void SessionProtocol::SuperUpdate(Connection& c, std::uint32_t stamp) {
    if (stamp > s_.store_.Version()) stamp = 0;  // from another run of the server: everything
    std::vector<const Group*> changed = s_.store_.ChangedSince(stamp);
    std::uint32_t newStamp = s_.store_.Version();
    if (changed.size() > kMaxSuperUpdateGroups) {
        changed.resize(kMaxSuperUpdateGroups);
        newStamp = changed.back()->lastChange;
    }
    Writer w;
    w.Char(kSuperUpdate).Long(L(newStamp)).Word(static_cast<std::uint16_t>(changed.size()));
    for (const Group* g : changed) w.Long(L(g->gid));
    s_.Emit(c, w.Body());
}

}  // namespace sim
