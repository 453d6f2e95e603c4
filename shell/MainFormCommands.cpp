// The main window's commands: connection, options, instruments, windows,
// help, the emergency stop and the exit check.
#include <optional>
#include <vector>

#include <QCheckBox>
#include <QDesktopServices>
#include <QPushButton>
#include <QMdiArea>
#include <QUrl>
#include <QUrlQuery>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Item.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "grids/SelectDlg.h"
#include "shell/AboutForms.h"
#include "shell/ChildFrame.h"
#include "shell/ConnDlg.h"
#include "shell/ConnectionEngine.h"
#include "shell/FirmSecDlg.h"
#include "shell/GridChild.h"
#include "shell/LogWindows.h"
#include "shell/MainForm.h"
#include "shell/ScreenLock.h"
#include "shell/ShellSeams.h"
#include "shell/SndBox.h"
#include "shell/Sounds.h"
#include "ui/Help.h"
#include "ui/QtText.h"

namespace {

// Holds both languages in one text: it goes to everyone at once, so this window's LangRus cannot
// choose for the readers.
const char* const kAllSessionsPaused =
    "Извините, по техническим причинам все торговые сессии временно приостановлены.\n"
    "Sorry, because of technical troubles all trade sessions are paused.";

}  // namespace

// True means the command must be dropped and the user has already been told, so a caller just
// returns. With WaitFirstUpd off, or once the first update is no longer pending, it answers false
// and shows nothing.
bool TMainForm::FirstUpdateGuard() const {
    if (!options_.WaitFirstUpd || !engine_.facts.Session().firstUpdatePending) return false;
    MsgBox(Str(788));
    return true;
}

// The guard comes before the instrument check, so during the first update the user gets the
// message even with no current instrument. After it, a missing instrument silently drops the
// command. The "::" is needed because this method's name hides the enum's.
void TMainForm::InstrumentCommand(::InstrumentCommand command, bool guarded) {
    if (guarded && FirstUpdateGuard()) return;
    if (curInstr_) engine_.actions.Command(*curInstr_, command);
}

// ---------------------------------------------------------------- connection

void TMainForm::MIConnectClick() { engine_.connection.MIConnectClick(); }
void TMainForm::MIDisconnectClick() { engine_.connection.MIDisconnectClick(); }

void TMainForm::MIConnOptClick() {
    TConnDlg dlg(this);
    dlg.OnKeyStore = [this](int store) {
        commands_.Run(store == 1 ? "MISSLIKEY" : "MISSLDiskette");
    };
    connect(dlg.HelpBtn, &QPushButton::clicked, this, [] { ShowHelp(478); });
    dlg.OnIntervalChange = [this](int ms) { Q_EMIT OrderTimerInterval(ms); };
    // Fills the dialog before it is shown. The options are written back by ApplyConnDlg only when
    // ShowModal returns 1, so the other results leave here before that step.
    FillConnDlg(dlg, options_, options_.UpdateTime, IsConnected());
    if (dlg.ShowModal() != 1) return;
    const ConnDlgChanges changes = ApplyConnDlg(dlg, options_, options_.UpdateTime);
    if (changes.intervalChanged) SetInterval(changes.newInterval);
    // A port text that is no number raises out of the connection's open:
    // the steps after it are not taken.
    engine_.connection.SettingsConfirmed(changes.addressChanged);
    options_.AutoMode = dlg.AutoMode->isChecked();
    options_.HostList = BuiltInHosts();
}

void TMainForm::MISocketLogClick() {
    // The flag is flipped first, and both the connection and the menu's check mark are set from
    // it, so the two cannot drift apart.
    SocketLogOn = !SocketLogOn;
    engine_.connection.SetSocketLog(SocketLogOn);
    Action("MISocketLog")->setChecked(SocketLogOn);
}

void TMainForm::MIShutDownClick() { engine_.actions.SendShutdown(); }

void TMainForm::MIMsgsClick() { ShowMessageClick(); }

void TMainForm::MISelectClick() {
    TSelectDlg dlg(this);
    dlg.ShowModal();
}

void TMainForm::MIRefreshClick() {
    const std::size_t queued = engine_.connection.QueuedBytes();
    // Holds a refresh back while much is still queued. Exactly 100000 bytes still sends; 100001
    // only writes the log line, with no box for the user.
    if (queued <= 100000)
        engine_.actions.SendRefresh();
    else
        WriteLog("Can't start update: socket buffer size " + std::to_string(queued));
}

void TMainForm::MIDirQuotClick() { DirQuotCommand(false); }

// Gathers who the user is and what is selected, and leaves the choice of firm and sector to
// DirQuotFirmAndSector. No child firm is passed as 0. An empty result, or a showDirQuots_ callback
// that is not set, opens nothing.
void TMainForm::DirQuotCommand(bool fromDirQuotDlg) {
    TDirQuotCmdFacts facts;
    facts.userKind = static_cast<TUserType>(::UserType());
    facts.fromDirQuotDlg = fromDirQuotDlg;
    const TItem* childFirm = GetChildFirm();
    facts.childFirm = childFirm ? childFirm->ObjID : 0;
    facts.ownFirm = OwnTraderFirm();
    facts.sector = CurSector;
    const std::optional<TFirmAndSector> target = DirQuotFirmAndSector(facts, FirmSecDlg()->Model());
    if (target && showDirQuots_) showDirQuots_(target->firm, target->sector);
}

// ---------------------------------------------------------------- instruments

void TMainForm::MIBuyClick() { InstrumentCommand(::InstrumentCommand::Buy, true); }
void TMainForm::MISellClick() { InstrumentCommand(::InstrumentCommand::Sell, true); }
void TMainForm::SellBuyBtnClick() { InstrumentCommand(::InstrumentCommand::TwoSided, true); }
void TMainForm::MIDirOrderClick() { InstrumentCommand(::InstrumentCommand::Direct, true); }
void TMainForm::MIRepoOrderClick() { InstrumentCommand(::InstrumentCommand::Repo, true); }
void TMainForm::MIRemoveAllClick() { InstrumentCommand(::InstrumentCommand::RemoveAll, false); }

// A transit order's alert, kept for the transit items that call it.
void TMainForm::SpeedButton4Click() { ShowChild(wtTransit, nullptr, 0, 0); }

void TMainForm::MIPauseAllClick() {
    const SessionFacts s = engine_.facts.Session();
    // Only a logged-in root or operator gets past here, and an operator also needs
    // OperatorMayStopAll. Both refusals are silent and come before the question, so nobody is
    // asked to confirm what would then be refused.
    if (!s.loggedIn || (::UserType() != utRoot && ::UserType() != utOperator)) return;
    if (::UserType() == utOperator && !engine_.facts.OperatorMayStopAll()) return;
    if (MsgBox(Str(751), "", MB_YESNO | MB_ICONERROR) != IDYES) return;
    // Each state change waits for its answer in a nested loop, where the
    // instruments may change or go: walk numbers, and look each one up again.
    const std::optional<std::vector<uint32_t>> ids = engine_.facts.InstrumentIds();
    // A missing list raises, so the message to all is not sent when no instrument could be walked.
    // An empty list is different: the loop does nothing and the message still goes out.
    if (!ids) throw Exception("NULL pInfo in TMainForm::MIPauseAllClick()");
    for (uint32_t id : *ids) {
        const auto state = engine_.facts.InstrumentState(id);
        // An instrument that went during an earlier wait has no state any more and is skipped, as
        // is one whose second value is set.
        if (!state || state->second) continue;
        int next = 0;
        // Picks the target from the current state: 25 goes to 21, 19 to 22. None of the targets is
        // itself a case here, so an instrument already moved falls to default, and running the
        // command again sends nothing for it. The continue there belongs to the for loop and skips
        // the send.
        switch (state->first) {
            case 3: next = 5; break;
            case 27: next = 28; break;
            case 18:
            case 25:
            case 26: next = 21; break;
            case 19: next = 22; break;
            case 20: next = 23; break;
            default: continue;
        }
        engine_.actions.SendItemState(id, next);
    }
    engine_.actions.SendMessageToAll(kAllSessionsPaused);
}

// ---------------------------------------------------------------- options

void TMainForm::MIOLangRusClick() {
    // Choosing the language already in use does nothing. Otherwise LangRus must change before
    // SetText, which is given no language of its own.
    if (LangRus == 1) return;
    LangRus = 1;
    SetText();
}

void TMainForm::MIOLangEngClick() {
    if (LangRus == 0) return;
    LangRus = 0;
    SetText();
}

void TMainForm::MIOExportClick() {
    const QString file = Seams().saveFile(this, Q(Str(133)), Q(engine_.facts.Session().loginNick) + "." + SettingsFileExt,
                                          DialogFilter(SettingsFileFilter));
    if (file.isEmpty()) return;
    QString name = file;
    // Adds the extension only where it is missing: "desk" gets it, a name already ending in it is
    // kept. The comparison minds upper and lower case.
    if (!name.endsWith(QString(".") + SettingsFileExt)) name += QString(".") + SettingsFileExt;
    // A copy that fails is not told, nor is an export while nobody is logged in.
    (void)Settings->ExportFile(name.toStdString());
}

void TMainForm::MIOImportClick() {
    const QString file = Seams().openFile(this, Q(Str(134)), Q(engine_.facts.Session().loginNick) + "." + SettingsFileExt,
                                          DialogFilter(SettingsFileFilter));
    if (file.isEmpty()) return;
    // A failed import leaves the program running with its settings: ending
    // it with "settings loaded" would report the failure as a success.
    if (!Settings->ImportFile(file.toStdString())) return;
    // Reached only after a successful import. This way out does not pass through
    // exitAfterPDFExistCheck, so no exit question is asked and SaveSystem is not called here.
    AppMsgBox(SettingsImportedText, "", MB_OK);
    Seams().endProcess(0);
}

void TMainForm::MIDealSoundClick() {
    // The box plays its sounds through this callback with forced set, while
    // TMainFormDesk::PlaySound passes false.
    TSndBox box([this](const std::string& file) { PlayDealSound(file, true); }, this);
    box.ShowModal(options_);
}

void TMainForm::PlayDealSound(const std::string& file, bool forced) {
    // Without a player nothing is heard and nothing is reported. The "::" reaches the free
    // function, which this method's own name would otherwise hide.
    if (player_) ::PlayDealSound(*player_, options_, engine_.facts.Session().firstUpdatePending, file, forced);
}

// ---------------------------------------------------------------- windows, lock, logs, help

void TMainForm::MIWExportClick() {
    if (TMDIChild* grid = ActiveGridChild(*this)) grid->ExportToFile();
}

void TMainForm::N2Click() {
    // Made full screen before exec, which then holds this call in its own event loop until the
    // lock window is finished.
    lock_->showFullScreen();
    lock_->exec();
}

void TMainForm::MISystemLogClick() { logWnd_->ShowWindow(); }

void TMainForm::MIActionLogClick() {
    // Showing alone would leave a log window that is already open behind the others, so it is also
    // raised and activated.
    log2Wnd_->show();
    log2Wnd_->raise();
    log2Wnd_->activateWindow();
}

int TMainForm::HelpContext() const {
    // The order matters: 20 without a connection, 30 when connected but not logged in, and only
    // then the active grid's own topic, or 110 when no grid is active.
    if (!IsConnected()) return 20;
    if (!engine_.facts.Session().loggedIn) return 30;
    IGridWindow* grid = ActiveGrid();
    return grid ? grid->HelpContext() : 110;
}

void TMainForm::MIContextHelpClick() { ShowHelp(HelpContext()); }
void TMainForm::MIHelpContentsClick() { ShowHelp(0); }

void TMainForm::MICompanyInfoClick() {
    // fromUserInput also accepts a file path or an address typed without its scheme. An empty path
    // does nothing.
    if (!options_.InfoPath.empty()) QDesktopServices::openUrl(QUrl::fromUserInput(Q(options_.InfoPath)));
}

void TMainForm::MIHelpAboutClick() { AboutBox()->exec(); }

void TMainForm::FeedBackClick() {
    // With no support address the command does nothing. Otherwise the desktop is asked to open a
    // prepared letter, with the login nick as its subject; nothing is sent from here.
    if (!*SupportAddress) return;
    QUrl mail(QString("mailto:") + SupportAddress);
    QUrlQuery query;
    query.addQueryItem("subject", Q(engine_.facts.Session().loginNick));
    query.addQueryItem("body", "Текст");
    mail.setQuery(query);
    QDesktopServices::openUrl(mail);
}

// ---------------------------------------------------------------- data commands

void TMainForm::N12Click() {
    WriteLog("Calendar refreshed");
    engine_.actions.SendUpdCalendar();
}

void TMainForm::N20Click() {
    // The second button, Cancel, is the default, so a hasty Enter clears nothing. Any answer but
    // IDOK leaves the accounts alone.
    if (AppMsgBox("Вы уверены, что хотите очистить ВСЕ счета?", "Внимание!", MB_OKCANCEL | MB_DEFBUTTON2) != IDOK)
        return;
    engine_.actions.SendClearAccounts();
}

void TMainForm::ShowAllPrivateDataClick() {
    // Set before the request and the refills, so that whatever they run already finds it on. Only
    // the window kinds listed below are refilled; the other grids keep their rows.
    allTradeAccountsShown_ = true;
    engine_.actions.SendPrivateData(0);
    for (TChildFrame* frame : GridFrames()) {
        switch (frame->WndType()) {
            case wtDeals:
            case wtOrders:
            case wtInactiveOrders:
            case wtRepoInfo:
            case wtTransit:
            case wtInactiveTransit:
            case wtPrelimOrders: frame->Grid()->Refill(); break;
            default: break;
        }
    }
}

// ---------------------------------------------------------------- the end

bool TMainForm::exitAfterPDFExistCheck() {
    // Returns true only when the program is to end. With Shift held the command saves the options
    // instead and the program stays open.
    if (Seams().modifiers() & Qt::ShiftModifier) {
        SaveOptions();
        return false;
    }
    // A copy taken before the logout: the key reminder below still needs the kind of session that
    // was just ended.
    const SessionFacts s = engine_.facts.Session();
    if (s.loggedIn && MsgBox(Str(739), "", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (options_.SaveOptions) Settings->SaveSystem();
    engine_.connection.SetConnState(5);
    engine_.connection.Logout();
    // Only session kinds 1 and 2 get the reminder. KeysStore 0 names the key file's directory;
    // other values ask for the USB key to be removed.
    if (s.sessionKind == 1 || s.sessionKind == 2) {
        const bool rus = LangRus == 1;
        std::string text;
        if (KeysStore == 0)
            text = (rus ? "Пожалуйста, храните ключевой файл в недоступном для посторонних лиц месте!.\n"
                          "Расположение ключевого файла:\n"
                        : "Please, store key-file in private place!\nFile directory:\n") +
                   DISK_DIR;
        else
            text = rus ? "Пожалуйста, извлеките USB-ключ.\nХраните USB-ключ в недоступном для посторонних лиц месте!"
                       : "Please, remove your USB-key.\nStore USB-key in private place!";
        AppMsgBox(text, "", MB_OK);
    }
    // Runs only once leaving is settled; both refusals above return before it.
    ClearTempFolders();
    return true;
}

void TMainForm::MIExitClick() {
    // A false answer leaves the program running, whether the user refused or only saved options
    // with Shift.
    if (exitAfterPDFExistCheck()) Seams().endProcess(0);
}
