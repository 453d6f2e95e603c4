// The main window's one-second clock and status bar, the please-wait
// dialog of full loads, and the other periodic work: instrument colours,
// unanswered requests, link columns, the repo step, the message strip and
// the trade library's feed.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include "core/Column.h"
#include "core/Common.h"
#include "core/DateTime.h"
#include "core/ProgramParts.h"
#include "core/Str.h"
#include "core/ItemGroup.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "core/Session.h"
#include "core/SessionContext.h"
#include "platform/Clock.h"
#include "market/TradingLists.h"
#include "shell/ChildFrame.h"
#include "shell/ConnectionEngine.h"
#include "shell/MainForm.h"
#include "shell/PasswordEngine.h"
#include "shell/ShellSeams.h"
#include "shell/StatusPanel.h"
#include "shell/StatusTexts.h"
#include "shell/TradeFeed.h"
#include "shell/Waiting.h"
#include "shell/WorkDLL.h"

namespace {

QColor FromBgr(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
const QColor kSilver(0xC0, 0xC0, 0xC0);

}  // namespace

void TMainForm::QueueOnce(std::function<void()> step) {
    // A box opened from inside the clock's own tick would stop the clock while
    // it is up (Qt does not enter a timer's handler again from a nested loop):
    // the step runs after the tick instead, its once-flag already set.
    QTimer::singleShot(0, this, std::move(step));
}

int64_t TMainForm::ConnectedSeconds() const {
    const int64_t at = engine_.connection.ConnectedAtMs();
    if (at < 0) return 0;
    return std::max<int64_t>(Clock().MonotonicMs() - at, 0) / 1000;
}

QString TMainForm::PanelText(int panel) const { return panels_[panel]->Text(); }

void TMainForm::RestoreDesktop() {
    desktopRestored_ = true;
    Settings->SetUser({});
    try {
        engine_.actions.ClearFirstLoad();
        for (const std::string& key : Settings->DesktopWindowList) {
            // The key is a group's path when a group has it; otherwise, with
            // no "|", a window type.
            const auto& paths = GroupPathMap();
            if (const auto it = paths.find(key); it != paths.end())
                ShowChild(it->second->WndType(), it->second, 0, 0);
            else if (key.find('|') == std::string::npos)
                ShowChild(std::atoi(key.c_str()), nullptr, 0, 0);
        }
    } catch (...) {
        // A window that does not open ends the reopening without a word.
    }
    Settings->DesktopWindowList.clear();
    waitText_ = Str(795);
}

void TMainForm::Progress() {
    pleaseWaitClosed_ = false;
    StartPleaseWait();
}

void TMainForm::SessionWindowsClosed() {
    CloseAllWindows();
    // Once a run would bring only the default windows back after a logout,
    // and the next save would put them in place of the user's desktop.
    desktopRestored_ = false;
    waitText_ = Str(789);
}

void TMainForm::StartPleaseWait() {
    pleaseWait_->SetText(QString::fromStdString(waitText_));
    pleaseWait_->show();
    pleaseWait_->raise();
}

void TMainForm::ClosePleaseWait() {
    pleaseWait_->Finish();
    pleaseWaitClosed_ = true;
    for (TChildFrame* frame : GridFrames())
        if (frame->Grid()->RefillPending()) frame->Grid()->Refill();
    LinkColumnsResort();
}

void TMainForm::ClockTimerEvent() {
    const SessionFacts s = engine_.facts.Session();
    TickDesktop(s);
    TickServerClock(s);
    if (!IsConnected()) {
        ShowDisconnected(s.lostReason);
        return;
    }
    if (!TickSession(s)) return;
    TickStatusBar(s);
    TickPasswordSteps(s);
    if (!TranTimer.isActive()) {
        panels_[4]->SetDrawer([this](QPainter& p, const QRect& r) { StatusBarDrawPanel(4, p, r); });
        statusBar()->update();
    }
    ConnTimer.stop();
}

void TMainForm::TickDesktop(const SessionFacts& s) {
    // The desktop of a session's first load: once a run, and again after a
    // logout. A load given up logs out: nothing opens then.
    if (s.loggedIn && !s.firstUpdatePending && !desktopRestored_) RestoreDesktop();

    if (s.fullUpdateRunning && desktopRestored_ && pleaseWaitClosed_ && pleaseWaitRequested_) {
        StartPleaseWait();
        pleaseWaitClosed_ = false;
        pleaseWaitRequested_ = false;
    } else if (!s.fullUpdateRunning && desktopRestored_ && !pleaseWaitClosed_) {
        ClosePleaseWait();
    }
}

void TMainForm::TickServerClock(const SessionFacts& s) {
    if (!s.loggedIn) {
        panels_[0]->SetText({});
        panels_[1]->SetText({});
        SetEnabled("MIChangePassword", false);
        return;
    }
    if (TSession* session = CurrentSession()) {
        TTime1 time(session->State.ServerTime);
        time.Tick();
        session->State.ServerTime = time.Packed();
    }
    panels_[0]->SetText(QString::fromStdString(ServerTimeText(ServerTime())));
    panels_[1]->SetText(QString::fromStdString(ServerDateText(ServerDate())));
    if (mdi_->subWindowList().isEmpty() && desktopRestored_ && s.sessionKind != 2 && s.passwordIsSet)
        for (int type : DefaultWindowTypes(::UserType())) ShowChild(type, nullptr, 0, 0);
    SetEnabled("MIChangePassword", s.sessionKind == 0 && ::UserType() != utRoot);
    SetEnabled("SendFile", SendFileAllowed(::UserType(), s.sessionKind));
    if (workDll_ && s.isDllUser) {
        workDll_->putTime(ServerTime());
        workDll_->putDate(ServerDate());
        // The load is over for outside programs once its rows are in the tables.
        workDll_->putLoadStatus(s.firstUpdatePending || TradeTablesWaiting() ? 1 : 2);
        workDll_->putUserNick(options_.User);
    }
}

bool TMainForm::TickSession(const SessionFacts& s) {
    QString traffic;
    if (s.sessionId != 0) {
        if (!CheckTerminalRight(s)) return false;
        WarnCalendarOnce(s);
        traffic = TickSessionPanels(s);
    } else {
        engine_.connection.TakeTraffic();
        // No login stands on this connection: nothing loads, whatever an
        // earlier session left.
        loadStatusText_.clear();
    }
    panels_[3]->SetText(traffic);
    return true;
}

bool TMainForm::CheckTerminalRight(const SessionFacts& s) {
    const bool rootOrOper = ::UserType() == utRoot || ::UserType() == utOperator;
    if (s.passwordDialogRunning || s.firstUpdatePending || rootOrOper) return true;
    const auto user = engine_.facts.FindUserByNick(options_.User);
    if (!user || user->terminalRight) return true;
    ClockTimer.stop();
    QueueOnce([] {
        AppMsgBox(NoTerminalRightText, "", 0);
        Seams().endProcess(0);
    });
    return false;
}

void TMainForm::WarnCalendarOnce(const SessionFacts& s) {
    const bool rootOrOper = ::UserType() == utRoot || ::UserType() == utOperator;
    if (CalendarWarned || !rootOrOper || s.firstUpdatePending) return;
    CalendarWarned = true;
    const int days = CalendarDaysLeft(engine_.facts.LastCalendarDay(), s.tradeDate);
    if (CalendarWarningDue(days)) QueueOnce([days] { MsgBox(CalendarWarningText(days)); });
}

QString TMainForm::TickSessionPanels(const SessionFacts& s) {
    panels_[5]->SetDrawer([this](QPainter& p, const QRect& r) { StatusBarDrawPanel(5, p, r); });
    loadStatusText_ = ::LoadStatusText(s.keyInfoFlag, s.sessionKind, s.firstUpdatePending);
    // A slow load says how far it has come, here and in the please-wait form.
    const std::string progress = s.fullUpdateRunning ? LoadProgressText(s.objectsReceived, s.groupsAsked) : std::string();
    if (!progress.empty() && !loadStatusText_.empty()) loadStatusText_ += " " + progress;
    if (pleaseWait_->isVisible())
        pleaseWait_->SetText(QString::fromStdString(progress.empty() ? waitText_ : waitText_ + "\n" + progress));
    SetEnabled("MISSL", !s.firstUpdatePending && (s.sessionKind == 1 || s.sessionKind == 2));
    SetEnabled("MIGenKeysFNC", ::UserType() == utRoot || ::UserType() == utOperator || s.isBrokAdmin);
    SetEnabled("MIGenOwnKeys", ::UserType() != utRoot);
    const int64_t connected = engine_.connection.ConnectedAtMs() < 0 ? 0 : Clock().MonotonicMs() - engine_.connection.ConnectedAtMs();
    panels_[2]->SetText(QString::fromStdString(ConnectionTimeText(connected)));
    const TrafficCounts t = engine_.connection.TakeTraffic();
    QString traffic = QString::fromStdString(TrafficText(t.frames, t.bytes, s.firstUpdatePending));
    if (TrafficReportDue && !s.firstUpdatePending) {
        engine_.connection.SendTraffic(TrafficRate(t.totalBytes, ConnectedSeconds()));
        Timer1.start();
        TrafficReportDue = false;
        engine_.actions.RebuildValuationTable();
        ReopenMMQuoteWindows();
    }
    return traffic;
}

void TMainForm::TickStatusBar(const SessionFacts& s) {
    QPalette p = statusBar()->palette();
    p.setColor(QPalette::Window, kSilver);
    statusBar()->setPalette(p);
    QFont f = statusBar()->font();
    f.setBold(false);
    statusBar()->setFont(f);
    blinkOn_ = false;
    connStatusText_ = ConnectedStatusText(s.sessionKind, KeysStore, s.connectionStage);
}

void TMainForm::TickPasswordSteps(const SessionFacts& s) {
    if (s.keyChangePending && !keyChangeScheduled_ && engine_.facts.FindUserByNick(options_.User)) {
        // The password after a key change, a second later: never a sleep.
        keyChangeScheduled_ = true;
        QTimer::singleShot(1000, this, [this] {
            engine_.passwords.FinishKeyChange();
            keyChangeScheduled_ = false;
        });
    }
    if (!s.passwordIsSet && s.sessionKind == 0 && engine_.facts.FindUserByNick(options_.User) && !s.passwordDialogRunning &&
        !s.welcomeBoxOpen && ForcePasswordAsk) {
        ForcePasswordAsk = false;  // until the dialog says otherwise
        QueueOnce([this] { ForcePasswordAsk = !engine_.passwords.AskNewPassword(); });
    }
    // In an SSL session the first password is not asked for and no window
    // opens: the user is told why and what to do, once in the run.
    if (!s.passwordIsSet && s.sessionKind == 1 && !s.firstUpdatePending && !initialPasswordTold_) {
        initialPasswordTold_ = true;
        const bool ownKeys = ::UserType() != utRoot;
        QueueOnce([ownKeys] { MsgBox(InitialPasswordOverSslText(ownKeys), ""); });
    }
}

void TMainForm::ShowConnectionStage() {
    const SessionFacts s = engine_.facts.Session();
    // "-", why the connection went and what comes next, in the stretching last panel.
    connStatusText_ = DownStatusText(s.lostReason, s.connectionStage);
    panels_[5]->SetDrawer([this](QPainter& p, const QRect& r) { StatusBarDrawPanel(5, p, r); });
    statusBar()->update();
}

void TMainForm::ShowDisconnected(const std::string& why) {
    panels_[2]->SetText({});
    panels_[3]->SetText({});
    ClockTimer.stop();
    // The emphasis of a load just ended belongs to its connection: the next
    // login's load is not shown as finished.
    Timer1.stop();
    connStatusText_ = DownStatusText(why, engine_.facts.Session().connectionStage);
    panels_[4]->SetDrawer({});
    panels_[4]->SetText(DisconnectedText);
    panels_[5]->SetDrawer([this](QPainter& p, const QRect& r) { StatusBarDrawPanel(5, p, r); });
    alertColor_ = 0x0000FF;
    if (!ConnTimer.isActive()) ConnTimer.start();
    SetEnabled("MISSL", false);
}

void TMainForm::StatusBarDrawPanel(int panel, QPainter& p, const QRect& r) {
    // The drawn panels keep their silver while the rest of the bar blinks.
    p.fillRect(r, kSilver);
    QFont f = p.font();
    if (panel == 4) {
        const bool emphasis = Timer1.isActive();
        f.setBold(emphasis);
        p.setFont(f);
        p.setPen(emphasis ? FromBgr(0x008000) : QColor(Qt::black));
        panels_[4]->DrawFitted(p, r.adjusted(10, 0, -2, 0), QString::fromStdString(loadStatusText_));
        return;
    }
    const SessionFacts s = engine_.facts.Session();
    const QIcon icon = style()->standardIcon(s.sessionKind == 1 || s.sessionKind == 2 ? QStyle::SP_DialogYesButton
                                                                                       : QStyle::SP_DriveNetIcon);
    icon.paint(&p, QRect(r.left() + 2, r.top() + 1, 14, 14));
    p.setPen(Qt::black);
    panels_[5]->DrawFitted(p, r.adjusted(18, 0, -2, 0), QString::fromStdString(connStatusText_));
}

void TMainForm::Blink() {
    blinkOn_ = !blinkOn_;
    QPalette p = statusBar()->palette();
    p.setColor(QPalette::Window, blinkOn_ ? FromBgr(alertColor_) : kSilver);
    statusBar()->setPalette(p);
    QFont f = statusBar()->font();
    f.setBold(blinkOn_);
    statusBar()->setFont(f);
}

void TMainForm::TransitAlert() {
    panels_[4]->SetDrawer({});
    panels_[4]->SetText(NewTransitText);
    alertColor_ = 0x008000;
    TranTimer.start();
    Timer2.start();
}

void TMainForm::ConnTimerTimer() {
    Blink();
    // While down the last panel follows the attempts and their waits.
    if (!IsConnected()) ShowConnectionStage();
}
void TMainForm::TranTimerTimer() { Blink(); }

void TMainForm::Timer2Timer() {
    TranTimer.stop();
    Timer2.stop();
}

void TMainForm::Timer1Timer() { Timer1.stop(); }

// ---------------------------------------------------------------- the other timers

void TMainForm::InstrTimerEvent() {
    // Every instrument is coloured again once a second; the walk over ten
    // thousand of them goes in slices, between which the stream's letters
    // and the paints get their turn. A pass still under way goes on.
    if (instrPass_.Start()) InstrSliceRun();
}

void TMainForm::InstrSliceRun() {
    TWndInfo* info = TableWndInfo(wtInstruments, false);
    if (!info) return instrPass_.Stop();
    // The list is found afresh each slice: a logout may have freed it since.
    const bool over = instrPass_.Slice(std::size_t(info->Count()),
                                       [&](std::size_t i) { engine_.actions.UpdateRowColor(*info->Item(int(i))); });
    if (!over) QTimer::singleShot(0, this, [this] { InstrSliceRun(); });
}

void TMainForm::UpdErrTimerTimer() { engine_.connection.AskFirstPending(); }

void TMainForm::RCLinkListTimer() { LinkColumnsResort(); }

void TMainForm::RepoTimerTimer() {
    if (engine_.facts.Session().firstUpdatePending || RepoDetailsHidden) return;
    try {
        if (!engine_.actions.HideOtherFirmsDetails()) return;
        std::vector<QPointer<TChildFrame>> repo;
        for (TChildFrame* frame : GridFrames())
            if (frame->Grid()->WndType() == wtRepoInfo) repo.emplace_back(frame);
        for (auto& frame : repo) {
            if (!frame) continue;
            delete frame.data();
            ShowChild(wtRepoInfo, nullptr, 0, 0);
        }
        RepoDetailsHidden = true;
        WriteLog("makeRepoScip = true");
    } catch (...) {
        // Tried again at the next tick.
    }
}

void TMainForm::GetMessageTimer() {
    StripLists& lists = messageLabel_->Lists();
    // Every message's text is read only when the messages changed: a day's
    // thousands of messages cost nothing per pass while nothing happens.
    if (const uint64_t version = engine_.facts.StripMessagesVersion(); !stripCollected_ || version != stripVersion_) {
        stripCritical_ = lists.Collect(engine_.facts.StripMessages());
        stripVersion_ = version;
        stripCollected_ = true;
    }
    const bool critical = stripCritical_;
    MsgBlink = critical;
    if (critical && !messahe_btn_timer.isActive()) messahe_btn_timer.start();
    if (!lists.Empty() && !MessageTimer.isActive()) MessageTimer.start();
    // The messages window stays docked above the strip. Its height follows
    // the window's client area, which the menu bar stands outside of.
    const QWidget* menu = menuWidget();
    const int h = std::max((height() - (menu ? menu->height() : 0)) / 8, 100);
    // The strip's top in the MDI area's coordinates.
    const int top = messagePanel_->mapTo(this, QPoint(0, 0)).y() - mdi_->viewport()->mapTo(this, QPoint(0, 0)).y();
    const QRect docked(0, top - h - 90, mdi_->viewport()->width() - 5, h + 90 - 34);
    for (TChildFrame* frame : GridFrames()) {
        if (frame->Grid()->WndType() != wtMessages) continue;
        if (frame->isMinimized() || frame->isMaximized()) frame->showNormal();
        if (frame->geometry() != docked) frame->SetNormalGeometry(docked);
    }
}

void TMainForm::MessageTimerTimer() { messageLabel_->Step(); }

void TMainForm::messahe_btn_timerTimer() {
    for (QToolButton* b : {showMessage_, showMessage2_}) {
        QPalette p = b->palette();
        const bool red = MsgBlink && p.color(QPalette::Button) != QColor(0xFF, 0, 0);
        p.setColor(QPalette::Button, red ? QColor(0xFF, 0, 0) : palette().color(QPalette::Button));
        b->setPalette(p);
    }
    if (!MsgBlink) messahe_btn_timer.stop();
}

void TMainForm::ShowMessageClick() {
    ShowChild(wtMessages, nullptr, 0, 0);
    showMessage_->hide();
    SetEnabled("ShowMessage", false);
    showMessage2_->show();
    SetEnabled("ShowMessage2", true);
}

void TMainForm::ShowMessage2Click() {
    if (IGridWindow* grid = OpenChild(wtMessages, nullptr, 0, 0)) grid->CloseChild(true);
    showMessage2_->hide();
    SetEnabled("ShowMessage2", false);
    showMessage_->show();
    SetEnabled("ShowMessage", true);
}

void TMainForm::DllTimerTimer() {
    if (!feed_) {
        DllTimer.stop();
        return;
    }
    try {
        // A user who may not use the library is served nothing; the timer
        // goes on, as the next login may be one who may.
        if (!feed_->UpdateDLL()) return;
        // What the trading objects left waiting reaches the library's tables.
        FlushTradeTables();
    } catch (const std::exception& e) {
        // The rest of the tick is skipped; the next one starts afresh.
        WriteLog(e.what());
    }
}
