#pragma once
// The firm dialog without its widgets: a new firm of an organisation, or a
// firm's registration code, clearing firm, "Fizik" flag and trade kinds.
// The staff see everything; a broker creates firms for its clients'
// organisations only, with its own firm as their clearing firm and their
// nick as their registration code. An OK that changes nothing sends
// nothing; trade-kind bits the dialog does not offer are kept.
#include <cstdint>
#include <optional>
#include <vector>

#include "admin/model/ValueControls.h"
#include "core/FormValues.h"
#include "market/AdminDialogs.h"

class TItem;
class TItemGroup;

class TFirmDlgModel final : private IFormHandler {
public:
    explicit TFirmDlgModel(IFormView& view);
    //! The same over the controls of a binding made elsewhere (every
    //! control set); they must outlive the model.
    TFirmDlgModel(IFormView& view, const TFirmDlgBinding& binding);
    TFirmDlgModel(const TFirmDlgModel&) = delete;
    TFirmDlgModel& operator=(const TFirmDlgModel&) = delete;

    const TFirmDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for a firm, or (none) a new one: 1 after OK (a
    //! request sent when there was something to send), 2 cancelled or the
    //! firm gone meanwhile.
    int ShowModal(TItem* firm);

    //! The organisations and the clearing firms offered, by number, in the
    //! order of their lists.
    const std::vector<std::uint32_t>& Organs() const { return organs_; }
    const std::vector<std::uint32_t>& ClearingFirms() const { return clearingFirms_; }

private:
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;
    void Load(TItem* firm, TFormLists& lists, TFormValues& values, TFormState& state);
    void FillOrgans(const TItem* firm, TItemGroup& organs, TFormLists& lists, TFormValues& values);
    //! The checks at OK; the controls take what is sent.
    std::optional<TCheckFailure> Take(const TFormValues& values);

    IFormView& view_;
    TTextValue nickName_, longCode_;
    TCheckValue fizik_;
    std::int32_t organId_ = 0, clearingFirmId_ = 0;
    TFirmDlgBinding binding_;
    std::vector<std::uint32_t> organs_, clearingFirms_;
    bool newFirm_ = false;
    //! The trade kinds the firm had when the form was filled.
    std::int32_t storedKinds_ = 0;
};
