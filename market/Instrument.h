#pragma once
// The instrument: one traded security as the server replicates it, with its
// reference data, the live market picture, its coupon and valuation
// figures, its trading state and trading parameters, and six sub-groups
// (orders, inactive orders, deals, quotation lines, direct quotations,
// trading sessions). TInstrument holds the data and behaviour; TCurInstr
// (object type 48) is the class the server's letters create.
//
// Work that waits in a nested loop (a message box, an order's withdrawal
// with its answer) never holds the instrument or its orders across the
// wait: it keeps their numbers and finds them again afterwards.
#include <array>
#include <typeinfo>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Column.h"
#include "market/InstrMath.h"
#include "market/InstrOwner.h"
#include "market/TradingItems.h"

// Declared only: what is built changes often, and most users of instruments
// never ask.

class IChartWindow;
class TSector;
class TMarket;
struct InstrumentRecord;

//! A price with its quantity.
struct TPriceQty {
    double Price = 0;
    std::uint32_t Qty = 0;
};

//! Trading states and commands of the state field.
enum TInstrState : int {
    isNone = 0,
    isClosed = 1,
    isTrading = 3,
    isPaused = 5,
    isRemoveOrders = 7,
    isPreFixing = 11,
    isFixing = 12,
    isOpenPlacement = 13,
    isClosedPlacement = 18,
    isAuction19 = 19,
    isAuction20 = 20,
    isAuctionPaused = 21,
    isAuction19Paused = 22,
    isAuction20Paused = 23,
    isOrdersOnly = 24,
    isAuction25 = 25,
    isAuction26 = 26,
    isSpecialTrading = 27,
    isSpecialPaused = 28,
    isRemoveLimit = 44,
};

bool IsCallAuctionState(int state);
//! 3, 27 and the call-auction states.
bool IsTradingState(int state);
//! The trading states and 24.
bool IsOrderEntryState(int state);
//! The trading states and 11, 12, 24.
bool IsBuySellState(int state);
//! 5, 21, 22, 23, 28.
bool IsPausedState(int state);

//! The cursors of the deal summaries.
struct TFirmDealTotals {
    int index = -1;
    TItem* firm = nullptr;
    TItem* account = nullptr;
    bool ordinaryOnly = false;
    int kind = 0;
    std::uint32_t buyQuantity = 0;
    std::uint32_t sellQuantity = 0;
    double buyAmount = 0;
    double sellAmount = 0;
};

struct TFirmDealRow {
    int index = -1;
    int kind = 0;
    TItem* firm = nullptr;
    std::uint32_t serial = 0;
    int direction = 0;
    std::uint32_t quantity = 0;
    double amount = 0;
    double price = 0;
    std::string accountName;
    std::string user;
    std::string partnerFirm;
    std::string settleDate;
    std::string settlements;
};

class TInstrument : public TInstrOwner, public IInstrumentFigures {
public:
    //! The highlight of a deal, in milliseconds.
    static constexpr std::int64_t HighlightMs = 3000;
    //! The bit of the state descriptor and of AverPrice.
    static constexpr int StateBit = 12;
    static constexpr int AverPriceBit = 32;

    explicit TInstrument(TOpList* options);
    TInstrument(std::uint32_t objId, TItemGroup* group);
    //! Lets go of the main window's current instrument and of the chart.
    ~TInstrument() override;

    // TItem and TInstrOwner.
    bool IsAvailable() const override;
    std::uint32_t RowColor() const override;
    void DefineOptions() override;
    void DefineColumns() override;
    //! Reads, then reacts to the update (highlight, sound, captions, net
    //! change, days to maturity, refreshes, menus) and writes the
    //! instrument into the trade library.
    void ReadFrom(ILetterFields& letter, int mode) override;
    TItem* OwnerInstrument() const override { return const_cast<TInstrument*>(this); }
    //! The valuation table: its rebuild when due, else the instrument's row.
    void Arrived() override;
    //! Changes the selection, then the menus.
    void SetActive(bool flag) override;
    TWndType WndType() const override { return wtInstruments; }
    void DefaultAction() override;
    std::optional<std::string> DefaultActionCaption() const override;
    void DoAction(int n) override;
    void AddItem() override;
    std::optional<std::string> ActName(int n) const override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    std::uint32_t ClassMask() const override { return 0x2F000F0F; }
    int ChildWndType() const override { return 0; }
    const TTradeParams* TradeParams() const override { return &Params; }
    //! Only while active: every sub-group.
    void RefreshSubGroups() override;

    // IInstrumentFigures.
    TInstrumentFigures Figures() const override;
    //! Cached per price while the instrument, the trading date and the
    //! register time stay the same: grids ask for every painted cell.
    double DohodFromPrice(double price) const override;

    // Arithmetic.
    //! What the arithmetic reads of the instrument and the session now.
    TBondTerms Terms() const;
    double PriceFromDohod(double yield) const;
    double ValuationPrice(std::int32_t cutoff, int term, bool noDiscount) const;
    //! The valuation group number: the instrument's own, else its group's;
    //! 0 for none.
    std::uint32_t ValuationGroup() const;
    //! The valuation group row that applies (rows of MarketHost's list); none
    //! without a valuation group number or a fitting row.
    const TValuationRow* FindMprice() const;
    int DaysToMaturity() const;
    double CalcVolume(std::uint32_t quantity, double priceOrYield) const;
    double CalcDirtyVolume(std::uint32_t quantity, double priceOrYield) const;
    double CalcRateVolume(std::uint32_t quantity, double priceOrYield) const;
    double CalcContractVolume(std::uint32_t quantity) const;
    double PriceVolume(double price, std::int32_t quantity) const { return Params.PriceVolume(price, quantity); }
    //! The payment-date list written out.
    const std::string& ExpandedDates() const;
    int DateEntryCount() const;
    std::int32_t DateEntry(int k) const;
    std::int32_t SettlementDate() const;

    // State, captions and updates.
    void UpdateRowColor();
    void SetNetChange(double last, double previous);
    void SetFavourite(bool flag);
    void FixingStep();
    void EnterOrder(const TItem* quote);
    bool OpenOrderDialogFor(int direction, std::uint32_t quantity, std::uint32_t repoQuantity, double price,
                            std::uint32_t transitId, std::uint32_t trdAccId, std::uint32_t repoInstrumentId,
                            bool shown, std::int32_t expDate);
    void NewTransit(int direction, const TItem* quote = nullptr);
    //! A new order of the instrument may be entered now by the logged-in user.
    bool EntersOrders() const;
    void WithdrawOrdersAtPrice(bool marketOnly, double price);
    //! The quantities of the terminal's own orders at a price (repo orders on
    //! an automatic-repo market, limit orders otherwise), then the record.
    //! The sums are kept by price and made again only after OrdersChanged.
    void SumOrdersAtPrice(std::uint32_t& quantity, std::uint32_t& rest, double price);
    //! An order of the instrument arrived, changed or is leaving: the order
    //! classes call it, so that the sums at prices are made again.
    void OrdersChanged() { ++ordersGeneration_; }
    //! Confirms every order whose number matches, then again when its
    //! outside key matches (an order that matches both is confirmed twice);
    //! answers "no such order" to the library when none matches.
    void ConfirmDllOrder(std::int32_t ord, std::uint32_t number);
    void RemoveDllOrder(std::int32_t ord, std::uint32_t number);
    int QuotationSystem() const;
    //! The deal highlight lasts now.
    bool HighlightRunning() const;
    //! The chart window closed: stop its data and forget it.
    void ChartClosed();

    // Trading operations and their tests.
    void Buy();
    void Sell();
    void BOrder();
    void DirOrder();
    void RepoOrder();
    void RemoveAll();
    void OpenAuction();
    void OpenTrade();
    void OpenSpecTrade();
    void PauseSession();
    void ContinueSession();
    void CloseSession();
    bool CanBuy() const;
    bool CanSell() const;
    bool CanDirOrder() const;
    bool CanRepoOrder() const;
    bool CanRemoveAll() const;
    bool CanOpenAuction() const;
    bool CanOpenTrade() const;
    bool CanPauseSession() const;
    bool CanContinueSession() const;
    bool CanCloseSession() const;

    // The trade library.
    //! The record the library gets.
    InstrumentRecord Record() const;
    //! Writes the record and the system of quotation, at every call; a
    //! refused record is logged and ends the write.
    void PutToDll();
    void PutShortQuots() const;
    //! The first quotation line (first), or the first whose price is not 0
    //! and equals the price; none without.
    IQuotLine* FindQuot(const double* price, bool first) const;

    // Lookups.
    TSector* GetSector() const;
    TMarket* GetMarket() const;
    TGroup* GetGroup() const;
    TItem* FindFirmDirQuot(std::uint32_t firmId) const;
    bool SumFirmDeals(TFirmDealTotals& totals) const;
    bool NextFirmWithDeals(TFirmDealTotals& totals) const;
    bool HasDeal(const TItem* item, int kind) const;
    bool NextFirmDeal(TFirmDealRow& row) const;
    std::string FormatPrice(double price) const;
    std::string PriceHint(int direction) const;
    void AddDealPoint(double price, std::uint32_t quantity, std::int32_t time);
    void AddDayCandle(double max, double min, double open, double close, double average, std::uint32_t quantity,
                      std::int32_t date);
    //! The instrument's market runs automatic repo.
    bool OnKredMarket() const;

    // Named flags of Flags.
    bool Blocked() const { return Flags[0] != 0; }
    int OrderDeny() const { return static_cast<signed char>(Flags[1]); }
    bool MarketMaker() const { return Flags[2] != 0; }
    int tplusn() const { return static_cast<unsigned char>(Flags[3]); }
    bool DatesBase() const { return Flags[4] != 0; }
    bool Razm() const { return Flags[5] != 0; }
    bool Obrat() const { return Flags[6] != 0; }
    bool VolDoh() const { return Flags[7] != 0; }
    int StateCode() const { return static_cast<unsigned char>(State); }

    std::uint32_t DealGid = 0, OrderGid = 0, QuotGid = 0, InactiveOrderGid = 0, DirQuotGid = 0, SessionGid = 0;
    TItemGroup* DealGroup = nullptr;
    TItemGroup* OrderGroup = nullptr;
    TItemGroup* QuotGroup = nullptr;
    TItemGroup* InactiveOrderGroup = nullptr;
    TItemGroup* DirQuotGroup = nullptr;
    TItemGroup* SessionGroup = nullptr;
    std::int32_t DaysLeft = 0;
    std::int32_t DaysLeftBasis = 0;
    TTradeParams Params;
    std::uint32_t RowColour = 0;
    std::string ExtCode;
    char State = 0;
    double Spare1 = 0;
    double OpeningPrice = 0;
    std::int32_t CloseDate = 0;
    std::int32_t OpenDate = 0;
    std::int32_t StopDate = 0;
    TPriceQty Spare2;
    TPriceQty LastDeal;
    double LastDealVolume = 0;
    TPriceQty MinDeal;
    TPriceQty MaxDeal;
    TPriceQty BestAsk;
    TPriceQty BestBid;
    double DirAsk = 0;
    double DirBid = 0;
    std::uint32_t TotalQty = 0;
    double TotalVol = 0;
    double Spare3 = 0;
    double AvgPrice = 0;
    double AvgYield = 0;
    double AverPrice = 0;
    std::int32_t Spare4 = 0;
    double Spare5 = 0;
    std::uint32_t OrderCount = 0, DealCount = 0, Spare6 = 0, Spare7 = 0, OrderFirms = 0, DealFirms = 0,
                  OpenPosition = 0;
    double CuponTax = 0;
    double PayCnt = 0;
    std::int32_t LastPayDate = 0;
    std::int32_t NextPayDate = 0;
    std::int32_t NoAccrualDate = 0;
    std::int32_t NoAccrualTime = 0;
    double AccInt = 0;
    double Kurs = 0;
    double MinMM = 0;
    double KorrSwiftCnt = 0;
    double KorrSwiftPrc = 0;
    std::int32_t Pdays = 0;
    std::int32_t Adays = 0;
    std::uint8_t NumSes = 0;
    std::int32_t SesDate = 0;
    double Spare8 = 0;
    double Nominal = 0;
    std::uint8_t Spare9 = 0;
    double Spare10 = 0;
    std::int32_t Spare11 = 0, Spare12 = 0;
    double Percent = 0;
    std::int32_t AuctionMark = 0;
    std::int32_t Spare13 = 0;
    double MarketPrice = 0;
    std::int32_t KredDays = 0;
    std::string DatesText;
    double koeff0 = 0;
    double frankprice = 0;
    double PrevDayLastPrice = 0;
    std::int32_t LastDealDate = 0;
    //! Blocked, OrderDeny, MarketMaker, tplusn, DatesBase, Razm, Obrat, VolDoh.
    std::array<char, 8> Flags{};
    double SettlePrice = 0;
    double FirstMargin = 0;
    double LimUp = 0;
    double LimDown = 0;
    double Spred1 = 0;
    std::string Spread1Instr;
    std::uint32_t FutAge = 0;
    //! 0 other, 1 share, 2 bond, 3 futures.
    char InstrType = 0;
    //! Percent change of the last price against the previous day's.
    std::string NetChange;
    //! The prototype's copy is the variable the state descriptor sends.
    char PendingState = 0;

private:
    void SetHighlight(std::uint32_t colour);
    //! Schedules the refresh of the groups given.
    void Refresh(std::initializer_list<TItemGroup*> groups) const;
    bool CanBuyOrSell(int deniedBy) const;
    void OpenBuySell(int direction, double bestPrice, int dirQuotCommand);

    std::int64_t holdOff_ = 0;
    //! The read of a new instrument asked for the valuation table's
    //! rebuild, which waits until the instrument has joined the
    //! instruments' list.
    bool valuationDue_ = false;
    IChartWindow* chart_ = nullptr;
    //! Read generations: anything cached from the fields keys on it.
    std::uint64_t generation_ = 1;
    // The written-out payment dates of DatesText.
    mutable std::string datesSource_;
    mutable std::string expandedDates_;
    mutable std::vector<std::int32_t> paymentDates_;
    mutable bool datesReady_ = false;
    //! The market above, as found at a version of the tree (0: not looked).
    mutable TMarket* market_ = nullptr;
    mutable std::uint64_t marketVersion_ = 0;
    // The yields of the prices grids asked for, by generation and session.
    struct YieldEntry {
        double price;
        double yield;
    };
    mutable std::vector<YieldEntry> yields_;
    mutable std::uint64_t yieldsKey_ = 0;
    mutable std::int32_t yieldsSettlement_ = 0;
    // The orders that count at prices, sorted by price, and what they were made from.
    struct PricedOrder {
        double price;
        std::uint32_t quantity;
        std::uint32_t rest;
    };
    std::vector<PricedOrder> priced_;
    std::uint64_t ordersGeneration_ = 1;
    std::uint64_t pricedGeneration_ = 0;
    int pricedCount_ = -1;
    bool pricedRepo_ = false;
};

class TCurInstr final : public TInstrument {
public:
    static constexpr std::uint16_t Type = CurInstrObjType;
    using TInstrument::TInstrument;
    std::uint16_t ObjType() const override { return Type; }
};

//! The item as an instrument; none when it is none. The instruments the
//! server sends are all TCurInstr, which the item's type tells at once; any
//! other class is looked up in the hierarchy.
inline TInstrument* AsInstrument(TItem* item) {
    if (item && typeid(*item) == typeid(TCurInstr)) return static_cast<TCurInstr*>(item);
    return dynamic_cast<TInstrument*>(item);
}
inline const TInstrument* AsInstrument(const TItem* item) { return AsInstrument(const_cast<TItem*>(item)); }

//! Sends a change request whose only changed field is the state, carrying
//! the code. A code equal to the state leaves no field to send: Exception
//! "Empty mask in TLetter::ProcChgAction()".
void SendItemState(TInstrument& instrument, int code);

//! Steps through the instruments of one sector.
struct TSectorInstrCursor {
    int index = -1;
    TInstrument* instrument = nullptr;
    const TSector* sector = nullptr;
};
bool NextInstrOfSector(TSectorInstrCursor& cursor);

//! Answers an outside program's request for the quotation list of an
//! instrument: its lines, or an empty list for an instrument the terminal
//! does not hold (the requester then stops waiting at once).
void PutShortQuotsOf(std::uint32_t instrumentId);
