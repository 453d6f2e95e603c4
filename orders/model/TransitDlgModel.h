#pragma once
// The transit order dialog without its widgets: an order on one instrument
// that goes to a member firm, signed, instead of into the order book; on an
// automatic-repo market a buy names the pledge that covers it (a valuation
// table row, its count, the close date and the close volume). Its controls
// are what the transit order's field list binds, so the create request and
// the signed text take their fields from them.
//
// The pattern of the other order dialogs: the checks run after the view's
// modal loop has returned, the first that fails is shown and the form shown
// again with the input kept. A call's direction and quotation live in the
// call; every show starts from a cleared form, so nothing of an earlier
// transit order (its expiry date, its pledge) travels unseen in the next.
// The pledge list holds instrument numbers and the valuation table's
// generation it was filled at. A refused order comes back with its own
// values once the call that sent it has returned.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "market/OrderEntryDialogs.h"
#include "orders/model/OrderDlgModel.h"
#include "orders/model/OrderEntry.h"

class TInstrument;

//! Every control of the transit order dialog the model reads or writes.
struct TTransitDlgControls {
    //! The controls the transit order's fields bind; the model sets the id
    //! variables itself.
    TTransitDlgBinding bound;
    ITextCtl* OpeningYield = nullptr;
    ITextCtl* MarketPrice = nullptr;
    ITextCtl* VolContrClose = nullptr;
};

//! One call of the dialog.
struct TTransitCall {
    std::uint32_t instrumentId = 0;
    //! -1 none, 0 buy, 1 sell.
    int direction = -1;
    //! The quotation line the order is taken from; 0 none.
    std::uint32_t quoteId = 0;
    //! The controls hold the values of a refused order: they are kept.
    bool reentry = false;
};

//! A transit order of an outside program.
struct TExternTransit {
    std::int32_t key = 0;
    std::uint32_t instrumentId = 0;
    //! The record's direction less one: 0 buy, 1 sell.
    int direction = 0;
    std::int64_t quantity = 0;
    std::string account;
    double price = 0;
};

class TTransitDlgModel {
public:
    TTransitDlgModel(const TTransitDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy);
    TTransitDlgModel(const TTransitDlgModel&) = delete;
    TTransitDlgModel& operator=(const TTransitDlgModel&) = delete;

    void SetView(IOrderDlgView* view) { view_ = view; }
    const TTransitDlgBinding& Binding() const { return c_.bound; }
    TFormState& State() { return state_; }
    const TFormState& State() const { return state_; }
    //! The confirmation's state (TConfOrdDlg).
    const TFormState& ConfirmState() const { return confirm_; }

    //! The instruments' call: 1 sent, 2 cancelled or the instrument gone.
    int Show(std::uint32_t instrumentId, int direction, std::uint32_t quoteId);
    //! A refused order comes back: its values are taken now and the dialog
    //! shows them once the call that sent it has returned.
    void ReopenAfterRefusal(const TItem& failed);
    int Run(const TTransitCall& call);
    bool Running() const { return running_; }

    //! The trade library's entry: the status to give now, none when the
    //! request went out.
    std::optional<std::int32_t> PutExternTransit(const TExternTransit& request);

    // The form's handlers.
    void DirectionClick();
    void FirmChange(int index);
    void TrdAccChange(int index);
    void NinsChange(int index);
    void PriceChange();
    void PriceEnter();
    std::optional<TCheckFailure> PriceExit();
    //! A key that makes text in the price edit: refused, with its message,
    //! while no direction is chosen.
    std::optional<TCheckFailure> PriceKey();
    void VolumeChange();
    void VolumeEnter();
    std::optional<TCheckFailure> VolumeExit();
    void OpeningYieldChange();
    void ExpDayChange();
    void ExpMonthChange();
    void SetFocused(const std::string& name) { focused_ = name; }

    //! The pledge of the chosen row; false (the reason in MarketPrice) when
    //! it does not value.
    bool CalcPledge();
    void CalcCloseVolume();

    const std::vector<TAccountEntry>& Firms() const { return firms_; }
    int FirmIndex() const { return firmIndex_; }
    const std::vector<TAccountEntry>& Accounts() const { return accounts_; }
    int AccountIndex() const { return accountIndex_; }
    const std::vector<TAccountEntry>& Pledges() const { return pledges_; }
    int PledgeIndex() const { return pledgeIndex_; }
    bool AvtRepo() const { return avtRepo_; }

    //! The checks of the loop in their order; the first that fails (the
    //! price warnings and the confirmation come after them).
    std::optional<TCheckFailure> RunChecks();

private:
    TInstrument* Instrument() const;
    int Dir() const;
    bool Focused(const std::string& name) const { return focused_ == name; }
    bool Setup();
    //! One turn of the form: its result, or none when it is shown again.
    std::optional<int> RunTurn();
    // The checks of RunChecks in groups, and the quantity's after the
    // price's warnings.
    std::optional<TCheckFailure> CheckExpiry();
    std::optional<TCheckFailure> CheckPledge();
    std::optional<TCheckFailure> CheckQuantity();
    //! Steps of Setup: the direction and price of a quotation line, the
    //! expiry date, the automatic repo's pledge.
    void PresetFromQuote(const TInstrument& instrument, bool keep);
    void ArrangeExpiry(const TInstrument& instrument, bool keep);
    void ResetPledge(const TInstrument& instrument, bool keep);
    void FillFirms();
    void FillTrdAcc();
    //! The price's change also shows the price's yield.
    void Recalc(bool withYield = false);
    //! The price's label: the typed price as the instrument shows it.
    void PriceLabel();
    bool PriceWarnings();
    int Confirm();
    bool Send(std::int32_t key);
    void Box(const TCheckFailure& failure);
    void ApplyView();

    TTransitDlgControls c_;
    IOrderEntryHost& host_;
    TEntryBusy& busy_;
    IOrderDlgView* view_ = nullptr;
    TFormState state_;
    TFormState confirm_;
    // The variables the transit order's fields bind.
    std::int32_t instrId_ = 0;
    std::int32_t trdAccId_ = 0;
    std::int32_t firmId_ = 0;
    std::int32_t pledgeInstrId_ = 0;
    double pledgePrice_ = 0;
    std::vector<TAccountEntry> firms_;
    int firmIndex_ = -1;
    std::vector<TAccountEntry> accounts_;
    int accountIndex_ = -1;
    std::vector<TAccountEntry> pledges_;
    int pledgeIndex_ = -1;
    //! The valuation table's generation the pledge list was filled at.

    TTransitCall call_;
    bool avtRepo_ = false;
    bool running_ = false;
    std::string focused_;
};
