#pragma once
// Repo obligations and their compensation payments. An obligation is the
// server's record of a repo between a selling and a buying firm: the
// opening leg dealt, the closing leg due on the close date at the close
// price. Each side has its own block with its status; the sides execute or
// reject, ask for a prolongation that staff answer, and root terminates an
// executed automatic repo. Every obligation owns a group of compensation
// payments (TRepoKP), which the sides demand, pay, confirm or refuse.
//
// An obligation keeps its instrument's number, never the instrument: the
// instrument is looked up whenever it is needed.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Item.h"
#include "market/OrderDialogs.h"
#include "market/OrderHost.h"
#include "market/TradingLists.h"
#include "trade/trade.h"

class TInstrument;
class TMarket;

//! One side's block of an obligation.
struct TRepoSide {
    std::uint32_t TrdAccId = 0;
    std::uint32_t FirmId = 0;
    std::uint32_t UserId = 0;
    std::int32_t Date = 0;
    std::int32_t Time = 0;
    //! 0 none, 1 executed, 2 rejected, 3 prolongation waiting, 4 and 5
    //! prolongation confirmed and rejected, 6 terminated.
    char Status = 0;
    std::int32_t ProlongDate = 0;
    double ProlongPrice = 0;
};

//! The recalculated closing leg of an automatic repo executed on another
//! day than planned: the planned and the new close price and volume.
struct TRepoRecalc {
    int plannedDays = 0, days = 0;
    double plannedPrice = 0, price = 0;
    double plannedVolume = 0, volume = 0;
};
//! P = RoundDigits(C + C R D / 36500, 4) and A = P x quantity for the days
//! from the open date to the planned close date and to the trading date.
//! A date that is no date raises the date conversion's Exception.
TRepoRecalc RecalcRepo(double collateralPrice, double rate, std::uint32_t quantity, std::int32_t openDate,
                       std::int32_t plannedClose, std::int32_t tradeDate);

class TRepoInfo final : public TItem, public IAccountRecord {
public:
    static constexpr std::uint16_t Type = 80;
    //! The bits of the sides' status descriptors.
    static constexpr int SellerStatusBit = 23;
    static constexpr int BuyerStatusBit = 32;

    explicit TRepoInfo(TOpList* options) : TItem(options) {}
    //! An obligation from the server: joins RepoInfoList.
    TRepoInfo(std::uint32_t objId, TItemGroup* group);
    ~TRepoInfo() override;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtRepoInfo; }
    //! The trading date of the first such question in the run has reached
    //! the close date.
    bool IsActive() const override;
    std::uint32_t RowColor() const override;
    void DefineOptions() override;
    void DefineColumns() override;
    //! Reads; the other side's trade account is not kept by a user of one
    //! side; writes the record.
    void ReadFrom(ILetterFields& letter, int mode) override;
    //! The instrument of the instrument id, looked up at each call.
    TItem* OwnerInstrument() const override;
    //! The opening deal number, grouped by three.
    std::string Name() const override;
    int Compare(const TItem& other, int colCode) const override;
    void DoAction(int n) override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    std::optional<std::string> ActName(int n) const override;

    //! side 0 the seller, 1 the buyer; key the opening deal number of a
    //! library request, 0 for the terminal's own commands.
    void Execute(int side, std::int32_t key);
    void Reject(int side, std::int32_t key);
    void Prolong(int side);
    //! Carries out a library request; the library always learns its outcome.
    void DoDllRequest(int code, std::int32_t key);
    RepoInfoRecord Record(const std::string& seller, const std::string& buyer) const;
    void PutToDll(const std::string& seller, const std::string& buyer);
    //! A side's trade account was read: the record is written with its name
    //! for each side on it.
    void AccountNamed(std::uint32_t accountId, const std::string& name) override;
    TTradeLogRecord LogRecord(bool seller, bool execute) const;
    //! Raise "Wrong this in TItemGroup::GetCount()" without payments.
    double SumSellerKPPercent() const;
    double SumBuyerKPPercent() const;
    TInstrument* Instrument() const;
    //! The market of the obligation's sector, none outside a sector.
    const TMarket* Market() const;
    //! The obligation's market runs automatic repo.
    bool Kred() const;
    //! A side of another firm is not shown: the obligation forgets the
    //! side's trade account, and its firm too when asked, in the session's
    //! lists and its library record as well, and its rows are drawn again.
    //! side 0 the seller, 1 the buyer.
    void ForgetSide(int side, bool firm);

    std::int32_t PaymentsGid = 0;
    TItemGroup* PaymentsGroup = nullptr;
    std::uint32_t InstrumentId = 0;
    std::int32_t Quantity = 0;
    double OpenPrice = 0;
    double ClosePrice = 0;
    std::int32_t OpenDate = 0;
    std::int32_t OpenTime = 0;
    std::int32_t CloseDate = 0;
    std::int32_t PlannedCloseDate = 0;
    std::int32_t OpenDealNumber = 0;
    std::int32_t CloseDealNumber = 0;
    char Carried = 0;
    double CollOpenPrice = 0;
    double CollClosePrice = 0;
    double CloseVolume = 0;
    TRepoSide Seller;
    TRepoSide Buyer;
    std::uint32_t CollInstrId = 0;
    std::uint32_t CollQuantity = 0;
    double SupportKoeff = 0;
    double RiskLevel = 0;
    double RepoTax = 0;
    double DlgCloseVolume = 0;
    double OpenVolume = 0;
    double RealRepoRate = 0;
    char State = 0;
    double BuyerCompObligation = 0;
    double SellerCompObligation = 0;
    double BuyerCompPaid = 0;
    double SellerCompPaid = 0;
    double CurMarketPrice = 0;
    std::int32_t DaysInRepo = 0;
    //! A payment of the obligation waits for the user's attention.
    bool Attention = false;

    //! The obligation's place in RepoInfoList.
    TChainLink<TRepoInfo> ListLink;

private:
    //! The firm whose broker may act for a side's firm, 0 none.
    std::uint32_t BrokerOf(std::uint32_t firmId) const;
    bool MayExecute(const TRepoSide& side, char otherStatus) const;
    bool MayReject(const TRepoSide& side) const;
    //! Commands 6 and 7: the side's registration is answered for by staff,
    //! confirming users and the side's firm (not on an automatic repo).
    bool MayAnswerFor(const TRepoSide& side) const;
    //! Commands 8 to 11: a side waiting for an answer (3) is answered by staff
    //! and confirming users (not on an automatic repo).
    bool MayAnswer(const TRepoSide& side) const;
    //! Sends a side's status; false when it has that status already.
    bool SendStatus(int side, char status, std::int32_t key);
    void Reindex();

    TTradingLists* lists_ = nullptr;
    //! The places under the seller's and the buyer's trade accounts.
    TAccountLink sellerLink_, buyerLink_;
    std::uint64_t indexKey_ = 0;
    bool indexed_ = false;
};

class TRepoKP final : public TItem {
public:
    static constexpr std::uint16_t Type = 110;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtRepoKP; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! A payment answers no instrument.
    TItem* OwnerInstrument() const override { return nullptr; }
    //! Reads; the obligation's attention flag becomes this payment's word.
    void ReadFrom(ILetterFields& letter, int mode) override;
    std::optional<std::string> DefaultActionCaption() const override { return std::nullopt; }
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;

    //! The obligation the payment belongs to, none outside one.
    TRepoInfo* Obligation() const;
    //! The payment waits for the logged-in user's side.
    bool WantsAttention() const;
    //! Command n is offered to the logged-in user on the payment as it is.
    bool Offered(int n) const;
    //! The state command n asks for (refusing: 7 by a confirmer, else 6);
    //! none for a number that is no command.
    static std::optional<int> RequestedState(int n);

    double CurMarketPrice = 0;
    double RevalPercent = 0;
    std::int32_t Date = 0;
    double BuyerObligation = 0;
    double BuyerPaid = 0;
    double BuyerPercent = 0;
    double SellerObligation = 0;
    double SellerPaid = 0;
    double SellerPercent = 0;
    char State = 0;
    double Carried = 0;
};

//! A request of the library's repo queue: the first obligation of
//! RepoInfoList of the instrument and opening deal number carries it out;
//! false when there is none.
bool RepoDllRequest(std::uint32_t instrumentId, std::int32_t openDealNo, int code);
