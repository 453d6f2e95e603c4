#pragma once
// The repo order dialog without its widgets: a repo order on one instrument
// (an opening leg, a closing leg, the rate and, on automatic-repo markets
// and for repo-with-netting instruments, a pledge valued from the valuation
// table), the same form showing a repo order, a repo deal (its pledge
// replaced, or another trade account chosen) and a repo deal's broker's
// commission. Its controls are what the repo order's field list binds, so
// the create request takes its fields from them.
//
// The pattern of the other order dialogs: the view's Exec answers the modal
// result, the checks run after it, the first that fails is shown and the
// form shown again with the input kept. Everything a call is given (mode,
// presets, the quotation) lives in the call, never in the dialog between
// calls; the instrument, the item and the quotation are kept by number and
// found again after every nested loop. The pledge list holds instrument
// numbers; the form keeps the valuation table's generation it was set up
// on: a rebuild of the table while the dialog is open refuses the order and
// sets the form up again. While the loop runs the model holds the entry
// count (the trade library's feed serves no order meanwhile) and a nested
// call answers 2.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "market/OrderDialogs.h"
#include "market/OrderEntryDialogs.h"
#include "orders/model/Commission.h"
#include "orders/model/OrderDlgModel.h"
#include "orders/model/OrderEntry.h"

class TInstrument;
class TSector;

//! Every control of the repo order dialog the model reads or writes.
struct TRepoDlgControls {
    //! The controls the repo order and deal classes bind; the model sets
    //! the id variables of its choices itself.
    TRepoDlgBinding bound;
    ITextCtl* OpnPrice = nullptr;
    ITextCtl* MarktPrice = nullptr;
    ITextCtl* ClsPrice = nullptr;
    ITextCtl* RealRepoTax = nullptr;
    ITextCtl* RepoInterval = nullptr;
    ITextCtl* MarketPrice = nullptr;
    ITextCtl* IndNom = nullptr;
    ITextCtl* OpenVolume = nullptr;
    ITextCtl* OpeningYield = nullptr;
    ITextCtl* ComissPrc = nullptr;
    IRadioCtl* MyDirection = nullptr;
};

//! One call of the repo order dialog, as its callers set it.
struct TRepoCall {
    //! 0 a new order, 1 an order shown, 2 a repo deal shown (with `change`:
    //! another trade account chosen), 3 a repo deal's broker's commission.
    int mode = 0;
    bool change = false;
    std::uint32_t instrumentId = 0;
    //! The order shown, or the deal of modes 2 and 3.
    TDlgItem item;
    //! The quotation line a new order is taken from; 0 none.
    std::uint32_t quoteId = 0;
    //! -1 none, 0 buy, 1 sell.
    int presetDir = -1;
    double presetPrice = 0;
    std::uint32_t presetVolume = 0;
    //! The transit order the order is made from; 0 none.
    std::uint32_t presetTran = 0;
    std::uint32_t presetTrdAccId = 0;
    std::uint32_t presetPledge = 0;
    //! A negotiated order on an automatic-repo market: the firm is asked.
    bool negotiated = false;
    //! The controls hold the values of a refused order: they are kept.
    bool reentry = false;
};

//! A repo order request of an outside program, decoded by field name.
struct TExternRepo {
    std::int32_t key = 0;
    std::uint32_t instrumentId = 0;
    //! The record's direction less one: 0 buy, 1 sell.
    int direction = 0;
    std::int64_t quantity = 0;
    //! The rate on automatic-repo markets; unused elsewhere.
    double price = 0;
    std::int32_t clientId = 0;
    std::string account;
    std::string firm;
    int currency = 0;
    std::int32_t closeDate = 0;
    std::uint32_t pledgeId = 0;
    double repoTax = 0;
    double supportKoeff = 0;
    double riskLevel = 0;
};

class TRepoDlgModel {
public:
    TRepoDlgModel(const TRepoDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy);
    TRepoDlgModel(const TRepoDlgModel&) = delete;
    TRepoDlgModel& operator=(const TRepoDlgModel&) = delete;

    void SetView(IOrderDlgView* view) { view_ = view; }
    const TRepoDlgBinding& Binding() const { return c_.bound; }
    TFormState& State() { return state_; }
    const TFormState& State() const { return state_; }
    //! The confirmation's state (TConfOrdDlg).
    const TFormState& ConfirmState() const { return confirm_; }

    //! The orders' and deals' call.
    int Show(const TDlgShow& show);
    //! A refused order comes back: its values are taken now and the dialog
    //! shows them once the call that sent it has returned.
    void ReopenAfterRefusal(const TItem& failed);
    //! The instruments' call.
    int Show(const TOrderEntry& entry);
    //! The modal loop. The result: 1 sent, saved, or in a view confirmed
    //! (a deal's trade account chosen: in the account variable; a deal's
    //! commission: in its edit); 2 cancelled, or the instrument or the item
    //! gone.
    int Run(const TRepoCall& call);
    bool Running() const { return running_; }

    //! The trade library's entry: the status to give now, none when the
    //! request went out.
    std::optional<std::int32_t> PutExternOrder(const TExternRepo& request);

    // The form's handlers.
    void DirectionClick();
    void TrdAccChange(int index);
    void FirmChange(int index);
    void NinsChange(int index);
    void CurrGrpClick();
    void OpenPriceChange();
    void ClosePriceChange();
    void QuantityChange();
    void DayChange();
    void MonthChange();
    void YearChange();
    void DateExit();
    void RepoIntervalChange();
    void RepoTaxChange();
    void SupportKoeffChange();
    void OpenPriceEnter();
    void ClosePriceEnter();
    void RepoTaxEnter();
    void QuantityEnter();
    void TrimEnter(ITextCtl* edit);
    std::optional<TCheckFailure> OpenPriceExit();
    std::optional<TCheckFailure> ClosePriceExit();
    std::optional<TCheckFailure> QuantityExit();
    std::optional<TCheckFailure> RepoTaxExit();
    std::optional<TCheckFailure> RiskLevelExit();
    std::optional<TCheckFailure> SupportKoeffExit();
    // The broker's commission of a repo deal (mode 3), in money or per cent
    // of the deal's volume (its closing volume for a closing deal).
    void ComissionChange();
    void ComissPrcChange();
    void StepComissKzt(bool up);
    void StepComissPrc(bool up);
    void ComissEnter(ITextCtl* edit);
    void ComissPrcExit();
    void ComissionExit();
    void SetFocused(const std::string& name) { focused_ = name; }

    // The calculations (each writes its edits).
    double CalcMarketPrice();
    double CalcOpenPrice();
    double CalcClosePrice();
    double CalcRealRepoTax();
    void CalcRepoInterval();
    void DatesFromInterval();
    void CalcVolContr(bool pledgeChanged);
    void CalcCloseVolume(bool pledgeChanged);
    void CalcYield();
    bool CalcPledge();

    // What the form shows.
    const std::vector<TAccountEntry>& Accounts() const { return accounts_; }
    int AccountIndex() const { return accountIndex_; }
    const std::vector<TAccountEntry>& Firms() const { return firms_; }
    int FirmIndex() const { return firmIndex_; }
    //! The pledge list: instrument numbers and texts.
    const std::vector<TAccountEntry>& Pledges() const { return pledges_; }
    int PledgeIndex() const { return pledgeIndex_; }
    int Mode() const { return call_.mode; }
    bool AvtRepo() const { return avtRepo_; }
    bool RepoNetting() const { return repoNetting_; }

    //! The checks of the loop in their order; the first that fails.
    std::optional<TCheckFailure> RunChecks();
    //! The checks of OK: a deal's account or pledge, or an order's prices,
    //! quantity and sides, close date and pledge, and rates.
    std::optional<TCheckFailure> CheckAccountChange();
    std::optional<TCheckFailure> CheckPledgeReplacement();
    std::optional<TCheckFailure> CheckPrices(const TInstrument& instrument);
    std::optional<TCheckFailure> CheckQuantityAndSides(const TInstrument& instrument);
    std::optional<TCheckFailure> CheckCloseAndPledge();
    std::optional<TCheckFailure> CheckRates();

private:
    //! The steps of an outside order, each a refusal's status or none: its
    //! account, pledge and entries, an ordinary repo's close date, its
    //! counterparty, and the order sent.
    std::optional<std::int32_t> TakeExternEntries(const TExternRepo& r, const TInstrument& instrument);
    void TakeExternCloseDate(const TExternRepo& r);
    std::optional<std::int32_t> TakeExternFirm(const TExternRepo& r);
    std::optional<std::int32_t> SendExternOrder(const TInstrument& instrument, std::int32_t key);
    enum class Sent { Done, NotConnected, Failed };

    TInstrument* Instrument() const;
    const TSector* Sector() const;
    int Dir() const;
    bool Focused(const std::string& name) const { return focused_ == name; }
    int Decimals() const;
    //! One turn of the form: its answer when it ends, none to show it again.
    std::optional<int> RunTurn();
    //! A deal's view that OK only confirms.
    bool ViewOnly() const;
    //! The order confirmed (when asked) and sent: 1, or none to show the form again.
    std::optional<int> ConfirmAndSend();
    bool Setup();
    //! The steps of Setup, in their order.
    void ShowMode(int mode);
    bool Reenter();
    void ResetEntries(const TInstrument& instrument, int mode);
    void SetCaptions(int mode);
    bool ArrangeByKind(int mode);
    bool ArrangeDates(const TInstrument& instrument, int mode);
    void FillValues(int mode);
    void ArrangeChange(int mode, bool dates);
    void ShowIndexedNominal(const TInstrument& instrument);
    void ShowDealCommission();
    void Prefill();
    void FillTrdAcc();
    void FillFirm();
    void FillPledges();
    void SetCloseDate(std::int32_t date);
    std::optional<std::int32_t> CloseDate() const;
    std::int32_t OpeningDate() const;
    std::optional<int> Days() const;
    bool PledgeFails(const std::string& text, bool keepChosen = false);
    //! A price-like edit left: no number is refused (the edit named gets
    //! the focus in a new order); a number of the base currency is shown
    //! with the instrument's decimals.
    std::optional<TCheckFailure> CheckPriceEdit(ITextCtl* edit, const char* name, bool minus);
    //! A shown repo deal's pledge: its count, the price of one piece (the
    //! obligation's, else the pledge's valuation now) and, from its
    //! obligation, the closing volume.
    struct TDealPledge {
        std::int64_t count = 0;
        double price = 0;
        std::optional<double> closeVolume;
        //! Read from the deal itself (no obligation names it).
        bool ofDeal = false;
    };
    //! The pledge of the repo deal shown (modes 2 and 3), from the
    //! obligation it opened or closed, else from the deal; none in the
    //! other modes or when neither is there.
    std::optional<TDealPledge> ShownDealPledge() const;
    //! A deal shown: its own opening and closing prices in the computed ones.
    void ShowDealPrices();
    commission::TEdits CommissionEdits() const;
    double CommissionBase() const;
    void ChainFromMarket();
    //! The four prices a rate typed changes, on a market without automatic
    //! repo: the market, open and close prices and the real rate.
    void ChainToRealRate();
    double Volume(double quantity, double price) const;
    int Confirm();
    Sent Send();
    bool SaveOrderToFile(const TItem& order);
    void Box(const TCheckFailure& failure);
    void ApplyView();
    bool Gone();
    void Show(const std::string& name, bool visible) { state_.Show(name, visible); }
    void Enable(const std::string& name, bool enabled) { state_.Enable(name, enabled); }

    TRepoDlgControls c_;
    IOrderEntryHost& host_;
    TEntryBusy& busy_;
    IOrderDlgView* view_ = nullptr;
    TFormState state_;
    TFormState confirm_;
    std::int32_t trdAccId_ = 0;
    std::int32_t firmId_ = 0;
    std::int32_t answeredId_ = 0;
    std::int32_t pledgeInstrId_ = 0;
    std::int32_t dealPledgeId_ = 0;
    std::int32_t dealNumber_ = 0;
    double pledgePrice_ = 0;
    std::vector<TAccountEntry> accounts_;
    int accountIndex_ = -1;
    std::vector<TAccountEntry> firms_;
    int firmIndex_ = -1;
    std::vector<TAccountEntry> pledges_;
    int pledgeIndex_ = -1;
    //! The valuation table's generation the form was set up on.
    std::uint64_t pledgeGeneration_ = 0;

    TRepoCall call_;
    bool avtRepo_ = false;
    bool repoNetting_ = false;
    bool running_ = false;
    //! The side the last caller chose (-1 none): the instrument's repo
    //! command opens on it.
    int presetDir_ = -1;
    std::string focused_;
};
