#pragma once
// The trade account dialog without its widgets: a new trade account of an
// organisation with its codes, or an account's flags and state. A state the
// list does not offer is kept as the server has it; an OK that changes
// nothing sends nothing.
#include <cstdint>
#include <vector>

#include "admin/model/ValueControls.h"
#include "core/FormValues.h"
#include "market/AccountDialogs.h"

class TItem;

//! The codes of the trade account's lists: the code an entry sends and the
//! entry that shows a stored code (-1: none has it).
namespace trdacccodes {
int HoldTypeCode(int index);
int HoldTypeIndex(int code);
int AccTypeCode(int index);
int AccTypeIndex(int code);
}  // namespace trdacccodes

class TTrdAccDlgModel final : private IFormHandler {
public:
    explicit TTrdAccDlgModel(IFormView& view);
    //! The same over the controls of a binding made elsewhere.
    TTrdAccDlgModel(IFormView& view, const TTrdAccDlgBinding& binding);
    TTrdAccDlgModel(const TTrdAccDlgModel&) = delete;
    TTrdAccDlgModel& operator=(const TTrdAccDlgModel&) = delete;

    const TTrdAccDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for an account, or (none) a new one: 1 after OK, 2
    //! cancelled or the account gone meanwhile.
    int ShowModal(TItem* account);

    //! The organisations offered, by number, in the order of the list.
    const std::vector<std::uint32_t>& Organs() const { return organs_; }

private:
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;
    void Load(bool newAccount, TFormLists& lists, TFormValues& values, TFormState& state);
    //! The checks at OK; a failure with no text has been shown already.
    std::optional<TCheckFailure> Check(const TFormValues& values, bool newAccount) const;
    void Take(const TFormValues& values, bool newAccount, std::int32_t storedState);
    //! The name a chosen organisation gives a new account.
    //! The organisations by name, a broker's own and its clients'.
    void FillOrgans(bool newAccount, TFormLists& lists, TFormValues& values);
    void FillCodes(bool newAccount, TFormLists& lists, TFormValues& values) const;
    void NameFromOrgan(TFormValues& values) const;

    IFormView& view_;
    TTextValue name_;
    TCheckValue reqConfirm_, chkObj_, avtomat_, blocked_, chkLim_, showPos_, own_, chkPos_, mngPos_, chkPosInstr_,
        posMSPD_;
    std::int32_t organId_ = 0, accKind_ = 0, holdType_ = 0, accType_ = 0, seco_ = 0, irs_ = 0, marktType_ = 0,
                 stat_ = 0;
    TTrdAccDlgBinding binding_;
    std::vector<std::uint32_t> organs_;
};
