#pragma once
// What the completion of a request reads of the items whose outcome goes to
// the trade library: the key under which the library knows a deal or a
// transit order, and the transit order an order was entered for. The item
// classes that have them implement these; the others are skipped.
#include <cstdint>

class ITradeLibraryKey {
public:
    virtual ~ITradeLibraryKey() = default;
    //! The key of the item's entry in the trade library.
    virtual int32_t TradeLibraryKey() const = 0;
};

class ILinkedTransit {
public:
    virtual ~ILinkedTransit() = default;
    //! The object id of the transit order the order was entered for; 0 none.
    virtual uint32_t LinkedTransitId() const = 0;
};
