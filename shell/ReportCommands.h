#pragma once
// The printed summaries and exchange certificates of the "Отчеты" menu:
// each launcher decides which sector (and, for a certificate, which firm)
// its report covers, asking the user when it must, makes the report and
// opens it in its print preview. The menu keeps these entries hidden; the
// commands work all the same.
#include <cstdint>
#include <functional>
#include <string>

#include "documents/model/PrintedReport.h"

class TFirmSecDlgModel;
class TMainForm;
class TSectorDlgModel;

//! The sector step: with no sector it asks nothing (the report then says
//! it has none); else the picker, and its choice replaces the sector.
//! True when the report is abandoned.
bool AskSector(TSectorDlgModel& picker, std::uint32_t& sector);
//! The firm-and-sector step: with both known it asks nothing; else the
//! picker, whose choice replaces both. True when the report is abandoned.
bool AskFirmAndSector(TFirmSecDlgModel& picker, std::uint32_t& firm, std::uint32_t& sector);

class TReportLaunchers {
public:
    //! Shows a made report under its window title.
    using Show = std::function<void(printed::TPrintedReport report, const std::string& title)>;

    TReportLaunchers(TSectorDlgModel& sectorPicker, TFirmSecDlgModel& firmSecPicker, Show show)
        : sectorPicker_(sectorPicker), firmSecPicker_(firmSecPicker), show_(std::move(show)) {}

    //! kind 0 trade deals, 1 direct deals.
    void RunSvodMReport(std::uint32_t sector, int kind);
    void RunSvodDReport(std::uint32_t sector, int kind);
    //! The certificates; root and operators choose the firm, other users
    //! get their own firm's.
    void RunSvidTReport(std::uint32_t sector, std::uint32_t firm);
    void RunSvidDReport(std::uint32_t sector, std::uint32_t firm);

private:
    TSectorDlgModel& sectorPicker_;
    TFirmSecDlgModel& firmSecPicker_;
    Show show_;
};

//! The six report commands of the main window, over the current sector and
//! the active window's firm.
void RegisterReportCommands(TMainForm& main);
