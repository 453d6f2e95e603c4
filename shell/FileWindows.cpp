/*
 * Each report gets a fresh form that deletes itself when closed.
 */
#include "shell/FileWindows.h"

#include "docs/TransitReportForm.h"

void TFileWindows::ShowTransitReport(const std::vector<std::string>& lines) {
    auto* form = new TFormTransitReport;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->LoadReport(lines);
    form->show();
}
