#pragma once
// The signed deal reports that the deals windows ask the server for. Not
// built yet: a request says so once in the system log and sends nothing,
// and the report commands are disabled.
#include "grids/GridHost.h"
#include "core/NotBuilt.h"

class TDealReports {
public:
    void Send(const TDealReportRequest& request);

private:
    TNotBuilt notBuilt_{"Signed deal reports"};
};
