// zarq_grid_screens <folder>: renders the grid windows of the demo market
// and the grid windows' forms to PNG files for people to look at (nothing
// compares them). The real program logs in to the simulator in-process as
// the demo trader, chooses every instrument, and its windows are taken as
// they stand: instruments, orders, deals, a quotation list, favourites,
// then the column, hidden-columns, sheet-name and instrument selection forms.
#include <clocale>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/ItemGroup.h"
#include "core/WndInfo.h"
#include "grids/ColumnDialogs.h"
#include "grids/GridModel.h"
#include "grids/SelectDlg.h"
#include "market/Instrument.h"
#include "market/MarketClasses.h"
#include "platform/Paths.h"
#include "shell/ChildFrame.h"
#include "shell/GridChild.h"
#include "shell/MainForm.h"
#include "shell/PasswordDlg.h"
#include "shell/Startup.h"
#include "sim/core/Scenario.h"
#include "sim/core/Simulator.h"
#include "tests/support/TestEnv.h"

namespace {

QString gFolder;

void Save(QWidget* w, const QString& name) {
    QApplication::processEvents();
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

    sim::Simulator simulator;
    const auto keys = sim::LoadScenario(simulator.server(), sim::ReadJsonFile(ZARQ_SOURCE_DIR "/sim/scenarios/demo.json"));
    const uint16_t port = simulator.Start();
    WriteFileAtomically(AppDataDir() + "ZARQ.ini", "[System]\nHost=127.0.0.1\nPort=" + std::to_string(port) +
                                                       "\nSSLSession=0\nAutoMode=0\nAutoReconnect=1\nUseProxy=0\n"
                                                       "KeysStore=0\nUser=trader\n");
    QTimer answering;
    answering.setInterval(50);
    QObject::connect(&answering, &QTimer::timeout, [] {
        auto* dlg = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        dlg->UserName->setText("trader");
        QTest::keyClicks(dlg->Password, "trader");
        QTest::keyClick(dlg->Password, Qt::Key_Return);
    });
    answering.start();
    int status = 0;
    {
        StartupOptions options;
        options.tradeLibrary = ZARQ_TRADE_LIBRARY;
        options.itemUnits = MarketItemUnits();
        options.expectedItemCodes = MarketItemCodes();
        TClientProgram program(options);
        TMainForm& main = program.MainForm();
        main.resize(1300, 900);
        main.show();
        if (!QTest::qWaitFor([&] { return main.DesktopRestored(); }, 30000)) {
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
                                  {wtPosAccounts, nullptr, "grid-position-accounts"}};
            for (const Shot& shot : shots)
                if (QMdiSubWindow* frame = Show(main, shot.type, shot.group)) {
                    QTest::qWait(200);
                    Save(frame, shot.name);
                }
            Save(&main, "grid-main-window");

            // The forms over the instruments window.
            if (auto* grid = dynamic_cast<TGridChild*>(main.OpenChild(wtInstruments))) {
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
    answering.stop();
    simulator.Stop();
    return status;
}
