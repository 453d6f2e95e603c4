#pragma once
// The dialogs that change a repo obligation, without their widgets: the
// prolongation (each side proposes a new close date and price, the second
// proposal must equal the first) and the obligation's own change of its
// close date and price. The obligation wrote itself into the controls
// before the dialog opens; the change request carries only the fields of
// the dialog that made it, whatever else the controls were given meanwhile.
// The obligation is kept by number and found again after the modal loop.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Controls.h"
#include "core/FormState.h"
#include "market/OrderDialogs.h"
#include "orders/model/OrderDlgModel.h"
#include "orders/model/OrderEntry.h"

class TItem;
class TRepoInfo;

class TProlongDlgModel {
public:
    TProlongDlgModel(const TProlongDlgBinding& controls, TEntryBusy& busy);
    TProlongDlgModel(const TProlongDlgModel&) = delete;
    TProlongDlgModel& operator=(const TProlongDlgModel&) = delete;

    void SetView(IOrderDlgView* view) { view_ = view; }
    const TProlongDlgBinding& Binding() const { return c_; }
    const TFormState& State() const { return state_; }

    //! The proposal of a side (0 the seller, 1 the buyer): 1 accepted (and
    //! sent when it changed anything), 2 cancelled or the obligation gone.
    int ShowModal(const TDlgItem& obligation, int side);
    bool Running() const { return running_; }
    //! A close price typed: cut to the instrument's decimals in one step.
    void ClosePriceChange(bool seller);
    std::optional<TCheckFailure> ClosePriceExit(bool seller);
    //! The checks at OK in their order; the first that fails.
    std::optional<TCheckFailure> RunChecks();

private:
    //! What the user may edit, and the proposals' prices as the obligation
    //! shows prices.
    void Prepare(int side);
    //! One turn of the form: its result, or none when it is shown again.
    std::optional<int> RunTurn();
    TRepoInfo* Obligation() const;
    int Decimals() const;

    TProlongDlgBinding c_;
    TEntryBusy& busy_;
    IOrderDlgView* view_ = nullptr;
    TFormState state_;
    TDlgItem obligation_;
    //! The side that acts: the buyer for root.
    int acting_ = 0;
    //! Root proposes for both sides.
    bool bothSides_ = false;
    bool running_ = false;
};

class TRepoInfoDlgModel {
public:
    TRepoInfoDlgModel(const TRepoInfoDlgBinding& controls, TEntryBusy& busy);
    TRepoInfoDlgModel(const TRepoInfoDlgModel&) = delete;
    TRepoInfoDlgModel& operator=(const TRepoInfoDlgModel&) = delete;

    void SetView(IOrderDlgView* view) { view_ = view; }
    const TRepoInfoDlgBinding& Binding() const { return c_; }

    //! 1 accepted (and sent when it changed anything), 2 cancelled or the
    //! obligation gone.
    int ShowModal(const TDlgItem& obligation);
    bool Running() const { return running_; }
    std::optional<TCheckFailure> RunChecks();

private:
    TRepoInfoDlgBinding c_;
    TEntryBusy& busy_;
    IOrderDlgView* view_ = nullptr;
    TDlgItem obligation_;
    bool running_ = false;
};
