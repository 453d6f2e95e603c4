#pragma once
// Orders: the server's copies of every order the user may see, by kind.
// TOrder holds what every kind shares (numbers, direction, price, quantities,
// the state bits, the registration stamp, the client and outside keys...),
// the state texts and colours, the commands (withdraw, confirm, reject,
// modify), the withdrawal request and the order record of the trade
// library. TIntOrder is the base of the exchange orders, which the limit and
// market order dialog edits: limit orders (53), market orders (54),
// two-sided B-orders (97) and the removed forms of limit and market orders
// (59, 60), which live in the instrument's group of inactive orders.
//
// A limit order counts in the quotation line of its price: it keeps what it
// put into its instrument's price index and updates the line when it
// arrives, changes or goes. It keeps the line's number, never the line.
//
// Commands that wait in a nested loop (a question, a dialog, the wait for
// the answer) keep the order's group and number and find it again after the
// wait; the controls are loaded right before the request is made.
#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>

#include "core/Item.h"
#include "core/ItemDeletion.h"
#include "core/Controls.h"
#include "core/Option.h"
#include "core/TradeLibraryKeys.h"
#include "market/OrderHost.h"
#include "market/PriceIndex.h"
#include "market/TradingItems.h"
#include "market/TradingLists.h"
#include "trade/trade.h"

class TInstrument;
class TQuot;

//! The state bits of an order.
enum TOrderState : std::int32_t {
    osLimit = 1,
    osTrade = 2,
    osUserRemoved = 8,
    osOperRemoved = 16,
    osSysRemoved = 32,
    osDeal = 64,
    osBrokRemoved = 128,
    osWaitsConf = 256,
    osRejectedConf = 512,
};

//! The letters of the state bits of removed orders, bit i as letter i.
inline constexpr const char* OrderStateLetters = "LTXuosDbWR";

//! The first full update after the login is still running (no session: not).
bool FirstUpdatePending();

class TOrder : public TItem,
               public IInstrumentOrder,
               public ILinkedTransit,
               public IAccountRecord,
               public IItemDeletion {
public:
    //! The bit of the state descriptor in every order class.
    static constexpr int StateBit = 10;

    explicit TOrder(TOpList* options);
    //! Takes InstrumentId from the owning instrument.
    TOrder(std::uint32_t objId, TItemGroup* group);
    //! Leaves OrderList and takes back what it put into its price index.
    ~TOrder() override;

    TWndType WndType() const override { return wtOrders; }
    //! Green while waiting for its confirmation, red once it was refused.
    std::uint32_t RowColor() const override;
    void DefineOptions() override;
    //! The shared columns.
    void DefineColumns() override;
    //! Orders' columns show their fields and set nothing: made when asked.
    bool MakesColumnsWhenAsked() const override { return true; }
    void DoAction(int n) override;
    //! The order entry of the instrument that the active window shows.
    void AddItem() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    //! The withdrawal, of an order the user may withdraw only.
    void RequestDelete() override;
    std::optional<std::string> ActName(int n) const override;
    //! The firm that entered the order: its user's firm, 0 while that user
    //! is not held.
    virtual std::uint32_t EnteringFirmId() const;
    //! Exchange staff may withdraw any order, everyone else only the orders
    //! of their own firm: entered by a user of it, or, where that user is
    //! not held, on a trade account the server shows to the member.
    bool MayWithdraw() const override;
    //! A limit order the user may withdraw, changed by a user who is no
    //! internet trader.
    bool MayModify() const;
    //! The deletion of an order is its withdrawal.
    bool MayDelete() const override { return MayWithdraw(); }

    // The order's own operations.
    virtual bool IsRemoved() const { return false; }
    //! The protocol-log record of the order's withdrawal; none when the
    //! kind writes none.
    virtual std::optional<TTradeLogRecord> RemovalRecord() const;
    virtual std::string YieldText() const;
    virtual std::int32_t RemovalDate() const { return 0; }
    virtual std::int32_t RemovalTime() const { return 0; }
    //! Writes the order into the trade library's order table; a text that
    //! is not empty stands for the trade account's name.
    virtual void PutToDll(const std::string& account);
    //! The order's trade account was read: the record is written with its name.
    void AccountNamed(std::uint32_t, const std::string& name) override { PutToDll(name); }
    virtual std::string ClassName() const { return "TOrder"; }

    //! The record of the library's order table.
    virtual OrderRecord Record(const std::string& account) const;
    void SetTrdAccId(std::uint32_t id) { TrdAccId = id; }
    //! Another firm's trade account is not shown: the order forgets it, in
    //! the session's lists and its library record too, and its rows are
    //! drawn again.
    void ForgetTrdAcc();
    TItem* GetTrdAcc() const;
    //! The instrument of the order, none without one.
    TInstrument* Instrument() const;
    //! The user's withdrawal request, under the order's Ord as its outside
    //! key. An order that already carries the removal bit asks for nothing:
    //! Exception "Empty mask in TLetter::ProcChgAction()" is raised after
    //! the removal record.
    void Withdraw() override;
    //! The withdrawal an outside program asked for, under the request's key.
    //! An order that already carries the removal bit asks for nothing: the
    //! library is answered 0 at once.
    void WithdrawFor(std::int32_t key) override;
    bool ConfirmFor(std::int32_t key) override { return Confirm(false, key); }
    //! The transit order the order was entered for (Tran), 0 none.
    std::uint32_t LinkedTransitId() const override { return Tran > 0 ? static_cast<std::uint32_t>(Tran) : 0; }

    // IInstrumentOrder.
    std::uint32_t OrderNumber() const override { return Number; }
    std::int32_t OrderOrd() const override { return Ord; }
    double OrderPrice() const override { return Price; }
    std::uint32_t OrderQuantity() const override { return Quantity; }
    std::uint32_t OrderQuotQuantity() const override { return 0; }
    std::uint32_t OrderRestQuantity() const override { return RestQuantity; }
    bool ConfirmationPending() const override { return (State & (osWaitsConf | osRejectedConf)) != 0; }

    std::uint32_t Number = 0;
    std::uint32_t UserId = 0;
    std::uint32_t TrdAccId = 0;
    char Direction = 0;
    double Price = 0;
    std::uint32_t Quantity = 0;
    std::uint32_t RestQuantity = 0;
    std::int32_t State = 0;
    std::int32_t RegTime = 0;
    std::int32_t RegDate = 0;
    std::uint32_t InstrumentId = 0;
    std::int32_t Fiz = 0;
    std::int32_t Ord = 0;
    std::int32_t Tran = 0;
    char Razdel = 0;
    char MO = 0;
    std::string Text;
    double Yield = 0;
    double AverPrice = 0;
    double VolContr = 0;
    double RestVolContr = 0;

    //! The order's place in OrderList.
    TChainLink<TOrder> ListLink;

protected:
    //! After a read: joins OrderList (once), is filed under its trade
    //! account and moves what the order puts into its instrument's price index.
    void Listed();
    //! What the order puts into its instrument's price index now.
    virtual TPricedOrder Priced() const { return {}; }
    //! Confirm (reject false) or reject the order: the state without the
    //! waiting bit, with the refusal bit for a rejection; answered to the
    //! trade library under key when that is not 0. False when nothing was
    //! sent.
    bool Confirm(bool reject, std::int32_t key = 0);
    //! Takes back what the order put into its instrument's price index
    //! (before its quotation line is made again on its way out).
    void Unprice();
    //! The quotation line of a number among the instrument's lines; none.
    TQuot* QuotLine(std::uint32_t quotId) const;
    //! On the way out: the order leaves the sums, then the line of its
    //! number is made again, unless the instrument itself is being freed
    //! (it has left its list already, and its groups go one by one).
    void LeaveLine(std::uint32_t quotId);
    //! The request that withdraws the order, sent under key; asked: an
    //! outside program's request, answered when nothing is to be sent.
    virtual void SendWithdrawal(std::int32_t key, bool asked);
    //! The slot state a withdrawal asks for.
    std::int32_t WithdrawnState() const;
    //! The account text of the record: the given one, else the account's name.
    std::string RecordAccount(const std::string& account) const;

private:
    TTradingLists* lists_ = nullptr;
    TAccountLink accountLink_;
    TPricedOrder priced_;
    std::uint32_t pricedInstrument_ = 0;
};

//! The exchange orders: they bind the shared fields to the order dialog.
class TIntOrder : public TOrder {
public:
    using TOrder::TOrder;
    void DefineOptions() override;
    void DefineColumns() override;
    //! The order dialog shows the order again as a new one, with what its
    //! controls hold, when it was closed since it last became active.
    void OnActionFailed() override;
    //! The order dialog shows the order.
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
};

class TLimOrder : public TIntOrder {
public:
    static constexpr std::uint16_t Type = 53;
    using TIntOrder::TIntOrder;
    //! Updates its quotation line once more (unless the instrument goes).
    ~TLimOrder() override;

    std::uint16_t ObjType() const override { return Type; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! Reads, writes the record, joins OrderList and updates its line.
    void ReadFrom(ILetterFields& letter, int mode) override;
    std::optional<TTradeLogRecord> RemovalRecord() const override;
    std::uint32_t OrderQuotQuantity() const override { return QuotQuantity; }
    OrderRecord Record(const std::string& account) const override;
    //! The quotation line with the number QuotId, none when there is none.
    TQuot* FindQuotLine() const;

    std::uint32_t QuotId = 0;
    char AuxChar = 0;
    std::uint32_t AuxLong = 0;
    std::uint32_t Hidden = 0;
    std::uint32_t QuotQuantity = 0;
    std::int32_t ExpTime = 0;
    std::int32_t ExpDate = 0;
    char MM = 0;
    char AuxFlag = 0;
    double TOD_Volume = 0;
    double TOM_SPT_Volume = 0;
    double TOD_Price = 0;
    double TOM_SPT_Price = 0;
    char Period11 = 0;

protected:
    //! A live limit order of a market without automatic repo counts.
    TPricedOrder Priced() const override;
    //! Brings the line of the order's price up to date.
    void UpdateLine(int mode);
    //! The columns of limit orders after those of every exchange order.
    void DefineLimitColumns();
    //! The descriptors of limit orders after the shared ones: the expiry
    //! edits and the box of a kind's dialog, the flags of the leg prices and
    //! volumes, and the periodic-placing field with its radio group.
    void AddLimitFields(ITextCtl* hours, ITextCtl* minutes, ITextCtl* year, ITextCtl* month, ITextCtl* day,
                        ICheckCtl* mm, int legFlags, char TLimOrder::*period, IRadioCtl* periodGroup);
};

class TTrdOrder : public TIntOrder {
public:
    static constexpr std::uint16_t Type = 54;
    using TIntOrder::TIntOrder;
    std::uint16_t ObjType() const override { return Type; }
    void DefineOptions() override;
    void DefineColumns() override;

    char TotalVolumeOnly = 0;
    char OnePriceOnly = 0;
    char ClearRest = 0;
    char AuxChar = 0;
};

//! A preliminary periodic quotation: a selling and a buying side. It has
//! its own field list and columns, and its withdrawal is a delete request.
class TBLimOrder final : public TLimOrder {
public:
    static constexpr std::uint16_t Type = BOrderObjType;
    using TLimOrder::TLimOrder;
    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtPrelimOrders; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! By the text of a column, then by number; never 0.
    int Compare(const TItem& other, int colCode) const override;
    void OnActionFailed() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    double BPrice = 0;
    double SellYield = 0;
    double BuyYield = 0;
    double BVolContr = 0;
    std::uint32_t BQuantity = 0;
    char Period = 0;
    char Period1 = 0;
    std::uint32_t BTrdAccId = 0;

protected:
    void SendWithdrawal(std::int32_t key, bool asked) override;
};

//! The removed form of an order class: its removal stamp and remover
//! follow the fields of the class; it lives in window type 16, shows its
//! state as letters and offers no command.
template <class Base>
class TRemovedOrder : public Base {
public:
    using Base::Base;
    TWndType WndType() const override { return wtInactiveOrders; }
    bool IsRemoved() const override { return true; }
    std::int32_t RemovalDate() const override { return RemDate; }
    std::int32_t RemovalTime() const override { return RemTime; }
    void DefineOptions() override;
    void DefineColumns() override;
    void DefaultAction() override {}
    std::optional<std::string> DefaultActionCaption() const override { return std::nullopt; }

    std::int32_t RemTime = 0;
    std::int32_t RemDate = 0;
    std::uint32_t RemUserId = 0;
};

class TDelLimOrder final : public TRemovedOrder<TLimOrder> {
public:
    static constexpr std::uint16_t Type = 59;
    using TRemovedOrder::TRemovedOrder;
    std::uint16_t ObjType() const override { return Type; }
};

class TDelTrdOrder final : public TRemovedOrder<TTrdOrder> {
public:
    static constexpr std::uint16_t Type = 60;
    using TRemovedOrder::TRemovedOrder;
    std::uint16_t ObjType() const override { return Type; }
};

//! The controls and flags of the fields that every order class lists after
//! TOrder's own (the trade account to the MO flag), which the kinds bind to
//! their own dialogs.
struct TOrderFieldBindings {
    std::int32_t* account = nullptr;
    IRadioCtl* direction = nullptr;
    ITextCtl* price = nullptr;
    ITextCtl* quantity = nullptr;
    //! The flags of the price and the quantity.
    int amountFlags = 0;
    ITextCtl* rest = nullptr;
    int restFlags = 0;
    int regTimeFlags = 0;
    ITextCtl* fiz = nullptr;
    ITextCtl* ord = nullptr;
    ITextCtl* averPrice = nullptr;
    ITextCtl* volContr = nullptr;
    ITextCtl* restVolContr = nullptr;
    ITextCtl* tran = nullptr;
    IRadioCtl* razdel = nullptr;
    ITextCtl* yield = nullptr;
    IRadioCtl* mo = nullptr;
};
//! Appends those descriptors and the placeholder that ends them.
void AddOrderFields(TOpList& list, const TOrderFieldBindings& b);

//! The state-text column of an order, or the letters of a removed one.
void AddOrderStateColumn(TOrder& order);
//! The columns of the removal stamp and the remover.
void AddRemovalColumns(TItem& order, const std::int32_t* date, const std::int32_t* time, const std::uint32_t* user);
//! Appends the removal stamp and remover descriptors.
void AddRemovalOptions(TItem& order, FieldRef<std::int32_t> time, FieldRef<std::int32_t> date,
                       FieldRef<std::uint32_t> user);

template <class Base>
void TRemovedOrder<Base>::DefineOptions() {
    Base::DefineOptions();
    AddRemovalOptions(*this, &TRemovedOrder::RemTime, &TRemovedOrder::RemDate, &TRemovedOrder::RemUserId);
}

template <class Base>
void TRemovedOrder<Base>::DefineColumns() {
    Base::DefineColumns();
    AddRemovalColumns(*this, &RemDate, &RemTime, &RemUserId);
}

//! The item as an order of an instrument; none when it is none. Limit
//! orders, most of a market's orders, are told by their type at once; any
//! other class is looked up in the hierarchy.
inline const IInstrumentOrder* AsInstrumentOrder(const TItem* item) {
    if (item && typeid(*item) == typeid(TLimOrder)) return static_cast<const TLimOrder*>(item);
    return dynamic_cast<const IInstrumentOrder*>(item);
}
