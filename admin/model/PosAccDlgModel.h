#pragma once
// The position account dialog without its widgets: a new position of a
// trade account in an instrument of its market, or a position's initial
// position. A new position is always created, also with its initial
// position left at 0; an edit that changes nothing sends nothing. The
// positions-from-file window presets the instrument and the initial
// position of one new position.
#include <cstdint>
#include <optional>
#include <vector>

#include "admin/model/ValueControls.h"
#include "core/FormValues.h"
#include "market/AccountDialogs.h"

class TItem;
class TPosAcc;
class TTrdAcc;

class TPosAccDlgModel final : private IFormHandler {
public:
    explicit TPosAccDlgModel(IFormView& view);
    //! The same over the controls of a binding made elsewhere.
    TPosAccDlgModel(IFormView& view, const TPosAccDlgBinding& binding);
    TPosAccDlgModel(const TPosAccDlgModel&) = delete;
    TPosAccDlgModel& operator=(const TPosAccDlgModel&) = delete;

    const TPosAccDlgBinding& Binding() const { return binding_; }

    //! The next new position comes with this instrument chosen and this
    //! initial position; used once.
    void Preset(std::uint32_t instrumentId, double initialPosition);

    //! Runs the dialog for a position, or (none) a new position of the
    //! trade account given by number: 1 after OK, 2 cancelled, the item
    //! gone meanwhile or nothing to open.
    int ShowModal(TItem* position, std::uint32_t tradeAccountId);

    //! The instruments offered, by number, in the order of the list (none
    //! for a money position or an edited one whose instrument is not held).
    const std::vector<std::uint32_t>& Instruments() const { return instruments_; }

private:
    void Changed(const std::string& name, TFormValues& values, TFormState& state) override;
    //! The instruments of the account's market kind by name.
    void FillInstruments(int marketKind, std::vector<std::string>& names);
    //! The instrument box: a money position's entry, the market's
    //! instruments with the edited position's own or the preset one chosen,
    //! or the code of an edited position whose instrument is not held.
    void FillChoices(const TPosAcc* edited, const TTrdAcc& account, std::optional<std::uint32_t> preset,
                     TFormLists& lists, TFormValues& values);
    //! Why OK is refused: a position that is not a number, or no instrument
    //! chosen for a new position or an edit that changes something (the
    //! working item tells).
    std::optional<TCheckFailure> Refusal(const TFormValues& typed, const TPosAcc* edited, TItem& working) const;

    IFormView& view_;
    TTextValue instr_, inPos_, iban_, freeRest_;
    TPosAccDlgBinding binding_;
    std::vector<std::uint32_t> instruments_;
    std::size_t entryCount_ = 0;
    std::optional<std::pair<std::uint32_t, double>> preset_;
};

//! The instrument entries by name, bytes compared, with a selection sort:
//! the smallest of the rest (the first of equal ones) is swapped into each
//! place in turn, so that equal names stand as those swaps leave them.
void SelectionSortByName(std::vector<TAccountEntry>& entries);

//! The money entry's text of a position ("KZT(ЦД)", ...), none for a
//! position in an instrument.
std::optional<std::string> MoneyEntryText(const TPosAcc& position);
//! The code a money position sends ("500", "501"), none otherwise.
std::optional<std::string> MoneyCode(const TPosAcc& position);
