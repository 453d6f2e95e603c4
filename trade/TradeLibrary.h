#pragma once
// One attachment of the trade library: its areas, its waits and the
// operations over them. The exported functions work on the current one,
// which the library's load sets up; tests make their own over a folder each.
#include <string>

#include "trade/BusyByte.h"
#include "trade/ClientState.h"
#include "trade/RequestQueue.h"
#include "trade/ServiceBell.h"
#include "trade/SharedAreas.h"
#include "trade/SlotTable.h"
#include "trade/SyncRequests.h"

namespace trade {

class Library {
public:
    explicit Library(Waits waits = {}) : waits_(std::move(waits)) {}

    bool Attach(const std::string& folder) {
        if (!areas_.Attach(folder)) return false;
        bell_ = ServiceBell(areas_.folder());
        return true;
    }
    SharedAreas& areas() { return areas_; }
    Waits& waits() { return waits_; }

    Area area(AreaId id) const {
        return {areas_.base(id), areas_.control(id), &waits_, areas_.pages(id), areas_.wake(id), &bell_};
    }

    SlotTable orders() const { return {area(kOrderTable), kOrderRows}; }
    SlotTable instruments() const { return {area(kInstrumentTable), kInstrumentRows}; }
    SlotTable deals() const { return {area(kDealTable), kDealRows}; }
    SlotTable repoInfo() const { return {area(kRepoInfoTable), kRepoInfoRows}; }
    SlotTable transits() const { return {area(kTransitTable), kTransitRows}; }

    RequestQueue orderQueue() const { return {area(kOrderQueue), kOrderRequests}; }
    RequestQueue delOrderQueue() const { return {area(kDelOrderQueue), kRequests1000}; }
    RequestQueue confOrderQueue() const { return {area(kConfOrderQueue), kRequests1000}; }
    RequestQueue satisfyQueue() const { return {area(kSatisfyQueue), kSatisfyRequests}; }
    RequestQueue repoConfirmQueue() const { return {area(kRepoConfirmQueue), kRequests100}; }
    RequestQueue dealConfirmQueue() const { return {area(kDealConfirmQueue), kRequests100}; }
    RequestQueue transitConfirmQueue() const { return {area(kTransitConfirmQueue), kRequests100}; }
    RequestQueue transitQueue() const { return {area(kTransitQueue), kTransitRequests}; }

    PriceDohodRequests priceDohod() const { return PriceDohodRequests(area(kPriceDohod)); }
    VolumeRequests volumes() const { return VolumeRequests(area(kVolume)); }
    QuotSystemTable quotSystems() const { return QuotSystemTable(area(kQuotSystem)); }
    ShortQuotList quotList() const { return ShortQuotList(area(kQuotList)); }
    ClientState state() const { return ClientState(area(kClientState)); }

private:
    SharedAreas areas_;
    Waits waits_;
    ServiceBell bell_;
};

//! The library the exported functions work on; an unattached one (every
//! function answers "no room" or zeros) until SetCurrent names another.
Library& Current();
void SetCurrent(Library* library);

}  // namespace trade
