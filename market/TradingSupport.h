#pragma once
// What orders, deals and repo obligations share: the items they name by
// number (trade accounts, firms, organisations, users) and the texts they
// show of them, the change request a command makes, the dialog controls a
// trade-library request keeps, and finding an item again after a nested
// loop.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Item.h"
#include "core/Mask.h"
#include "core/ProtocolServices.h"

class TItemGroup;

//! What the trading objects read of a trade account (window type 7).
class ITradeAccountItem {
public:
    virtual ~ITradeAccountItem() = default;
    //! The account's deals and orders wait for a confirming user.
    virtual bool RequiresConfirmation() const = 0;
    //! The firm that owns the account, through its cash account.
    virtual std::uint32_t AccountFirmId() const = 0;
};

//! What the trading objects read of a firm (window type 10).
class IFirmItem {
public:
    virtual ~IFirmItem() = default;
    virtual std::string FirmNickName() const = 0;
    //! The firm's organisation is marked as a broker's client: that broker's
    //! firm; 0 otherwise.
    virtual std::uint32_t BrokerFirmId() const = 0;
};

//! The item of a window type and number; none for 0 or an unknown number.
TItem* Linked(int wndType, std::uint32_t id);
//! The text of an item's column; empty without the item or the column.
std::string ColText(const TItem* item, int colCode);
//! The same, "???" without the item.
std::string ColTextOr(const TItem* item, int colCode);
//! The name (column 2) of the trade account of a number, "" when unknown.
std::string AccountName(std::uint32_t id);
//! The firm of a trade account, 0 when the account is unknown.
std::uint32_t AccountFirm(std::uint32_t id);
//! The item of a number in a group (or among its B-orders); none when the
//! group or the item has gone.
TItem* FindAgain(std::uint32_t gid, std::uint32_t objId);
//! The firm of the logged-in user: the login answer's, known from the
//! first letter on.
std::uint32_t UserFirm();

//! The change request of a command: the item is loaded into its controls
//! and slots, the command then changes what it asks for, and the request
//! carries exactly the fields the command changed, none that already
//! differed when the item was loaded (an amount with more decimals than
//! its edit shows).
class TCommandChange {
public:
    explicit TCommandChange(TItem& item);
    //! What the command changed since the item was loaded.
    TMask Mask() const;
    bool Empty() const { return Mask().IsEmpty(); }
    //! Sends the change request; a command that changed nothing raises
    //! Exception "Empty mask in TLetter::ProcChgAction()" and sends nothing.
    void Send(const TChangeRequest& request = {}) const;

private:
    TItem& item_;
    TMask loaded_;
};

//! What the controls and slots an item class binds hold: taken when made,
//! put back when it goes. The trade library's timer runs inside modal
//! dialogs, and a request it serves loads its item into those controls: a
//! dialog that shows another item of the class (or an order being entered)
//! would be left with that item's values, send them for its own and lose
//! what the user typed. Controls whose text no item of the class takes are
//! left as the request leaves them.
class TKeptControls {
public:
    TKeptControls(unsigned objType, TItemGroup* group);
    ~TKeptControls();
    TKeptControls(const TKeptControls&) = delete;
    TKeptControls& operator=(const TKeptControls&) = delete;

private:
    TItemPtr kept_;
};
