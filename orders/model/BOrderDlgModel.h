#pragma once
// The two-sided (market maker's) order dialog without its widgets: one
// order with a sell side and a buy side on one instrument, the spread
// between their prices (absolute, in yield or in per cent) kept while the
// user types, an optional daily re-placement and expiry, the checks at OK,
// the confirmation's contents and the request (a new two-sided order, or
// the change of one). The Qt form (TBOrderDlg) gives it the controls the
// two-sided order's field list binds to and shows it; tests give it fakes.
//
// Nothing of another form travels with a two-sided order: the order
// dialog's hidden edits that the order's field list also reads (the rest
// quantity, the client, the outside key, the average price, the hidden
// quantity, the swap legs) are cleared before a new order is built, and
// its deal number is always 0.
//
// The instrument, the order changed and the obligation answered are kept
// by number and found again after every nested loop; when one is gone the
// dialog says so and ends with 2. A refused order comes back after the
// call that sent it has returned, with its values.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "market/OrderDialogs.h"
#include "orders/model/OrderDlgModel.h"
#include "orders/model/OrderEntry.h"

class TInstrument;
class TItem;
class TTrdAcc;

//! Every control of the two-sided order dialog that the model reads or writes.
struct TBOrderDlgControls {
    //! The controls the order classes' fields bind to; the model sets
    //! the id variables of its choices itself.
    TBOrderDlgBinding bound;
    //! The spread's kind: 0 absolute (Sp1), 1 in yield (Sp2), 2 in per cent (Sp3).
    IRadioCtl* SpKind = nullptr;
    ITextCtl* Spred = nullptr;
};

//! One call of the dialog.
struct TBOrderCall {
    std::uint32_t instrumentId = 0;
    //! The two-sided order changed (change) or shown again; none for a new one.
    std::uint32_t orderId = 0;
    bool change = false;
    //! The obligation the order answers; 0 none.
    std::uint32_t obligationId = 0;
    //! The controls hold a refused order's values: kept as they are.
    bool keepValues = false;
    //! No account chosen before (the instrument's two-sided order command).
    bool noAccounts = false;
};

class TBOrderDlgModel {
public:
    TBOrderDlgModel(const TBOrderDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy);
    TBOrderDlgModel(const TBOrderDlgModel&) = delete;
    TBOrderDlgModel& operator=(const TBOrderDlgModel&) = delete;

    //! The form around it; the order dialog's view interface serves: Exec,
    //! Confirm, Apply, Focus and Post (the timer is not used).
    void SetView(IOrderDlgView* view) { view_ = view; }
    const TBOrderDlgBinding& Binding() const { return c_.bound; }
    TFormState& State() { return state_; }
    const TFormState& State() const { return state_; }
    const TFormState& ConfirmState() const { return confirm_; }

    //! The modal loop of one call; the modal result (3: the user may not
    //! enter orders; 2: cancelled, or what it shows is gone).
    int ShowModal(const TBOrderCall& call);
    //! A call of the orders and obligations (IOrderDialogs::ShowBOrderDlg):
    //! an obligation (group 15) as the source, a two-sided order as the item
    //! (changed, or refused: then it comes back later and this answers 2).
    int Show(const TDlgShow& show);
    bool Running() const { return running_; }

    // The form's handlers (the spread and the recalculation).
    void PriceChange();
    void BPriceChange();
    void OpeningYieldChange();
    void BOpeningYieldChange();
    void VolumeChange();
    void BVolumeChange();
    void SpredChange();
    //! A spread kind was clicked (0, 1, 2).
    void SpKindClick(int kind);
    //! The re-placement chosen: its kind starts at the prices (daily) or
    //! none, and the form arranges itself for it.
    void PeriodClick();
    //! An order's re-placement written into the form before it runs (its
    //! properties, a refused order again): the kind's box and the last day
    //! shown or not for it, the order's own kind kept.
    void ArrangePeriod();
    //! The user chose an entry of an account box.
    void TrdAccChange(int index);
    void BTrdAccChange(int index);
    //! Focus-out checks: the failure to show (the focus goes back).
    std::optional<TCheckFailure> PriceExit(bool buy) const;
    std::optional<TCheckFailure> OpeningYieldExit(bool buy) const;
    //! The control with the input focus, as the form tells it.
    void SetFocused(const std::string& name) { focused_ = name; }

    // What the form shows.
    const std::vector<TAccountEntry>& Accounts() const { return accounts_; }
    int SellIndex() const { return sellIndex_; }
    int BuyIndex() const { return buyIndex_; }

    //! The checks at OK, in their order; the first that fails. The
    //! controls are rewritten as the checks go (plain numbers, the year).
    std::optional<TCheckFailure> RunChecks();

private:
    enum class Sent { Done, NotConnected };

    TInstrument* Instrument() const;
    TItem* Source() const;
    //! Fills the form; keep leaves the values a refused order came back with.
    //! The instrument or the order changed went while the form was up (said in a box).
    bool Vanished();
    //! Sets the form up for a call; an answer when it cannot open (3: not
    //! for this user, 2: an object of the call is gone).
    std::optional<int> Open(const TBOrderCall& call);
    //! Runs the form until it is cancelled or its orders are sent.
    int RunForm();
    void Setup(bool keep);
    void Preset(const TItem& obligation);
    void FillTrdAcc();
    void CheckAccounts();
    TTrdAcc* Account(int index) const;
    bool Focused(const std::string& name) const { return focused_ == name; }
    bool YieldQuoted() const;
    //! The spread typed, read strictly; 0 when it is no number.
    double SpreadValue() const;
    int Kind() const;
    void CalcSpread();
    void Recalc(bool buy);
    void PriceFromYield(bool buy);
    void ShowVolume(bool buy);
    int ConfirmOrder();
    Sent Send();
    //! The order dialog's hidden edits a two-sided order reads, cleared.
    void ClearOtherForm();
    void ReopenAfterRefusal(const TItem& failed);
    void Show(const std::string& name, bool visible) { state_.Show(name, visible); }
    void Box(const TCheckFailure& failure);
    void ApplyView();

    // The checks at OK, one field each (see RunChecks).
    //! The price, yield or quantity edit of that name.
    ITextCtl* Edit(const std::string& name) const;
    std::optional<TCheckFailure> CheckPrice(const std::string& field);
    std::optional<TCheckFailure> CheckYield(const std::string& field);
    std::optional<TCheckFailure> CheckGivenDate(const std::string& field);
    std::optional<TCheckFailure> CheckTime(const std::string& field);
    std::optional<TCheckFailure> CheckVolume(const std::string& field);
    std::optional<TCheckFailure> CheckSpread(const std::string& field);
    std::optional<TCheckFailure> CheckAccount(const std::string& field);
    std::optional<TCheckFailure> CheckExpiryDate(const std::string& field);

    TBOrderDlgControls c_;
    IOrderEntryHost& host_;
    TEntryBusy& busy_;
    IOrderDlgView* view_ = nullptr;
    TFormState state_;
    TFormState confirm_;
    std::int32_t sellTrdAccId_ = 0;
    std::int32_t buyTrdAccId_ = 0;
    std::vector<TAccountEntry> accounts_;
    int sellIndex_ = -1;
    int buyIndex_ = -1;
    std::uint32_t instrumentId_ = 0;
    std::uint32_t sourceId_ = 0;
    bool change_ = false;
    bool running_ = false;
    std::string focused_;
};
