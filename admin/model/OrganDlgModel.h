#pragma once
// The organisation dialog without its widgets: a new organisation or an
// organisation's details, and the central depository's query for one of its
// trade accounts (a code of ten digits and capital Latin letters, sent as a
// change of the organisation). An OK that changes nothing sends nothing.
#include <cstdint>
#include <vector>

#include "admin/model/ValueControls.h"
#include "core/FormValues.h"
#include "market/AdminDialogs.h"

class TItem;

class TOrganDlgModel final : private IFormHandler {
public:
    explicit TOrganDlgModel(IFormView& view);
    //! The same over the controls of a binding made elsewhere.
    TOrganDlgModel(IFormView& view, const TOrganDlgBinding& binding);
    TOrganDlgModel(const TOrganDlgModel&) = delete;
    TOrganDlgModel& operator=(const TOrganDlgModel&) = delete;

    const TOrganDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for an organisation, or (none) a new one; the query
    //! of an organisation's trade account in query mode: 1 after OK, 2
    //! cancelled or the organisation gone meanwhile.
    int ShowModal(TItem* organ, bool queryMode);

private:
    void Changed(const std::string&, TFormValues&, TFormState&) override {}

    IFormView& view_;
    TTextValue name_, address_, bankAcc_, rnn_, opAcc_, depoAcc_, brok2_, searchName_;
    TCheckValue internet_, accessDeny_, unfair_, posMSPD_;
    std::int32_t brokerFirm_ = 0;
    TOrganDlgBinding binding_;
    std::vector<std::uint32_t> firms_;
};

//! The query's trade-account code: exactly ten characters (the edit takes
//! only 0-9 and A-Z as they are typed).
bool GoodQueryCode(const std::string& code);
