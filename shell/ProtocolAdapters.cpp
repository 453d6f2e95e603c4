#include "shell/ProtocolAdapters.h"

#include "market/TradingLists.h"
#include "shell/WorkDLL.h"

// The records that wait are written before the answer: an outside program
// that reads the answer finds the order or deal it is about.
#define ZARQ_STATUS_CALL(name)                                            \
    void TradeLibraryStatusAdapter::name(int32_t key, uint16_t status) { \
        TWorkDLL* dll = binding_();                                       \
        if (!dll) return;                                                 \
        FlushTradeTables();                                               \
        dll->name(key, status);                                           \
    }
ZARQ_STATUS_CALL(putOrderStatus)
ZARQ_STATUS_CALL(putDelOrderStatus)
ZARQ_STATUS_CALL(putTransitStatus)
ZARQ_STATUS_CALL(putRepoConfirmStatus)
ZARQ_STATUS_CALL(putDealConfirmStatus)
ZARQ_STATUS_CALL(putTransitConfirmStatus)
ZARQ_STATUS_CALL(putSatisfyOrderStatus)
ZARQ_STATUS_CALL(putConfOrderStatus)
#undef ZARQ_STATUS_CALL
