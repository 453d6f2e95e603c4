#pragma once
// Null objects of core's interfaces for tests: a main window without
// windows (as the context answers without one) and a protocol that sends
// nothing. A fake derives from one and
// overrides what it records.
#include "core/Item.h"
#include "core/MainServices.h"
#include "core/ProtocolServices.h"

namespace testenv {

using NullMainServices = TNoMainWindow;

class NullProtocolServices : public IProtocolServices {
public:
    void ProcGetItem(uint32_t, uint32_t, int32_t) override {}
    void ProcDelAction(TItem&) override {}
    void ItemDeleted(TItem&) override {}
    void GroupDeleted(TItemGroup&) override {}
    void ProcChgAction(TItem&, const TMask&, const TChangeRequest&) override {}
    bool ProcCrtAction(TItemPtr, const TCreateRequest&) override { return false; }
    void ScheduleRefresh(TItemGroup&) override {}
    void ProcGraf(bool, uint32_t) override {}
    void ProcDisconnectUser(uint32_t) override {}
    void GetTransitReport(int32_t) override {}
};

}  // namespace testenv
