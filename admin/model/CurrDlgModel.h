#pragma once
// The currency dialog without its widgets: a new currency, or a currency's
// names and the rate the exchange set for it. The rate sent is the rate
// shown: a text that is no number is refused. An OK that changes nothing
// sends nothing.
#include <cstdint>
#include <optional>
#include <string>

#include "admin/model/ValueControls.h"
#include "core/FormValues.h"
#include "market/AdminDialogs.h"

class TItem;

//! What the currency form shows and the user leaves in it.
struct TCurrTexts {
    std::string name, fullNameRus, fullNameEng, rate;
};

//! The currency form as it is filled: the captions, the edits that can be
//! typed (the short name for a new currency only, the full names by the
//! exchange staff only), the texts, and the first edit that can be typed,
//! which takes the focus. By the edits' names: Name, FullNameRus,
//! FullNameEng, UstKurs (the rate), and their labels L_<name>.
struct TCurrLook {
    TFormState state;
    TFormValues values;
    std::string focus;
};
TCurrLook CurrLook(const TCurrTexts& texts, bool newCurrency, bool staff);

class TCurrDlgModel final : private IFormHandler {
public:
    explicit TCurrDlgModel(IFormView& view);
    //! The same over the controls of a binding made elsewhere (every
    //! pointer set); they must outlive the model.
    TCurrDlgModel(IFormView& view, const TCurrDlgBinding& binding);
    TCurrDlgModel(const TCurrDlgModel&) = delete;
    TCurrDlgModel& operator=(const TCurrDlgModel&) = delete;

    //! What the currency's fields bind.
    const TCurrDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for a currency, or (none) for a new one: 1 after OK
    //! (a request sent when there was something to send), 2 cancelled or
    //! the currency gone meanwhile.
    int ShowModal(TItem* currency);

private:
    //! No edit depends on another: what is typed is read at OK.
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;
    //! The rate read strictly and written back plain; a rate that is no
    //! number refused.
    std::optional<TCheckFailure> Take(const TFormValues& typed);

    IFormView& view_;
    TTextValue name_, fullNameRus_, fullNameEng_, rate_;
    TCurrDlgBinding binding_;
};
