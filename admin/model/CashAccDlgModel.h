#pragma once
// The cash account dialog without its widgets: a new cash account of a
// firm, or an account's initial position and limits. The amounts sent are
// the amounts shown: a text that is no number is refused. An OK that
// changes nothing sends nothing.
#include <cstdint>
#include <vector>

#include "admin/model/ValueControls.h"
#include "core/FormValues.h"
#include "market/AccountDialogs.h"

class TItem;

class TCashAccDlgModel final : private IFormHandler {
public:
    explicit TCashAccDlgModel(IFormView& view);
    //! The same over the controls of a binding made elsewhere (every
    //! control set); they must outlive the model.
    TCashAccDlgModel(IFormView& view, const TCashAccDlgBinding& binding);
    TCashAccDlgModel(const TCashAccDlgModel&) = delete;
    TCashAccDlgModel& operator=(const TCashAccDlgModel&) = delete;

    const TCashAccDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for an account, or (none) a new one: 1 after OK (a
    //! request sent when there was something to send), 2 cancelled or the
    //! account gone meanwhile.
    int ShowModal(TItem* account);

    //! The firms offered, by number, in the order of the list.
    const std::vector<std::uint32_t>& Firms() const { return firms_; }

private:
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;
    void Load(bool newAccount, TFormLists& lists, TFormValues& values, TFormState& state);
    //! The checks at OK; the controls take what is sent.
    std::optional<TCheckFailure> Take(const TFormValues& values, bool newAccount);

    IFormView& view_;
    TTextValue name_, inPos_, buyLimit_, opLimit_, surmLim_, insurmLim_;
    TCheckValue useBuyLimit_, useOPLimit_, surmLimOn_, insurmLimOn_;
    std::int32_t firmId_ = 0, marketType_ = 0;
    TCashAccDlgBinding binding_;
    std::vector<std::uint32_t> firms_;
};

//! The limits a switch shows: each check box with its edit and echo label.
void ShowCashLimits(const TFormValues& values, TFormState& state);
