/*
 * Hands each request to notBuilt_ without reading its fields.
 */
#include "shell/DealReports.h"

void TDealReports::Send(const TDealReportRequest&) { notBuilt_.Asked("a deal report"); }
