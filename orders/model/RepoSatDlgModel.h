#pragma once
// The dialog that meets a repo order addressed to the user's firm, without
// its widgets. The offer box shows the incoming order's own terms; the user
// answers them by typing the direction, the rate, the quantity and the
// close date, from which the answer's prices are computed by the repo
// order's own chain (the market price and the offer's support coefficient,
// the rate over the days; on automatic-repo markets the prices are the
// rate). Meeting is possible only when those read as the offer's shown
// texts read. The answer
// goes out as the offer met (TRepoOrder::Satisfy) with the account, the
// contract volume and the pledge of this dialog, built from values: none of
// the repo order dialog's handlers run. The incoming order is kept by
// number and found again after every nested loop.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "market/OrderDialogs.h"
#include "orders/model/OrderDlgModel.h"
#include "orders/model/OrderEntry.h"

class TInstrument;
class TRepoOrder;

//! Every control of the meeting dialog the model reads or writes.
struct TRepoSatDlgControls {
    // The offer, read-only.
    IRadioCtl* Direction = nullptr;
    ITextCtl* Firm = nullptr;
    ITextCtl* OpenPrice = nullptr;
    ITextCtl* Quantity = nullptr;
    ITextCtl* CloseDate = nullptr;
    ITextCtl* ClosePrice = nullptr;
    ITextCtl* OpenVolume = nullptr;
    ITextCtl* CloseVolume = nullptr;
    ITextCtl* Yield = nullptr;
    ITextCtl* RepoTax = nullptr;
    ITextCtl* SupportKoeff = nullptr;
    ITextCtl* RiskLevel = nullptr;
    ITextCtl* RealRepoTax = nullptr;
    ITextCtl* MarktPrice = nullptr;
    IRadioCtl* MyCurrGrp = nullptr;
    // The answer.
    IRadioCtl* MyDirection = nullptr;
    ITextCtl* MyOpenPrice = nullptr;
    ITextCtl* MyQuantity = nullptr;
    ITextCtl* MyClosePrice = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ITextCtl* MyOpenVolume = nullptr;
    ITextCtl* MyCloseVolume = nullptr;
    ITextCtl* MyYield = nullptr;
    ITextCtl* RepoTaxSat = nullptr;
    ITextCtl* SupportKoeffSat = nullptr;
    ITextCtl* RiskLevelSat = nullptr;
    ITextCtl* RealRepoTaxSat = nullptr;
    ITextCtl* MarketPrice = nullptr;
    ITextCtl* ZalogCnt = nullptr;
};

class TRepoSatDlgModel {
public:
    TRepoSatDlgModel(const TRepoSatDlgControls& controls, IOrderEntryHost& host, TEntryBusy& busy);
    TRepoSatDlgModel(const TRepoSatDlgModel&) = delete;
    TRepoSatDlgModel& operator=(const TRepoSatDlgModel&) = delete;

    void SetView(IOrderDlgView* view) { view_ = view; }
    TFormState& State() { return state_; }
    const TFormState& State() const { return state_; }

    //! The modal loop: 1 the answer sent, 2 cancelled or the order gone, 5
    //! rejected (nothing sent: the caller declines the order).
    int ShowModal(const TDlgItem& order);
    bool Running() const { return running_; }

    // The form's handlers.
    void TrdAccChange(int index);
    void NinsChange(int index);
    //! The rate entered or left, or the date changed: the answer's prices,
    //! volumes, yield and real rate again.
    void Recalc();
    //! The support coefficient changed: the open price, its volume and the
    //! yield.
    void SupportKoeffSatChange();
    //! The quantity changed: the two volumes.
    void MyQuantityChange();
    void MyQuantityEnter();
    std::optional<TCheckFailure> MyQuantityExit();
    //! The rate, the support coefficient and the risk level: entered, a
    //! number is shown plain; left, a text that is no number is said, else
    //! it is shown as a price (the rate leaves the answer's figures computed
    //! again).
    void RateEnter(const std::string& name);
    std::optional<TCheckFailure> RateExit(const std::string& name);
    void SetFocused(const std::string& name) { focused_ = name; }
    void DayChange();
    void MonthChange();

    const std::vector<TAccountEntry>& Accounts() const { return accounts_; }
    int AccountIndex() const { return accountIndex_; }
    const std::vector<TAccountEntry>& Pledges() const { return pledges_; }
    int PledgeIndex() const { return pledgeIndex_; }
    bool AvtRepo() const { return avtRepo_; }
    //! The price edit whose whole text a failed check selected (the focus
    //! goes to the edit the user types into); empty when none is, or the
    //! text was written since.
    const std::string& Selected() const { return selected_; }

    //! The checks at "Meet" in their order; the first that fails.
    std::optional<TCheckFailure> RunChecks();

private:
    const TRepoOrder* Order() const;
    TInstrument* Instrument() const;
    bool Setup();
    void ShowOffer(const TRepoOrder& offer, const TInstrument& instrument);
    void ClearAnswer(const TRepoOrder& offer);
    void ShowAutoCloseVolume(const TRepoOrder& offer);
    void ListPledges(const TRepoOrder& offer);
    void SetCaptions();
    void FillTrdAcc();
    bool CalcPledge();
    std::optional<int> Days() const;
    static double MarketPriceOf(const TRepoOrder& order, const TInstrument& instrument);
    std::optional<double> ChainRealRate(double market, double supportKoeff, double rate, std::int32_t closeDate) const;
    double CalcMyOpenPrice();
    double CalcMyClosePrice(double open);
    void CalcRealRepoTax();
    void CalcMyOpenVolume();
    void CalcMyCloseVolume();
    void CalcMyYield();
    static bool IntegerText(const ITextCtl* edit);
    bool Send();
    void Box(const TCheckFailure& failure);
    void ApplyView();

    TRepoSatDlgControls c_;
    IOrderEntryHost& host_;
    TEntryBusy& busy_;
    IOrderDlgView* view_ = nullptr;
    TFormState state_;
    std::vector<TAccountEntry> accounts_;
    int accountIndex_ = -1;
    std::vector<TAccountEntry> pledges_;
    int pledgeIndex_ = -1;
    std::uint32_t pledgeInstrId_ = 0;
    std::int64_t pledgeCount_ = 0;

    TDlgItem order_;
    std::uint32_t instrumentId_ = 0;
    bool avtRepo_ = false;
    bool running_ = false;
    std::string focused_;
    std::string selected_;
};
