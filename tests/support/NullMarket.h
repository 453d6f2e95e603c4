#pragma once
// Null objects of the market's interfaces for tests: a session with nothing
// loaded, a main window without windows and an order host without a trade
// library, as the context answers without them, but for a signature, which
// comes out empty instead of being refused; and order dialogs without
// controls that show nothing and answer 2. A fake derives from one and
// overrides what it records.
#include "market/MarketHost.h"
#include "market/OrderDialogs.h"
#include "market/OrderHost.h"

namespace testenv {

class NullMarketHost : public TNoSessionHost {
public:
    TSignatureParts SignText(const std::string&) override { return {}; }
};

using NullMarketDesk = TNoWindowDesk;
using NullOrderHost = TNoSessionOrderHost;

class NullOrderDialogs : public IOrderDialogs {
public:
    const TOrderDlgBinding& OrderDlg() const override { return order_; }
    const TDirectDlgBinding& DirectDlg() const override { return direct_; }
    const TDirSatDlgBinding& DirSatDlg() const override { return dirSat_; }
    const TRepoDlgBinding& RepoDlg() const override { return repo_; }
    const TBOrderDlgBinding& BOrderDlg() const override { return bOrder_; }
    const TRepoInfoDlgBinding& RepoInfoDlg() const override { return repoInfo_; }
    const TProlongDlgBinding& ProlongDlg() const override { return prolong_; }
    const TRepoKPBinding& RepoKP() const override { return repoKP_; }
    const TDirQuotDlgBinding& DirQuotDlg() const override { return dirQuot_; }
    const TNtradeDlgBinding& NtradeDlg() const override { return ntrade_; }
    int ShowOrderDlg(const TDlgShow&) override { return 2; }
    int ShowDirectDlg(const TDlgShow&) override { return 2; }
    int ShowRepoDlg(const TDlgShow&) override { return 2; }
    int ShowBOrderDlg(const TDlgShow&) override { return 2; }
    int ShowDirSatDlg(const TDlgItem&) override { return 2; }
    int ShowRepoSatDlg(const TDlgItem&) override { return 2; }
    int ShowConfirmDlg(const TDlgItem&) override { return 2; }
    int ShowAvtRepoChgDlg(const TAvtRepoChange&) override { return 2; }
    void ShowRepoInfoDlg(const TDlgItem&) override {}
    void ShowProlongDlg(const TDlgItem&, int) override {}
    bool OrderDlgClosed() const override { return true; }
    void ShowDirQuotCmd() override {}
    int ShowNtradeDlg(const TDlgItem&, std::uint32_t) override { return 2; }

private:
    TOrderDlgBinding order_;
    TDirectDlgBinding direct_;
    TDirSatDlgBinding dirSat_;
    TRepoDlgBinding repo_;
    TBOrderDlgBinding bOrder_;
    TRepoInfoDlgBinding repoInfo_;
    TProlongDlgBinding prolong_;
    char repoNewState_ = 0;
    TRepoKPBinding repoKP_{&repoNewState_};
    TDirQuotDlgBinding dirQuot_;
    TNtradeDlgBinding ntrade_;
};

}  // namespace testenv
