#pragma once
// Transit orders: an internet trader signs an order and addresses it to a
// member firm, which submits it to the market as an ordinary order. The
// terminal holds the current ones (TTransit) and the removed ones
// (TDelTransit), alerts the receiving firm when one arrives, lets the
// broker submit or withdraw it, and publishes it in the trade library.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Item.h"
#include "core/TradeLibraryKeys.h"
#include "market/TradingLists.h"

struct TransitRecord;

class TTransit : public TItem, public ITradeLibraryKey, public IAccountRecord {
public:
    static constexpr std::uint16_t Type = 82;
    //! The root group of current transit orders.
    static constexpr std::uint32_t TransitsGid = 10;
    //! The bit of the state descriptor.
    static constexpr int StateBit = 10;
    using TItem::TItem;
    //! Leaves the items of its trade account.
    ~TTransit() override;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtTransit; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! The instrument of the order: its price shows as that instrument's.
    TItem* OwnerInstrument() const override;
    //! Reads, then writes the record into the trade library; is filed under
    //! its trade account.
    void ReadFrom(ILetterFields& letter, int mode) override;
    //! Takes the dialog's values, signs them as the logged-in user, and
    //! takes the signature with them. Raises Exception for a direction that
    //! is neither buy nor sell: such an order is never signed.
    void ControlsToItem() override;
    //! The dialog shows itself again from its own loop.
    void OnActionFailed() override;
    bool BelongsTo(std::uint32_t gid) const override { return gid == TransitsGid; }
    std::uint32_t RowColor() const override;
    //! The alert of the receiving firm.
    void Arrived() override;
    void DefaultAction() override;
    std::optional<std::string> DefaultActionCaption() const override;
    std::optional<std::string> ActName(int n) const override;
    void DoAction(int n) override;

    //! The text the sender signs: ten values, each closed by "=".
    std::string SignText() const;
    //! The record of the trade library; the account code is the given text
    //! when not empty, else the code of the account item.
    TransitRecord Record(const std::string& accountCode) const;
    void PutToDll(const std::string& accountCode);
    //! The order's trade account was read: the record is written with its code.
    void AccountNamed(std::uint32_t, const std::string& code) override { PutToDll(code); }
    //! Submits the order for a request of the trade library; false when no
    //! order was sent (the order may not be submitted, or its dialog
    //! refused it).
    bool Submit();
    //! The withdrawal (command 1), answered to the trade library's transit
    //! confirmation queue under key when that is not 0; false when there is
    //! nothing to withdraw.
    bool Withdraw(std::int32_t key);
    //! The library knows a transit order by its number.
    std::int32_t TradeLibraryKey() const override { return static_cast<std::int32_t>(Number); }
    //! The state a withdrawal asks for, 0 when none.
    int WithdrawalState() const;

    std::uint32_t Number = 0;
    std::uint32_t UserId = 0;
    std::uint32_t FromFirmId = 0;
    std::uint32_t InstrumentId = 0;
    //! 0 buy, 1 sell; -1 when the dialog chose none.
    char Direction = 0;
    double Price = 0;
    std::uint32_t Quantity = 0;
    std::uint32_t Rest = 0;
    char State = 0;
    std::int32_t Time = 0;
    std::int32_t Date = 0;
    double Volume = 0;
    std::uint32_t AccountId = 0;
    std::uint32_t ToFirmId = 0;
    std::uint32_t RepoInstrumentId = 0;
    std::uint32_t RepoQuantity = 0;
    std::int32_t RepoCloseDate = 0;
    std::uint32_t OrderNumber = 0;
    std::string SignTime, SignUserNick, SignUserName, SignUserFirm;
    std::string SignHex1, SignHex2, SignHex3, SignHex4;
    std::string SignResult;
    std::int32_t ExpDate = 0;

private:
    //! State 0 or 4, and staff or the receiving firm's user.
    bool Submittable() const;
    //! The order dialog for the order; shown (with the expiration date) or
    //! taken as it is.
    bool OpenOrder(bool shown);

    TTradingLists* lists_ = nullptr;
    TAccountLink accountLink_;
};

class TDelTransit final : public TTransit {
public:
    static constexpr std::uint16_t Type = 89;
    static constexpr std::uint32_t RemovedGid = 12;
    using TTransit::TTransit;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtInactiveTransit; }
    void DefineOptions() override;
    void DefineColumns() override;
    std::uint32_t RowColor() const override { return 0x808080; }
    void Arrived() override {}
    void DefaultAction() override {}
    std::optional<std::string> DefaultActionCaption() const override { return std::nullopt; }
    //! 1 "Удалить ВСЕ!" for staff and brokers.
    std::optional<std::string> ActName(int n) const override;
    //! Asks the server to delete every removed transit order.
    void DoAction(int n) override;

    std::int32_t RemovedTime = 0;
    std::int32_t RemovedDate = 0;
    std::uint32_t RemovedBy = 0;
};

//! Writes the records of the transit orders of a trade account again, with
//! the account's new code.
void RewriteTransitsOfAccount(std::uint32_t accountId, const std::string& code);

//! The transit confirmation an outside program asked for: code 1 submits
//! the transit order of the instrument and number, code 2 withdraws it.
//! The status to answer now: 2000 when there is no such transit order or
//! the code asks for nothing, 2001 (not carried out) when nothing was sent;
//! none when the server's answer to what was sent will be it.
std::optional<std::int32_t> TransitDllRequest(std::uint32_t instrumentId, std::int32_t key, int code);
