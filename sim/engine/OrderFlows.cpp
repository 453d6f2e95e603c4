// The flows of orders, deals, repo obligations and payments on top of the
// stored fields: what the server does when a request withdraws an order by
// its state, confirms or rejects an order waiting for a confirming user,
// answers a direct or repo order, executes, prolongs or terminates an
// obligation, or moves a payment on.
#include <cmath>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "sim/engine/Exchange.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/RepoRules.h"

namespace sim {

namespace {

constexpr int kLimitOrder = 53;
constexpr int kMarketOrder = 54;
constexpr int kDirectOrder = 55;
constexpr int kRepoOrder = 77;
constexpr int kInstrument = 48;
constexpr int kGroup = 46;
constexpr int kSector = 15;
constexpr int kMarket = 17;
constexpr int kTradeAccount = 23;
constexpr int kDirectDeal = 41;
constexpr int kRepoDeal = 79;
constexpr int kRepoInfo = 80;

// The user kind of root, who may meet any order.
constexpr int kRootKind = 1;

// The bits by which a request withdraws an order, 152 in all; WithdrawByState ignores the others.
constexpr std::int64_t kRemovalBits = 8 | 16 | 128;
constexpr std::int64_t kOsSysRemoved = 32;
constexpr std::int64_t kOsDeal = 64;
constexpr std::int64_t kOsWaitsConf = 256;
constexpr std::int64_t kOsRejectedConf = 512;
// An order with one of these bits cannot be met by an answer. kOsDeal is not among them: a filled
// order counts as dead through the kOsSysRemoved that FillOut passes to Withdraw.
constexpr std::int64_t kDead = kRemovalBits | kOsSysRemoved | kOsWaitsConf | kOsRejectedConf;

// The side statuses of an obligation.
constexpr std::int64_t kExecuted = 1;
// ObligationChanged sets 3 when a side names a new closing date or price, and 4 on both sides once
// their proposals agree.
constexpr std::int64_t kProlongationAsked = 3;
constexpr std::int64_t kProlongationConfirmed = 4;

// The tolerance is absolute: 98.5 and 98.5000000001 are the same price, 98.5 and 98.500001 are
// not. An exact comparison could part prices that differ only by rounding.
bool SamePrice(double a, double b) { return std::fabs(a - b) < 1e-9; }

// Values of one object built field by field.
class Fill {
public:
    // Starts from the type's blank values. The setters pass over a name the type does not have, so
    // a misspelt field stays blank without an error. The type is held by reference and must
    // outlive the Fill.
    explicit Fill(const TypeDef& t) : t_(t), v_(Catalogue::Blank(t)) {}
    Fill& Num(std::string_view f, std::int64_t n) {
        if (const int i = t_.Find(f); i >= 0) v_.SetInt(t_, i, n);
        return *this;
    }
    Fill& Real(std::string_view f, double d) {
        if (const int i = t_.Find(f); i >= 0) v_.SetReal(t_, i, d);
        return *this;
    }
    Fill& Text(std::string_view f, const std::string& s) {
        if (const int i = t_.Find(f); i >= 0) v_.SetStr(t_, i, s);
        return *this;
    }
    //! Copies fields of the same name and wire form from an object.
    Fill& From(const Object& o, std::initializer_list<std::string_view> fields) {
        for (std::string_view f : fields) {
            // A field missing on either side, or laid out differently, is skipped; the first
            // primitive of the layout then picks the accessor.
            const int to = t_.Find(f), from = o.def->Find(f);
            if (to < 0 || from < 0 || t_.fields[to].layout != o.def->fields[from].layout) continue;
            if (t_.fields[to].layout[0] == Prim::Text) v_.SetStr(t_, to, o.Str(f));
            else if (t_.fields[to].layout[0] == Prim::Double) v_.SetReal(t_, to, o.Real(f));
            else v_.SetInt(t_, to, o.Int(f));
        }
        return *this;
    }
    // Gives the values away, so the Fill is finished after this call.
    Values&& Take() { return std::move(v_); }

private:
    const TypeDef& t_;
    Values v_;
};

// A change of some fields of an object, by name.
class Edit {
public:
    // Works on a copy of the values: the object stays as it was until Apply, and arguments read
    // from it in the same chain still see the old fields. Unlike Fill, the setters do not test the
    // index, so each name must be a field of the object's type.
    explicit Edit(Object& o) : o_(o), v_(o.values) {}
    Edit& Num(std::string_view f, std::int64_t n) {
        const int i = o_.Field(f);
        v_.SetInt(*o_.def, i, n);
        m_.Set(i);
        return *this;
    }
    Edit& Real(std::string_view f, double d) {
        const int i = o_.Field(f);
        v_.SetReal(*o_.def, i, d);
        m_.Set(i);
        return *this;
    }
    // Hands over the copy and the mask of the named fields in one Set, so fields that belong
    // together change together.
    Mask Apply(Exchange& ex) { return ex.Set(o_, v_, m_); }

private:
    Object& o_;
    Values v_;
    Mask m_;
};

}  // namespace

bool Exchange::NeedsConfirmation(std::uint32_t account) const {
    // Account 0, an id not held and an object that is not a trade account all count as needing no
    // confirmation.
    const Object* a = account ? store_.Find(account) : nullptr;
    return a && a->Type() == kTradeAccount && a->Int("ReqConfirm") != 0;
}

bool Exchange::OnKredMarket(std::uint32_t orderGroup) {
    // The owner of an order group is its instrument. Each step looks at one object and then moves
    // to the owner of the group it lies in, so four steps reach the market even when a group lies
    // between instrument and sector; without a market the answer is false.
    const Object* owner = store_.OwnerOf(orderGroup);
    // Up from the instrument: its group, the sector, the market.
    for (int step = 0; owner && step < 4; ++step) {
        if (owner->Type() == kMarket) return owner->Int("Kred") != 0;
        owner = store_.OwnerOf(owner->gid);
    }
    return false;
}

int Exchange::QuotedType(std::uint32_t orderGroup) { return OnKredMarket(orderGroup) ? kRepoOrder : kLimitOrder; }

bool Exchange::WithdrawByState(const Requester& who, Object& order, const Values& values, const Mask& mask) {
    const int bit = order.Field("State");
    if (!mask.Get(bit)) return false;
    const std::int64_t before = order.Int("State");
    // Only removal bits that are new count. With State 64 stored and 72 sent, 72 & 152 & ~64
    // leaves 8, and the order is withdrawn with 8. Sent again once 8 is stored, it leaves 0 and
    // the answer is false, so a repeat does not withdraw twice.
    const std::int64_t added = values.Int(*order.def, bit) & kRemovalBits & ~before;
    if (added == 0) return false;
    Withdraw(order, who.userId, added);
    return true;
}

void Exchange::StateChanged(Object& order, std::int64_t before) {
    const std::int64_t now = order.Int("State");
    // The order already holds its new State; the caller passes the old one. From 256 to 0 is a
    // confirmation, from 256 to 512 a rejection, and an order that was not waiting is neither, so
    // it does not trade here.
    const bool confirmed = (before & kOsWaitsConf) && !(now & (kOsWaitsConf | kOsRejectedConf));
    // A confirmed market order trades now, and its rest goes: it never rests.
    if (confirmed && order.Type() == kMarketOrder) {
        MatchMarket(order);
        return;
    }
    // A confirmed limit order goes live and trades.
    if (confirmed && order.Type() == kLimitOrder) {
        // Group and price are read before Match, so that Requote does not depend on what trading
        // leaves of the order. The requote runs even with matching switched off, since the order
        // is now live.
        const std::uint32_t gid = order.gid;
        const double price = order.Real("Price");
        if (matching) Match(order);
        Requote(gid, price);
    }
}

void Exchange::FillOut(Object& order) {
    // The rest goes to 0 and the deal bit is set before the withdrawal, so Withdraw meets an order
    // already marked as traded. User 0 goes with it because no requester asked for the removal.
    Edit(order).Num("RestQuantity", 0).Num("State", order.Int("State") | kOsDeal).Apply(*this);
    Withdraw(order, 0, kOsSysRemoved);
}

std::uint16_t Exchange::AnswerRefusal(const Requester& who, int type, std::uint32_t gid, const TypeDef& t,
                                      const Values& v) {
    const auto metId = static_cast<std::uint32_t>(v.Int(t, t.Find("AnsweredId")));
    // An order that names no other is not an answer, and there is nothing to check.
    if (metId == 0) return 0;
    const Object* met = store_.Find(metId);
    // The order met must still be live, of the same type and in the same order group; otherwise
    // there is no pair at all, a different refusal from terms that do not fit.
    if (!met || met->Type() != type || met->gid != gid || (met->Int("State") & kDead) != 0) return kErrNoPairOrder;
    // Only the firm an order is addressed to meets it.
    const auto addressee = static_cast<std::uint32_t>(met->Int("ToFirmId"));
    // ToFirmId 0 leaves the order open to every firm.
    if (addressee != 0 && addressee != who.firmId && who.kind != kRootKind) return kErrPairMismatch;
    // An answer takes the whole order or nothing. To meet Direction 1, price 98.5, quantity 100 it
    // needs the other direction, 98.5 and 100; a quantity of 99 is a mismatch.
    if (met->Int("Direction") == v.Int(t, t.Find("Direction")) ||
        !SamePrice(met->Real("Price"), v.Real(t, t.Find("Price"))) ||
        met->Int("Quantity") != v.Int(t, t.Find("Quantity")))
        return kErrPairMismatch;
    if (type == kRepoOrder && RepoTermsDiffer(*met, t, v)) return kErrPairMismatch;
    return 0;
}

// Carries out an answer whose terms AnswerRefusal compares: writes the deals, then fills out both
// orders. State, group, direction, price and quantity are tested again on the stored orders, and a
// failure returns without a deal. The addressee and the repo terms are not tested again, so they
// have to be settled before this call.
void Exchange::Satisfy(Object& answer) {
    const auto metId = static_cast<std::uint32_t>(answer.Int("AnsweredId"));
    Object* met = metId ? store_.Find(metId) : nullptr;
    if (!met || met->Type() != answer.Type() || met->gid != answer.gid || (met->Int("State") & kDead) != 0) return;
    if (met->Int("Direction") == answer.Int("Direction") || !SamePrice(met->Real("Price"), answer.Real("Price")) ||
        met->Int("Quantity") != answer.Int("Quantity"))
        return;
    // Drawn after the tests, so an answer that fails them uses up no number. Both sides' deals
    // carry the same serial, which is what pairs them.
    const std::uint32_t serial = NextDealSerial();
    if (answer.Type() == kDirectOrder) SatisfyDirect(answer, *met, serial);
    else SatisfyRepo(answer, *met, serial);
    // Filling out the first order goes through Set and Withdraw, so the answer is looked up again
    // by id rather than used through its old reference.
    const std::uint32_t answerId = answer.id;
    FillOut(*met);
    if (Object* a = store_.Find(answerId)) FillOut(*a);
}

void Exchange::SatisfyDirect(Object& answer, Object& met, std::uint32_t serial) {
    Object* instr = store_.OwnerOf(answer.gid);
    Group* deals = instr ? store_.SubGroup(*instr, "DealGroup") : nullptr;
    if (!deals) return;
    const auto [time, date] = now_();
    const TypeDef& t = *store_.catalogue().Find(kDirectDeal);
    // A user not held, or one without a nick field, gives an empty nick instead of stopping the
    // deal.
    auto nick = [&](const Object& o) {
        const Object* user = store_.Find(static_cast<std::uint32_t>(o.Int("UserId")));
        return user && user->def->Find("NickName") >= 0 ? user->Str("NickName") : std::string();
    };
    auto firm = [&](std::int64_t id) {
        const Object* f = store_.Find(static_cast<std::uint32_t>(id));
        return f && f->def->Find("NickName") >= 0 ? f->Str("NickName") : std::string();
    };
    // Each side gets a deal of its own, with its account, order number and direction; the
    // partner's names come from the other order.
    for (Object* side : {&met, &answer}) {
        const Object& other = side == &met ? answer : met;
        const auto account = static_cast<std::uint32_t>(side->Int("TrdAccId"));
        Fill f(t);
        f.Num("TrdAccId", account).Num("Serial", serial).Num("OrdSerial", side->Int("Number"));
        f.Num("Direction", side->Int("Direction")).Real("Price", side->Real("Price")).Num("Quantity", side->Int("Quantity"));
        // A deal on an account that needs confirmation starts in State 4, any other in 0.
        f.Num("State", NeedsConfirmation(account) ? 4 : 0).Num("Time", time).Num("Date", date);
        f.Num("OrderId", side->id).Num("FizId", side->Int("Fiz")).Text("UserNick", nick(*side));
        f.Real("Amount", side->Real("Price") * static_cast<double>(side->Int("Quantity")));
        // Settlement terms come from the order met for both deals, so the two cannot differ.
        // Without a PayDate the deal settles on today's date.
        f.Num("SettlDate", met.Int("PayDate") ? met.Int("PayDate") : date).Num("Settlement", met.Int("Settlement"));
        f.Text("PartnerName", nick(other)).Text("PartnerFirmName", firm(other.Int("FromFirmId")));
        f.From(met, {"v_date", "v_place", "v_proc", "v_dop", "v_aval", "v_nom"});
        Put(kDirectDeal, deals->gid, f.Take());
    }
}

void Exchange::SatisfyRepo(Object& answer, Object& met, std::uint32_t serial) {
    Object* instr = store_.OwnerOf(answer.gid);
    Group* deals = instr ? store_.SubGroup(*instr, "DealGroup") : nullptr;
    if (!deals) return;
    // The obligation lives in the repo group of the instrument's sector.
    Object* sector = instr ? store_.OwnerOf(instr->gid) : nullptr;
    // An instrument may lie in a group inside the sector or directly in the sector; a group is
    // stepped over, so both end at the sector.
    if (sector && sector->Type() == kGroup) sector = store_.OwnerOf(sector->gid);
    Group* repos = sector && sector->Type() == kSector ? store_.SubGroup(*sector, "RepoGroup") : nullptr;
    const auto [time, date] = now_();
    const TypeDef& t = *store_.catalogue().Find(kRepoDeal);
    // Direction 1 sells. The two directions are known to differ by now, so one look at the order
    // met settles both roles.
    Object* seller = met.Int("Direction") == 1 ? &met : &answer;
    Object* buyer = seller == &met ? &answer : &met;
    auto nick = [&](const Object& o) {
        const Object* user = store_.Find(static_cast<std::uint32_t>(o.Int("UserId")));
        return user && user->def->Find("NickName") >= 0 ? user->Str("NickName") : std::string();
    };
    // Taken once from the order met: the answer's price may differ within the tolerance, and both
    // deals and the obligation must show the same figure.
    const double price = met.Real("Price");
    const std::int64_t qty = met.Int("Quantity");
    for (Object* side : {&met, &answer}) {
        const Object& other = side == &met ? answer : met;
        const auto account = static_cast<std::uint32_t>(side->Int("TrdAccId"));
        Fill f(t);
        f.Num("TrdAccId", account).Num("Serial", serial).Num("OrdSerial", side->Int("Number"));
        f.Num("Direction", side->Int("Direction")).Real("Price", price).Num("Quantity", qty);
        f.Num("State", NeedsConfirmation(account) ? 4 : 0).Num("Time", time).Num("Date", date).Num("OrderId", side->id);
        f.Text("UserNick", nick(*side)).Real("Amount", price * static_cast<double>(qty)).Num("SettlDate", date);
        f.Text("PartnerName", nick(other)).Num("OwnFirmId", side->Int("FromFirmId")).Num("PartnerFirmId", other.Int("FromFirmId"));
        f.Real("ClosePrice", met.Real("ClosePrice")).Real("ClosePrice2", met.Real("ClosePrice"));
        // IsClose 0 marks the opening leg; CloseRepo writes the closing leg with 1.
        f.Num("CloseDate", met.Int("CloseDate")).Num("IsClose", 0).Num("CurrGrp", met.Int("CurrGrp"));
        f.Num("CollInstrId", met.Int("CollInstrId")).Num("KCnt", met.Int("ZalogCnt"));
        f.Real("RepoOpenPrice", price).Num("OpenDate", date);
        f.From(met, {"SupportKoeff", "RiskLevel", "RepoTax"}).Real("CloseVolume2", met.Real("CloseVolume"));
        Put(kRepoDeal, deals->gid, f.Take());
    }
    // Without a repo group the two deals stand, but no obligation is made.
    if (!repos) return;
    const TypeDef& rt = *store_.catalogue().Find(kRepoInfo);
    Fill r(rt);
    // One obligation covers both sides, unlike the deals. The instrument is known to be held here,
    // because the deal group was found through it.
    r.Num("InstrumentId", instr->id).Num("Quantity", qty).Real("OpenPrice", price).Real("ClosePrice", met.Real("ClosePrice"));
    r.Num("OpenDate", date).Num("OpenTime", time).Num("CloseDate", met.Int("CloseDate"));
    // Both dates start equal. A prolongation later moves CloseDate alone, so PlannedCloseDate
    // keeps the date first agreed.
    r.Num("PlannedCloseDate", met.Int("CloseDate")).Num("OpenDealNumber", serial);
    // The side's name is put before the field name, so the seller's account lands in
    // SellerTrdAccId and the buyer's in BuyerTrdAccId.
    for (auto [side, prefix] : {std::pair<Object*, std::string>{seller, "Seller"}, {buyer, "Buyer"}}) {
        r.Num(prefix + "TrdAccId", side->Int("TrdAccId")).Num(prefix + "FirmId", side->Int("FromFirmId"));
        r.Num(prefix + "UserId", side->Int("UserId"));
    }
    r.Num("CollInstrId", met.Int("CollInstrId")).Num("CollQuantity", met.Int("ZalogCnt"));
    // Only an instrument has its MarketPrice read; for other collateral CollOpenPrice stays blank.
    if (const Object* coll = store_.Find(static_cast<std::uint32_t>(met.Int("CollInstrId"))))
        if (coll->Type() == kInstrument) r.Real("CollOpenPrice", coll->Real("MarketPrice"));
    r.From(met, {"SupportKoeff", "RiskLevel", "RepoTax"}).Real("DlgCloseVolume", met.Real("CloseVolume"));
    r.Real("OpenVolume", price * static_cast<double>(qty)).Real("CloseVolume", met.Real("CloseVolume"));
    Put(kRepoInfo, repos->gid, r.Take());
}

// Runs after a change is stored, with the mask of what changed. Each side is handled first; the
// two sides are then compared for an agreed prolongation, and last for a finished repo, so those
// tests see the statuses set above them.
void Exchange::ObligationChanged(Object& obligation, const Mask& changed) {
    const auto [time, date] = now_();
    for (const char* side : {"Seller", "Buyer"}) {
        const std::string s(side);
        // A side that asks for a prolongation waits for its answer; one
        // that is confirmed moves the closing leg.
        if (changed.Get(obligation.Field(s + "ProlongDate")) || changed.Get(obligation.Field(s + "ProlongPrice"))) {
            // Status 3 replaces whatever status the side sent in the same change, and the rest of
            // the loop is skipped for it. A side that had executed is therefore no longer executed
            // once it asks to prolong.
            Edit(obligation).Num(s + "Status", kProlongationAsked).Num(s + "Date", date).Num(s + "Time", time).Apply(*this);
            continue;
        }
        if (!changed.Get(obligation.Field(s + "Status"))) continue;
        const std::int64_t status = obligation.Int(s + "Status");
        Edit stamp(obligation);
        stamp.Num(s + "Date", date).Num(s + "Time", time);
        // The closing leg takes the date and price from this side's own proposal fields.
        if (status == kProlongationConfirmed) {
            stamp.Num("CloseDate", obligation.Int(s + "ProlongDate")).Real("ClosePrice", obligation.Real(s + "ProlongPrice"));
        }
        stamp.Apply(*this);
    }
    // Two equal proposals are the agreement: the closing leg moves.
    if (ProlongationsAgree(obligation, kProlongationAsked))
        Edit(obligation)
            .Num("SellerStatus", kProlongationConfirmed)
            .Num("BuyerStatus", kProlongationConfirmed)
            .Num("CloseDate", obligation.Int("SellerProlongDate"))
            .Real("ClosePrice", obligation.Real("SellerProlongPrice"))
            .Apply(*this);
    // Both sides must have executed: Seller 1 with Buyer 3 does not close. The zero test keeps a
    // later change from closing the repo twice, since CloseRepo stores its serial in
    // CloseDealNumber.
    if (obligation.Int("SellerStatus") == kExecuted && obligation.Int("BuyerStatus") == kExecuted &&
        obligation.Int("CloseDealNumber") == 0)
        CloseRepo(obligation);
}

void Exchange::CloseRepo(Object& obligation) {
    const auto instrument = static_cast<std::uint32_t>(obligation.Int("InstrumentId"));
    Object* instr = store_.Find(instrument);
    Group* deals = instr && instr->Type() == kInstrument ? store_.SubGroup(*instr, "DealGroup") : nullptr;
    // Drawn even if there is no deal group to write to, because the obligation needs a number in
    // CloseDealNumber to count as closed.
    const std::uint32_t serial = NextDealSerial();
    const auto [time, date] = now_();
    if (deals) {
        const TypeDef& t = *store_.catalogue().Find(kRepoDeal);
        // The closing price as it stands now, moved by any agreed prolongation: 100 pieces at 99.2
        // give an Amount of 9920, whatever the opening price was.
        const double price = obligation.Real("ClosePrice");
        const std::int64_t qty = obligation.Int("Quantity");
        // The closing leg turns the sides round: the seller buys back.
        for (auto [side, other, direction] :
             {std::tuple<const char*, const char*, int>{"Seller", "Buyer", 0}, {"Buyer", "Seller", 1}}) {
            const std::string s(side), o(other);
            const auto account = static_cast<std::uint32_t>(obligation.Int(s + "TrdAccId"));
            Fill f(t);
            f.Num("TrdAccId", account).Num("Serial", serial).Num("Direction", direction).Real("Price", price);
            f.Num("Quantity", qty).Num("State", NeedsConfirmation(account) ? 4 : 0).Num("Time", time).Num("Date", date);
            f.Real("Amount", price * static_cast<double>(qty)).Num("SettlDate", date);
            f.Num("OwnFirmId", obligation.Int(s + "FirmId")).Num("PartnerFirmId", obligation.Int(o + "FirmId"));
            f.Real("ClosePrice", price).Real("ClosePrice2", price).Num("CloseDate", obligation.Int("CloseDate"));
            f.Num("IsClose", 1).Num("CollInstrId", obligation.Int("CollInstrId")).Num("KCnt", obligation.Int("CollQuantity"));
            f.Real("RepoOpenPrice", obligation.Real("OpenPrice")).Num("OpenDate", obligation.Int("OpenDate"));
            Put(kRepoDeal, deals->gid, f.Take());
        }
    }
    // Written after both deals, with number and state in one Set, so no change shows one without
    // the other.
    Edit(obligation).Num("CloseDealNumber", serial).Num("State", 3).Apply(*this);
}

void Exchange::PaymentChanged(Object& payment, const Mask& changed) {
    if (!changed.Get(payment.Field("State"))) return;
    // A paid payment carries what each side paid; a confirmed one counts
    // in its obligation.
    if (payment.Int("State") == 3) {
        // Each side is taken to have paid its obligation in full; these amounts are what State 4
        // adds up later.
        Edit(payment).Real("BuyerPaid", payment.Real("BuyerObligation")).Real("SellerPaid", payment.Real("SellerObligation")).Apply(*this);
        return;
    }
    if (payment.Int("State") != 4) return;
    Object* obligation = store_.OwnerOf(payment.gid);
    // Only a payment whose group belongs to a repo obligation is counted; for another owner
    // nothing happens.
    if (!obligation || obligation->Type() != kRepoInfo) return;
    // Adds to the running totals rather than replacing them, as an obligation can have several
    // payments: 120 held and 30 paid make 150.
    Edit(*obligation)
        .Real("BuyerCompPaid", obligation->Real("BuyerCompPaid") + payment.Real("BuyerPaid"))
        .Real("SellerCompPaid", obligation->Real("SellerCompPaid") + payment.Real("SellerPaid"))
        .Apply(*this);
}

}  // namespace sim
