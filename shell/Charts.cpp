#include "shell/Charts.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/Item.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "net/Letter.h"
#include "net/Protocol.h"
#include "shell/DefaultTiling.h"

IChartWindow* TCharts::Open(QMdiArea& area, TItem& instrument, const std::string& title) {
    auto* chart = new TGrafOpt(title, *this);
    // Set once the window stands: its first rebuild has drawn nothing, and
    // the chart shows only what the server sends for the start request.
    chart->SetInstrument(instrument.ObjID);
    QMdiSubWindow* frame = area.addSubWindow(chart);
    frame->setObjectName("GrafChild");
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // Its design size, wider where its controls need it to show their
    // captions whole, made smaller where the area is, and a step down the
    // cascade: the whole window opens where the user can see and take it.
    const QSize size = frame->sizeHint().expandedTo(QSize(730, 640));
    const QSize room = area.viewport()->size();
    const int n = int(area.subWindowList().size()) - 1;
    const TileRect place = room.isEmpty() ? TileRect{0, 0, size.width(), size.height()}
                                          : CascadePlace(n, size.width(), size.height(), room.width(), room.height());
    frame->setGeometry(place.left, place.top, place.width, place.height);
    frame->show();
    area.setActiveSubWindow(frame);
    // With the keyboard, so that the window that had it does not come back
    // over the chart when the main window gets the focus again.
    chart->setFocus(Qt::OtherFocusReason);
    return chart;
}

void TCharts::SetText(QMdiArea& area) {
    for (TGrafOpt* chart : area.findChildren<TGrafOpt*>()) chart->SetText();
}

void TCharts::ProcGrafHist(std::uint32_t instrumentId, std::int32_t from, std::int32_t to) {
    auto* protocol = dynamic_cast<TProtocol*>(SessionContext().ProtocolServices());
    if (protocol && protocol->LoggedIn()) TLetter(*protocol).ProcGrafHist(instrumentId, from, to);
}

void TCharts::ResetGrafHistGroup() {
    if (TSession* session = SessionContext().Session()) session->RootGroups.ResetGrafHistGroup();
}
