// What the sessions hear of the store's changes: a new object goes to every
// session that knows its group, a change or deletion to every session that
// holds the object. A user's credentials (the catalogue's secret fields) go
// only to that user's own sessions: everyone else gets zeros in full
// objects and nothing of them in changes.
#include "sim/engine/Membership.h"
#include "sim/engine/Messages.h"
#include "sim/engine/Session.h"

namespace sim {

namespace {

std::int32_t L(std::uint32_t v) { return static_cast<std::int32_t>(v); }

Mask Minus(Mask a, const Mask& b) {
    for (std::size_t i = 0; i < a.bytes.size(); ++i) a.bytes[i] &= static_cast<std::uint8_t>(~b.bytes[i]);
    return a;
}

bool IsStandardRoot(std::uint32_t gid) {
    for (const auto& [g, w] : Store::StandardRoots())
        if (g == gid) return true;
    return false;
}

// Letter 4 with the fields of `which` as a change, or code 0 when there
// are none.
std::string ChangeLetter(const Object& o, const Mask& which) {
    Writer w;
    w.Char(kUpdate).Long(L(o.gid)).Long(L(o.id)).Long(L(o.version));
    if (which.Empty()) {
        w.Char(kUpdVersion);
    } else {
        w.Char(kUpdChange).MaskField(which);
        Catalogue::Write(w, *o.def, o.values, which);
    }
    return w.Body();
}

}  // namespace

void Server::WriteFull(Writer& w, const Object& o, const Connection& to) const {
    if (o.def->secrets.Empty() || to.Is(o.id)) return Catalogue::Write(w, *o.def, o.values, o.def->full);
    Catalogue::Write(w, *o.def, Catalogue::WithoutSecrets(*o.def, o.values), o.def->full);
}

Mask Server::Visible(const Object& o, const Mask& fields, const Connection& to) const {
    if (o.def->secrets.Empty() || to.Is(o.id)) return fields;
    return Minus(fields, o.def->secrets);
}

bool Server::KnowsGroup(const Connection& c, std::uint32_t gid) const {
    if (IsStandardRoot(gid)) return true;
    const Group* g = store_.FindGroup(gid);
    return g && g->owner && c.objects.count(g->owner);
}

bool Server::Shown(const Connection& to, const Object& o) const {
    constexpr int kTradeAccount = 23;
    constexpr int kReceivedMessage = 40;
    if (o.Type() == kReceivedMessage) return MessageFor(o, to.info.userId);
    return o.Type() != kTradeAccount || SeesAccount(store_, o, {to.firmId, to.organId, to.kind});
}

bool Server::ShownTo(int session, const Object& o) const {
    const Connection* c = Find(session);
    return !c || Shown(*c, o);
}

void Server::SendObject(Connection& c, const Object& o) {
    Writer& w = scratch_;
    w.Clear();
    w.Char(kUpdate).Long(L(o.gid)).Long(L(o.id)).Long(L(o.version)).Char(kUpdCreate).Word(static_cast<std::uint16_t>(o.Type()));
    WriteFull(w, o, c);
    c.objects.insert(o.id);
    ++c.info.counters.objectsSent;
    Emit(c, w.Body());
}

void Server::Update(Connection& c, const std::string& body) {
    if (deferred_) deferred_->emplace_back(c.id, body);
    else Emit(c, body);
}

void Server::Created(const Object& o) {
    ChartDeal(o);
    for (auto& [id, c] : conns_) {
        if (!c->In() || !KnowsGroup(*c, o.gid) || !Shown(*c, o)) continue;
        if (!deferred_) {
            SendObject(*c, o);
            continue;
        }
        Writer w;
        w.Char(kUpdate).Long(L(o.gid)).Long(L(o.id)).Long(L(o.version)).Char(kUpdCreate).Word(static_cast<std::uint16_t>(o.Type()));
        WriteFull(w, o, *c);
        c->objects.insert(o.id);
        ++c->info.counters.objectsSent;
        deferred_->emplace_back(id, w.Body());
    }
}

void Server::Changed(const Object& o, const Mask& fields) {
    if (fields.Empty()) return;
    // Only fields the terminal reads from the server travel.
    Mask sent;
    for (int b : fields.Bits())
        if (o.def->fields[static_cast<std::size_t>(b)].flags & (kInFull | kByUpdate)) sent.Set(b);
    const Mask shown = Minus(sent, o.def->secrets);
    const std::string forAnyone = ChangeLetter(o, shown);
    std::string forOwner;
    for (auto& [id, c] : conns_) {
        if (!c->In() || !c->objects.count(o.id)) continue;
        if (shown == sent || !c->Is(o.id)) {
            Update(*c, forAnyone);
            continue;
        }
        if (forOwner.empty()) forOwner = ChangeLetter(o, sent);
        Update(*c, forOwner);
    }
}

void Server::Deleted(std::uint32_t objId, std::uint32_t gid) {
    std::uint32_t version = store_.Version();
    if (const Group* g = store_.FindGroup(gid)) {
        if (const auto t = g->tombstones.find(objId); t != g->tombstones.end()) version = t->second;
    }
    Writer w;
    w.Char(kUpdate).Long(L(gid)).Long(L(objId)).Long(L(version)).Char(kUpdDelete);
    for (auto& [id, c] : conns_)
        if (c->In() && c->objects.erase(objId)) Update(*c, w.Body());
}

}  // namespace sim
