#pragma once
// The order-entry dialogs of the program, one of each for the run, as the
// trading objects reach them: the order classes' controls, the order
// dialog's calls from orders and deals (IOrderDialogs) and from instruments
// (IOrderEntryDialogs), the deal confirmation, the repo order and
// satisfaction dialogs, the transit order dialog, the repo obligation's
// change, prolongation and new closing terms.
// The program makes them once its main window exists, installs them before
// the field lists are built, and keeps them to the end.
#include <cstdint>
#include <functional>
#include <memory>

#include "market/OrderDialogs.h"
#include "market/OrderEntryDialogs.h"
#include "orders/model/OrderEntry.h"

class QWidget;
class TBOrderDlg;
class TConfirmDlg;
class TDirSatDlg;
class TDirectDlg;
class TDirQuotDlg;
class TNtradeDlg;
class TOrderDlg;
class TOrderDlgModel;
class TRepoDlg;
class TRepoSatDlg;
class TProlongDlg;
class TRepoInfoDlg;
class TAvtRepoChgDlg;
class TTransitDlg;

class TOrderForms final : public IOrderDialogs {
public:
    TOrderForms(IOrderEntryHost& host, QWidget* parent);
    ~TOrderForms() override;
    TOrderForms(const TOrderForms&) = delete;
    TOrderForms& operator=(const TOrderForms&) = delete;

    //! Installs these as the order dialogs and the instruments' order
    //! entry of the host's session; puts back what was there when they go.
    void Install();

    TOrderDlg& OrderForm() { return *orderDlg_; }
    TConfirmDlg& ConfirmForm() { return *confirmDlg_; }
    TDirectDlg& DirectForm() { return *directDlg_; }
    TDirSatDlg& DirSatForm() { return *dirSatDlg_; }
    TDirQuotDlg& DirQuotForm() { return *dirQuotDlg_; }
    TBOrderDlg& BOrderForm() { return *bOrderDlg_; }
    TNtradeDlg& NtradeForm() { return *ntradeDlg_; }
    TRepoDlg& RepoForm() { return *repoDlg_; }
    TRepoSatDlg& RepoSatForm() { return *repoSatDlg_; }
    TTransitDlg& TransitForm() { return *transitDlg_; }
    TRepoInfoDlg& RepoInfoForm() { return *repoInfoDlg_; }
    TProlongDlg& ProlongForm() { return *prolongDlg_; }
    TAvtRepoChgDlg& AvtRepoChgForm() { return *avtRepoChgDlg_; }
    //! The main window's direct quotes command, run with the direct quotes
    //! dialog as its sender; none: a direct quotation's Add and Properties
    //! do nothing.
    std::function<void()> dirQuotCommand;
    TOrderDlgModel& Model();

    // IOrderDialogs
    const TOrderDlgBinding& OrderDlg() const override;
    int ShowOrderDlg(const TDlgShow& show) override;
    int ShowConfirmDlg(const TDlgItem& deal) override;
    bool OrderDlgClosed() const override;
    const TDirectDlgBinding& DirectDlg() const override;
    const TDirSatDlgBinding& DirSatDlg() const override;
    int ShowDirectDlg(const TDlgShow& show) override;
    int ShowDirSatDlg(const TDlgItem& order) override;
    const TBOrderDlgBinding& BOrderDlg() const override;
    const TDirQuotDlgBinding& DirQuotDlg() const override;
    const TNtradeDlgBinding& NtradeDlg() const override;
    int ShowBOrderDlg(const TDlgShow& show) override;
    void ShowDirQuotCmd() override;
    int ShowNtradeDlg(const TDlgItem& obligation, std::uint32_t firmId) override;
    const TRepoDlgBinding& RepoDlg() const override;
    int ShowRepoDlg(const TDlgShow& show) override;
    int ShowRepoSatDlg(const TDlgItem& order) override;
    const TRepoInfoDlgBinding& RepoInfoDlg() const override;
    const TProlongDlgBinding& ProlongDlg() const override;
    //! The state a payment command asks for is no dialog's: one byte for the
    //! run, which the payment's state descriptor sends.
    const TRepoKPBinding& RepoKP() const override { return repoKP_; }
    int ShowAvtRepoChgDlg(const TAvtRepoChange& change) override;
    void ShowRepoInfoDlg(const TDlgItem& obligation) override;
    void ShowProlongDlg(const TDlgItem& obligation, int side) override;

private:
    //! The instruments' way into the order dialog.
    class EntryDialogs final : public IOrderEntryDialogs {
    public:
        explicit EntryDialogs(TOrderForms& owner) : owner_(owner) {}
        const TTransitDlgBinding& TransitDlg() const override;
        int ShowOrderDlg(const TOrderEntry& entry) override;
        int ShowRepoDlg(const TOrderEntry& entry) override;
        void ShowDirectDlg(std::uint32_t instrumentId) override;
        void ShowBOrderDlg(std::uint32_t instrumentId) override;
        void ShowTransitDlg(std::uint32_t instrumentId, int direction, std::uint32_t quoteId) override;
        void ReshowTransitDlg(std::uint32_t transitId) override;

    private:
        TOrderForms& owner_;
    };

    TSessionContext& context_;
    TEntryBusy busy_;
    std::unique_ptr<TOrderDlg> orderDlg_;
    std::unique_ptr<TConfirmDlg> confirmDlg_;
    std::unique_ptr<TDirectDlg> directDlg_;
    std::unique_ptr<TDirSatDlg> dirSatDlg_;
    std::unique_ptr<TDirQuotDlg> dirQuotDlg_;
    std::unique_ptr<TBOrderDlg> bOrderDlg_;
    std::unique_ptr<TNtradeDlg> ntradeDlg_;
    std::unique_ptr<TRepoDlg> repoDlg_;
    std::unique_ptr<TRepoSatDlg> repoSatDlg_;
    std::unique_ptr<TTransitDlg> transitDlg_;
    std::unique_ptr<TRepoInfoDlg> repoInfoDlg_;
    std::unique_ptr<TProlongDlg> prolongDlg_;
    std::unique_ptr<TAvtRepoChgDlg> avtRepoChgDlg_;
    char repoNewState_ = 0;
    TRepoKPBinding repoKP_{&repoNewState_};
    EntryDialogs entry_{*this};
    bool installed_ = false;
    IOrderDialogs* previousOrders_ = nullptr;
    IOrderEntryDialogs* previousEntry_ = nullptr;
};
