#pragma once
// What the server does with numbered requests beyond storing fields: order
// and transit numbers and states, removed forms of withdrawn orders and
// transit orders, delivered text messages, the commands of instruments,
// sectors and markets (which are no states to keep), best prices, and a
// simple match of crossing limit orders into deal pairs (enough for a demo
// market, not an exchange's matching rules). The flows of orders, deals and
// repo obligations (OrderFlows.cpp): withdrawal by a state change, orders
// and deals that wait for a confirming user, the meeting of direct and repo
// orders into deals and obligations, the execution, prolongation and
// termination of obligations, and the payments' flow.
#include <cstdint>
#include <functional>
#include <string>

#include "sim/engine/Store.h"

namespace sim {

//! Told of every change to the store, so that sessions can be updated.
class StoreListener {
public:
    virtual ~StoreListener() = default;
    virtual void Created(const Object& o) = 0;
    virtual void Changed(const Object& o, const Mask& fields) = 0;
    //! The object's sub-groups went with it.
    virtual void Deleted(std::uint32_t id, std::uint32_t gid) = 0;
};

//! Who asks.
struct Requester {
    std::uint32_t userId = 0;
    std::string nick;
    std::uint32_t firmId = 0;
    int kind = 0;
    //! A confirming user's organisation.
    std::uint32_t organId = 0;
};

class Exchange {
public:
    //! Packed time of day and date for stamps the server sets.
    using Now = std::function<std::pair<std::int32_t, std::int32_t>()>;

    Exchange(Store& store, StoreListener& listener, Now now);

    //! A create request; answers the server's error code (0 done).
    std::uint16_t Create(const Requester& who, int type, std::uint32_t gid, Values values, std::uint32_t* newId);
    //! A change request with the mask of the fields it carries.
    std::uint16_t Change(const Requester& who, std::uint32_t gid, std::uint32_t id, const Values& values,
                         const Mask& mask);
    //! A delete request.
    std::uint16_t Delete(const Requester& who, std::uint32_t gid, std::uint32_t id);

    // The same without checks, telling the listener: for scenarios and the
    // control channel.
    Object& Put(int type, std::uint32_t gid, Values values, std::uint32_t id = 0);
    Mask Set(Object& o, const Values& values, const Mask& mask);
    void Remove(std::uint32_t id);

    //! Brings the quotation line of an instrument's order group at a price
    //! in line with the live limit orders there (made, changed or removed).
    void Requote(std::uint32_t orderGroup, double price);
    //! The same for every price of every order group.
    void RequoteAll();

    bool matching = true;  //!< cross limit orders into deals

    //! The certificate (PEM) of a user by nick, for the verdict on a transit
    //! order's signature; none: the signatures are not checked.
    std::function<std::string(const std::string& nick)> certificateOf;

    //! The next deal serial number.
    std::uint32_t NextDealSerial() { return ++dealNumber_; }

private:
    //! A command in an instrument's, a sector's or a market's command field:
    //! carried out, never stored. False when the change holds none.
    bool Command(const Requester& who, Object& o, const Values& values, const Mask& mask);
    //! Withdraws every live order of an instrument.
    void WithdrawOrders(Object& instrument);
    //! Sets an instrument's state (0: none to set).
    void SetState(Object& instrument, std::int64_t state);
    //! An instrument closed: its open trading sessions end now (Sessions.cpp).
    void CloseSessions(Object& instrument);
    //! Moves a transit order to the removed ones in a withdrawal state.
    void RemoveTransit(Object& transit, std::int64_t state, std::uint32_t byUser);
    //! The best bid and ask of an instrument from its live limit orders.
    void UpdateBest(std::uint32_t orderGroup);
    //! Who may make, change or remove an object of a firm's direct
    //! quotations, the server's rows and the market makers' obligations;
    //! 0 when the requester may (oper: 10 create, 11 change, 6 delete).
    std::uint16_t QuoteRights(const Requester& who, const Object* o, int type, const Values* values, int oper) const;
    //! The server's rows of a direct-quotation group ("The Best" and
    //! "Avg/Total") from its active firm quotations: made with the first
    //! quotation, kept afterwards.
    void RequoteDirect(std::uint32_t quoteGroup);
    // Order flows (OrderFlows.cpp).
    //! A state change that adds a removal bit withdraws the order; false
    //! when the change is none.
    bool WithdrawByState(const Requester& who, Object& order, const Values& values, const Mask& mask);
    //! After an order's state changed: a confirmed order goes live.
    void StateChanged(Object& order, std::int64_t before);
    //! The refusal of an answering direct or repo order: the order it names
    //! is no live order of its kind in its group (1800), is addressed to
    //! another firm than the one answering, or differs in direction, price
    //! or quantity (7008); 0 when it meets it. An order addressed to no firm
    //! may be met by any, and root meets any.
    std::uint16_t AnswerRefusal(const Requester& who, int type, std::uint32_t gid, const TypeDef& t, const Values& v);
    //! An answering direct or repo order meets the order it answers, when
    //! that one is live, opposite, and of its price and quantity.
    void Satisfy(Object& answer);
    void SatisfyDirect(Object& answer, Object& met, std::uint32_t serial);
    void SatisfyRepo(Object& answer, Object& met, std::uint32_t serial);
    //! Fills an order out: no rest, partly filled and system-removed.
    void FillOut(Object& order);
    //! An obligation's fields changed by a request.
    void ObligationChanged(Object& obligation, const Mask& changed);
    //! Both sides executed: the closing legs.
    void CloseRepo(Object& obligation);
    //! A payment's state changed by a request.
    void PaymentChanged(Object& payment, const Mask& changed);
    //! Orders and deals of the account wait for a confirming user.
    bool NeedsConfirmation(std::uint32_t account) const;
    //! The market above an order group's instrument runs automatic repo.
    bool OnKredMarket(std::uint32_t orderGroup);
    //! The kind of order the quotation lines of an order group count.
    int QuotedType(std::uint32_t orderGroup);
    void Match(Object& order);
    // Transit orders (TransitRules.cpp).
    //! An order that names a transit order (Tran) made it active and is its
    //! order.
    void TransitSubmitted(const Object& order);
    //! The order of a transit order traded: the transit's rest and state.
    void TransitTraded(const Object& order);
    //! A market order against the resting limit orders, best price first,
    //! then time; its rest is withdrawn (state plus 32): it never rests.
    //! "Total volume only" trades only when the whole quantity can, "one
    //! price only" only at the first price, "clear rest" adds nothing (a
    //! rest is always removed).
    void MatchMarket(Object& order);
    //! What the exchange's rules refuse of a new limit or market order of an
    //! instrument (closed or blocked, a side it denies, an account of
    //! another market or not open, a quantity off the lot or below the
    //! minimum, a price off the step); 0 when none.
    std::uint16_t OrderRules(const Object& instrument, const TypeDef& t, const Values& v) const;
    //! A limit order of volume -1 in the additional session: it withdraws the
    //! requester's live orders of that side and price instead of trading.
    std::uint16_t WithdrawByVolume(const Requester& who, std::uint32_t gid, const TypeDef& t, const Values& v);
    void Trade(Object& taker, Object& maker, std::uint32_t qty, double price);
    void Withdraw(Object& order, std::uint32_t byUser, std::int64_t stateBits);
    Object* QuoteAt(std::uint32_t orderGroup, double price, bool make);

    Store& store_;
    StoreListener& listener_;
    Now now_;
    std::uint32_t orderNumber_ = 0;
    std::uint32_t dealNumber_ = 0;
    std::uint32_t transitNumber_ = 0;
};

}  // namespace sim
