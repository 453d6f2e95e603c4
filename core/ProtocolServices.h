#pragma once
// What items and groups need of the protocol layer: the two requests an
// item sends about itself, and the list of pending requests, which must
// forget an item or a group before it is freed. The connection implements
// it; tests record the calls.
#include <cstdint>

class TItem;
class TItemGroup;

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
};

//! The protocol services in force, nullptr while none is installed (then
//! requests go nowhere and there are no pending requests to tell).
IProtocolServices* ProtocolServices();
//! Installs the services (nullptr: none); returns the previous.
IProtocolServices* SetProtocolServices(IProtocolServices* services);
