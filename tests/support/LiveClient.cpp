/*
 * Runs the program inside the test's process and plays its user. Start writes the settings, sets
 * the answering timer going and then builds the program; from there on the timer's ticks deal with
 * the modal window that is up, while WaitLoaded and ChooseInstrument keep the event loop turning
 * until their condition holds or the time is over. Main and ChooseInstrument need a started
 * program, because they use the pointer unchecked.
 */
#include "tests/support/LiveClient.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "core/Folders.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "grids/GridModel.h"
#include "market/Instrument.h"
#include "market/MarketClasses.h"
#include "platform/Paths.h"
#include "shell/ChildFrame.h"
#include "shell/MainForm.h"
#include "shell/PasswordDlg.h"
#include "shell/Startup.h"
#include "sim/engine/Scenario.h"
#include "sim/engine/Simulator.h"

namespace testenv {

TInstrument* ListedInstrument(const std::string& name) {
    const TWndInfo* list = TableWndInfo(wtInstruments, false);
    // A missing list counts as an empty one.
    for (int i = 0; list && i < list->Count(); ++i)
        if (auto* instrument = dynamic_cast<TInstrument*>(list->Item(i)); instrument && instrument->Name() == name)
            return instrument;
    return nullptr;
}

std::map<std::string, uint32_t> StartDemo(sim::Simulator& simulator, uint16_t& port) {
    // The market is loaded before the simulator starts, so that the first client finds it
    // complete.
    auto keys = sim::LoadScenarioFile(simulator.server(), ZARQ_SOURCE_DIR "/sim/scenarios/demo.json");
    port = simulator.Start();
    return keys;
}

LiveClient::LiveClient() {
    // The login dialog is modal: it is answered from inside its loop.
    answering_.setInterval(50);
    QObject::connect(&answering_, &QTimer::timeout, [this] { Answer(); });
}

LiveClient::~LiveClient() { Stop(); }

// Deals with one window per tick, in this order: the test's own hook, a message box, the login
// dialog. A window that is none of these stays up, and the next tick looks again.
void LiveClient::Answer() {
    if (QWidget* modal = QApplication::activeModalWidget(); answerFirst && modal && modal->isVisible() && answerFirst(*modal))
        return;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
        // The text is read before the click, since the click closes the box.
        boxes.push_back(box->text().toStdString());
        // A box without a default button is rejected, so that it does not hold up the program.
        box->defaultButton() ? box->defaultButton()->click() : box->reject();
        return;
    }
    auto* dlg = qobject_cast<TPasswordDlg*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) return;
    ++logins;
    if (cancel) {
        dlg->CancelBtn->click();
        return;
    }
    dlg->UserName->setText(QString::fromStdString(nick));
    QTest::keyClicks(dlg->Password, QString::fromStdString(password));
    QTest::keyClick(dlg->Password, Qt::Key_Return);
}

void LiveClient::Start(uint16_t port, const std::string& moreSettings) {
    if (!WriteFileAtomically(AppDataDir() + "ZARQ.ini",
                             "[System]\nHost=127.0.0.1\nnhost=6\nPort=" + std::to_string(port) +
                                 "\nSSLSession=" + (ssl ? "1" : "0") + "\nAutoMode=0\nAutoReconnect=1\nUseProxy=0\nKeysStore=0\nUser=" + nick +
                                 "\n" + moreSettings))
        throw std::runtime_error("the settings file cannot be written");
    // Started before the program is built, so that a modal window is answered however early it
    // comes up.
    answering_.start();
    // As the program's start does: its data folders under the data home.
    CreateDataFolders();
    StartupOptions options;
    options.tradeLibrary = ZARQ_TRADE_LIBRARY;
    options.tokenLibrary = ZARQ_IDLL_LIBRARY;
    options.itemUnits = MarketItemUnits();
    options.expectedItemCodes = MarketItemCodes();
    program = std::make_unique<TClientProgram>(options);
    program->MainForm().show();
}

void LiveClient::Stop() {
    // Stopped first, so that no tick looks for windows while the program is taken down.
    answering_.stop();
    program.reset();
}

bool LiveClient::WaitLoaded(int ms) {
    // Without a program the answer is false at once, with no waiting.
    return program && QTest::qWaitFor([this] { return program->MainForm().DesktopRestored(); }, ms);
}

TMainForm& LiveClient::Main() { return program->MainForm(); }

bool LiveClient::ChooseInstrument(const TItem& instrument, int ms) {
    TMainForm& main = Main();
    return QTest::qWaitFor(
        [&] {
            // Activation is just requested here; a later poll finds out whether it was granted.
            if (QApplication::activeWindow() != &main) {
                main.activateWindow();
                return false;
            }
            for (TChildFrame* frame : main.GridFrames()) {
                auto* grid = dynamic_cast<TMDIChild*>(frame->Grid());
                const int row = grid && frame->WndType() == wtInstruments ? grid->Model()->RowOf(&instrument) : -1;
                // -1 covers a frame without such a grid, another window type and a list that lacks
                // the instrument.
                if (row < 0) continue;
                main.MdiArea()->setActiveSubWindow(frame);
                grid->SetCurrentRow(row);
                // Focus decides which window the next activation brings back.
                grid->Grid()->setFocus();
                // The main window has the last word: while it names another instrument, the next
                // poll repeats the whole choice.
                return main.CurInstr() == &instrument;
            }
            return false;
        },
        ms);
}

}  // namespace testenv
