/*
 * Runs the report commands in one pattern: settle the sector and, for a certificate, the firm,
 * then fill a local form object, build the report and pass it to show_ with its title. The asking
 * steps change the ids in place and return true to abandon the command before anything is built.
 */
#include "documents/ReportLaunchers.h"

#include "core/Item.h"
#include "core/RootGroups.h"
#include "core/UserKind.h"
#include "documents/model/SectorDlgModel.h"
#include "documents/model/Summaries.h"
#include "market/InstrOwner.h"

namespace {

// An id of 0, or an item that is not a TSector, gives null, which is passed on to the report's
// Init.
const TSector* SectorOf(std::uint32_t id) { return id ? dynamic_cast<const TSector*>(FindItem(wtSectors, id)) : nullptr; }
const TItem* FirmOf(std::uint32_t id) { return id ? FindItem(wtFirms, id) : nullptr; }

}  // namespace

bool AskSector(TSectorDlgModel& picker, std::uint32_t& sector) {
    if (!sector) return false;
    // A result other than 1 abandons the report and leaves the caller's sector as it was.
    if (picker.ShowModal(sector) != 1) return true;
    sector = picker.Chosen();
    return false;
}

void TReportLaunchers::RunSvodMReport(std::uint32_t sector, int kind) {
    if (AskSector(sectorPicker_, sector)) return;
    summaries::TSvodMForm form;
    form.Init(SectorOf(sector), kind);
    show_(form.Build(), "Сводная ведомость по денежным средствам");
}

void TReportLaunchers::RunSvodDReport(std::uint32_t sector, int kind) {
    if (AskSector(sectorPicker_, sector)) return;
    summaries::TSvodDForm form;
    form.Init(SectorOf(sector), kind);
    show_(form.Build(), "Сводная ведомость по сделкам");
}

void TReportLaunchers::RunSvidTReport(std::uint32_t sector, std::uint32_t firm) {
    if (IsRootOrOper()) {
        if (askFirmAndSector_(firm, sector)) return;
    } else {
        // Anyone else gets the certificate of the own firm, whatever the
        // window shows.
        const TItem* own = FirmOf(GetUserFirmId());
        // With no firm found for the user, the command ends here without asking for a sector or
        // showing a report.
        if (!own) return;
        firm = own->ObjID;
        if (AskSector(sectorPicker_, sector)) return;
    }
    summaries::TSvidTForm form;
    form.Init(FirmOf(firm), SectorOf(sector));
    show_(form.Build(), "Биржевое свидетельство");
}

void TReportLaunchers::RunSvidDReport(std::uint32_t sector, std::uint32_t firm) {
    if (askFirmAndSector_(firm, sector)) return;
    summaries::TSvidDForm form;
    form.Init(FirmOf(firm), SectorOf(sector));
    show_(form.Build(), "Биржевое свидетельство");
}
