// The staff's administration dialogs on the test market, rendered to PNG
// files (make screens): an operator logged in to the simulator over the
// real connection opens the parameters of its instrument and sector, a day
// of the calendar and a new scheduled command.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <clocale>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/MarketClasses.h"
#include "admin/Administration.h"
#include "shell/FeatureHosts.h"
#include "tests/e2e/Terminal.h"
#include "tests/sim/SimFixture.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestEnv.h"
#include "ui/QtControls.h"

namespace {

// Renders the staff's dialogs to PNG files. main prepares the test environment, starts the
// simulator, logs an operator in and opens the dialogs one after another. Each is modal, so a
// zero-delay timer is queued before the call that opens it; the callback finds the active modal
// widget, has Save write its picture into gFolder and rejects it, which lets the opening call
// return. gFolder must therefore be set before the first dialog.
QString gFolder;

// Pending events run first, so that layout and page changes are done before the widget is checked
// and grabbed. The name becomes the file's: "sector-rate" is written to sector-rate.png in
// gFolder. A failed write is reported on stderr and the run goes on.
void Save(QWidget* w, const QString& name) {
    QApplication::processEvents();
    screencheck::Check(*w, name);
    const QString path = gFolder + "/" + name + ".png";
    if (!w->grab().save(path)) std::fprintf(stderr, "screens: cannot write %s\n", qPrintable(path));
    else std::printf("%s\n", qPrintable(path));
}

// Opens the parameters of an item and saves the pages named, by index.
void SavePages(TAdministration& administration, TItem* item, const std::map<int, QString>& pages) {
    if (!item) {
        std::fprintf(stderr, "screens: the item to show is missing\n");
        return;
    }
    // Queued before the dialog exists: ShowInstrDlg holds this thread until the dialog closes, and
    // the dialog's own event loop runs the callback. The map captured by reference lives on in the
    // waiting caller.
    QTimer::singleShot(0, [&pages] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* tabs = dialog->findChild<QTabWidget*>("PageControl1");
        for (const auto& [index, name] : pages) {
            tabs->setCurrentIndex(index);
            Save(dialog, name);
        }
        // Closes the dialog without OK, so ShowInstrDlg returns and the next dialog can open.
        dialog->reject();
    });
    administration.ShowInstrDlg(item, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarq_staff_screens <folder>\n");
        return 2;
    }
    testenv::RuntimeDir runtime;
    testenv::DataHome home;
    QApplication app(argc, argv);
    // QApplication takes the locale from the environment on Unix, so this has to follow its
    // constructor: the C library's number functions then keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    gFolder = QDir(argv[1]).absolutePath();
    QDir().mkpath(gFolder);
    LangRus = screencheck::StartLanguage();
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    marketfakes::Main main;
    TAdminBorrowedDialogs borrowed;
    TAdministration administration{SessionContext(), [] { return true; }, borrowed};
    // The part installed before is kept and put back at the end, in reverse order, while
    // administration is still alive.
    IAdminDialogs* previous = InstallPart(&TSessionParts::AdminDialogs, &administration);
    IAccountDialogs* previousAccounts = InstallPart(&TSessionParts::AccountDialogs, &administration);
    RegisterItemClasses(MarketItemUnits(), MarketItemCodes());
    TItemReg::DefineAllOptions();
    // Stays 1 if the login fails; it becomes 0 only after the last dialog has returned.
    int status = 1;
    {
        // The inner block ends the terminal first and the simulator after it, both before the
        // window table and the item classes are released below.
        sim::Simulator simulator(simtest::TestConfig());
        const auto keys = simtest::LoadTestScenario(simulator.server());
        e2e::Terminal terminal(simulator.Start());
        if (terminal.LogIn("oper", "0per")) {
            SavePages(administration, FindItem(wtInstruments, keys.at("instr")),
                      {{0, "instrument-basic"}, {1, "instrument-additional"}, {4, "instrument-orders"},
                       {7, "instrument-currencies"}});
            SavePages(administration, FindItem(wtSectors, keys.at("sector")),
                      {{2, "sector-rate"}, {4, "sector-orders"}});
            TItemGroup* calendar = FindGroup(13);
            if (calendar && calendar->GetCount()) {
                QTimer::singleShot(0, [] {
                    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    if (!dialog) return;
                    Save(dialog, "calendar-day");
                    dialog->reject();
                });
                administration.ShowSchedDlg(*calendar->Item(0));
            }
            // A new command of an instrument: the market tree to pick it in.
            QTimer::singleShot(0, [] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                dialog->findChild<RadioGroup*>("ObjType")->SetItemIndex(1);
                dialog->findChild<QTreeWidget*>("TreeView1")->expandAll();
                Save(dialog, "command-new");
                dialog->reject();
            });
            administration.ShowCmdDlg(nullptr, 63);
            status = 0;
        } else {
            std::fprintf(stderr, "screens: the operator could not log in\n");
        }
    }
    FreeWndInfoTable();
    TItemReg::ReleaseAll();
    InstallPart(&TSessionParts::AccountDialogs, previousAccounts);
    InstallPart(&TSessionParts::AdminDialogs, previous);
    return screencheck::Status(status);
}
