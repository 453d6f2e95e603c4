#pragma once
// Accounts: the cash account of a firm (its money position and limits),
// the trade account of an organisation (the flags that govern trading on
// it, its settlement status, its position accounts), the position account
// (one trade account's position in one instrument or in money) and the
// position-account operation (how a position was set or changed).
//
// A trade account's limit column is its collateral less its initial margin,
// computed over its positions. Each position finds its traded instrument by
// external code once and keeps it by number; the walk over the instruments
// is made again only when the instrument it kept is gone or no longer fits,
// or (for a position without one) when the instruments list has grown or
// shrunk since, so painting a row never walks the market.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Item.h"
#include "market/TradingSupport.h"

class TInstrument;
class TPosAcc;

//! The instrument's divisor is one million (a divisor of 0 counts as 1).
bool DivIsMillion(const TInstrument& instrument);

class TCashAcc final : public TItem {
public:
    static constexpr std::uint16_t Type = 21;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtCashAccounts; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == 21; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! The firm of the account (window type 10), none when absent.
    TItem* Firm() const override;
    //! Exchange staff and brokers open the dialog for a new account.
    void AddItem() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    std::uint32_t FirmId = 0;
    std::string AccName;
    double InPos = 0;
    double CurPos = 0;
    double PlanPos = 0;
    double BuyLimit = 0;
    char UseBuyLimit = 0;
    std::int32_t MaxPlanOP = 0;
    std::int32_t OPLimit = 0;
    char UseOPLimit = 0;
    double CurRORC = 0;
    double SurmLim = 0;
    double InsurmLim = 0;
    char SurmLimOn = 0;
    char InsurmLimOn = 0;
    std::int32_t MarketType = 0;
};

//! The settlement status of a trade account.
enum TTrdAccStatus : int {
    tsNone = 0,
    tsWaitsConfirmation = 1,
    tsConfirmed = 2,
    tsRejected = 3,
    //! A request only: confirm the deals behind the positions.
    tsConfirmDeals = 4,
};

class TTrdAcc final : public TItem, public ITradeAccountItem {
public:
    static constexpr std::uint16_t Type = 23;
    //! The bit of the settlement status descriptor.
    static constexpr int StatusBit = 23;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtTrdAccounts; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == 19; }
    //! Red while the account is not open.
    std::uint32_t RowColor() const override;
    void DefineOptions() override;
    void DefineColumns() override;
    //! Reads; at its first read and when its name changed, the library's
    //! records that name the account are written again with the name.
    void ReadFrom(ILetterFields& letter, int mode) override;
    //! The firm of the cash account the account belongs to; none while no
    //! message tells which (the cash account's id stays 0).
    TItem* Firm() const override;
    //! The grid window of the account's positions.
    void DefaultAction() override;
    std::optional<std::string> DefaultActionCaption() const override;
    //! 3 and 4 confirm or reject the positions (status 1), 5 confirms the
    //! deals behind them; root and confirming users only.
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;
    void AddItem() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    TItemGroup* PosAccGroup() const override { return positions_; }

    //! The collateral: over the positions, the settlement value of the ones
    //! with a traded instrument less its initial margin, plus the plan rest
    //! of the "KZT" money position. Raises Exception "Wrong this in
    //! TItemGroup::GetCount()" without the position group.
    double CalcCollateral() const;
    //! The initial margin of the positions with a traded instrument; raises
    //! as CalcCollateral does.
    double CalcMargin() const;
    //! The limit column's text: collateral less margin with 2 decimals and
    //! groups; "-" for an account that requires confirmation and hides its
    //! positions, unless the user is root or a confirming user; "" when the
    //! position group is missing (logged once), never an exception.
    std::string LimitText() const;
    //! The firm of the cash account whose number the account keeps; 0 when
    //! none. Raises "Wrong this in TItemGroup::GetCount()" without the cash
    //! account group.
    std::uint32_t GetFirmId() const;
    //! Some live deal (state 0) is on the account.
    bool HasDeals() const;
    //! The first position with that money flag, none when there is none or
    //! no position group.
    TPosAcc* GetKztPos() const;
    TPosAcc* GetKztClntPos() const;
    TPosAcc* GetKztIsmtPos() const;
    TPosAcc* GetKztClntIsmtPos() const;
    //! One line per position: "<name>: T0=<v>  T1=<v>  T2=<v>\n".
    std::string PositionsText() const;
    // ITradeAccountItem
    //! Requires confirmation (field 4).
    bool RequiresConfirmation() const override { return ReqConfirm != 0; }
    //! GetFirmId, 0 without the cash account group.
    std::uint32_t AccountFirmId() const override;
    //! The market type (0 currency, 1 stock, 2 futures) offered against
    //! TMarket::Kind.
    int MarketKind() const { return MarktType; }
    int AccountType() const { return ACCTYPE; }

    std::int32_t PosAccGid = 0;
    std::uint32_t OrganId = 0;
    std::string AccName;
    char ReqConfirm = 0;
    char ChkObj = 0;
    char Avtomat = 0;
    char Blocked = 0;
    char ChkLim = 0;
    std::int32_t ACCKIND = 0;
    std::int32_t HOLDTYPE = 0;
    std::int32_t ACCTYPE = 0;
    std::int32_t SECO = 0;
    std::int32_t IRS = 0;
    std::int32_t MarktType = 0;
    char ShowPos = 0;
    char Own = 0;
    char ChkPos = 0;
    char MngPos = 0;
    std::int32_t STAT = 0;
    char ChkPosInstr = 0;
    char posMSPD = 0;
    std::uint8_t Status = 0;
    //! The cash account's number; no message carries it.
    std::uint32_t CashAccId = 0;
    double Limit = 0;
    //! The prototype's copy is the status every change request sends.
    char NewStatus = 0;

private:
    TPosAcc* FirstMoneyPos(int flag) const;
    //! Sends the change of the settlement status alone.
    void SendStatus(int status);
    TItemGroup* positions_ = nullptr;
    mutable bool limitLogged_ = false;
    //! The name the records were last given; none before the first read.
    std::optional<std::string> namedAs_;
};

class TPosAcc final : public TItem {
public:
    static constexpr std::uint16_t Type = 25;
    //! The money flags, by their wire fields.
    enum Money { Kzt = 0, KztClnt = 1, KztIsmt = 2, KztClntIsmt = 3 };
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtPosAccounts; }
    std::uint32_t RowColor() const override;
    void DefineOptions() override;
    //! Also takes the trade account from the group's owner and forgets the
    //! instrument kept.
    void DefineColumns() override;
    //! The trade account's firm.
    TItem* Firm() const override;
    //! Reads, tells the positions window when it is up, recomputes the net
    //! quantity and volume and redraws the row.
    void ReadFrom(ILetterFields& letter, int mode) override;
    void CopyFrom(const TItem* source) override;
    //! The last instrument whose external code is the position's, none for
    //! money positions and unknown codes.
    TItem* OwnerInstrument() const override;
    std::optional<std::string> DefaultActionCaption() const override { return std::nullopt; }
    void DefaultAction() override {}
    //! The dialog for a new position of the trade account the active grid
    //! window shows; nothing without one.
    void AddItem() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    //! The last instrument with the code that trades T+2 and is no repo
    //! instrument; none otherwise.
    TInstrument* FindTradedInstrument() const;
    bool HasTradedInstrument() const { return FindTradedInstrument() != nullptr; }
    double CollateralValue() const;
    double MarginValue() const;
    //! The larger of |trunc(A + C)| and B + C.
    double GrossPosition() const;
    //! Some instrument with the code has the divisor one million.
    bool InstrDivIsMillion() const;
    bool MoneyFlag(Money m) const;
    bool IsMoney() const;
    TTrdAcc* TradeAccount() const { return account_; }

    std::string Instr;
    double InPos = 0, CurPos = 0, PlanIncrease = 0, PlanDecrease = 0, PlanRest = 0;
    double Bought = 0, BuyVolume = 0, Double9 = 0, BuySecond = 0;
    double Sold = 0, SellVolume = 0, Double13 = 0, SellSecond = 0;
    char KZT = 0, KZT_CLNT = 0;
    std::string IBAN;
    double FreeRestPos = 0, Double19 = 0;
    char KZT_ISMT = 0, KZT_CLNTISMT = 0;
    double T0 = 0, T1 = 0, T2 = 0;
    double MarginA = 0, Double26 = 0, Double27 = 0, MarginB = 0, MarginC = 0;
    //! Bought less sold, and sell volume less buy volume.
    double NetQuantity = 0, NetVolume = 0;
    //! The trade account's number, for the link column.
    std::uint32_t TrdAccId = 0;

private:
    //! What a walk of the instruments found (by number, 0 none), for the
    //! code it looked for and the instruments' list as it then stood.
    struct Cached {
        std::uint32_t id = 0;
        std::uint64_t listChanges = 0;
        std::string code;
    };
    TInstrument* Lookup(Cached& cache, bool traded) const;
    TTrdAcc* account_ = nullptr;
    mutable Cached owner_, traded_;
};

//! The positions window while it is up: told of every position account a
//! letter created or changed, after the account has read it.
class IPositionWatch {
public:
    virtual ~IPositionWatch() = default;
    virtual void PositionRead(const TPosAcc& position) = 0;
};

class TPosAccOperation final : public TItem {
public:
    static constexpr std::uint16_t Type = 120;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtPosAccOpers; }
    void DefineOptions() override;
    void DefineColumns() override;

    std::int32_t RegDate = 0;
    std::int32_t RegTime = 0;
    std::int16_t OperType = 0;
    double Amount = 0;
    std::int32_t Status = 0;
    std::uint32_t PosAccId = 0;
};

//! The cash, trade and position accounts and the position operations.
void RegisterAccountClasses();
