#include "shell/ProtocolAdapters.h"

#include "shell/WorkDLL.h"

#define ZARQ_STATUS_CALL(name)                                            \
    void TradeLibraryStatusAdapter::name(int32_t key, uint16_t status) { \
        if (TWorkDLL* dll = binding_()) dll->name(key, status);          \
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
