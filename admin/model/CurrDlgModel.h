#pragma once
// The currency dialog without its widgets: a new currency, or a currency's
// names and the rate the exchange set for it. The rate sent is the rate
// shown: a text that is no number is refused. An OK that changes nothing
// sends nothing.
#include <cstdint>
#include <string>

#include "admin/model/ValueControls.h"
#include "market/MarketDialogs.h"

class TItem;

//! What the currency form shows and the user leaves in it.
struct TCurrTexts {
    std::string name, fullNameRus, fullNameEng, rate;
};

//! The form of the currency dialog.
class ICurrDlgView {
public:
    virtual ~ICurrDlgView() = default;
    //! Fills the edits; the short name can be typed for a new currency only,
    //! the full names by the exchange staff only; the focus on the first
    //! edit that can be typed.
    virtual void Setup(const TCurrTexts& texts, bool newCurrency, bool staff) = 0;
    //! Shows the form modally: 1 OK, 2 Cancel.
    virtual int Exec() = 0;
    virtual TCurrTexts Texts() const = 0;
    //! Focuses an edit by its name.
    virtual void Focus(const std::string& name) = 0;
};

class TCurrDlgModel {
public:
    explicit TCurrDlgModel(ICurrDlgView& view);
    //! The same over the controls of a binding made elsewhere (every
    //! pointer set); they must outlive the model.
    TCurrDlgModel(ICurrDlgView& view, const TCurrDlgBinding& binding);
    TCurrDlgModel(const TCurrDlgModel&) = delete;
    TCurrDlgModel& operator=(const TCurrDlgModel&) = delete;

    //! What the currency's fields bind.
    const TCurrDlgBinding& Binding() const { return binding_; }

    //! Runs the dialog for a currency, or (none) for a new one: 1 after OK
    //! (a request sent when there was something to send), 2 cancelled or
    //! the currency gone meanwhile.
    int ShowModal(TItem* currency);

private:
    //! The rate read strictly and written back plain; false (shown) when it
    //! is no number.
    bool TakeTexts();

    ICurrDlgView& view_;
    TTextValue name_, fullNameRus_, fullNameEng_, rate_;
    TCurrDlgBinding binding_;
};
