#include "market/MarketHost.h"

#include <chrono>

#include "core/DateTime.h"
#include "market/Valuation.h"

namespace {

class NoHost final : public IMarketHost {};
// A main window without windows: no quotation window shows a caption, and
// no grid window has a row.
class NoDesk final : public IMarketDesk {
public:
    void SetQuotCaption(std::uint32_t, const std::string&, bool) override {}
    TItem* ActiveFirmDirQuot() const override { return nullptr; }
};

constinit NoHost noHost;
constinit NoDesk noDesk;

}  // namespace

std::uint32_t IMarketHost::UserFirmId() const { return 0; }
void IMarketHost::LoadFirmFizikFlag() {}
void IMarketHost::UsersChanged() {}
bool IMarketHost::IsDllUser() const { return true; }
TTradeWriter* IMarketHost::TradeWriter() { return nullptr; }
bool IMarketHost::FirstLoad() const { return false; }
void IMarketHost::RebuildValuationTable() {}
std::span<const TValuationRow> IMarketHost::ValuationRows() const {
    const TMpriceList* list = MpriceList();
    return list ? list->Rows() : std::span<const TValuationRow>();
}
void IMarketHost::ResetGrafGroup() {}
TSignatureParts IMarketHost::SignText(const std::string&) { return {}; }

std::int32_t IMarketHost::WorkingDayAfter(std::int32_t date, int n) const {
    using namespace std::chrono;
    if (n <= 0) return date;
    try {
        sys_days day{Date1ToCalendar(date)};
        while (n > 0) {
            day += days{1};
            const weekday w{day};
            if (w != Saturday && w != Sunday) --n;
        }
        return TDate1(year_month_day{day}).Packed();
    } catch (const std::exception&) {
        return date;
    }
}

bool IMarketDesk::InstrSelected(std::uint32_t) const { return false; }
bool IMarketDesk::IsFavouriteInstr(std::uint32_t) const { return false; }
void IMarketDesk::SaveFavouriteInstr(std::uint32_t, bool) {}
void IMarketDesk::RemoveIDInstrInTab(std::uint32_t) {}
TItem* IMarketDesk::CurInstr() const { return nullptr; }
void IMarketDesk::SetCurInstr(TItem*) {}
void IMarketDesk::UpdateMenuItems() {}
void IMarketDesk::PlaySound(int) {}
bool IMarketDesk::ShowBest() const { return false; }
IChartWindow* IMarketDesk::OpenChart(TItem&, const std::string&) { return nullptr; }
void IMarketDesk::TransitAlert() {}
bool IMarketDesk::TransitMsg() const { return false; }

IMarketHost& TSessionContext::MarketHost() const { return Parts.MarketHost ? *Parts.MarketHost : noHost; }
IMarketDesk& TSessionContext::MarketDesk() const { return Parts.MarketDesk ? *Parts.MarketDesk : noDesk; }
