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

class TSectorDlgModel;

//! The sector step: with no sector it asks nothing (the report then says
//! it has none); else the picker, and its choice replaces the sector.
//! True when the report is abandoned.
bool AskSector(TSectorDlgModel& picker, std::uint32_t& sector);
class TReportLaunchers {
public:
    //! Shows a made report under its window title.
    using Show = std::function<void(printed::TPrintedReport report, const std::string& title)>;

    //! The firm-and-sector step (TDocumentsHost::askFirmAndSector).
    using AskFirmAndSector = std::function<bool(std::uint32_t& firm, std::uint32_t& sector)>;

    TReportLaunchers(TSectorDlgModel& sectorPicker, AskFirmAndSector askFirmAndSector, Show show)
        : sectorPicker_(sectorPicker), askFirmAndSector_(std::move(askFirmAndSector)), show_(std::move(show)) {}

    //! kind 0 trade deals, 1 direct deals.
    void RunSvodMReport(std::uint32_t sector, int kind);
    void RunSvodDReport(std::uint32_t sector, int kind);
    //! The certificates; root and operators choose the firm, other users
    //! get their own firm's.
    void RunSvidTReport(std::uint32_t sector, std::uint32_t firm);
    void RunSvidDReport(std::uint32_t sector, std::uint32_t firm);

private:
    TSectorDlgModel& sectorPicker_;
    AskFirmAndSector askFirmAndSector_;
    Show show_;
};

