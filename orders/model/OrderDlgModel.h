#pragma once
// The limit and market order dialog without its widgets: the calls that
// fill it, the handlers that keep its fields consistent while the user
// types, the checks at OK, the price-band warning, the confirmation's
// contents, and the request it sends (a new limit or market order, the
// change of an order, or a saved order file). The Qt form (TOrderDlg)
// gives it the controls the order classes' field lists bind to and
// implements the view: showing the form modally, the confirmation, the
// focus, posted calls. Tests give it fake controls and a scripted view.
//
// The modal loop is here (ShowModal): the view's Exec answers the modal
// result, then the checks run; the first that fails is shown and the form
// shown again with the input kept. While the loop runs the model holds the
// entry count (the trade library's feed takes no order meanwhile) and a
// nested call answers 2. The instrument and the item shown are kept by
// number and found again after every nested loop; when one is gone the
// dialog says so (Str 821) and ends with 2.
//
// The trade library's entries (PutExternOrder, PutExternTradeOrder) fill
// the same controls from a cleared order, without the form, and send with
// the request's key; each answers the status to give the request now, or
// none when the server's answer will be its status.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Common.h"
#include "core/Controls.h"
#include "core/FormState.h"
#include "market/OrderDialogs.h"
#include "market/OrderHost.h"
#include "orders/model/Commission.h"
#include "orders/model/OrderEntry.h"

class IQuotLine;
class TInstrument;
class TItem;
class TSector;
class TTrdAcc;

//! Every control of the order dialog that the model reads or writes.
struct TOrderDlgControls {
    //! The controls the order classes' fields bind to; the model sets
    //! the id variables of its choices itself.
    TOrderDlgBinding bound;
    IRadioCtl* Type = nullptr;
    ITextCtl* TVolume = nullptr;
    ITextCtl* RealVol = nullptr;
    ITextCtl* TRealVol = nullptr;
    ITextCtl* LRealVol = nullptr;
    ITextCtl* restVolume = nullptr;
    ITextCtl* QuantityPcs = nullptr;
    ITextCtl* IndNom = nullptr;
    ICheckCtl* avt = nullptr;
};

//! What the model needs of the form around it.
class IOrderDlgView {
public:
    virtual ~IOrderDlgView() = default;
    //! Shows the form modally with the state applied; answers the modal
    //! result (1 OK, 2 Cancel and Escape, 6 "+ Подать", 7 "- Снять").
    virtual int Exec() = 0;
    //! The form shown without modality behind the confirmation, the
    //! confirmation modal; answers its result (1 or 2).
    virtual int Confirm() = 0;
    //! Runs a message box about the form with the form kept in view behind
    //! it, as the user left it: the box is modal, the form meanwhile not.
    virtual void Behind(const std::function<void()>& box) = 0;
    //! The state changed: the form shows it (when it is shown).
    virtual void Apply() = 0;
    //! Focuses a control of the form by name, selecting its text.
    virtual void Focus(const std::string& name, bool select) = 0;
    //! Runs a call after the current one has returned (a posted event).
    virtual void Post(std::function<void()> call) = 0;
};

//! Tells the first failed check of a form: its box, with the form kept in
//! view behind it, then the focus on the field at fault (none named: the
//! focus stays where it was).
void TellFailure(IOrderDlgView* view, const TCheckFailure& failure, const std::string& caption = {},
                 unsigned flags = MB_OK);

//! The automatic mode's timer, which only the order form has.
class ITimedView {
public:
    virtual ~ITimedView() = default;
    //! The automatic re-submission's timer: on or off.
    virtual void SetTimer(bool on) = 0;
};

//! One call of the dialog, as the callers set it.
struct TOrderCall {
    //! 0 a new order, 1 an order shown, 2 a deal (a trade account chosen),
    //! 3 a deal's commission.
    int mode = 0;
    bool show = true;
    bool change = false;
    std::uint32_t instrumentId = 0;
    //! The order or deal shown; none for a new order.
    TItemRef item;
    std::uint16_t objType = 53;
    //! The quotation line a new order is taken from; 0 none.
    std::uint32_t quoteId = 0;
    int presetDir = -1;
    double presetPrice = 0;
    std::uint32_t presetVolume = 0;
    std::uint32_t presetTran = 0;
    std::int32_t presetDate = 0;
    std::uint32_t presetTrdAccId = 0;
    //! The prototype holds the order to show (a refused one coming back):
    //! it is not cleared.
    bool keepPrototype = false;
};

//! An order request of an outside program as the entries take it.
struct TExternRequest {
    std::int32_t key = 0;
    std::uint32_t instrumentId = 0;
    //! The record's direction less one: 0 buy, 1 sell.
    int direction = 0;
    std::int64_t quantity = 0;
    double price = 0;
    int repetitionBasis = 0;
    int depoSection = 0;
    int marketMaker = 0;
    std::int32_t expiryTime = 0;
    std::int32_t expiryDate = 0;
    std::string account;
    std::int32_t clientId = 0;
};

class TOrderDlgModel {
public:
    TOrderDlgModel(const TOrderDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy);
    TOrderDlgModel(const TOrderDlgModel&) = delete;
    TOrderDlgModel& operator=(const TOrderDlgModel&) = delete;

    void SetView(IOrderDlgView* view, ITimedView* timer) {
        view_ = view;
        timer_ = timer;
    }
    //! What the order classes' field lists bind to.
    const TOrderDlgBinding& Binding() const { return c_.bound; }
    TFormState& State() { return state_; }
    const TFormState& State() const { return state_; }
    //! The confirmation form's labels, memo and buttons.
    const TFormState& ConfirmState() const { return confirm_; }

    //! The modal loop of one call; the modal result (3: the user may not
    //! enter orders; 2: cancelled, or the instrument or item is gone).
    int ShowModal(const TOrderCall& call);
    //! A call of the orders and deals (IOrderDialogs::ShowOrderDlg): a
    //! refused order comes back later (2 now); a deal's properties show the
    //! dialog, as a view of its account or its commission; choosing another
    //! account for a deal is a change.
    int Show(const TDlgShow& show);
    //! The dialog is up (or sending) now.
    bool Running() const { return running_; }
    //! The number of the call running or last run (counted from 1).
    std::uint64_t CallNumber() const { return calls_; }
    //! False between becoming active and closing (see FormActivated).
    bool Closed() const { return closed_; }
    void FormActivated();
    void FormClosed() { closed_ = true; }

    //! A create request of an order failed: its values come back in a new
    //! order dialog, after the call that sent it has returned.
    void ReopenAfterRefusal(const TItem& failed);

    //! One tick of the automatic mode: up to 1000 silent calls, stopping
    //! (and unticking "Автомат") at the first that is not sent.
    void AutoTick();

    // The trade library's entries; each answers the status to give now,
    // none when the request went out (the server's answer follows).
    std::optional<std::int32_t> PutExternOrder(const TExternRequest& request);
    std::optional<std::int32_t> PutExternTradeOrder(const TExternRequest& request);

    // The form's handlers.
    void DirectionClick();
    void TypeChanged();
    void ShowExpiry();
    //! The user chose an entry of the trade-account box.
    void TrdAccChange(int index);
    void PriceChange();
    void VolumeChange();
    void HiddenChange();
    void OpeningYieldChange();
    void TOM_SPT_PriceChange();
    void VolContrChange();
    void TQuantityChange();
    void TotalVolumeOnlyClick();
    void OnePriceOnlyClick();
    void ComissPrcChange();
    void ComissionChange();
    //! The text Price would hold after a key: the price-band warning for it.
    void PriceKeyPress(const std::string& after);
    //! The keys the price and volume edits let through; false drops the key
    //! (a message may have been shown).
    bool PriceKeyAllowed(char key, const std::string& text, int caret, bool selection);
    bool VolumeKeyAllowed(char key);
    void PriceEnter();
    //! Focus-out checks: the failure to show (the focus goes back).
    std::optional<TCheckFailure> PriceExit();
    void VolumeEnter(ITextCtl* edit);
    std::optional<TCheckFailure> VolumeExit(ITextCtl* edit, int messageId);
    std::optional<TCheckFailure> OpeningYieldExit();
    void ComissEnter(ITextCtl* edit);
    void ComissPrcExit();
    void ComissionExit();
    void StepPrice(bool up);
    void StepVolume(bool up);
    void StepComissKzt(bool up);
    void StepComissPrc(bool up);
    //! The control with the input focus, as the form tells it.
    void SetFocused(const std::string& name) { focused_ = name; }

    // What the form shows.
    const std::vector<TAccountEntry>& Accounts() const { return accounts_; }
    int AccountIndex() const { return accountIndex_; }
    std::int32_t TrdAccId() const { return trdAccId_; }
    int Mode() const { return mode_; }
    std::uint32_t InstrumentId() const { return instrumentId_; }

    //! The price-band check of a price; also run by the handlers.
    void CheckPriceBand(double price);
    //! No band warning and no block: a new dialog, or an order without a price.
    void ClearBand();
    //! The checks of the loop, in their order; the first that fails. The
    //! controls are rewritten as the checks go (plain numbers, the year).
    std::optional<TCheckFailure> RunChecks();

    //! The text shown when an order cannot be sent because the terminal is
    //! not connected.
    static std::string NotConnectedText();

private:
    //! Done; not connected (said, the form again); failed (said already).
    enum class Sent { Done, NotConnected, Failed };

    TInstrument* Instrument() const;
    TItem* ShownItem() const;
    //! The controls the user's choices may show keep their room.
    void KeepRoom(const TInstrument& instrument, int state);
    //! The deal's commission edits and the volume the per cent is of.
    commission::TEdits CommissionEdits() const;
    double CommissionBase() const;

    // The steps of the modal loop.
    //! The call's mode, presets and flags; the last call's band cleared.
    void TakeCall(const TOrderCall& call);
    //! The instrument or the item shown is gone: said (the dialog ends).
    bool Gone() const;
    //! The order type the form shows, and the prototype filled from the item.
    void TakeOrderKind(const TOrderCall& call);
    //! The form shown; its modal result.
    int ExecForm();
    //! What follows OK: none shows the form again, else the call's result.
    std::optional<int> AfterOk(int result);
    //! The chosen account went while the form was up: said, listed again.
    bool AccountGone();

    // Filling the form for a call: what every mode shows, then each mode's
    // own part (a new order's prototype, presets and focus; an order's rest;
    // a deal's change; a deal's commission).
    bool Setup();
    void ShowLayout(const TInstrument& instrument, int state, bool swap, const TItem* item);
    //! The auction calculator of root's new order while the auction waits.
    void ShowCalculator(bool calculator);
    void LoadNewOrder();
    void PresetNewOrder(const TInstrument& instrument, int state);
    //! A new order taken from a quotation line: its side, price and volume.
    void PresetFromLine(const TItem& quote, const IQuotLine& line, int state);
    void EnableForChange(const TItem* item);
    void ShowRest(const TItem* item);
    void SetCaptions();
    void ShowAmounts(const TInstrument& instrument, const TSector& sector, bool swap);
    //! The fixing and its preliminary phase: the price is the first line's.
    void ShowPhase(const TInstrument& instrument, int state);
    void ShowIndexNominal(const TInstrument& instrument);
    void LockDealChange();
    //! A transit order's expiry date.
    void PresetExpiryDate();
    void FillSwapLegs(const TInstrument& instrument);
    void ShowCommission(const TItem* item);
    void HideCommission();

    // The checks at OK, one field each (see RunChecks).
    TCheckFailure Failure(std::string text, const std::string& focus, bool select = false) const;
    std::optional<TCheckFailure> CheckDirection(const std::string& field);
    std::optional<TCheckFailure> CheckExpiryMonth(const std::string& field);
    std::optional<TCheckFailure> CheckExpiryTime(const std::string& field);
    std::optional<TCheckFailure> CheckOpeningYield(const std::string& field);
    std::optional<TCheckFailure> CheckPrice(const std::string& field);
    std::optional<TCheckFailure> CheckVolume(const std::string& field);
    std::optional<TCheckFailure> CheckHidden(const std::string& field);
    std::optional<TCheckFailure> CheckExpiryDate(const std::string& field);
    std::optional<TCheckFailure> CheckAccount(const std::string& field);
    std::optional<TCheckFailure> CheckCommission(const std::string& field);
    void FillTrdAcc();
    void UpdateMM();
    TTrdAcc* ChosenAccount() const;
    int Dir() const;
    double NumberOf(const ITextCtl* edit) const;
    bool Focused(const std::string& name) const { return focused_ == name; }
    void SetVolContr(double quantity, double price, bool rounded);
    void SwapLegs(double price, double quantity);
    void CalcOpeningYield();
    void AuctionQuantity();
    //! The waiting orders the auction calculator counts at the price p: the
    //! market orders' rest, the money volume and rest of the limit orders
    //! the price reaches.
    void SumAuctionOrders(const TInstrument& instrument, double p);
    //! The market orders' share of a volume at the average price, and the
    //! real volumes that follow.
    void MarketShare(double volume);
    double UnitVolume(double price) const;
    //! The name of a quantity edit (the order's, the hidden or the rest).
    std::string VolumeName(const ITextCtl* edit) const;
    void PlainDateBlanks();
    int ConfirmOrder();
    //! Steps after the checks: rewrites, the send or the file, the record.
    Sent Send(int result);
    Sent SendOrderChange();
    Sent SendNewOrder(TInstrument* instrument, bool market, const std::string& shownPrice);
    //! The protocol-log record of the order in the controls.
    TTradeLogRecord RecordOf(int type, const std::string& shownPrice) const;
    //! False when the file could not be written (said).
    bool SaveOrderToFile(const TItem& order);
    //! The controls the entries do not own back to a cleared order's values.
    void ClearForEntry(std::uint16_t objType);
    std::optional<std::int32_t> SendExtern(const TExternRequest& request, std::uint16_t objType);
    // An outside order's steps; each answers the refusal that ends it.
    std::optional<std::int32_t> TakeExternEntries(const TExternRequest& request, std::uint16_t objType);
    std::optional<std::int32_t> TakeExternLimitTerms(const TExternRequest& request);
    void ApplyDirectionDeny(int direction);
    //! The near and far legs of a swap instrument's name ("TOD", "TOM", "SPT").
    std::string NearLeg() const;
    std::string FarLeg() const;
    void Show(const std::string& name, bool visible) { state_.Show(name, visible); }
    void Enable(const std::string& name, bool enabled) { state_.Enable(name, enabled); }
    void Box(const TCheckFailure& failure);
    void ApplyView();

    TOrderDlgControls c_;
    IOrderEntryHost& host_;
    TEntryBusy& busy_;
    IOrderDlgView* view_ = nullptr;
    ITimedView* timer_ = nullptr;
    TFormState state_;
    TFormState confirm_;
    std::int32_t trdAccId_ = 0;
    std::vector<TAccountEntry> accounts_;
    int accountIndex_ = -1;

    // The call.
    int mode_ = 0;
    bool change_ = false;
    bool show_ = true;
    std::uint32_t instrumentId_ = 0;
    TItemRef item_;
    std::uint16_t objType_ = 53;
    std::uint32_t quoteId_ = 0;
    int presetDir_ = -1;
    double presetPrice_ = 0;
    std::uint32_t presetVolume_ = 0;
    std::uint32_t presetTran_ = 0;
    std::int32_t presetDate_ = 0;
    //! The call shows a refused order again.
    bool refused_ = false;

    bool running_ = false;
    std::uint64_t calls_ = 0;
    bool closed_ = true;
    std::string focused_;
    //! The form is up (its modal loop runs): a change of the order type
    //! comes from the user.
    bool formUp_ = false;
    //! The order type the fields are laid out for.
    int typeShown_ = 0;
    //! The price the limit order held when the user chose a market order.
    std::optional<std::string> limitPrice_;
    //! A failed check focused its field: the form shows that field focused.
    bool failureFocus_ = false;
    //! The form's next activation focuses the price: it is a new showing.
    bool activateFocus_ = false;
    // The auction calculator.
    double sumLimVol_ = 0, mktVol_ = 0, avgPrice_ = 0;
    std::int64_t sumLimQty_ = 0, sumMktQty_ = 0;
};
