#include "shell/Charts.h"

IChartWindow* TCharts::Open(TItem&, const std::string& title) {
    notBuilt_.Asked("the chart of " + title);
    return nullptr;
}
