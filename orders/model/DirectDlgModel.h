#pragma once
// The direct (negotiated) order dialog without its widgets: an order on one
// instrument addressed to one counterparty firm. The same form shows a
// direct order (a view) and a direct deal's properties with the broker's
// commission. Its controls are what the direct order's field list binds to,
// so every path that sends a direct order fills them: the dialog itself,
// the trade library's entry (PutExternOrder) and the dialog that meets a
// direct order (TDirSatDlgModel), which writes its answer here.
//
// The pattern of the limit order dialog: the view's Exec answers the modal
// result, the checks run after it, the first that fails is shown and the
// form shown again with the input kept; the instrument, the item shown and
// a quotation the order is taken from are kept by number and found again
// after every nested loop. While the loop runs the model holds the entry
// count, and a nested call answers 2.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "market/OrderDialogs.h"
#include "orders/model/OrderDlgModel.h"
#include "orders/model/OrderEntry.h"

class TInstrument;
class TSector;

//! Every control of the direct order dialog the model reads or writes.
struct TDirectDlgControls {
    //! The controls the order classes' fields bind to; the model sets
    //! the id variables of its choices itself.
    TDirectDlgBinding bound;
    ITextCtl* Volume = nullptr;
    ITextCtl* IndNom = nullptr;
    ITextCtl* MinQty = nullptr;
    ITextCtl* MaxQty = nullptr;
    ITextCtl* ComissPrc = nullptr;
};

//! A failed check of the direct dialogs: a box with its own caption and
//! icon (MsgBox flags) where the check has one.
struct TDirCheckFailure : TCheckFailure {
    std::string caption;
    unsigned flags = 0;
};

//! The statuses the direct entries answer outside programs with, besides
//! the order entries' common ones.
enum TDirectStatus : std::int32_t {
    esNoDirectOrder = 1712,
    esSatisfyPrice = 1714,
    esSatisfyQuantity = 1715,
};

//! A direct order request of an outside program.
struct TExternDirect {
    std::int32_t key = 0;
    std::uint32_t instrumentId = 0;
    //! The record's direction less one: 0 buy, 1 sell.
    int direction = 0;
    std::int64_t quantity = 0;
    double price = 0;
    int depoSection = 0;
    int settlement = 0;
    std::int32_t payDate = 0;
    std::string firm;
    std::string account;
};

class TDirectDlgModel {
public:
    TDirectDlgModel(const TDirectDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy);
    TDirectDlgModel(const TDirectDlgModel&) = delete;
    TDirectDlgModel& operator=(const TDirectDlgModel&) = delete;

    void SetView(IOrderDlgView* view) { view_ = view; }
    //! What the direct order and deal classes bind to.
    const TDirectDlgBinding& Binding() const { return c_.bound; }
    TFormState& State() { return state_; }
    const TFormState& State() const { return state_; }

    //! The modal loop: 0 a new order (from a firm's quotation when the call
    //! names one), 1 an order shown, 2 a deal's properties. The modal
    //! result: 1 sent (or saved), or in a view confirmed; 2 cancelled, or
    //! the instrument, the item or the quotation gone; 3 the user may not
    //! enter orders.
    int Show(const TDlgShow& show);
    bool Running() const { return running_; }

    //! The trade library's entry: the status to give now, none when the
    //! request went out (the server's answer follows).
    std::optional<std::int32_t> PutExternOrder(const TExternDirect& request);

    // Used by the dialog that meets a direct order: the instrument of the
    // controls (their handlers read it), the chosen account and section,
    // and the send of what the controls hold.
    void SetInstrument(std::uint32_t instrumentId);
    void SetTrdAccId(std::int32_t id) { trdAccId_ = id; }
    //! The controls the order dialog's hidden edits hold for a direct order
    //! back to a cleared order's, the key in Ord (0: none).
    static void ResetOrderDlgEdits(const TOrderDlgBinding& order, std::int32_t key);

    // The form's handlers.
    void DirectionClick();
    void TrdAccChange(int index);
    void FirmChange(int index);
    void PriceChange();
    void QuantityChange();
    void OpeningYieldChange();
    void DayChange();
    void MonthChange();
    void YearChange();
    void VolContrChange() { ComissionChange(); }
    void ComissPrcChange();
    void ComissionChange();
    void PriceEnter();
    std::optional<TCheckFailure> PriceExit();
    void QuantityEnter();
    std::optional<TCheckFailure> QuantityExit();
    std::optional<TCheckFailure> OpeningYieldExit();
    void ComissEnter(ITextCtl* edit);
    //! False when the text is no number: the focus goes back.
    bool ComissPrcExit();
    bool ComissionExit();
    //! The control with the input focus, as the form tells it.
    void SetFocused(const std::string& name) { focused_ = name; }
    //! The name of the control the form makes active (the focus moves).
    const std::string& Focused() const { return focused_; }

    // The calculations.
    void CalcVolume();
    void CalcOpeningYield();
    void CalcVolContr();

    // What the form shows.
    const std::vector<TAccountEntry>& Accounts() const { return accounts_; }
    int AccountIndex() const { return accountIndex_; }
    const std::vector<TAccountEntry>& Firms() const { return firms_; }
    int FirmIndex() const { return firmIndex_; }
    int Mode() const { return mode_; }
    std::uint32_t InstrumentId() const { return instrumentId_; }
    std::int32_t TrdAccId() const { return trdAccId_; }
    std::int32_t CounterFirmId() const { return counterFirmId_; }
    bool FuturesPM() const { return futuresPM_; }

    //! The checks of the loop, in their order; the first that fails. The
    //! controls are rewritten as the checks go (the price's form, plain
    //! quantity, the year).
    std::optional<TDirCheckFailure> RunChecks();

private:
    enum class Sent { Done, NotConnected, Failed };

    TInstrument* Instrument() const;
    const TSector* Sector() const;
    int Dir() const;
    bool Focused(const std::string& name) const { return focused_ == name; }
    bool Setup();
    void ShowMode();
    void ArrangeBySector(const TInstrument& instrument, const TSector& sector);
    void ShowIndexedNominal(const TInstrument& instrument);
    void FillTrdAcc();
    void FillFirms();
    void ApplyQuote();
    // The checks at OK, in groups, in their order.
    std::optional<TDirCheckFailure> CheckPrice();
    std::optional<TDirCheckFailure> CheckQuantityText(const std::optional<std::int64_t>& quantity);
    std::optional<TDirCheckFailure> CheckDealCommission();
    std::optional<TDirCheckFailure> CheckQuantityAndSides(std::int64_t quantity);
    std::optional<TDirCheckFailure> CheckPayDate();
    std::optional<TDirCheckFailure> CheckBillRate();
    // An outside order's steps; each answers the refusal that ends it.
    void ClearForExtern(std::int32_t key);
    std::optional<std::int32_t> TakeExternEntries(const TExternDirect& request, const TInstrument& instrument);
    std::optional<std::int32_t> TakeExternFirm(const TExternDirect& request);
    Sent Send();
    bool SaveOrderToFile(const TItem& order);
    void Box(const TDirCheckFailure& failure);
    void ApplyView();
    bool Gone();
    void Show(const std::string& name, bool visible) { state_.Show(name, visible); }
    void Enable(const std::string& name, bool enabled) { state_.Enable(name, enabled); }

    //! The firm box of a direct deal's properties: its only entry.
    class FirmBoxCtl final : public ITextCtl {
    public:
        explicit FirmBoxCtl(TDirectDlgModel& model) : model_(model) {}
        std::string Text() const override { return text_; }
        void SetText(const std::string& text) override;

    private:
        TDirectDlgModel& model_;
        std::string text_;
    };

    TDirectDlgControls c_;
    IOrderEntryHost& host_;
    TEntryBusy& busy_;
    IOrderDlgView* view_ = nullptr;
    FirmBoxCtl firmBox_{*this};
    TFormState state_;
    std::int32_t trdAccId_ = 0;
    std::int32_t counterFirmId_ = 0;
    std::int32_t answeredId_ = 0;
    std::vector<TAccountEntry> accounts_;
    int accountIndex_ = -1;
    std::vector<TAccountEntry> firms_;
    int firmIndex_ = -1;

    int mode_ = 0;
    std::uint32_t instrumentId_ = 0;
    TDlgItem item_;
    TDlgItem quote_;
    int quoteDir_ = -1;
    bool futuresPM_ = false;
    bool running_ = false;
    std::string focused_;
};
