#include "shell/Charts.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "core/Item.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "net/Letter.h"
#include "net/Protocol.h"

IChartWindow* TCharts::Open(QMdiArea& area, TItem& instrument, const std::string& title) {
    auto* chart = new TGrafOpt(instrument.ObjID, title, *this);
    QMdiSubWindow* frame = area.addSubWindow(chart);
    frame->setObjectName("GrafChild");
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->resize(730, 640);
    frame->show();
    area.setActiveSubWindow(frame);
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
