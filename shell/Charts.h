#pragma once
// The chart windows of instruments. Not built yet: opening one says so once
// in the system log and opens nothing, and the chart command is disabled.
#include <string>

#include "core/NotBuilt.h"

class IChartWindow;
class TItem;

class TCharts {
public:
    //! The chart window of an instrument; none.
    IChartWindow* Open(TItem& instrument, const std::string& title);

private:
    TNotBuilt notBuilt_{"Charts"};
};
