// zarq_grid_screens <folder>: renders the grid windows of the demo market
// and the grid windows' forms to PNG files for people to look at (nothing
// compares them). The real program logs in to the simulator in-process as
// the demo trader, chooses every instrument, and its windows are taken as
// they stand: instruments, orders, deals, a quotation list, favourites, position accounts, the valuation groups and the valuation table,
// then the column, hidden-columns, sheet-name and instrument selection forms.
#include <clocale>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidget>

#include "core/ItemGroup.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "grids/ColumnDialogs.h"
#include "grids/GridModel.h"
#include "grids/SelectDlg.h"
#include "market/Instrument.h"
#include "shell/ChildFrame.h"
#include "shell/MainForm.h"
#include "sim/engine/Simulator.h"
#include "tests/support/LiveClient.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestEnv.h"

namespace {

QString gFolder;

void Save(QWidget* w, const QString& name) {
    QApplication::processEvents();
    screencheck::Check(*w, name);
    const QString path = gFolder + "/" + name + ".png";
    if (!w->grab().save(path))
        std::fprintf(stderr, "grid screens: cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// The frame of the grid window of a type and group, made when missing, alone on the area.
QMdiSubWindow* Show(TMainForm& main, int type, TItemGroup* group) {
    IGridWindow* grid = main.OpenChild(type, group, 0, 0);
    for (TChildFrame* frame : main.GridFrames())
        if (frame->Grid() == grid) {
            frame->showNormal();
            frame->setGeometry(QRect(QPoint(0, 0), QSize(1000, 420)));
            main.MdiArea()->setActiveSubWindow(frame);
            return frame;
        }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zarq_grid_screens <folder>\n");
        return 2;
    }
    testenv::DataHome home;
    testenv::RuntimeDir runtime;
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    gFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(gFolder);
    LangRus = screencheck::StartLanguage();

    sim::Simulator simulator;
    uint16_t port = 0;
    const auto keys = testenv::StartDemo(simulator, port);
    int status = 0;
    {
        testenv::LiveClient client;
        client.Start(port);
        TMainForm& main = client.Main();
        main.resize(1300, 900);
        if (!client.WaitLoaded()) {
            std::fprintf(stderr, "grid screens: the demo did not load\n");
            status = 1;
        } else {
            std::vector<uint32_t> ids;
            const TWndInfo* list = TableWndInfo(wtInstruments, false);
            for (int i = 0; list && i < list->Count(); ++i) ids.push_back(list->Item(i)->ObjID);
            for (uint32_t id : ids)
                if (TItem* instrument = FindItem(wtInstruments, id)) instrument->SetActive(true);
            QTest::qWait(1500);
            auto* kztk = dynamic_cast<TInstrument*>(FindItem(wtInstruments, keys.at("kztk")));
            struct Shot {
                int type;
                TItemGroup* group;
                const char* name;
            };
            const Shot shots[] = {{wtInstruments, nullptr, "grid-instruments"},
                                  {wtOrders, nullptr, "grid-orders"},
                                  {wtDeals, nullptr, "grid-deals"},
                                  {wtQuots, kztk ? kztk->QuotGroup : nullptr, "grid-quotations-kztk"},
                                  {wtOrders, kztk ? kztk->OrderGroup : nullptr, "grid-orders-kztk"},
                                  {wtPosAccounts, nullptr, "grid-position-accounts"},
                                  {wtGroupParams, nullptr, "grid-valuation-groups"},
                                  {wtValuation, nullptr, "grid-valuation-table"}};
            for (const Shot& shot : shots)
                if (QMdiSubWindow* frame = Show(main, shot.type, shot.group)) {
                    QTest::qWait(200);
                    Save(frame, shot.name);
                }
            Save(&main, "grid-main-window");

            // The forms over the instruments window.
            if (auto* grid = dynamic_cast<TMDIChild*>(main.OpenChild(wtInstruments))) {
                grid->HideColumn(3);
                grid->HideColumn(5);
                TColumnDlg columns(grid);
                columns.Window = grid;
                columns.Prepare();
                columns.show();
                Save(&columns, "form-columns");
                TColShowDlg hidden(grid);
                hidden.Window = grid;
                hidden.Prepare();
                if (hidden.ColNameList->count() > 0) hidden.ColNameList->item(0)->setSelected(true);
                hidden.show();
                Save(&hidden, "form-show-columns");
                grid->ColumnsByDefault();
            }
            TChangeTab sheet(&main);
            sheet.Prepare("Лист 2");
            sheet.show();
            Save(&sheet, "form-sheet-name");
            TSelectDlg select(&main);
            if (select.Prepare() == 0) {
                select.TreeView1->expandAll();
                select.show();
                Save(&select, "form-select-instruments");
            }
        }
    }
    simulator.Stop();
    return screencheck::Status(status);
}
