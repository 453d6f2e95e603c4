#include "market/OrderEntryDialogs.h"

#include "core/Exceptions.h"
#include "core/SessionContext.h"

namespace {

// No provider: the transit fields bind no control, and no dialog can open.
class NoOrderEntryDialogs final : public IOrderEntryDialogs {
public:
    const TTransitDlgBinding& TransitDlg() const override { return transit_; }
    int ShowOrderDlg(const TOrderEntry&) override { Refuse(); }
    int ShowRepoDlg(const TOrderEntry&) override { Refuse(); }
    void ShowDirectDlg(std::uint32_t) override { Refuse(); }
    void ShowBOrderDlg(std::uint32_t) override { Refuse(); }
    void ShowTransitDlg(std::uint32_t, int, std::uint32_t) override { Refuse(); }
    void ReshowTransitDlg(std::uint32_t) override { Refuse(); }

private:
    [[noreturn]] static void Refuse() { throw Exception("No OrderEntryDialogs installed"); }

    TTransitDlgBinding transit_;
};

// Constant-initialized, so it is ready before dynamic initializers run.
constinit NoOrderEntryDialogs none;

}  // namespace

IOrderEntryDialogs& TSessionContext::OrderEntryDialogs() const {
    return Parts.OrderEntryDialogs ? *Parts.OrderEntryDialogs : none;
}

IOrderEntryDialogs& OrderEntryDialogs() { return SessionContext().OrderEntryDialogs(); }
