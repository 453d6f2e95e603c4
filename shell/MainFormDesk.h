#pragma once
// TMainFormDesk: the main window as the trading objects see it (IMarketDesk):
// the instruments' tabs and favourites in the settings store, the current
// instrument, the menus, sounds, captions and the transit alert. The main
// window makes it for its lifetime.
#include <cstdint>
#include <string>

#include "market/MarketHost.h"
#include "shell/Charts.h"

class TItem;
class TMainForm;

//! The main window as the trading objects see it; installs itself for its
//! lifetime.
class TMainFormDesk final : public IMarketDesk {
public:
    explicit TMainFormDesk(TMainForm& main);
    ~TMainFormDesk() override;
    TMainFormDesk(const TMainFormDesk&) = delete;
    TMainFormDesk& operator=(const TMainFormDesk&) = delete;

    bool InstrSelected(uint32_t instrumentId) const override;
    bool IsFavouriteInstr(uint32_t instrumentId) const override;
    void SaveFavouriteInstr(uint32_t instrumentId, bool favourite) override;
    void RemoveIDInstrInTab(uint32_t instrumentId) override;
    TItem* CurInstr() const override;
    void SetCurInstr(TItem* instrument) override;
    void UpdateMenuItems() override;
    void PlaySound(int n) override;
    bool ShowBest() const override;
    void SetQuotCaption(uint32_t quotGid, const std::string& text, bool fixing) override;
    TItem* ActiveFirmDirQuot() const override;
    IChartWindow* OpenChart(TItem& instrument, const std::string& title) override;
    void TransitAlert() override;
    bool TransitMsg() const override;

private:
    bool LoggedIn() const;

    TMainForm& main_;
    IMarketDesk* previous_;
    TCharts charts_;
};
