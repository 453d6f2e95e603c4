/*
 * Turns one sent message into a stored received message for each addressee. Delivery first checks
 * the sender's rights, then resolves the addressees, builds a common set of values from the sent
 * fields, and hands one copy per user to the caller's storing function. The addressee's id travels
 * in each copy, and the filter at the end reads it back to tell whose message it is.
 */
#include "sim/engine/Messages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sim/engine/Exchange.h"
#include "sim/engine/UserKinds.h"
#include "sim/engine/Protocol.h"

namespace sim {

namespace {

constexpr int kReceivedMessage = 40;
constexpr int kFirm = 34;
constexpr std::uint32_t kFirmsGroup = 4;
constexpr std::uint32_t kUsersGroup = 5;
using namespace kinds;

// The live objects of a root group, by id.
std::vector<const Object*> Members(const Store& store, std::uint32_t gid) {
    std::vector<const Object*> out;
    const Group* g = store.FindGroup(gid);
    if (!g) return out;
    for (std::uint32_t id : g->members)
        if (const Object* o = store.Find(id)) out.push_back(o);
    // Sorting by id makes the order of delivery, and with it the copy that counts as the first,
    // independent of the order within the group.
    std::sort(out.begin(), out.end(), [](const Object* a, const Object* b) { return a->id < b->id; });
    return out;
}

bool HasField(const Object& o, std::string_view name) { return o.def->Find(name) >= 0; }

// The users a message goes to; none when its addressee is unknown.
std::vector<const Object*> Addressees(const Store& store, int kind, const std::string& nick) {
    std::vector<const Object*> users;
    const std::vector<const Object*> all = Members(store, kUsersGroup);
    // Kind 2 is every user, 1 the users of the firm with this nick, and any other kind a single
    // user by nick. An empty answer for a firm may mean an unknown firm or one without users;
    // DeliverMessage tells them apart with FirmKnown.
    if (kind == 2) {
        for (const Object* u : all)
            if (IsUserType(u->Type())) users.push_back(u);
        return users;
    }
    if (kind == 1) {
        for (const Object* f : Members(store, kFirmsGroup)) {
            if (f->Type() != kFirm || f->Str("NickName") != nick) continue;
            for (const Object* u : all)
                if (IsUserType(u->Type()) && HasField(*u, "FirmId") &&
                    static_cast<std::uint32_t>(u->Int("FirmId")) == f->id)
                    users.push_back(u);
            return users;
        }
        return users;
    }
    for (const Object* u : all)
        if (IsUserType(u->Type()) && u->Str("NickName") == nick) return {u};
    return users;
}

bool FirmKnown(const Store& store, const std::string& nick) {
    for (const Object* f : Members(store, kFirmsGroup))
        if (f->Type() == kFirm && f->Str("NickName") == nick) return true;
    return false;
}

}  // namespace

std::uint16_t DeliverMessage(const Store& store, const Requester& who, const TypeDef& sent, const Values& v,
                             std::int32_t time, const std::function<std::uint32_t(Values)>& put,
                             std::uint32_t* newId) {
    const int kind = static_cast<int>(v.Int(sent, sent.Find("Type")));
    const bool staff = who.kind == kNoUser || Staff(who.kind);
    if (kind == 2 && !staff) return kErrBroadcast;
    if (v.Int(sent, sent.Find("Modal")) != 0 && !staff) return kErrModalMessage;
    const std::string nick = v.Str(sent, sent.Find("NickName"));
    const std::vector<const Object*> users = Addressees(store, kind, nick);
    if (users.empty()) {
        if (kind == 1 && FirmKnown(store, nick)) return 0;  // a firm without users: nobody to tell
        return kind == 1 ? kErrFirmName : kErrUserName;
    }
    const TypeDef* rt = store.catalogue().Find(kReceivedMessage);
    Values rv = Catalogue::Blank(*rt);
    // Fields are matched by name, so one of the same name must be text in both classes or a number
    // in both: the received layout alone picks the array for both sides. NickName is left out
    // because it names the addressee in the sent message but the sender in the received one.
    for (std::size_t i = 0; i < rt->fields.size(); ++i) {
        const FieldDef& df = rt->fields[i];
        const int src = sent.Find(df.name);
        if (src < 0 || df.name == "NickName" || df.IsPlaceholder()) continue;
        const FieldDef& sf = sent.fields[static_cast<std::size_t>(src)];
        if (df.layout[0] == Prim::Text) rv.texts[df.slots[0]] = v.texts[sf.slots[0]];
        else rv.nums[df.slots[0]] = v.nums[sf.slots[0]];
    }
    rv.SetStr(*rt, rt->Find("NickName"), who.nick);
    rv.SetInt(*rt, rt->Find("Time"), time);
    // Say users 12, 15 and 20 get copies 101, 102 and 103: sender 15 is answered 102, and a sender
    // who is not among them 101.
    std::uint32_t first = 0, own = 0;
    for (const Object* user : users) {
        Values copy = rv;
        copy.SetInt(*rt, rt->Find("RcvdLong"), static_cast<std::int64_t>(user->id));
        const std::uint32_t id = put(std::move(copy));
        if (!first) first = id;
        if (user->id == who.userId) own = id;
    }
    if (newId) *newId = own ? own : first;
    return 0;
}

bool MessageFor(const Object& received, std::uint32_t userId) {
    const auto addressee = static_cast<std::uint32_t>(received.Int("RcvdLong"));
    return addressee == 0 || addressee == userId;
}

}  // namespace sim
