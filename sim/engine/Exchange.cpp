/*
 * Carries out create, change and delete requests on the objects of a trading venue, matching
 * orders and keeping quotation lines, best prices and deal statistics in step with them. A request
 * first runs through a chain of refusal checks; only then are the fields the server decides
 * stamped and the object stored. Changes to the store go through Put, Set and Remove, which also
 * tell the listener, so what observers see follows the order of those calls. Matching leads
 * through Trade to Withdraw, Requote and UpdateBest, any of which may take an order out of the
 * store; for that reason ids, groups and prices are copied first and objects are looked up again.
 * Three counters hold the last order, deal and transit numbers given out.
 */
#include "sim/engine/Exchange.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "sim/engine/AccountRules.h"
#include "sim/engine/FirmRules.h"
#include "sim/engine/Membership.h"
#include "sim/engine/Messages.h"
#include "sim/engine/ReferenceRights.h"
#include "sim/engine/RightsRules.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/TransitRules.h"
#include "sim/engine/UserRules.h"
#include "sim/engine/ValuationRules.h"

namespace sim {

namespace {

// Order state bits.
constexpr std::int64_t kOsLimit = 1;
constexpr std::int64_t kOsTrade = 2;
// The removal bits are added to the state an order had rather than replacing it, so an archived
// order still shows whether it had traded.
constexpr std::int64_t kOsUserRemoved = 8;
constexpr std::int64_t kOsOperRemoved = 16;
constexpr std::int64_t kOsSysRemoved = 32;
constexpr std::int64_t kOsDeal = 64;
constexpr std::int64_t kOsBrokRemoved = 128;
constexpr std::int64_t kOsWaitsConf = 256;
constexpr std::int64_t kOsRejectedConf = 512;

constexpr int kInstrument = 48;
constexpr int kLimitOrder = 53;
constexpr int kMarketOrder = 54;
constexpr int kDirectOrder = 55;
constexpr int kRepoOrder = 77;
constexpr int kTwoSidedOrder = 97;
constexpr int kDeal = 27;
constexpr int kRepoInfo = 80;
constexpr int kRepoKP = 110;
constexpr int kQuote = 31;
constexpr int kTradeAccount = 23;
constexpr int kMarket = 17;
constexpr int kSector = 15;
constexpr int kTransit = 82;
constexpr int kRemovedTransit = 89;
constexpr int kValuationGroup = 84;
constexpr std::uint32_t kRemovedTransitsGroup = 12;
constexpr int kSentMessage = 39;
constexpr int kReceivedMessage = 40;
constexpr std::uint32_t kMessagesGroup = 6;
constexpr int kFirmQuote = 73;
// This code and the next must stay adjacent: RequoteDirect turns a type into a row index by
// subtracting kBestQuote (74 gives 0, 75 gives 1) and creates the rows as kBestQuote + k.
constexpr int kBestQuote = 74;
constexpr int kAvgQuote = 75;
constexpr int kObligation = 95;

// The removed forms are not orders here, so storing one never moves the order counter, and a
// change to one skips the order paths. A type added to this list also needs a decision in
// RemovedFormOf.
bool IsOrder(int type) {
    return type == kLimitOrder || type == kMarketOrder || type == kDirectOrder || type == kRepoOrder || type == kTwoSidedOrder;
}

// Zero tells Withdraw that the type has no archived form, in which case the order is deleted
// without a trace in the inactive group. A two-sided order falls into that case.
int RemovedFormOf(int type) {
    switch (type) {
    case kLimitOrder: return 59;
    case kMarketOrder: return 60;
    case kDirectOrder: return 61;
    case kRepoOrder: return 78;
    default: return 0;
    }
}

// A type without the named field is passed over silently. That lets Create stamp one list of
// fields on order types whose definitions differ; the price is that a misspelt name goes
// unnoticed.
void SetField(const TypeDef& t, Values& v, std::string_view name, std::int64_t value) {
    const int f = t.Find(name);
    if (f >= 0) v.SetInt(t, f, value);
}

// Copies every field that both types name alike.
void CopyByName(const Object& from, const TypeDef& to, Values& into) {
    // The layouts must be equal because the parts are copied pairwise through the slots of both
    // definitions, with texts and numbers kept in separate arrays. A field that fails the test
    // keeps what the target already held, which for the callers here is the blank value.
    for (std::size_t i = 0; i < to.fields.size(); ++i) {
        const FieldDef& f = to.fields[i];
        if (f.IsPlaceholder() || f.IsGroupLink()) continue;
        const int src = from.def->Find(f.name);
        if (src < 0 || from.def->fields[src].layout != f.layout) continue;
        const FieldDef& sf = from.def->fields[src];
        for (std::size_t k = 0; k < f.layout.size(); ++k) {
            if (f.layout[k] == Prim::Text) into.texts[f.slots[k]] = from.values.texts[sf.slots[k]];
            else into.nums[f.slots[k]] = from.values.nums[sf.slots[k]];
        }
    }
}

// An order that trades: a rest, not removed, not waiting for its
// confirmation and not refused by the confirming user.
bool Live(const Object& order) {
    // The deal bit is left out on purpose of this mask, since a partly filled order goes on
    // trading. A limit order with State 1 | 64 = 65 and a rest of 6 is live; one with 1 | 256 =
    // 257 is not, whatever its rest.
    constexpr std::int64_t dead =
        kOsUserRemoved | kOsOperRemoved | kOsSysRemoved | kOsBrokRemoved | kOsWaitsConf | kOsRejectedConf;
    return order.Int("RestQuantity") > 0 && (order.Int("State") & dead) == 0;
}

// Prices are doubles, so two orders at one level may differ in the last digits. This tolerance
// decides what counts as one level for quotation lines, best prices and matching alike, and the
// literal 1e-9 comparisons further down have to agree with it.
bool SamePrice(double a, double b) { return std::fabs(a - b) < 1e-9; }

bool IsTransit(int type) { return type == kTransit || type == kRemovedTransit; }

Member MemberOf(const Requester& who) { return {who.firmId, who.organId, who.kind}; }

// Bits are counted from the high end of each byte: bit 9 lies in byte 1 under 0x80 >> 1 = 0x40.
// The mask is taken by value, so the caller's copy keeps the bit.
Mask Without(Mask m, int bit) {
    m.bytes[static_cast<std::size_t>(bit / 8)] &= static_cast<std::uint8_t>(~(0x80 >> (bit % 8)));
    return m;
}

// The state a pause or a resumption moves a trading state to, 0 for none.
std::int64_t PausedState(std::int64_t s) {
    // Three states share the paused state 21, so the way back is not exact: an instrument paused
    // in 25 or 26 resumes in 18.
    switch (s) {
    case 3: return 5;
    case 27: return 28;
    case 18:
    case 25:
    case 26: return 21;
    case 19: return 22;
    case 20: return 23;
    default: return 0;
    }
}

// Zero for a state that is not a paused one makes SetState do nothing, so resuming a whole market
// leaves its running instruments alone.
std::int64_t ResumedState(std::int64_t s) {
    switch (s) {
    case 5: return 3;
    case 28: return 27;
    case 21: return 18;
    case 22: return 19;
    case 23: return 20;
    default: return 0;
    }
}

}  // namespace

Exchange::Exchange(Store& store, StoreListener& listener, Now now)
    : store_(store), listener_(listener), now_(std::move(now)) {}

// The counters rise to the highest number seen, so an object stored with a number of its own
// pushes them forward and the next request cannot be given the same one. For an order numbered by
// Create the maximum changes nothing. The listener hears of the object once the store holds it.
Object& Exchange::Put(int type, std::uint32_t gid, Values values, std::uint32_t id) {
    Object& o = store_.Create(type, gid, std::move(values), id);
    if (IsOrder(type)) orderNumber_ = std::max(orderNumber_, static_cast<std::uint32_t>(o.Int("Number")));
    if (type == kDeal) dealNumber_ = std::max(dealNumber_, static_cast<std::uint32_t>(o.Int("Serial")));
    if (IsTransit(type)) transitNumber_ = std::max(transitNumber_, static_cast<std::uint32_t>(o.Int("Number")));
    listener_.Created(o);
    return o;
}

// The check for State 1 sits here, not in the callers, so that sessions are closed whether the
// state came from a direct change or from a market or sector command through SetState.
Mask Exchange::Set(Object& o, const Values& values, const Mask& mask) {
    const Mask changed = store_.Change(o, values, mask);
    listener_.Changed(o, changed);
    if (o.Type() == kInstrument && changed.Get(o.Field("State")) && o.Int("State") == 1) CloseSessions(o);
    return changed;
}

// An unknown id is ignored, which allows a caller to pass one that has already gone. The group is
// read before the deletion because the listener needs it and the object can no longer be asked.
// References to the object must not be used after this call.
void Exchange::Remove(std::uint32_t id) {
    const Object* o = store_.Find(id);
    if (!o) return;
    const std::uint32_t gid = o->gid;
    store_.Delete(id);
    listener_.Deleted(id, gid);
}

// The refusals come before any number is drawn, so a refused order or transit order leaves no gap
// in the sequence. The first check that objects decides the error code, which makes their order
// part of the behaviour; 0 means success.
std::uint16_t Exchange::Create(const Requester& who, int type, std::uint32_t gid, Values v, std::uint32_t* newId) {
    const TypeDef* t = store_.catalogue().Find(type);
    if (!t) return kErrInvalidType;
    const Group* g = store_.FindGroup(gid);
    if (!g) return kErrWrongGid;
    // An object may only enter a group of its own type's wnd. Types with 30 in a group with 15 are
    // the single pairing let through besides equal values.
    if (t->wnd != g->wnd && !(t->wnd == 30 && g->wnd == 15)) return kErrWrongGid;
    // The clock is read once, so that the time and date stamped on the object belong to the same
    // moment.
    const auto [time, date] = now_();
    if (const std::uint16_t refused = ReferenceRefusal(who, type, kCreateRequest)) return refused;
    if (const std::uint16_t refused = AccountRefusal(store_, who, *t, v)) return refused;
    if (const std::uint16_t refused = NewUserRefusal(store_, who, *t, v)) return refused;
    if (IsUserType(type)) StampRegistration(*t, v, time, date);
    if (const std::uint16_t refused = MemberCreateRefusal(store_, who, *t, v)) return refused;
    if (const std::uint16_t refused = RightsRefusal(store_, who, type, gid, &v)) return refused;
    if (const std::uint16_t refused = QuoteRights(who, nullptr, type, &v, kCreateRequest)) return refused;
    if (type == kValuationGroup)
        if (const std::uint16_t refused =
                ValuationGroupRefusal(store_, static_cast<std::uint32_t>(v.Int(*t, t->Find("SectorId"))),
                                      static_cast<std::uint32_t>(v.Int(*t, t->Find("GroupId")))))
            return refused;
    if (type == kFirmQuote) {
        SetField(*t, v, "RegTime", time);
        SetField(*t, v, "RegDate", date);
    }

    // A message leaves here and never reaches the common Put below. The callback lets
    // DeliverMessage store received copies through Put, so that the listener is told of them like
    // of any other object.
    if (type == kSentMessage) {
        return DeliverMessage(
            store_, who, *t, v, time,
            [this](Values rv) { return Put(kReceivedMessage, kMessagesGroup, std::move(rv)).id; }, newId);
    }

    if (IsOrder(type)) {
        // Orders live in a group owned by an instrument. Later steps reach the instrument from the
        // group alone, so an order anywhere else could be neither checked nor traded.
        const Object* instr = store_.OwnerOf(gid);
        if (!instr || instr->Type() != kInstrument) return kErrWrongGid;
        const int qty = t->Find("Quantity");
        // Tested for every order type, because OrderRules below sees only limit and market orders.
        // A zero quantity would also produce an order that is never live.
        if (v.Int(*t, qty) <= 0) return kErrWrongVolumeLot;
        if (type == kLimitOrder || type == kMarketOrder) {
            // On an instrument in state 12 a limit order with VolContr of exactly -1 is a
            // withdrawal request. It creates nothing and leaves newId untouched, and it must be
            // caught before OrderRules, which would judge it as a new order.
            if (type == kLimitOrder && v.Real(*t, t->Find("VolContr")) == -1 && instr->Int("State") == 12)
                return WithdrawByVolume(who, gid, *t, v);
            if (const std::uint16_t refused = OrderRules(*instr, *t, v)) return refused;
        }
        // Account 0 means that none was named and skips the checks; any other id has to be a trade
        // account that the requester can see.
        const auto acc = static_cast<std::uint32_t>(v.Int(*t, t->Find("TrdAccId")));
        if (acc != 0) {
            const Object* a = store_.Find(acc);
            if (!a || a->Type() != kTradeAccount) return kErrWrongTradeAccount;
            if (!SeesAccount(store_, *a, MemberOf(who))) return kErrNoAccountRights;
        }
        if (type == kDirectOrder || type == kRepoOrder)
            if (const std::uint16_t refused = AnswerRefusal(who, type, gid, *t, v)) return refused;
        // An order made of a transit order names one its firm may submit
        // (root and operators submit any).
        if (const int tran = t->Find("Tran"); tran >= 0 && v.Int(*t, tran) != 0 &&
            !SubmittableTransit(store_, v.Int(*t, tran), who.firmId, who.kind == 1 || who.kind == 2))
            return kErrWrongId;
        // From here on the order is accepted. These fields overwrite whatever the request carried,
        // so a client cannot choose its number, user, state or rest. The rest starts at the full
        // quantity and is what Trade counts down.
        SetField(*t, v, "Number", ++orderNumber_);
        SetField(*t, v, "UserId", who.userId);
        SetField(*t, v, "RegTime", time);
        SetField(*t, v, "RegDate", date);
        // The orders of an account that waits for a confirming user wait too.
        SetField(*t, v, "State", (type == kMarketOrder ? kOsTrade : kOsLimit) | (NeedsConfirmation(acc) ? kOsWaitsConf : 0));
        SetField(*t, v, "RestQuantity", v.Int(*t, qty));
        SetField(*t, v, "QuotQuantity", v.Int(*t, qty));
        if (t->Find("RestVolContr") >= 0) v.SetReal(*t, t->Find("RestVolContr"), v.Real(*t, t->Find("VolContr")));
        if (type == kRepoOrder || type == kDirectOrder) SetField(*t, v, "FromFirmId", who.firmId);
    }
    if (type == kTransit) {
        // Transit orders draw from a counter of their own, so a transit order and an order can
        // bear the same number.
        SetField(*t, v, "Number", ++transitNumber_);
        SetField(*t, v, "UserId", who.userId);
        SetField(*t, v, "FromFirmId", who.firmId);
        SetField(*t, v, "Time", time);
        SetField(*t, v, "Date", date);
        SetField(*t, v, "State", 0);
        SetField(*t, v, "Rest", v.Int(*t, t->Find("Quantity")));
        v.SetStr(*t, t->Find("SignResult"), SignVerdict(*t, v, who.nick, certificateOf ? certificateOf(who.nick) : ""));
    }
    // Limit orders are quoted; on an automatic-repo market repo orders are.
    const bool quoted = IsOrder(type) && type == QuotedType(gid);
    // The price is kept now because v is moved into Put below, and by the time Requote runs the
    // order itself may have been filled and removed.
    const double price = quoted ? v.Real(*t, t->Find("Price")) : 0;
    if (quoted) {
        // The terminal finds an order's line when the order arrives, so the
        // line is there first.
        if (const Object* line = QuoteAt(gid, price, true)) SetField(*t, v, "QuotId", line->id);
    }
    Object& o = Put(type, gid, std::move(v));
    // The id is handed out before matching, since a trade can take the order out of the store and
    // leave o dangling. The three matching branches exclude one another by type, and the requoting
    // after them relies only on gid and price.
    if (newId) *newId = o.id;
    if (IsOrder(type)) TransitSubmitted(o);
    if (type == kLimitOrder && matching && Live(o)) Match(o);
    if (type == kMarketOrder && Live(o)) MatchMarket(o);
    if (type == kDirectOrder || type == kRepoOrder) Satisfy(o);
    if (quoted) Requote(gid, price);
    if (type == kFirmQuote) RequoteDirect(gid);
    return 0;
}

std::uint16_t Exchange::Change(const Requester& who, std::uint32_t gid, std::uint32_t id, const Values& values,
                               const Mask& mask) {
    (void)who;
    // An object that exists but sits in another group gets the same answer as one that does not
    // exist.
    if (!store_.FindGroup(gid)) return kErrWrongGid;
    Object* o = store_.Find(id);
    if (!o || o->gid != gid) return kErrWrongId;
    for (int bit : mask.Bits()) {
        // Bit 9 may come forced (an order's change always carries it);
        // any other field the class never sends in changes is constant.
        if (bit >= static_cast<int>(o->def->fields.size())) return kErrPacket;
        if (!(o->def->fields[bit].flags & kInChange) && bit != 9) return kErrConstField;
    }
    if (const std::uint16_t refused = ReferenceRefusal(who, o->Type(), kChangeRequest)) return refused;
    if (const std::uint16_t refused = UserChangeRefusal(store_, who, *o, mask)) return refused;
    if (const std::uint16_t refused = MemberChangeRefusal(store_, who, *o, mask)) return refused;
    if (const std::uint16_t refused = RightsChangeRefusal(store_, who, *o, values, mask)) return refused;
    if (const std::uint16_t refused = QuoteRights(who, o, o->Type(), &values, kChangeRequest)) return refused;
    // The request's values and mask are const, so the password date is added to copies. Users end
    // here: none of the order, command or quotation steps below concerns them.
    if (IsUserType(o->Type())) {
        Values v = values;
        Mask m = mask;
        StampPasswordDate(*o->def, v, m, now_().second);
        Set(*o, v, m);
        return 0;
    }
    if (o->Type() == kValuationGroup) {
        // The fields not changed keep what the group holds.
        auto now = [&](const char* field) {
            const int f = o->Field(field);
            return static_cast<std::uint32_t>(mask.Get(f) ? values.Int(*o->def, f) : o->Int(field));
        };
        if (const std::uint16_t refused = ValuationGroupRefusal(store_, now("SectorId"), now("GroupId")))
            return refused;
    }
    if (IsOrder(o->Type()) && !MayTouchOrder(store_, *o, MemberOf(who))) return kErrNoRights;
    // True means that the request has been dealt with, and for a transit order that o may already
    // be gone. Nothing after this point may run in that case, hence the immediate return.
    if (Command(who, *o, values, mask)) return 0;
    if (IsOrder(o->Type()) && WithdrawByState(who, *o, values, mask)) return 0;
    // Taken before Set, as StateChanged needs the old state to tell what the change did.
    const std::int64_t stateBefore = IsOrder(o->Type()) ? o->Int("State") : 0;
    const int type = o->Type();
    if (type != kLimitOrder) {
        const Mask changed = Set(*o, values, mask);
        // A confirmed market order trades and goes: nothing of it is read
        // after its state change.
        if (IsOrder(type)) StateChanged(*o, stateBefore);
        else if (type == kRepoInfo) ObligationChanged(*o, changed);
        else if (type == kRepoKP) PaymentChanged(*o, changed);
        else if (type == kFirmQuote) RequoteDirect(gid);
        return 0;
    }
    // A new price moves the order to the quotation line of that price, in
    // the same update.
    const double before = o->Real("Price");
    const double after = values.Real(*o->def, o->Field("Price"));
    Values v = values;
    Mask m = mask;
    if (!SamePrice(before, after)) {
        // The line is created before the order is pointed at it, so the listener never sees an
        // order naming a line it has not heard of.
        if (const Object* line = QuoteAt(gid, after, true)) {
            v.SetInt(*o->def, o->Field("QuotId"), line->id);
            m.Set(o->Field("QuotId"));
        }
    }
    // The order must hold its new price before the levels are summed. If the only order at 100
    // moves to 101, Requote(100) then finds nothing and removes that line, and Requote(101) writes
    // the volume into the new one. StateChanged comes last because it may let the order trade and
    // vanish.
    Set(*o, v, m);
    if (!SamePrice(before, after)) Requote(gid, before);
    Requote(gid, after);
    StateChanged(*o, stateBefore);
    return 0;
}

std::uint16_t Exchange::Delete(const Requester& who, std::uint32_t gid, std::uint32_t id) {
    if (!store_.FindGroup(gid)) return kErrWrongGid;
    Object* o = store_.Find(id);
    if (!o || o->gid != gid) return kErrWrongId;
    if (const std::uint16_t refused = ReferenceRefusal(who, o->Type(), kDeleteRequest)) return refused;
    if (const std::uint16_t refused = UserDeleteRefusal(store_, who, *o)) return refused;
    if (const std::uint16_t refused = MemberDeleteRefusal(store_, who, *o)) return refused;
    if (const std::uint16_t refused = RightsRefusal(store_, who, o->Type(), gid, nullptr)) return refused;
    if (const std::uint16_t refused = QuoteRights(who, o, o->Type(), nullptr, kDeleteRequest)) return refused;
    if (IsOrder(o->Type()) && !MayTouchOrder(store_, *o, MemberOf(who))) return kErrNoRights;
    // Saved because o is gone by the time the type is asked for below.
    const int type = o->Type();
    // Deleting an order is a withdrawal: it moves to the inactive group marked as removed by its
    // user, and its level is requoted. Other objects go for good, those depending on them first,
    // so that nothing is left referring to a missing owner.
    if (IsOrder(type)) Withdraw(*o, who.userId, kOsUserRemoved);
    else {
        for (const std::uint32_t dependant : GoesWith(store_, *o)) Remove(dependant);
        Remove(id);
    }
    if (type == kFirmQuote) RequoteDirect(gid);
    return 0;
}

// Takes an order off the book and files a copy under its removed type. Everything wanted from the
// order is read before Remove, after which the reference is dead; callers must not use theirs
// either. Without a removed type or an inactive group the order is only deleted. The level is
// requoted last, when the order no longer counts.
void Exchange::Withdraw(Object& order, std::uint32_t byUser, std::int64_t stateBits) {
    const int removedType = RemovedFormOf(order.Type());
    const bool quoted = order.Type() == QuotedType(order.gid);
    const double price = quoted ? order.Real("Price") : 0;
    const std::uint32_t gid = order.gid;
    Object* instr = store_.OwnerOf(order.gid);
    Group* inactive = instr ? store_.SubGroup(*instr, "InactiveOrderGroup") : nullptr;
    if (removedType && inactive) {
        const TypeDef* rt = store_.catalogue().Find(removedType);
        Values rv = Catalogue::Blank(*rt);
        CopyByName(order, *rt, rv);
        const auto [time, date] = now_();
        // The bits are added to the state: a partly traded limit order, 1 | 64 = 65, withdrawn by
        // the system becomes 65 | 32 = 97. Removals by the system pass 0 as the user.
        SetField(*rt, rv, "State", order.Int("State") | stateBits);
        SetField(*rt, rv, "RemTime", time);
        SetField(*rt, rv, "RemDate", date);
        SetField(*rt, rv, "RemUserId", byUser);
        Remove(order.id);
        Put(removedType, inactive->gid, std::move(rv));
    } else {
        Remove(order.id);
    }
    if (quoted) Requote(gid, price);
}

// Recognises a change that is really a command and carries it out. False means that nothing was
// touched and Change should store the values as usual; true means that the request is used up.
bool Exchange::Command(const Requester& who, Object& o, const Values& values, const Mask& mask) {
    const int type = o.Type();
    const char* field = type == kInstrument ? "State" : type == kMarket ? "MarketCommand" : type == kSector ? "SectorCommand"
                        : IsTransit(type)   ? "State"
                                            : nullptr;
    if (!field) return false;
    const int bit = o.Field(field);
    if (!mask.Get(bit)) return false;
    const std::int64_t code = values.Int(*o.def, bit);
    if (IsTransit(type)) {
        // A withdrawal: the order leaves for the removed ones.
        if (code < 5 || code > 10) return false;
        RemoveTransit(o, code, who.userId);
        return true;
    }
    // An instrument keeps the states it is sent; 7, 13 and 44 are commands.
    if (type == kInstrument && code != 7 && code != 13 && code != 44) return false;
    // The other fields of the same request are stored normally, but the command code is not: a
    // market never keeps its MarketCommand, and an instrument sent 7 does not end up in state 7.
    const Mask rest = Without(mask, bit);
    if (!rest.Empty()) Set(o, values, rest);
    std::vector<std::uint32_t> instruments;
    if (type == kInstrument) {
        instruments.push_back(o.id);
    } else {
        // Every instrument below the market or sector.
        std::vector<std::uint32_t> owners{o.id};
        // The tree is walked with an explicit stack, so its depth does not matter. Instruments are
        // collected first and acted on afterwards, because the commands alter orders, lines and
        // groups while they run.
        while (!owners.empty()) {
            const Object* owner = store_.Find(owners.back());
            owners.pop_back();
            if (!owner) continue;
            if (owner->Type() == kInstrument) {
                instruments.push_back(owner->id);
                continue;
            }
            if (const Group* g = store_.SubGroup(*owner, "ChildGroup"))
                owners.insert(owners.end(), g->members.begin(), g->members.end());
        }
    }
    for (std::uint32_t id : instruments) {
        Object* instr = store_.Find(id);
        if (!instr) continue;
        const std::int64_t state = instr->Int("State");
        switch (code) {
        case 6:
        case 7: WithdrawOrders(*instr); break;
        // A state with no paused counterpart maps to 0, which SetState ignores. A market-wide
        // pause thus moves an instrument from 3 to 5 and leaves one in state 1 as it is.
        case 8: SetState(*instr, PausedState(state)); break;
        case 9: SetState(*instr, ResumedState(state)); break;
        case 1:
        case 3:
        case 18:
        case 27: SetState(*instr, code); break;
        default: break;  // 13 and 44 change nothing shown here
        }
    }
    return true;
}

void Exchange::WithdrawOrders(Object& instrument) {
    Group* orders = store_.SubGroup(instrument, "OrderGroup");
    if (!orders) return;
    // The ids are copied because Withdraw removes members from this very group, which would upset
    // a loop running over it.
    const std::vector<std::uint32_t> ids(orders->members.begin(), orders->members.end());
    for (std::uint32_t id : ids)
        if (Object* order = store_.Find(id); order && IsOrder(order->Type()) && Live(*order))
            Withdraw(*order, 0, kOsSysRemoved);
}

// Zero is the "no such transition" answer of PausedState and ResumedState, not a state to store.
// Going through Set tells the listener and closes sessions when the new state is 1.
void Exchange::SetState(Object& instrument, std::int64_t state) {
    if (state == 0) return;
    Values v = instrument.values;
    const int f = instrument.Field("State");
    v.SetInt(*instrument.def, f, state);
    Mask m;
    m.Set(f);
    Set(instrument, v, m);
}

void Exchange::RemoveTransit(Object& transit, std::int64_t state, std::uint32_t byUser) {
    const TypeDef* rt = store_.catalogue().Find(kRemovedTransit);
    // Tested before anything is removed, so that a transit order is never deleted without its
    // archived copy having a place to go. One that is already among the removed is left alone.
    if (!rt || !store_.FindGroup(kRemovedTransitsGroup) || transit.Type() != kTransit) return;
    Values rv = Catalogue::Blank(*rt);
    CopyByName(transit, *rt, rv);
    const auto [time, date] = now_();
    // Unlike the state bits of a withdrawn order, the code replaces the old state.
    SetField(*rt, rv, "State", state);
    SetField(*rt, rv, "RemovedTime", time);
    SetField(*rt, rv, "RemovedDate", date);
    SetField(*rt, rv, "RemovedBy", byUser);
    Remove(transit.id);
    Put(kRemovedTransit, kRemovedTransitsGroup, std::move(rv));
}

void Exchange::UpdateBest(std::uint32_t orderGroup) {
    const Group* g = store_.FindGroup(orderGroup);
    Object* instr = store_.OwnerOf(orderGroup);
    if (!g || !instr || instr->Type() != kInstrument) return;
    double bid = 0, ask = 0;
    std::int64_t bidQty = 0, askQty = 0;
    for (std::uint32_t id : g->members) {
        const Object* o = store_.Find(id);
        if (!o || o->Type() != kLimitOrder || !Live(*o)) continue;
        const double p = o->Real("Price");
        const std::int64_t q = o->Int("RestQuantity");
        if (o->Int("Direction") == 0) {
            // A strictly better price restarts the sum, and the next line adds the order to it.
            // Bids of 5 at 100, 3 at 101 and 2 at 101 give 100 with 5, then 101 with 3, then 101
            // with 5. A quantity of 0 can mean "none yet" because a live order has a positive
            // rest.
            if (bidQty == 0 || p > bid + 1e-9) bid = p, bidQty = 0;
            if (SamePrice(p, bid)) bidQty += q;
        } else {
            if (askQty == 0 || p < ask - 1e-9) ask = p, askQty = 0;
            if (SamePrice(p, ask)) askQty += q;
        }
    }
    Values v = instr->values;
    const TypeDef& it = *instr->def;
    Mask m;
    for (auto [name, price, qty] : {std::tuple<const char*, double, std::int64_t>{"BestBid", bid, bidQty}, {"BestAsk", ask, askQty}}) {
        const int f = it.Find(name);
        // A side that has not moved is skipped, so the listener gets no empty change. When the
        // last order on a side goes, price and quantity both fall to 0.
        if (SamePrice(instr->Real(name, 0), price) && instr->Int(name, 1) == qty) continue;
        v.SetReal(it, f, price, 0);
        v.SetInt(it, f, qty, 1);
        m.Set(f);
    }
    if (!m.Empty()) Set(*instr, v, m);
}

// Finds the quotation line of a price, or with make set creates one that has no volumes yet;
// Requote fills them in. Null means that the instrument has no quotation group, or that the line
// is missing and was not to be made.
Object* Exchange::QuoteAt(std::uint32_t orderGroup, double price, bool make) {
    Object* instr = store_.OwnerOf(orderGroup);
    Group* quotes = instr ? store_.SubGroup(*instr, "QuotGroup") : nullptr;
    if (!quotes) return nullptr;
    for (std::uint32_t id : quotes->members) {
        Object* q = store_.Find(id);
        if (q && q->Type() == kQuote && SamePrice(q->Real("Price"), price)) return q;
    }
    if (!make) return nullptr;
    const TypeDef* qt = store_.catalogue().Find(kQuote);
    Values v = Catalogue::Blank(*qt);
    v.SetReal(*qt, qt->Find("Price"), price);
    return &Put(kQuote, quotes->gid, std::move(v));
}

std::uint16_t Exchange::QuoteRights(const Requester& who, const Object* o, int type, const Values* values,
                                    int oper) const {
    const std::uint16_t refusal = static_cast<std::uint16_t>(oper == kCreateRequest   ? kErrMayNotCreate
                                                             : oper == kChangeRequest ? kErrMayNotChange
                                                                                      : kErrMayNotDelete);
    // Root and operators keep the obligations; the server alone its rows.
    if (type == kObligation) return who.kind == 1 || who.kind == 2 ? 0 : refusal;
    // The two summary rows are refused to everybody. RequoteDirect writes them through Put and Set
    // directly and so never meets this check.
    if (type == kBestQuote || type == kAvgQuote) return refusal;
    if (type != kFirmQuote) return 0;
    // A firm quotes for itself only.
    const TypeDef& t = *store_.catalogue().Find(kFirmQuote);
    // On a change or deletion the stored firm decides, so a firm cannot take over a quote by
    // sending its own id. On creation there is no object yet and the request's value is used;
    // values is null only for a deletion, where o is present.
    const std::int64_t firm = o ? o->Int("FirmId") : values->Int(t, t.Find("FirmId"));
    if (firm == static_cast<std::int64_t>(who.firmId) && who.firmId != 0) return 0;
    return oper == kCreateRequest ? static_cast<std::uint16_t>(kErrQuoteFirm) : refusal;
}

// Rebuilds the best and average rows of a quote group from its active firm quotes. It starts from
// nothing each time, so it can simply be called after any creation, change or deletion.
void Exchange::RequoteDirect(std::uint32_t quoteGroup) {
    const Group* g = store_.FindGroup(quoteGroup);
    if (!g) return;
    struct Side {
        double best = 0, money = 0;
        std::int64_t bestQty = 0, total = 0;
    } buy, sell;
    Object* rows[2] = {nullptr, nullptr};
    bool any = false;
    for (std::uint32_t id : g->members) {
        Object* o = store_.Find(id);
        if (!o) continue;
        if (o->Type() == kBestQuote || o->Type() == kAvgQuote) rows[o->Type() - kBestQuote] = o;
        if (o->Type() != kFirmQuote || !o->Int("Active")) continue;
        any = true;
        auto take = [](Side& side, double price, std::int64_t qty, bool higher) {
            // A side without price or quantity counts as not quoted, which lets a firm quote one
            // side only. It also keeps bestQty at 0 until a real quote arrives, as the next test
            // needs.
            if (qty <= 0 || price <= 0) return;
            if (side.bestQty == 0 || (higher ? price > side.best : price < side.best)) {
                side.best = price;
                side.bestQty = qty;
            } else if (SamePrice(price, side.best)) {
                side.bestQty += qty;
            }
            side.total += qty;
            side.money += price * static_cast<double>(qty);
        };
        take(buy, o->Real("BuyPrice"), o->Int("BuyQty"), true);
        take(sell, o->Real("SellPrice"), o->Int("SellQty"), false);
    }
    // A group that never had an active quote gets no rows. Once they exist they stay and are set
    // to zero when the last quote goes.
    if (!any && !rows[0] && !rows[1]) return;
    // The average is weighted by quantity and rounded to four decimals: 1 at 100 and 2 at 101 give
    // 302 / 3 = 100.6667. An empty side yields 0 instead of a division by zero.
    const auto average = [](const Side& s) { return s.total ? std::round(s.money / static_cast<double>(s.total) * 10000) / 10000 : 0; };
    const double values[2][4] = {{buy.best, sell.best, static_cast<double>(buy.bestQty), static_cast<double>(sell.bestQty)},
                                 {average(buy), average(sell), static_cast<double>(buy.total), static_cast<double>(sell.total)}};
    for (int k = 0; k < 2; ++k) {
        const TypeDef& t = *store_.catalogue().Find(kBestQuote + k);
        Values v = rows[k] ? rows[k]->values : Catalogue::Blank(t);
        Mask m;
        const char* names[] = {"BuyPrice", "SellPrice", "BuyQty", "SellQty"};
        for (int f = 0; f < 4; ++f) {
            const int field = t.Find(names[f]);
            if (f < 2) v.SetReal(t, field, values[k][f]);
            else v.SetInt(t, field, static_cast<std::int64_t>(values[k][f]));
            m.Set(field);
        }
        if (rows[k]) Set(*rows[k], v, m);
        else Put(kBestQuote + k, quoteGroup, std::move(v));
    }
}

// Sums the live orders of the quoted type at one price afresh and brings the line into agreement.
// Sells of 4 and 6 at 100 give SellVolume 10. It has to run after the order's own change is
// stored. An empty level loses its line, and is never given one merely to delete it.
void Exchange::Requote(std::uint32_t orderGroup, double price) {
    const Group* g = store_.FindGroup(orderGroup);
    if (!g) return;
    const int quoted = QuotedType(orderGroup);
    std::int64_t sell = 0, buy = 0;
    for (std::uint32_t id : g->members) {
        const Object* o = store_.Find(id);
        if (!o || o->Type() != quoted || !Live(*o) || !SamePrice(o->Real("Price"), price)) continue;
        (o->Int("Direction") == 1 ? sell : buy) += o->Int("RestQuantity");
    }
    Object* line = QuoteAt(orderGroup, price, sell + buy > 0);
    if (!line || sell + buy == 0) {
        if (line) Remove(line->id);
        UpdateBest(orderGroup);
        return;
    }
    Values v = line->values;
    v.SetInt(*line->def, line->Field("SellVolume"), sell);
    v.SetInt(*line->def, line->Field("BuyVolume"), buy);
    Mask m;
    m.Set(line->Field("SellVolume"));
    m.Set(line->Field("BuyVolume"));
    Set(*line, v, m);
    UpdateBest(orderGroup);
}

void Exchange::RequoteAll() {
    std::vector<std::pair<std::uint32_t, double>> levels;
    std::vector<std::uint32_t> quoteGroups;
    // Levels are only gathered in this loop, since requoting creates and removes lines and would
    // change the groups being walked. Orders that are not live are included too, so a stale line
    // at their price is cleared away.
    for (const auto& [gid, g] : store_.Groups()) {
        if (g.wnd == 21) quoteGroups.push_back(gid);
        if (g.wnd != 15) continue;
        const int quoted = QuotedType(gid);
        for (std::uint32_t id : g.members) {
            const Object* o = store_.Find(id);
            if (o && o->Type() == quoted) levels.emplace_back(gid, o->Real("Price"));
        }
    }
    // Sorting brings equal prices of one group side by side, which unique requires, and makes the
    // outcome independent of the order in which the groups were visited.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first && SamePrice(a.second, b.second); }),
                 levels.end());
    for (const auto& [gid, price] : levels) {
        Requote(gid, price);
        // Only a level that kept its line has anything to link to. Orders already naming that line
        // are skipped, so a second run reports no changes to them.
        if (const Object* line = QuoteAt(gid, price, false)) {
            for (std::uint32_t id : std::vector<std::uint32_t>(store_.FindGroup(gid)->members.begin(), store_.FindGroup(gid)->members.end())) {
                Object* o = store_.Find(id);
                if (!o || o->Type() != QuotedType(gid) || !SamePrice(o->Real("Price"), price) || o->Int("QuotId") == line->id)
                    continue;
                Values v = o->values;
                v.SetInt(*o->def, o->Field("QuotId"), line->id);
                Mask m;
                m.Set(o->Field("QuotId"));
                Set(*o, v, m);
            }
        }
    }
    std::sort(quoteGroups.begin(), quoteGroups.end());
    for (std::uint32_t gid : quoteGroups) RequoteDirect(gid);
}

// Trades a limit order against the book until it is filled or nothing crosses its limit. Buying 10
// at 101 against 4 at 100 (number 7), 3 at 100 (number 5) and 8 at 102 takes the 3, then the 4,
// and stops with a rest of 3. Each trade uses up one of its two orders, so the loop ends.
void Exchange::Match(Object& taker) {
    const std::uint32_t gid = taker.gid;
    const std::uint32_t takerId = taker.id;
    for (;;) {
        // Looked up anew each round, because the last trade may have filled the order and removed
        // it.
        Object* t = store_.Find(takerId);
        if (!t || !Live(*t)) return;
        const bool buy = t->Int("Direction") == 0;
        const double limit = t->Real("Price");
        Object* best = nullptr;
        const Group* g = store_.FindGroup(gid);
        if (!g) return;
        for (std::uint32_t id : g->members) {
            Object* m = store_.Find(id);
            if (!m || m->id == takerId || m->Type() != kLimitOrder || !Live(*m)) continue;
            if ((m->Int("Direction") == 0) == buy) continue;
            const double p = m->Real("Price");
            if (buy ? p > limit + 1e-9 : p < limit - 1e-9) continue;
            if (!best) {
                best = m;
                continue;
            }
            const double bp = best->Real("Price");
            const bool better = buy ? p < bp - 1e-9 : p > bp + 1e-9;
            const bool same = std::fabs(p - bp) <= 1e-9;
            // Among equal prices the lower number wins, numbers being handed out in order of
            // arrival.
            if (better || (same && m->Int("Number") < best->Int("Number"))) best = m;
        }
        if (!best) return;
        const auto qty = static_cast<std::uint32_t>(std::min(t->Int("RestQuantity"), best->Int("RestQuantity")));
        // The price is that of the resting order, so a buyer willing to pay 101 gets an offer at
        // 100 for 100.
        Trade(*t, *best, qty, best->Real("Price"));
    }
}

// Fills a market order from a list of resting orders fixed at the start and withdraws whatever is
// left, so it never stays on the book. Its flags are read first because the order may disappear
// during the trades.
void Exchange::MatchMarket(Object& taker) {
    const std::uint32_t gid = taker.gid;
    const std::uint32_t takerId = taker.id;
    const bool buy = taker.Int("Direction") == 0;
    const bool total = taker.Int("TotalVolumeOnly") != 0;
    const bool onePrice = taker.Int("OnePriceOnly") != 0;
    // The opposite live limit orders, best price first, then the earlier.
    std::vector<std::uint32_t> book;
    if (const Group* g = store_.FindGroup(gid))
        for (std::uint32_t id : g->members)
            if (const Object* m = store_.Find(id);
                m && m->Type() == kLimitOrder && Live(*m) && (m->Int("Direction") == 0) != buy)
                book.push_back(id);
    std::sort(book.begin(), book.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Object& x = *store_.Find(a);
        const Object& y = *store_.Find(b);
        const double px = x.Real("Price"), py = y.Real("Price");
        if (!SamePrice(px, py)) return buy ? px < py : px > py;
        return x.Int("Number") < y.Int("Number");
    });
    // This must come before the volume is added up: an order with both flags then needs its whole
    // quantity at the single best price.
    if (onePrice && !book.empty()) {
        const double first = store_.Find(book.front())->Real("Price");
        book.erase(std::remove_if(book.begin(), book.end(),
                                  [&](std::uint32_t id) { return !SamePrice(store_.Find(id)->Real("Price"), first); }),
                   book.end());
    }
    std::int64_t available = 0;
    for (std::uint32_t id : book) available += store_.Find(id)->Int("RestQuantity");
    // All or nothing when TotalVolumeOnly is set: with 10 wanted and 7 on offer no deal is made,
    // and the line after the loop withdraws the order with its rest still 10.
    if (!total || available >= taker.Int("RestQuantity"))
        for (std::uint32_t id : book) {
            Object* t = store_.Find(takerId);
            Object* m = store_.Find(id);
            if (!t || !Live(*t)) break;
            if (!m || !Live(*m)) continue;
            const auto qty = static_cast<std::uint32_t>(std::min(t->Int("RestQuantity"), m->Int("RestQuantity")));
            Trade(*t, *m, qty, m->Real("Price"));
        }
    // A filled order was already withdrawn by Trade and is no longer found, so only a true
    // remainder is handled here.
    if (Object* t = store_.Find(takerId); t && t->Int("RestQuantity") > 0) Withdraw(*t, 0, kOsSysRemoved);
}

std::uint16_t Exchange::OrderRules(const Object& instrument, const TypeDef& t, const Values& v) const {
    if (instrument.Int("State") == 1) return kErrInstrumentClosed;
    if (instrument.Int("Flags", 0) != 0) return kErrInstrumentBlocked;
    const std::int64_t deny = instrument.Int("Flags", 1);
    const bool sell = v.Int(t, t.Find("Direction")) == 1;
    // The second part of Flags closes directions: 1 refuses sells, 2 refuses buys and 3 both.
    if (deny == 3 || (deny == 1 && sell) || (deny == 2 && !sell)) return kErrOrderDenied;
    if (const Object* account = store_.Find(static_cast<std::uint32_t>(v.Int(t, t.Find("TrdAccId"))));
        account && account->Type() == kTradeAccount) {
        // The market's kind: 2 futures, 1 stock, else 0.
        const Object* owner = &instrument;
        while (owner && owner->Type() != kMarket) owner = store_.OwnerOf(owner->gid);
        // With no market above the instrument the kind is -1, and the comparison with the
        // account's type is left out.
        const std::int64_t kind = !owner ? -1 : owner->Int("FuturesChk") ? 2 : owner->Int("Stock") ? 1 : 0;
        if (kind >= 0 && account->Int("MarktType") != kind) return kErrWrongTradeAccount;
        if (account->Int("Blocked") != 0 || account->Int("STAT") != 0) return kErrAccountBlocked;
    }
    const std::int64_t quantity = v.Int(t, t.Find("Quantity"));
    const std::int64_t lot = instrument.Int("Lot");
    // A Lot of 1 or less sets no multiple. With Lot 10 and Min 20, a quantity of 25 fails on the
    // lot, 10 on the minimum, and 30 passes.
    if ((lot > 1 && quantity % lot != 0) || quantity < instrument.Int("Min")) return kErrWrongVolumeLot;
    const double step = instrument.Real("PriceStep");
    if (t.code == kLimitOrder && step > 0) {
        const double steps = v.Real(t, t.Find("Price")) / step;
        // The quotient is compared with its nearest whole number because decimal steps are inexact
        // in doubles. With step 0.05, 10.15 is about 203 steps and passes; 10.17 is about 203.4
        // and is refused.
        if (std::fabs(steps - std::round(steps)) > 1e-6) return kErrWrongPriceStep;
    }
    return 0;
}

// Withdraws the requester's own live limit orders with the given direction and price, each of them
// whole: the quantity sent is not compared. The ids are collected first, since withdrawing alters
// the group. Finding none is an error, not a silent success.
std::uint16_t Exchange::WithdrawByVolume(const Requester& who, std::uint32_t gid, const TypeDef& t, const Values& v) {
    const std::int64_t direction = v.Int(t, t.Find("Direction"));
    const double price = v.Real(t, t.Find("Price"));
    std::vector<std::uint32_t> mine;
    if (const Group* g = store_.FindGroup(gid))
        for (std::uint32_t id : g->members)
            if (const Object* o = store_.Find(id); o && o->Type() == kLimitOrder && Live(*o) &&
                                                   static_cast<std::uint32_t>(o->Int("UserId")) == who.userId &&
                                                   o->Int("Direction") == direction && SamePrice(o->Real("Price"), price))
                mine.push_back(id);
    if (mine.empty()) return kErrWrongId;
    for (std::uint32_t id : mine)
        if (Object* o = store_.Find(id)) Withdraw(*o, who.userId, kOsUserRemoved);
    return 0;
}

// Settles one match: a deal for each side, the smaller rests, then the instrument's statistics.
// Callers pass a quantity no larger than either rest. Both references may be dead on return.
void Exchange::Trade(Object& taker, Object& maker, std::uint32_t qty, double price) {
    Object* instr = store_.OwnerOf(taker.gid);
    Group* deals = instr ? store_.SubGroup(*instr, "DealGroup") : nullptr;
    const auto [time, date] = now_();
    const std::uint32_t serial = ++dealNumber_;
    const std::uint32_t takerId = taker.id;
    const std::uint32_t makerId = maker.id;
    // The ids were saved because handling the taker can remove it. Both deals carry the same
    // serial, which is what ties the two sides together.
    for (std::uint32_t orderId : {takerId, makerId}) {
        Object& order = *store_.Find(orderId);
        if (deals) {
            const TypeDef* dt = store_.catalogue().Find(kDeal);
            Values dv = Catalogue::Blank(*dt);
            SetField(*dt, dv, "TrdAccId", order.Int("TrdAccId"));
            SetField(*dt, dv, "Serial", serial);
            SetField(*dt, dv, "OrdSerial", order.Int("Number"));
            SetField(*dt, dv, "Direction", order.Int("Direction"));
            dv.SetReal(*dt, dt->Find("Price"), price);
            SetField(*dt, dv, "Quantity", qty);
            SetField(*dt, dv, "Time", time);
            SetField(*dt, dv, "Date", date);
            SetField(*dt, dv, "OrderId", order.id);
            SetField(*dt, dv, "FizId", order.Int("Fiz"));
            SetField(*dt, dv, "SettlDate", date);
            if (NeedsConfirmation(static_cast<std::uint32_t>(order.Int("TrdAccId")))) SetField(*dt, dv, "State", 4);
            dv.SetReal(*dt, dt->Find("Amount"), price * qty);
            const Object* user = store_.Find(static_cast<std::uint32_t>(order.Int("UserId")));
            if (user && user->def->Find("NickName") >= 0) dv.SetStr(*dt, dt->Find("UserNick"), user->Str("NickName"));
            Put(kDeal, deals->gid, std::move(dv));
        }
        Object& o = *store_.Find(orderId);
        const double orderPrice = o.Real("Price");
        const std::uint32_t orderGroup = o.gid;
        Values v = o.values;
        // An order of 10 that trades 4 keeps a rest of 6 and gets the deal bit, 1 | 64 = 65,
        // staying on the book. A further 6 brings the rest to 0 and it is archived as 65 | 32 =
        // 97.
        const std::int64_t rest = o.Int("RestQuantity") - qty;
        v.SetInt(*o.def, o.Field("RestQuantity"), rest);
        v.SetInt(*o.def, o.Field("State"), o.Int("State") | kOsDeal);
        Mask m;
        m.Set(o.Field("RestQuantity"));
        m.Set(o.Field("State"));
        Set(o, v, m);
        TransitTraded(*store_.Find(orderId));
        // Withdraw requotes the level itself; a partly filled order stays, so its smaller rest
        // must be written to the line here.
        if (rest <= 0) Withdraw(*store_.Find(orderId), 0, kOsSysRemoved);
        else Requote(orderGroup, orderPrice);
    }
    if (instr) {
        // Copied only after both orders are settled, as their requoting may have changed the
        // instrument's best prices. The statistics are updated once per match, not once per side.
        Values v = instr->values;
        Mask m;
        const TypeDef& it = *instr->def;
        const int last = it.Find("LastDeal");
        v.SetReal(it, last, price, 0);
        v.SetInt(it, last, qty, 1);
        m.Set(last);
        const int total = it.Find("TotalQty");
        v.SetInt(it, total, instr->Int("TotalQty") + qty);
        m.Set(total);
        const int count = it.Find("DealCount");
        v.SetInt(it, count, instr->Int("DealCount") + 1);
        m.Set(count);
        const int lastDate = it.Find("LastDealDate");
        v.SetInt(it, lastDate, date);
        m.Set(lastDate);
        // The day's range, volumes and average.
        const bool first = instr->Int("DealCount") == 0;
        for (auto [name, better] : {std::pair<const char*, bool>{"MinDeal", first || price < instr->Real("MinDeal") - 1e-9},
                                    {"MaxDeal", first || price > instr->Real("MaxDeal") + 1e-9}}) {
            if (!better) continue;
            const int f = it.Find(name);
            v.SetReal(it, f, price, 0);
            v.SetInt(it, f, qty, 1);
            m.Set(f);
        }
        const double volume = price * qty;
        const double totalVol = instr->Real("TotalVol") + volume;
        v.SetReal(it, it.Find("LastDealVolume"), volume);
        m.Set(it.Find("LastDealVolume"));
        v.SetReal(it, it.Find("TotalVol"), totalVol);
        m.Set(it.Find("TotalVol"));
        // The divisor includes this deal, just as the volume does. With 10 traded for 1000 so far,
        // 5 more at 103 give 1515 / 15 = 101.
        v.SetReal(it, it.Find("AvgPrice"), totalVol / static_cast<double>(instr->Int("TotalQty") + qty));
        m.Set(it.Find("AvgPrice"));
        Set(*instr, v, m);
    }
}

}  // namespace sim
