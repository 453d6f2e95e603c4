#pragma once
// The market-maker obligation dialog without its widgets: exchange staff
// make an obligation (a firm, an instrument, the dates, the minimum
// quantity and volume, at most one kind of maximum spread, the price
// deviations) or change one. Every number is read strictly at OK ("1 000"
// is not 1, "1,5" not 15); the obligation edited is kept by number and
// found again after the form's loop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "market/OrderDialogs.h"
#include "orders/model/OrderDlgModel.h"
#include "orders/model/OrderEntry.h"

class TNtradeDlgModel {
public:
    //! Every edit of the dialog is one the obligation's fields bind to; the
    //! model sets the instrument and firm variables itself.
    TNtradeDlgModel(const TNtradeDlgBinding& controls, IOrderEntryHost& host);
    TNtradeDlgModel(const TNtradeDlgModel&) = delete;
    TNtradeDlgModel& operator=(const TNtradeDlgModel&) = delete;

    //! The form around it: Exec, Apply and Focus of the order dialog's view.
    void SetView(IOrderDlgView* view) { view_ = view; }
    const TNtradeDlgBinding& Binding() const { return c_; }
    TFormState& State() { return state_; }
    const TFormState& State() const { return state_; }

    //! The dialog for an obligation (its values already in the controls),
    //! or for a new one (none) of a preset firm; sends what it must itself.
    //! The modal result; a nested call answers 2.
    int ShowModal(const TDlgItem& obligation, std::uint32_t firmId);
    bool Running() const { return running_; }

    //! The entries of the firm and instrument boxes, sorted by name.
    const std::vector<TAccountEntry>& Firms() const { return firms_; }
    const std::vector<TAccountEntry>& Instruments() const { return instruments_; }
    int FirmIndex() const { return firmIndex_; }
    int InstrIndex() const { return instrIndex_; }
    void FirmChange(int index);
    void InstrChange(int index);
    //! Typing into one of the spread edits (while it has the focus)
    //! empties the other two: at most one kind of spread is set.
    void SpredChange(const std::string& name);
    void SetFocused(const std::string& name) { focused_ = name; }

    //! The checks at OK; the first that fails. Numbers are rewritten plain.
    std::optional<TCheckFailure> RunChecks();
    //! The text of a spread or deviation that is not a number.
    static std::string WrongNumberText();

private:
    //! Whether OK may send: the chosen objects are there, the checks pass and
    //! the session is up; a refusal says why.
    bool Ready();
    //! Sends the change of the edited obligation, or a new one; false when it
    //! could not go.
    bool Send(TItem* edited);
    void Setup(bool edited);
    //! The instrument and firm lists, the given ones chosen when listed.
    void FillLists(std::uint32_t instrId, std::uint32_t firmId);
    //! The chosen instrument or firm is no longer there.
    bool ChosenGone() const;
    void Box(const TCheckFailure& failure);

    TNtradeDlgBinding c_;
    IOrderEntryHost& host_;
    IOrderDlgView* view_ = nullptr;
    TFormState state_;
    std::int32_t instrId_ = 0;
    std::int32_t firmId_ = 0;
    std::vector<TAccountEntry> firms_, instruments_;
    int firmIndex_ = -1, instrIndex_ = -1;
    std::string focused_;
    bool running_ = false;
};
