#pragma once
// The shell's side of the protocol's seams: the trade library's status
// calls over its binding (none while the library is not bound or not to be
// used). The waiting form is the connection UI's (shell/ConnectionUiAdapter.h).
#include <functional>

#include "net/ProtocolUi.h"

class TWorkDLL;

//! The status calls go to the binding that `binding` gives at the moment of
//! each call; nothing while it gives none.
class TradeLibraryStatusAdapter final : public ITradeLibraryStatus {
public:
    explicit TradeLibraryStatusAdapter(std::function<TWorkDLL*()> binding) : binding_(std::move(binding)) {}
    void putOrderStatus(int32_t key, uint16_t status) override;
    void putDelOrderStatus(int32_t key, uint16_t status) override;
    void putTransitStatus(int32_t key, uint16_t status) override;
    void putRepoConfirmStatus(int32_t key, uint16_t status) override;
    void putDealConfirmStatus(int32_t key, uint16_t status) override;
    void putTransitConfirmStatus(int32_t key, uint16_t status) override;
    void putSatisfyOrderStatus(int32_t key, uint16_t status) override;
    void putConfOrderStatus(int32_t key, uint16_t status) override;

private:
    std::function<TWorkDLL*()> binding_;
};
