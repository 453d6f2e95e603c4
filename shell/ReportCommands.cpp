/*
 * Turns six menu commands into printed reports. A command reads the current sector, and for a
 * certificate the firm, at the moment it runs; the launcher lets the user settle them in a modal
 * picker, builds the form and hands the result to the show callback. The Ask functions return true
 * to stop, so a launcher must leave at once on it.
 */
#include "shell/ReportCommands.h"

#include <QString>
#include <memory>

#include "core/Item.h"
#include "core/RootGroups.h"
#include "core/UserKind.h"
#include "documents/PrintedReportForm.h"
#include "documents/SectorDlg.h"
#include "documents/model/SectorDlgModel.h"
#include "documents/model/Summaries.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "orders/model/FirmSecDlgModel.h"
#include "shell/FirmSecDlg.h"
#include "shell/MainForm.h"

namespace {

// Gives null for id 0 without a lookup, and null too when the item found is not a TSector.
const TSector* SectorOf(std::uint32_t id) { return id ? dynamic_cast<const TSector*>(FindItem(wtSectors, id)) : nullptr; }
const TItem* FirmOf(std::uint32_t id) { return id ? FindItem(wtFirms, id) : nullptr; }

}  // namespace

bool AskSector(TSectorDlgModel& picker, std::uint32_t& sector) {
    if (!sector) return false;
    // The sector changes only when ShowModal returns 1; any other result leaves the caller's value
    // as it was.
    if (picker.ShowModal(sector) != 1) return true;
    sector = picker.Chosen();
    return false;
}

bool AskFirmAndSector(TFirmSecDlgModel& picker, std::uint32_t& firm, std::uint32_t& sector) {
    if (firm && sector) return false;
    if (picker.ShowModal(firm, sector) != 1) return true;
    // An accepted picker with either id at 0 still abandons the report, so firm and sector are
    // replaced together or not at all.
    if (!picker.Firm() || !picker.Sector()) return true;
    firm = picker.Firm();
    sector = picker.Sector();
    return false;
}

void TReportLaunchers::RunSvodMReport(std::uint32_t sector, int kind) {
    if (AskSector(sectorPicker_, sector)) return;
    summaries::TSvodMForm form;
    // The sector is null here for id 0, which AskSector lets through without asking.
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
        if (AskFirmAndSector(firmSecPicker_, firm, sector)) return;
    } else {
        // Anyone else gets the certificate of the own firm, whatever the
        // window shows.
        const TItem* own = FirmOf(GetUserFirmId());
        // Without an own firm item the report is dropped in silence; the firm passed in is no
        // fallback.
        if (!own) return;
        firm = own->ObjID;
        if (AskSector(sectorPicker_, sector)) return;
    }
    summaries::TSvidTForm form;
    form.Init(FirmOf(firm), SectorOf(sector));
    show_(form.Build(), "Биржевое свидетельство");
}

void TReportLaunchers::RunSvidDReport(std::uint32_t sector, std::uint32_t firm) {
    if (AskFirmAndSector(firmSecPicker_, firm, sector)) return;
    summaries::TSvidDForm form;
    form.Init(FirmOf(firm), SectorOf(sector));
    show_(form.Build(), "Биржевое свидетельство");
}

void RegisterReportCommands(TMainForm& main) {
    auto* sectorDlg = new TSectorDlg(&main);
    // The command closures share this object and keep it alive. It holds references to the
    // pickers' models, so both dialogs must outlive the commands.
    auto launchers = std::make_shared<TReportLaunchers>(
        sectorDlg->Model(), main.FirmSecDlg()->Model(),
        [&main](printed::TPrintedReport report, const std::string& title) {
            ShowPrintedReport(std::move(report), QString::fromStdString(title), &main);
        });
    // The sector of the main window's current instrument, 0 without one.
    const auto sector = [&main] {
        // A null current item fails the cast too, so it ends in 0 like an instrument without a
        // sector.
        const auto* instrument = dynamic_cast<const TInstrument*>(main.CurInstr());
        const TSector* owner = instrument ? instrument->GetSector() : nullptr;
        return owner ? owner->ObjID : 0u;
    };
    const auto firm = [&main] {
        const TItem* item = main.GetChildFirm();
        return item ? item->ObjID : 0u;
    };
    // Calling sector() inside the closure makes the report follow the instrument current at that
    // time, not the one at registration.
    main.RegisterCommand("MIRepSvodMT", [launchers, sector] { launchers->RunSvodMReport(sector(), 0); });
    main.RegisterCommand("MIRepSvodDT", [launchers, sector] { launchers->RunSvodDReport(sector(), 0); });
    main.RegisterCommand("MIRepSvodMD", [launchers, sector] { launchers->RunSvodMReport(sector(), 1); });
    main.RegisterCommand("MIRepSvodDD", [launchers, sector] { launchers->RunSvodDReport(sector(), 1); });
    main.RegisterCommand("MIRepSvidT",
                         [launchers, sector, firm] { launchers->RunSvidTReport(sector(), firm()); });
    main.RegisterCommand("MIRepSvidD",
                         [launchers, sector, firm] { launchers->RunSvidDReport(sector(), firm()); });
}
