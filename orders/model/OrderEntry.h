#pragma once
// What every order-entry dialog shares, whatever it enters (limit and market
// orders here; direct, repo, transit and two-sided orders use the same):
//
//   TypedNumber         the reader of a typed price or rate: blanks among
//                       the digits skipped, a comma, a letter or a minus
//                       behind a digit refused (core/EditNumber, beside the
//                       strict ParseEditNumber the staff's dialogs use)
//   TEntryBusy          the count of order entries in progress: the
//                       dialogs' controls are in use while it is not 0
//   TItemRef            an item kept by window type and number across a
//                       nested loop, found again after it
//   IOrderEntryHost     the session the dialogs send through, and the
//                       session facts and settings they read
//   SavedOrderRecord    the record of an order saved to file, and its writer
//
// What a form shows beyond its bound controls (TFormState) and the first
// failed check (TCheckFailure) are every dialog model's (core/FormState.h);
// the statuses answered to outside programs are the trading objects' too
// (market/ExternStatus.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/EditNumber.h"
#include "core/FormState.h"
#include "market/ExternStatus.h"

class TInstrument;
class TOrder;
class TSessionContext;

class TItem;

//! A whole number as the plain text a field descriptor reads ("" for 0
//! when zeroEmpty, else "0").
std::string PlainInt(std::int64_t n, bool zeroEmpty);

//! The count of order entries in progress: a dialog open or sending, its
//! confirmation up, a library entry running. While it is not 0 the
//! dialogs' controls are in use.
class TEntryBusy {
public:
    class Hold {
    public:
        explicit Hold(TEntryBusy& busy) : busy_(busy) { ++busy_.count_; }
        ~Hold() { --busy_.count_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        TEntryBusy& busy_;
    };
    bool Busy() const { return count_ != 0; }

private:
    int count_ = 0;
};

//! An item kept across a nested loop by window type and number: after the
//! loop Find answers the item again, or none when it has gone.
struct TItemRef {
    int wndType = 0;
    std::uint32_t objId = 0;
    TItem* Find() const;
    explicit operator bool() const { return objId != 0; }
};

//! The text of an item that is gone (shown and the dialog ends with 2).
std::string WrongIdText();

//! The session the order dialogs work in, and what they read of it and of
//! the settings. The dialogs are made once for the run and given the host,
//! so they reach the session's protocol, order host, lists and other
//! dialogs through it rather than through the context in force.
class IOrderEntryHost {
public:
    virtual ~IOrderEntryHost() = default;
    //! The session's parts: its protocol, order host, lists and dialogs.
    virtual TSessionContext& Context() const = 0;
    //! Logged in, and the connection up as far as the terminal knows.
    virtual bool LoggedIn() const = 0;
    virtual bool FirstUpdatePending() const = 0;
    //! The server's date and time of day from its last time letter (packed).
    virtual std::int32_t ServerDate() const = 0;
    virtual std::int32_t ServerTime() const = 0;
    //! The trading date of the login (packed).
    virtual std::int32_t TradeDate() const = 0;
    //! "ConfOrd": confirm orders before sending.
    virtual bool ConfirmOrders() const = 0;
    //! "ORD": save orders to files instead of sending.
    virtual bool OrdersToFile() const = 0;
    //! "Ошибки МО на экран": the library entries show their date errors.
    virtual bool ShowMoErrors() const = 0;
    //! The folder of saved orders, ending in "/".
    virtual std::string OrderFilesFolder() const = 0;
};

//! The record an order dialog writes instead of sending while orders go to
//! files: 200 bytes, little-endian.
#pragma pack(push, 1)
struct SavedOrderRecord {
    std::uint32_t instrumentId = 0;
    char instrumentName[15] = {};
    char reserved19[13] = {};
    std::uint32_t orderNo = 0;
    std::int32_t ord = 0;
    //! 1 limit or market order, 2 repo order, 3 direct order.
    std::uint8_t kind = 0;
    //! Direction + 1: 1 buy, 2 sell.
    std::uint8_t direction = 0;
    char reserved42[2] = {};
    double price = 0;
    std::uint32_t quantity = 0;
    double volume = 0;
    std::int32_t serverDate = 0;
    std::int32_t serverTime = 0;
    char account[15] = {};
    char reserved87 = 0;
    double zero88 = 0;
    char firm[15] = {};
    std::uint8_t currency = 0;
    double closePrice = 0;
    std::int32_t closeDate = 0;
    std::uint32_t pledgeId = 0;
    std::uint32_t pledgeCount = 0;
    std::uint8_t zero132 = 0;
    char reserved133[3] = {};
    double zero136 = 0;
    std::int32_t payDate = 0;
    double repoRate = 0;
    double supportCoefficient = 0;
    double riskLevel = 0;
    char reserved172[28] = {};
};
#pragma pack(pop)
static_assert(sizeof(SavedOrderRecord) == 200);
static_assert(offsetof(SavedOrderRecord, orderNo) == 32);
static_assert(offsetof(SavedOrderRecord, kind) == 40);
static_assert(offsetof(SavedOrderRecord, price) == 44);
static_assert(offsetof(SavedOrderRecord, volume) == 56);
static_assert(offsetof(SavedOrderRecord, serverDate) == 64);
static_assert(offsetof(SavedOrderRecord, account) == 72);
static_assert(offsetof(SavedOrderRecord, firm) == 96);
static_assert(offsetof(SavedOrderRecord, closePrice) == 112);
static_assert(offsetof(SavedOrderRecord, zero132) == 132);
static_assert(offsetof(SavedOrderRecord, payDate) == 144);
static_assert(offsetof(SavedOrderRecord, riskLevel) == 164);

//! Copies a UTF-8 text into a record field as Windows-1251 bytes, cut to
//! the field, zeros after it.
void PutRecordText(char* field, std::size_t size, const std::string& text);

//! Writes a record into a new file of the folder named
//! "<decimal date>_<decimal time>", or "<date>_<time>_<n>" (n from 1) when
//! that name is taken: an earlier order of the same second is never
//! replaced. The bytes go to a temporary file first, which is then renamed
//! into place without replacing anything. Answers the file's path, none on
//! failure (nothing left behind then).
std::optional<std::string> WriteSavedOrder(const std::string& folder, std::int32_t serverDate,
                                           std::int32_t serverTime, const SavedOrderRecord& record);

//! A saved order's record as every kind of order starts it: the instrument
//! (none: 0 and no name), the server's date and time, the account's name.
SavedOrderRecord SavedOrderHead(const TInstrument* instrument, const IOrderEntryHost& host,
                                const std::string& account);
//! The order item's own fields of the record: number, outside key, kind,
//! direction, price, quantity and money volume.
void PutOrderFields(SavedOrderRecord& record, const TOrder& order, std::uint8_t kind);
//! Writes the record into the host's folder of orders and tells the user
//! whether it was saved; false when it was not.
bool SaveOrderRecord(const IOrderEntryHost& host, const SavedOrderRecord& record);
