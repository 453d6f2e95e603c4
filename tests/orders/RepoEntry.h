#pragma once
// The repo order dialog's model over fake controls and a scripted view, on
// the two repo markets of RepoMarket.h (and a second account ALFA-02),
// installed as the order classes reach it: its controls are what the repo
// order's field list binds, so every repo order the tests send (the
// dialog's own and the answers of the meeting dialog) is written from
// them.
#include <functional>
#include <string>
#include <vector>

#include "core/SessionContext.h"
#include "market/Valuation.h"
#include "orders/model/RepoDlgModel.h"
#include "tests/orders/EntryModel.h"
#include "tests/orders/RepoMarket.h"

namespace entrytest {

struct RepoFakes {
    TRepoDlgControls Controls() {
        TRepoDlgControls c;
        TRepoDlgBinding& b = c.bound;
        b.Direction = &Direction;
        b.MO = &MO;
        b.CurrGrp = &CurrGrp;
        b.OpenPrice = &OpenPrice;
        b.Quantity = &Quantity;
        b.Fiz = &Fiz;
        b.Ord = &Ord;
        b.ClosePrice = &ClosePrice;
        b.Day = &Day;
        b.Month = &Month;
        b.Year = &Year;
        b.ZalogCnt = &ZalogCnt;
        b.SupportKoeff = &SupportKoeff;
        b.RiskLevel = &RiskLevel;
        b.RepoTax = &RepoTax;
        b.CloseVolume = &CloseVolume;
        b.Yield = &Yield;
        b.VolContr = &VolContr;
        b.KCnt = &KCnt;
        b.CanChange = &CanChange;
        b.RepoOpenPrice = &RepoOpenPrice;
        b.DayOp = &DayOp;
        b.MonthOp = &MonthOp;
        b.YearOp = &YearOp;
        b.Comission = &Comission;
        c.OpnPrice = &OpnPrice;
        c.MarktPrice = &MarktPrice;
        c.ClsPrice = &ClsPrice;
        c.RealRepoTax = &RealRepoTax;
        c.RepoInterval = &RepoInterval;
        c.MarketPrice = &MarketPrice;
        c.IndNom = &IndNom;
        c.OpenVolume = &OpenVolume;
        c.OpeningYield = &OpeningYield;
        c.ComissPrc = &ComissPrc;
        c.MyDirection = &MyDirection;
        return c;
    }
    fakes::Radio Direction{2}, MO{2}, CurrGrp{2}, MyDirection{2};
    fakes::Edit OpenPrice, Quantity, Fiz, Ord, ClosePrice, Day, Month, Year, ZalogCnt, SupportKoeff, RiskLevel,
        RepoTax, CloseVolume, Yield, VolContr, KCnt, RepoOpenPrice, DayOp, MonthOp, YearOp, Comission, OpnPrice,
        MarktPrice, ClsPrice, RealRepoTax, RepoInterval, MarketPrice, IndNom, OpenVolume, OpeningYield, ComissPrc;
    fakes::Check CanChange;
};

//! The order dialog and the repo dialog as the order classes reach them.
class RepoDialogs final : public testenv::NullOrderDialogs {
public:
    RepoDialogs(TOrderDlgModel& order, TRepoDlgModel& repo) : order_(order), repo_(repo) {
        previous_ = InstallPart(&TSessionParts::OrderDialogs, this);
    }
    ~RepoDialogs() override { InstallPart(&TSessionParts::OrderDialogs, previous_); }
    const TOrderDlgBinding& OrderDlg() const override { return order_.Binding(); }
    const TRepoDlgBinding& RepoDlg() const override { return repo_.Binding(); }
    int ShowRepoDlg(const TDlgShow& show) override { return repo_.Show(show); }

private:
    TOrderDlgModel& order_;
    TRepoDlgModel& repo_;
    IOrderDialogs* previous_;
};

class RepoEntry : public EntryModel {
protected:
    void SetUp() override {
        previousMprices_ = InstallPart(&TSessionParts::MpriceList, &mprices);
        EntryModel::SetUp();
        repo.SetView(&repoView);
        CreateRepoMarkets(100.0);
        Create(19, 1602, 23, {{"Name", "ALFA-02"}, {"MarktType", 0}, {"PosAccGroup", 3102}});
    }
    void TearDown() override {
        EntryModel::TearDown();
        InstallPart(&TSessionParts::MpriceList, previousMprices_);
    }

    static TDlgShow NewRepo(std::uint32_t instrument = Kztk) {
        TDlgShow show;
        show.instrumentId = instrument;
        return show;
    }
    //! The index of an entry by its text.
    static int IndexOf(const std::vector<TAccountEntry>& entries, const std::string& name) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) return static_cast<int>(i);
        return -1;
    }
    //! The index of a pledge in the dialog's list by its instrument.
    int PledgeIndex(std::uint32_t instrument) const {
        const std::vector<TAccountEntry>& pledges = repo.Pledges();
        for (std::size_t i = 0; i < pledges.size(); ++i)
            if (pledges[i].id == instrument) return static_cast<int>(i);
        return -1;
    }
    //! A user filling an ordinary repo order: buy 1 000 at the market price,
    //! rate 10, risk level 0, closing 14.04.2025, with BETA on ALFA-01; `change` edits it
    //! further before OK.
    void TypeRepo(const std::function<void()>& change = {}, int result = 1) {
        repoView.steps.push_back({[this, change] {
                                      r.Direction.SetItemIndex(0);
                                      repo.DirectionClick();
                                      r.Quantity.SetText("1000");
                                      repo.QuantityChange();
                                      r.RepoTax.SetText("10");
                                      repo.SetFocused("RepoTax");
                                      repo.RepoTaxChange();
                                      repo.SetFocused("");
                                      r.RiskLevel.SetText("0");
                                      r.Day.SetText("14");
                                      r.Month.SetText("4");
                                      r.Year.SetText("2025");
                                      repo.YearChange();
                                      repo.TrdAccChange(IndexOf(repo.Accounts(), "ALFA-01"));
                                      repo.FirmChange(IndexOf(repo.Firms(), "BETA"));
                                      if (change) change();
                                  },
                                  result});
    }

    //! A user typing an automatic repo order: the direction, the rate 12.5,
    //! the quantity, on ALFA-01.
    void TypeAutomatic(int direction, const char* quantity) {
        r.Direction.SetItemIndex(direction);
        repo.DirectionClick();
        r.OpenPrice.SetText("12.5");
        repo.OpenPriceChange();
        r.Quantity.SetText(quantity);
        repo.QuantityChange();
        repo.TrdAccChange(IndexOf(repo.Accounts(), "ALFA-01"));
    }

    TMpriceList mprices;
    TMpriceList* previousMprices_ = nullptr;
    RepoFakes r;
    FakeView repoView;
    TRepoDlgModel repo{r.Controls(), host, busy};
    RepoDialogs repoDialogs{model, repo};
};

}  // namespace entrytest
