// Numbered requests: create, change, delete and shut down, each answered by
// its number before the updates it causes go out.
#include "sim/engine/Session.h"

namespace sim {

struct SessionProtocol::Request {
    std::uint8_t oper = 0;
    std::uint32_t session = 0;
    std::uint16_t number = 0;
    std::uint32_t gid = 0;
    int type = 0;               // of the object created, changed or deleted
    std::uint32_t id = 0;       // of the object changed or deleted
    const TypeDef* def = nullptr;
    Values values;              // the object's values with the request's applied
    Mask mask;                  // the fields a change carries
};

namespace {

// Points the server's deferred updates at a list for as long as it lives.
class Deferring {
public:
    Deferring(std::vector<std::pair<int, std::string>>*& slot, std::vector<std::pair<int, std::string>>& list)
        : slot_(slot) {
        slot_ = &list;
    }
    ~Deferring() { slot_ = nullptr; }
    Deferring(const Deferring&) = delete;
    Deferring& operator=(const Deferring&) = delete;

private:
    std::vector<std::pair<int, std::string>>*& slot_;
};

}  // namespace

void SessionProtocol::Action(Connection& c, std::uint8_t oper, Reader& r) {
    Request q;
    q.oper = oper;
    bool numbered = false;
    std::uint16_t code = 0;
    try {
        q.session = static_cast<std::uint32_t>(r.Long());
        const std::uint16_t first = r.Word();
        q.number = r.Word();
        numbered = true;
        q.gid = oper == kShutDown ? 0 : static_cast<std::uint32_t>(r.Long());
        if (q.number != NextNumber(c.info.lastNumber))
            s_.Violation(c, "action " + std::to_string(q.number) + " after " + std::to_string(c.info.lastNumber));
        c.info.lastNumber = q.number;
        c.answers.ForgetBelow(first);
        ReadRequest(c, r, q);
        code = Refused(c, q);
        if (code == 0) return Carry(c, q);
    } catch (const WireError& e) {
        s_.Violation(c, e.what());
        if (!numbered) return;
        code = kErrPacket;
    }
    s_.Answer(c, q.number, code);
}

void SessionProtocol::ReadRequest(Connection&, Reader& r, Request& q) {
    if (q.oper == kCreateRequest) {
        q.type = r.Word();
        q.def = s_.store_.catalogue().Find(q.type);
        if (q.def) {
            q.values = Catalogue::Blank(*q.def);
            Catalogue::Read(r, *q.def, q.values, q.def->FlagMask(kInCreate));
        }
    } else if (q.oper == kChangeRequest || q.oper == kDeleteRequest) {
        q.id = static_cast<std::uint32_t>(r.Long());
        const Object* o = s_.store_.Find(q.id);
        if (o) q.type = o->Type();
        if (q.oper != kChangeRequest) return;
        q.mask = r.MaskField();
        if (!o) return;
        q.def = o->def;
        q.values = o->values;
        Catalogue::Read(r, *q.def, q.values, q.mask);
    }
}

std::uint16_t SessionProtocol::Refused(Connection& c, const Request& q) {
    if (q.session != c.info.sessionId) {
        s_.Violation(c, "action with session id " + std::to_string(q.session));
        return kErrPacket;
    }
    return TakeRefusal(c.faults, q.oper, q.type, q.gid).value_or(0);
}

void SessionProtocol::Carry(Connection& c, Request& q) {
    // The answer goes out before the updates the request causes: the object
    // arrives as an ordinary update after its answer.
    std::vector<std::pair<int, std::string>> updates;
    std::uint16_t code = 0;
    {
        const Deferring deferring(s_.deferred_, updates);
        try {
            code = Run(c, q);
        } catch (const StoreError& e) {
            s_.Note("#" + std::to_string(c.id) + " request failed: " + e.what());
            code = kErrInvalidOper;
        }
    }
    s_.Answer(c, q.number, code);
    for (auto& [connId, body] : updates)
        if (Connection* to = s_.Find(connId)) s_.Emit(*to, body);
}

std::uint16_t SessionProtocol::Run(Connection& c, Request& q) {
    const Requester who{c.info.userId, c.info.nick, c.firmId, c.kind, c.organId};
    Exchange& ex = s_.exchange_;
    switch (q.oper) {
    case kCreateRequest:
        if (!q.def) return kErrInvalidType;
        return ex.Create(who, q.type, q.gid, std::move(q.values), nullptr);
    case kChangeRequest:
        if (!s_.store_.FindGroup(q.gid)) return kErrWrongGid;
        if (!q.def) return kErrWrongId;
        if (const std::uint16_t code = ex.Change(who, q.gid, q.id, q.values, q.mask)) return code;
        PasswordChanged(who, q);
        return 0;
    case kDeleteRequest: return ex.Delete(who, q.gid, q.id);
    case kShutDown: s_.Note("#" + std::to_string(c.id) + " asked the server to shut down"); return 0;
    default: return 0;
    }
}

void SessionProtocol::PasswordChanged(const Requester& who, const Request& q) {
    const int digest = q.def->Find("PwdDigestLo");
    if (digest < 0 || !q.mask.Get(digest)) return;
    // A user who sets his own password has one of his own; a password set
    // by someone else is an initial one, to be changed at the next login.
    const auto auth = s_.auth_.find(q.id);
    if (auth != s_.auth_.end()) auth->second.passwordSet = who.userId == q.id;
}

}  // namespace sim
