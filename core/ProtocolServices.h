#pragma once
// What items and groups need of the protocol layer: the requests an item
// sends about itself, the refresh of the groups it owns, and the list of
// pending requests, which must forget an item or a group before it is freed.
// The connection implements it; tests record the calls.
//
// The requests added after the first two have bodies that send nothing, so
// that a connection (or a fake) that has no use for them need not name them.
#include <cstdint>

#include <functional>
#include <optional>

#include "core/Item.h"

class TItem;
class TItemGroup;
class TMask;

//! Told how a request ended: the server's code (0 done) once its answer
//! has been handled, none when it was dropped unanswered (a relogin).
using TRequestOutcome = std::function<void(std::optional<uint16_t> code)>;

//! What a change request carries besides the item's changed fields.
struct TChangeRequest {
    //! A password change (the set-password action).
    bool setPassword = false;
    //! A descriptor bit set in the mask whatever its control holds; -1 none.
    int forcedBit = -1;
    //! The change of a deal: its answer goes to the trade library.
    bool deal = false;
    //! The change of a repo obligation: its answer goes to the trade library.
    bool repoInfo = false;
    //! With a key: the confirmation of an order that an outside program
    //! asked for; the answer goes to the library's confirmation queue.
    bool orderConfirmation = false;
    //! With a key: the withdrawal of a transit order that an outside program
    //! asked for; the answer goes to the library's transit confirmation queue.
    bool transitConfirmation = false;
    //! The outside program's request key; 0 for the terminal's own requests.
    int32_t value = 0;
    //! A password change: told the server's answer (true: accepted) when it
    //! comes; never when the request is dropped unanswered.
    std::function<void(bool accepted)> answered = nullptr;
    //! Whoever sent the request hears how it ended.
    TRequestOutcome outcome = nullptr;
};

//! What a create request carries besides the item's create fields.
struct TCreateRequest {
    //! An order: the answer goes to the trade library under the key.
    bool order = false;
    //! A repo order: likewise.
    bool repo = false;
    //! The answer to a direct order asked for by an outside program: the
    //! server's answer goes to the library's acceptance queue under the key
    //! (the direct order's serial number).
    bool satisfy = false;
    //! The outside program's request key; 0 for the terminal's own requests.
    int32_t key = 0;
    //! Whoever sent the request hears how it ended.
    TRequestOutcome outcome = nullptr;
};

class IProtocolServices {
public:
    virtual ~IProtocolServices() = default;
    //! Asks the server for a fresh copy of one item (outgoing operation 4).
    virtual void ProcGetItem(uint32_t gid, uint32_t objId, int32_t version) = 0;
    //! Sends the delete request of an item (outgoing operation 6).
    virtual void ProcDelAction(TItem& item) = 0;
    //! The item is being freed: pending requests that refer to it forget it.
    virtual void ItemDeleted(TItem& item) = 0;
    //! The group is being freed: pending requests that refer to it forget it.
    virtual void GroupDeleted(TItemGroup& group) = 0;

    //! Sends the change request of an item (outgoing operation 11): the mask
    //! (never empty, see SendChange), then what the item's bound controls,
    //! variables and status slots hold under it.
    virtual void ProcChgAction(TItem& item, const TMask& mask, const TChangeRequest& request) = 0;
    //! Sends the create request of an item (outgoing operation 10). The
    //! pending request keeps the item until the answer, which hands a
    //! refusal back to it (OnActionFailed). False, and the item freed, when
    //! nothing was sent: nobody is logged in, or the connection is down.
    virtual bool ProcCrtAction(TItemPtr item, const TCreateRequest& request) = 0;
    //! Has the group's items refreshed from the server soon.
    virtual void ScheduleRefresh(TItemGroup& group) = 0;
    //! Starts (true) or stops the server's chart data of an instrument (operation 26).
    virtual void ProcGraf(bool start, uint32_t instrumentId) = 0;
    //! Asks the server to disconnect a user (operation 21).
    virtual void ProcDisconnectUser(uint32_t userId) = 0;
    //! Asks for the report of a transit order (operation 23, sub-code 19).
    virtual void GetTransitReport(int32_t number) = 0;
};

//! The change request of an item: the bits of the descriptors whose control,
//! variable or status slot differs from the item, and the forced bit. An
//! empty mask raises Exception "Empty mask in TLetter::ProcChgAction()" and
//! nothing is sent; without protocol services nothing is sent either.
void SendChange(TItem& item, const TChangeRequest& request = {});
//! The mask SendChange sends; raises as SendChange does when it is empty.
TMask ChangeRequestMask(TItem& item, int forcedBit = -1);

//! The protocol services of the context in force, nullptr while none is
//! installed (then requests go nowhere and there are no pending requests to tell).
IProtocolServices* ProtocolServices();
