// The positions window on the demo market, rendered to a PNG file (make
// screens): an operator logged in to the simulator over the real connection
// reads a positions file with rows to change, one to create, one that
// stays, and entries the window refuses.
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <clocale>
#include <cstdio>
#include <fstream>

#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "documents/PositionsForm.h"
#include "market/Accounts.h"
#include "market/MarketClasses.h"
#include "sim/engine/Scenario.h"
#include "tests/e2e/Terminal.h"
#include "tests/sim/SimFixture.h"
#include "tests/support/AccountFakes.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestEnv.h"

namespace {

// The demo's positions have come: the accounts' position groups are filled.
bool PositionsCame() {
    TItemGroup* accounts = TrdAccGroup();
    if (!accounts) return false;
    int filled = 0;
    // Only accounts whose position group exists and holds at least one row count, so an account
    // that arrived ahead of its positions does not end the wait.
    for (TItem* item : accounts->Items())
        if (auto* a = dynamic_cast<TTrdAcc*>(item); a && a->PosAccGroup() && a->PosAccGroup()->GetCount() > 0) ++filled;
    // Four filled accounts are enough; three give false and the wait goes on.
    return filled >= 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zarq_positions_screens <folder>\n");
        return 2;
    }
    testenv::RuntimeDir runtime;
    testenv::DataHome home;
    QApplication app(argc, argv);
    // QApplication sets the C locale from the environment on Unix, so the numeric part is put back
    // after it is constructed; set earlier, it would be overwritten, and a decimal comma could get
    // into number parsing and printing.
    std::setlocale(LC_NUMERIC, "C");
    const QString folder = QDir(argv[1]).absolutePath();
    QDir().mkpath(folder);
    LangRus = screencheck::StartLanguage();
    testenv::FakeSystemLog log;
    testenv::FakeMessageBoxes boxes;
    marketfakes::Dialogs dialogs;
    accountfakes::Dialogs accountDialogs;
    marketfakes::Main main;
    RegisterItemClasses(MarketItemUnits(), MarketItemCodes());
    TItemReg::DefineAllOptions();
    // Failure is assumed: only a saved picture sets 0, so a failed login, a timeout or an
    // unsuccessful save leaves 1.
    int status = 1;
    {
        // The inner block destroys the window, terminal, simulator and temporary folder before the
        // tables and registered classes are released below.
        testenv::TempDir files{"positions"};
        const std::string path = files.path() + "positions.xml";
        // The stream is a temporary, closed at the end of this statement, so the text is written
        // out before the window reads it.
        std::ofstream(path) << "<Root><Account><Code>ALFA-01</Code>"
                               "<Instrument><Name>KZT</Name><InPosition>24500000</InPosition></Instrument>"
                               "<Instrument><Name>KZTK</Name><InPosition>1000</InPosition></Instrument>"
                               "<Instrument><Name>HSBK</Name><InPosition>6000.50</InPosition></Instrument>"
                               "</Account><Account><Code>GAMMA-01</Code>"
                               "<Instrument><Name>HSBK</Name><InPosition>75</InPosition></Instrument>"
                               "<Instrument><Name>MUM120_0017</Name><InPosition>1</InPosition></Instrument>"
                               "<Instrument><Name>KZTK</Name><InPosition>1 000</InPosition></Instrument>"
                               "</Account></Root>";
        sim::Simulator simulator(simtest::TestConfig());
        sim::LoadScenarioFile(simulator.server(), ZARQ_SOURCE_DIR "/sim/scenarios/demo.json");
        e2e::Terminal terminal(simulator.Start());
        // The wait runs only after a successful login; either failure ends in the same message.
        if (terminal.LogIn("oper", "oper") && e2e::RunUntil(PositionsCame)) {
            TfXMLPos window;
            window.show();
            // The spy must be in place before ReadFile, or a ReadDone emitted during the call
            // would be lost.
            QSignalSpy done(&window, &TfXMLPos::ReadDone);
            window.ReadFile(QString::fromStdString(path));
            // The count is looked at first because wait() only sees signals emitted after it
            // starts; otherwise it allows 30 seconds.
            if (done.count() > 0 || done.wait(30000)) {
                QApplication::processEvents();
                screencheck::Check(window, "positions");
                const QString png = folder + "/positions.png";
                if (window.grab().save(png)) {
                    std::printf("%s\n", qPrintable(png));
                    status = 0;
                }
            }
        } else {
            std::fprintf(stderr, "screens: the operator's positions did not come\n");
        }
    }
    FreeWndInfoTable();
    TItemReg::ReleaseAll();
    return screencheck::Status(status);
}
