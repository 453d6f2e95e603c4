#pragma once
// The chart windows of instruments: each opens as a child window of the main
// window's area and belongs to it from then on. Their history requests go to
// the session's protocol.
#include <string>

#include "documents/ChartWindow.h"

class QMdiArea;
class TItem;

class TCharts final : public IChartRequests {
public:
    //! A new chart window of an instrument in the area, shown.
    IChartWindow* Open(QMdiArea& area, TItem& instrument, const std::string& title);
    //! Captions of every open chart in the language in force.
    static void SetText(QMdiArea& area);

    //! Sent while a user is logged in; a chart open after the session went
    //! asks nothing.
    void ProcGrafHist(std::uint32_t instrumentId, std::int32_t from, std::int32_t to) override;
    void ResetGrafHistGroup() override;
};
