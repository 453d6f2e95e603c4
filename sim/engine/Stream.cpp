/*
 * Makes artificial market traffic at a chosen rate. SetRate collects the limit orders and restarts
 * the clock; Emit compares the time elapsed with the updates already made and calls One until it
 * has caught up or reached the cap for a turn. The server drives this from its loop with a timer
 * that sets itself again while the rate is above 0.
 */
#include "sim/engine/Stream.h"

#include <algorithm>

#include "sim/engine/Exchange.h"
#include "sim/engine/Server.h"

namespace sim {

namespace {

constexpr int kLimitOrder = 53;
constexpr int kDeal = 27;
constexpr int kInstrument = 48;
constexpr std::int64_t kOsDeal = 64;

// At most this many updates a turn of the loop, so that a stream that falls
// behind never starves the sessions' sockets.
constexpr std::uint64_t kMostPerTurn = 20000;

}  // namespace

// Restarts the count together with the clock, since Emit compares the two. Orders created after
// this call join the stream at the next SetRate.
void UpdateStream::SetRate(int perSecond, Clock::time_point now) {
    rate_ = std::max(0, perSecond);
    start_ = now;
    emitted_ = 0;
    if (rate_ > 0) Gather();
}

void UpdateStream::Gather() {
    orders_.clear();
    next_ = 0;
    for (const auto& [gid, g] : store_.Groups()) {
        if (g.wnd != 15) continue;
        for (std::uint32_t id : g.members)
            if (const Object* o = store_.Find(id); o && o->Type() == kLimitOrder) orders_.push_back(id);
    }
    // Sorting by id makes the round independent of the hash order of groups and members.
    std::sort(orders_.begin(), orders_.end());
}

std::size_t UpdateStream::Emit(Clock::time_point now) {
    if (rate_ <= 0 || orders_.empty()) return 0;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Counted from the start and not from the last turn, so that fractions are not lost: at 500 a
    // second, 0.25 seconds give 125 in total. What the cap leaves over stays due for the next
    // turn.
    const auto due = static_cast<std::uint64_t>(seconds * rate_);
    std::size_t made = 0;
    while (emitted_ < due && made < kMostPerTurn) {
        One();
        ++emitted_;
        ++made;
    }
    return made;
}

void UpdateStream::One() {
    // Ids of deleted orders stay in the list and are passed over; the bound ends the search after
    // one full round when no order is left.
    for (std::size_t tries = 0; tries < orders_.size(); ++tries) {
        const std::uint32_t id = orders_[next_];
        next_ = (next_ + 1) % orders_.size();
        Object* o = store_.Find(id);
        if (!o) continue;
        // Updates count from 0, so numbers 9, 19, 29 and so on are trades at the price of the
        // order whose turn it is. That order itself is not changed here.
        if (emitted_ % 10 == 9) {
            const Object* instr = store_.OwnerOf(o->gid);
            if (instr && instr->Type() == kInstrument) Trade(instr->id, o->Real("Price"));
            return;
        }
        // The rest moves between 1 and the quantity; every other update the
        // order's partly-filled bit turns.
        const std::int64_t quantity = std::max<std::int64_t>(1, o->Int("Quantity"));
        // Steps the rest through 1 to the quantity: with quantity 5, a rest of 4 becomes 5 and 5
        // becomes 1. The lower limit of 1 above prevents a division by zero.
        const std::int64_t rest = o->Int("RestQuantity") % quantity + 1;
        Values v = o->values;
        Mask m;
        const int restField = o->Field("RestQuantity");
        v.SetInt(*o->def, restField, rest);
        m.Set(restField);
        const int quotField = o->Field("QuotQuantity");
        v.SetInt(*o->def, quotField, rest);
        m.Set(quotField);
        if (emitted_ % 2 == 1) {
            const int state = o->Field("State");
            v.SetInt(*o->def, state, o->Int("State") ^ kOsDeal);
            m.Set(state);
        }
        exchange_.Set(*o, v, m);
        // Its quotation line follows the rest.
        exchange_.Requote(o->gid, o->Real("Price"));
        return;
    }
}

void UpdateStream::Trade(std::uint32_t instrumentId, double price) {
    Object* instr = store_.Find(instrumentId);
    Group* deals = instr ? store_.SubGroup(*instr, "DealGroup") : nullptr;
    if (!deals) return;
    const TypeDef& t = *store_.catalogue().Find(kDeal);
    // Taken once, before the loop, so that both sides of the trade carry the same serial.
    const std::uint32_t serial = exchange_.NextDealSerial();
    for (int direction : {0, 1}) {
        Values v = Catalogue::Blank(t);
        v.SetInt(t, t.Find("Serial"), serial);
        v.SetInt(t, t.Find("Direction"), direction);
        v.SetReal(t, t.Find("Price"), price);
        v.SetInt(t, t.Find("Quantity"), 1);
        // The amount equals the price because the quantity is 1.
        v.SetReal(t, t.Find("Amount"), price);
        exchange_.Put(kDeal, deals->gid, std::move(v));
    }
    Values v = instr->values;
    Mask m;
    const int last = instr->Field("LastDeal");
    v.SetReal(*instr->def, last, price, 0);
    v.SetInt(*instr->def, last, 1, 1);
    m.Set(last);
    const int total = instr->Field("TotalQty");
    // The pair is one trade of quantity 1, so the total grows by 1 and not by 2.
    v.SetInt(*instr->def, total, instr->Int("TotalQty") + 1);
    m.Set(total);
    exchange_.Set(*instr, v, m);
}

void Server::Stream(int perSecond) {
    stream_.SetRate(perSecond, Clock::now());
    // A turn already waiting picks up the new rate itself; starting another here would leave two
    // timer chains running.
    if (perSecond > 0 && !streamTurnDue_) StreamTurn();
}

void Server::StreamTurn() {
    // Cleared before the rate is looked at, so that a stopped stream ends its chain and a later
    // call to Stream can begin a new one.
    streamTurnDue_ = false;
    if (stream_.Rate() <= 0) return;
    // A turn's updates leave in one write per session: a server's stream
    // reaches the terminal in large segments, never a segment per update.
    Batch([this] { stream_.Emit(Clock::now()); });
    streamTurnDue_ = true;
    loop_.After(2, [this] { StreamTurn(); });
}

}  // namespace sim
