#pragma once
// The forms that change a repo obligation: the prolongation (TProlongDlg),
// the obligation's close date and price (TRepoInfoDlg) and the new closing
// terms of an automatic repo executed off its planned date
// (TAvtRepoChgDlg, which only shows them for the user to accept). Their
// widgets carry the names the obligation's field list and the models know
// them by. One of each for the run.
#include <memory>

#include "market/OrderDialogs.h"
#include "orders/OrderViewForm.h"
#include "orders/model/RepoInfoDlgModel.h"

class TProlongDlg final : public TOrderViewForm {
    Q_OBJECT
public:
    TProlongDlg(TEntryBusy& busy, QWidget* parent = nullptr);
    ~TProlongDlg() override;
    TProlongDlgModel& Model() { return *model_; }

    int Confirm() override { return 1; }
    void Apply() override;

private:
    std::unique_ptr<TProlongDlgModel> model_;
};

class TRepoInfoDlg final : public TOrderViewForm {
    Q_OBJECT
public:
    TRepoInfoDlg(TEntryBusy& busy, QWidget* parent = nullptr);
    ~TRepoInfoDlg() override;
    TRepoInfoDlgModel& Model() { return *model_; }

    int Confirm() override { return 1; }
    void Apply() override {}

private:
    std::unique_ptr<TRepoInfoDlgModel> model_;
};

class TAvtRepoChgDlg final : public TModelForm {
    Q_OBJECT
public:
    explicit TAvtRepoChgDlg(QWidget* parent = nullptr);
    //! Shows the old and new closing terms; 1 when the user accepts them.
    int ShowModal(const TAvtRepoChange& change);

protected:
    void Refresh() override {}
};
