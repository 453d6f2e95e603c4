#pragma once
// Deals: one side of a trade the server registered. TDeal is the exchange
// deal (27); TDirDeal the deal of a met direct order (41); TRepoDeal a leg
// of a repo (79), opening or closing. Every deal joins DealList once, is
// written into the trade library's deal table, plays its sounds, and offers
// the state requests of confirming users, exchange staff and the sides
// (confirm, reject, the settlement states, substitution of securities,
// repeated settlement, cancellation); outside programs ask for the same
// through the library's deal confirmation queue, and every such request
// gets its final status.
//
// The deal's state belongs to the server: the terminal only asks for a new
// one and shows what the next update brings.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Item.h"
#include "core/TradeLibraryKeys.h"
#include "market/OrderHost.h"
#include "market/TradingItems.h"
#include "market/TradingLists.h"
#include "trade/trade.h"

class TInstrument;
class TMarket;
class TSector;

//! One row of the deals summary report and its cursor.
struct TDealInfo {
    //! The position in the list of all deals (window type 14); -1 before the first.
    int index = -1;
    const TSector* sector = nullptr;
    const class TDeal* deal = nullptr;
    //! 0 exchange deals, 1 direct deals.
    int kind = 0;
    std::uint32_t serial = 0;
    std::uint32_t quantity = 0;
    double amount = 0;
    double price = 0;
    std::string instrumentCode, instrumentName;
    std::string sellAccount, sellFirm, buyAccount, buyFirm;
};

class TDeal : public TItem, public IDealRow, public ITradeLibraryKey, public IAccountRecord {
public:
    static constexpr std::uint16_t Type = 27;
    //! The bit of the state descriptor.
    static constexpr int StateBit = 10;

    //! The class prototype: kind "Trd".
    explicit TDeal(TOpList* options);
    //! A deal from the server: takes InstrumentId from the owning
    //! instrument and joins DealList.
    TDeal(std::uint32_t objId, TItemGroup* group);
    ~TDeal() override;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtDeals; }
    //! A deal waiting for its confirmation.
    bool IsActive() const override { return State == 4; }
    std::uint32_t RowColor() const override;
    void DefineOptions() override;
    void DefineColumns() override;
    //! Deals' columns show their fields and set nothing: made when asked.
    bool MakesColumnsWhenAsked() const override { return true; }
    //! The firm of the deal's trade account.
    TItem* Firm() const override;
    //! Reads; the depository section becomes 0 or 1; writes the record; a
    //! deal turned rejected plays the rejection sound.
    void ReadFrom(ILetterFields& letter, int mode) override;
    //! A new deal plays its sound, except during the first full update.
    void Arrived() override;
    void DefaultAction() override {}
    std::optional<std::string> DefaultActionCaption() const override { return std::nullopt; }
    void DoAction(int n) override;
    void AddItem() override;
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;
    //! Raises Exception "NULL pSector in TDeal::ActName()" when the
    //! instrument is in no sector.
    std::optional<std::string> ActName(int n) const override;

    // The deal's own operations.
    virtual int IsNegotiated() const { return 0; }
    virtual TTradeLogRecord ConfirmRecord(bool reject) const;
    virtual bool CanChange() const { return true; }
    //! Asks the server to allow (or stop) substitution of the securities;
    //! nothing here. Answered to the library when forLibrary.
    virtual void AllowChange(bool allow, bool forLibrary = false);
    virtual void PutToDll(const std::string& account);
    //! The deal's trade account was read: the record is written with its name.
    void AccountNamed(std::uint32_t, const std::string& name) override { PutToDll(name); }
    //! Carries out a request of the trade library's deal queue; the
    //! library always learns its outcome.
    virtual void DoDllRequest(int code);

    //! The record of the library's deal table.
    virtual DealRecord Record(const std::string& account) const;
    //! The instrument of the deal, none without one.
    TInstrument* Instrument() const;
    TItem* GetTrdAcc() const;
    std::uint32_t FirmId() const;
    //! The other side of the deal in its group: the first item of the other
    //! direction under the deal's number. Every item of the same direction
    //! under that number met on the way is a server error, shown in a box
    //! (a nested loop: this deal may be gone after it).
    TDeal* FindCounterpart() const;
    //! The closing leg of a repo.
    virtual bool IsClosingLeg() const { return false; }

    // IDealRow.
    int DealState() const override { return static_cast<unsigned char>(State); }
    std::uint32_t DealFirmId() const override { return FirmId(); }
    std::uint32_t DealTrdAccId() const override { return TrdAccId; }
    int DealKind() const override { return IsNegotiated(); }
    int DealDirection() const override { return Direction; }
    std::uint32_t DealQuantity() const override { return Quantity; }
    double DealPrice() const override { return Price; }
    std::uint32_t DealSerial() const override { return Serial; }
    std::string DealAccountName() const override;
    std::string DealUserNick() const override { return UserNick; }
    bool IsDirectDeal() const override { return false; }
    std::string DealPartnerFirm() const override { return {}; }
    std::string DealSettleDateText() const override;
    std::string DealSettlementsText() const override { return {}; }
    //! The deal's key in the library's queue: its serial number.
    std::int32_t TradeLibraryKey() const override { return static_cast<std::int32_t>(Serial); }

    std::uint32_t TrdAccId = 0;
    std::uint32_t Serial = 0;
    std::uint32_t OrdSerial = 0;
    char Direction = 0;
    double Price = 0;
    std::uint32_t Quantity = 0;
    char State = 0;
    std::string UserNick;
    std::int32_t Time = 0;
    std::int32_t Date = 0;
    char Razdel = 0;
    double AccInt = 0;
    double Yield = 0;
    double Amount = 0;
    std::int32_t SettlDate = 0;
    char DutyMM = 0;
    char Frankfurt = 0;
    char Swop = 0;
    double OpenVolume = 0;
    double CloseVolume = 0;
    double OpenPrice = 0;
    double ClosePrice = 0;
    std::int32_t SettledTime = 0;
    std::int32_t SettledDate = 0;
    double AverPrice = 0;
    std::uint32_t TransitId = 0;
    std::uint32_t CancelFirm = 0;
    std::uint32_t InstrumentId = 0;
    std::int32_t InstrumentSpare = 0;
    //! Column 69: "Trd" in the prototype, empty from the server, "RO" or
    //! "RC" for repo legs.
    std::string Kind;
    std::int32_t FizId = 0;
    std::int32_t OrderId = 0;
    double Comission = 0;
    double Tax = 0;

    //! The deal's place in DealList.
    TChainLink<TDeal> ListLink;

protected:
    //! The state a command asks for; none when it asks for none now.
    std::optional<int> CommandState(int n) const;
    //! The state a library code asks for; none for a code without one.
    static std::optional<int> CodeState(int code);
    //! Sends the state change (the deal's controls loaded right before);
    //! false when the deal has that state already.
    bool SendState(int state, bool forLibrary);
    //! The variable the deal's trade-account descriptor reads.
    virtual std::int32_t* AccountVariable() const;
    //! Command 16: chooses another trade account in a dialog.
    void ChangeAccount();
    //! Commands 1 and 5: confirms or rejects the deal once the user agrees.
    void Answer(int command, bool reject);
    //! Command 16's text where the deal's account may be changed.
    std::optional<std::string> AccountChangeName() const;
    //! Joins (again) the deals index under the instrument and serial, and
    //! is filed under its trade account.
    void Reindex();
    //! The shared columns after those of the deal kind's first ones.
    void DefineDealColumns();
    //! Appends the descriptors 0..35 with the bindings of a kind.
    struct Bindings;
    void DefineDealOptions(const Bindings& b);
    //! The sector of the instrument; raises "NULL pSector in TDeal::ActName()".
    const TSector& Sector() const;
    const TMarket* Market() const;
    bool Kred() const;
    //! F of the repeated settlement: a buy deal without automatic repo, or a
    //! sell deal with it.
    bool SettlementSide() const;
    void Log(bool reject) const;

private:
    TTradingLists* lists_ = nullptr;
    TAccountLink accountLink_;
    std::uint64_t indexKey_ = 0;
    bool indexed_ = false;
};

//! A deal of a met direct order: the partner, the settlement place and the
//! parameters of a bill of exchange.
class TDirDeal final : public TDeal {
public:
    static constexpr std::uint16_t Type = 41;
    explicit TDirDeal(TOpList* options);
    TDirDeal(std::uint32_t objId, TItemGroup* group) : TDeal(objId, group) {}

    std::uint16_t ObjType() const override { return Type; }
    void DefineOptions() override;
    void DefineColumns() override;
    void Properties() override;
    int IsNegotiated() const override { return 1; }
    TTradeLogRecord ConfirmRecord(bool reject) const override;
    DealRecord Record(const std::string& account) const override;
    bool IsDirectDeal() const override { return true; }
    std::string DealPartnerFirm() const override { return PartnerFirmName; }
    std::string DealSettlementsText() const override { return SettlementText(); }
    //! The text of the settlement-place column.
    std::string SettlementText() const;

    std::string PartnerName;
    std::string PartnerFirmName;
    char Settlement = 0;
    std::string v_date;
    std::string v_place;
    std::string v_dop;
    double v_proc = 0;
    std::string v_aval;
    std::string v_nom;

protected:
    std::int32_t* AccountVariable() const override;
};

//! A leg of a repo: the partner, the closing leg's date and price, the
//! collateral of an automatic repo and the repo's terms.
class TRepoDeal final : public TDeal {
public:
    static constexpr std::uint16_t Type = 79;
    using TDeal::TDeal;

    std::uint16_t ObjType() const override { return Type; }
    std::uint32_t RowColor() const override;
    void DefineOptions() override;
    void DefineColumns() override;
    double GetDouble1() const override { return RepoClosePrice; }
    std::uint8_t GetByte1() const override { return static_cast<std::uint8_t>(Direction); }
    double GetDouble2() const override { return Price; }
    //! Reads; its own collateral column finds its instrument again; the
    //! kind becomes "RC" or "RO"; writes the record.
    void ReadFrom(ILetterFields& letter, int mode) override;
    void DoAction(int n) override;
    void Properties() override;
    int IsNegotiated() const override { return 1; }
    TTradeLogRecord ConfirmRecord(bool reject) const override;
    bool CanChange() const override { return MayChange != 0; }
    //! The repo order dialog's box set to allow, then a change request of
    //! what differs from the deal: allowed, with the deal's own state; not
    //! allowed (the end of a command), with the state the command left in
    //! status slot 0. Nothing is sent when nothing differs.
    void AllowChange(bool allow, bool forLibrary = false) override;
    void DoDllRequest(int code) override;
    DealRecord Record(const std::string& account) const override;
    bool IsClosingLeg() const override { return IsClose == 1; }

    std::string PartnerName;
    std::uint32_t OwnFirmId = 0;
    std::uint32_t PartnerFirmId = 0;
    //! Both close-price fields of the letter land here; the second wins.
    double RepoClosePrice = 0;
    std::int32_t CloseDate = 0;
    char IsClose = 0;
    char MayChange = 0;
    char CurrGrp = 0;
    std::uint32_t CollInstrId = 0;
    std::uint32_t KCnt = 0;
    double CollPrice = 0;
    double RepoTax = 0;
    double RepoCloseVolume = 0;
    double SupportKoeff = 0;
    double RiskLevel = 0;
    double RepoOpenPrice = 0;
    std::int32_t OpenDate = 0;

protected:
    std::int32_t* AccountVariable() const override;

private:
    //! What the repo dialog holds before a command or a library request.
    void LoadRepoDialog() const;
};

//! The next pair of the deals summary report: the next sell deal of the
//! row's sector and kind in state 0 with its counterpart. False at the end.
bool NextDealPair(TDealInfo& row);

//! A request of the library's deal queue: the first deal of DealList of the
//! instrument and serial number carries it out; false when there is none.
bool DealDllRequest(std::uint32_t instrumentId, std::uint32_t serial, int code);
