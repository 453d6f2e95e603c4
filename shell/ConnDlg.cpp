/*
 * Builds the connection dialog and moves the settings into it and back. FillConnDlg loads a
 * MainFormSettings and the globals DISK_DIR and KeysStore into the fields, ShowModal runs the
 * dialog, and ApplyConnDlg writes the fields back and returns whether the interval and the address
 * group changed. While the dialog is open its slots keep dependent fields enabled or disabled, and
 * two of them report at once through OnKeyStore and OnIntervalChange, before anything is applied.
 * The server number 1 to 6 links the radio buttons, the address fields and nhost.
 */
#include "shell/ConnDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

#include "core/Common.h"
#include "core/Numbers.h"
#include "core/Str.h"
#include "shell/ShellSeams.h"
#include "ui/QtControls.h"
#include "ui/QtText.h"

namespace {

std::string S(const QLineEdit* e) { return e->text().toStdString(); }
std::string Trimmed(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

const char* const kServerTexts[5] = {"Основной - выд.линия, VPDN", "Основной - интернет",
                                     "Основной - резервный интернет", "Резервный сервер - интернет",
                                     "Резервный сервер - выд. линия"};

template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

std::vector<std::string> BuiltInHosts() {
#ifdef ZARQ_BUILTIN_HOSTS
    const QStringList hosts = QString(ZARQ_BUILTIN_HOSTS).split(',');
#else
    const QStringList hosts;
#endif
    // The list has four entries however many the build setting names: missing ones stay empty, a
    // fifth and later ones are dropped.
    std::vector<std::string> list(4);
    for (int i = 0; i < 4 && i < hosts.size(); ++i) list[size_t(i)] = hosts[i].trimmed().toStdString();
    return list;
}

TConnDlg::TConnDlg(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("ConnDlg");
    PageControl1 = Named(new QTabWidget(this), "PageControl1");

    auto* battle = new QWidget;
    auto* battleLayout = new QGridLayout(battle);
    Servers = new QButtonGroup(this);
    const std::vector<std::string> builtIn = BuiltInHosts();
    for (int i = 0; i < 5; ++i) {
        // Array index i goes with object name and button id i + 1, so BHost[2] is "BHost3" with id
        // 3, the number kept in nhost.
        BHost[i] = Named(new QRadioButton(kServerTexts[i]), ("BHost" + std::to_string(i + 1)).c_str());
        HostN[i] = Named(new QLineEdit, ("Host" + std::to_string(i + 1)).c_str());
        // Shown but not editable; ApplyConnDlg still reads the address from here when one of these
        // servers is chosen.
        HostN[i]->setEnabled(false);
        if (i < 4) HostN[i]->setText(Q(builtIn[size_t(i)]));
        Servers->addButton(BHost[i], i + 1);
        battleLayout->addWidget(BHost[i], i, 0);
        battleLayout->addWidget(HostN[i], i, 1);
    }
    PageControl1->addTab(battle, "Боевая система");

    auto* test = new QWidget;
    auto* testLayout = new QGridLayout(test);
    BHost[5] = Named(new QRadioButton("Тестовый сервер"), "BHost6");
    Servers->addButton(BHost[5], 6);
    L_Server = Named(new QLabel, "L_Server");
    Host = Named(new QLineEdit, "Host");
    // QLineEdit has no clicked signal, so eventFilter watches for the mouse press that selects the
    // test server.
    Host->installEventFilter(this);
    testLayout->addWidget(BHost[5], 0, 0, 1, 2);
    testLayout->addWidget(L_Server, 1, 0);
    testLayout->addWidget(Host, 1, 1);
    testLayout->setRowStretch(2, 1);
    PageControl1->addTab(test, "Тестовая система");

    auto* proxy = new QWidget;
    auto* proxyLayout = new QGridLayout(proxy);
    UseProxy = Named(new QCheckBox("Использовать прокси"), "UseProxy");
    LabelSocks = Named(new QLabel("SOCKS прокси"), "LabelSocks");
    SocksIP = Named(new QLineEdit, "SocksIP");
    LabelSocksPort = Named(new QLabel("Порт:"), "LabelSocksPort");
    SocksPORT = Named(new QLineEdit, "SocksPORT");
    useAuth = Named(new QCheckBox("Авторизация"), "useAuth");
    LabelLogin = Named(new QLabel("Логин"), "LabelLogin");
    proxy_login = Named(new QLineEdit, "proxy_login");
    LabelPass = Named(new QLabel("Пароль"), "LabelPass");
    proxy_pass = Named(new QLineEdit, "proxy_pass");
    proxy_pass->setEchoMode(QLineEdit::Password);
    proxyLayout->addWidget(UseProxy, 0, 0, 1, 2);
    proxyLayout->addWidget(LabelSocks, 1, 0);
    proxyLayout->addWidget(SocksIP, 1, 1);
    proxyLayout->addWidget(LabelSocksPort, 2, 0);
    proxyLayout->addWidget(SocksPORT, 2, 1);
    proxyLayout->addWidget(useAuth, 3, 0, 1, 2);
    proxyLayout->addWidget(LabelLogin, 4, 0);
    proxyLayout->addWidget(proxy_login, 4, 1);
    proxyLayout->addWidget(LabelPass, 5, 0);
    proxyLayout->addWidget(proxy_pass, 5, 1);
    proxyLayout->setRowStretch(6, 1);
    PageControl1->addTab(proxy, "Прокси сервер");

    auto* keys = new QWidget;
    auto* keysLayout = new QGridLayout(keys);
    SSLSession = Named(new QCheckBox, "SSLSession");
    RadioGroupKeys = Named(new RadioGroup, "RadioGroupKeys");
    CheckBoxPasswEq = Named(new QCheckBox, "CheckBoxPasswEq");
    Dir = Named(new QLineEdit, "Dir");
    Dir->setEnabled(false);
    ChangeDir = Named(new QPushButton("..."), "ChangeDir");
    // Push buttons in a dialog are auto-default; without this, Enter with the focus here would
    // open the folder choice instead of accepting the dialog.
    ChangeDir->setAutoDefault(false);
    ChangeDir->setFixedWidth(32);
    keysLayout->addWidget(SSLSession, 0, 0, 1, 2);
    keysLayout->addWidget(RadioGroupKeys, 1, 0, 1, 2);
    keysLayout->addWidget(CheckBoxPasswEq, 2, 0, 1, 2);
    keysLayout->addWidget(Dir, 3, 0);
    keysLayout->addWidget(ChangeDir, 3, 1);
    keysLayout->setRowStretch(4, 1);
    PageControl1->addTab(keys, "Параметры ключа");

    L_Port = Named(new QLabel, "L_Port");
    Port = Named(new QLineEdit, "Port");
    L_Interval = Named(new QLabel, "L_Interval");
    Interval = Named(new QLineEdit, "Interval");
    AutoReconnect = Named(new QCheckBox, "AutoReconnect");
    // Hidden, yet still filled and read back, so the stored value passes through the dialog
    // unchanged.
    AutoReconnect->setVisible(false);
    AutoMode = Named(new QCheckBox("Автоматическое подключение к ТС"), "AutoMode");
    WaitFirstUpd = Named(new QCheckBox, "WaitFirstUpd");
    WaitFirstUpd->setEnabled(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(PageControl1, 0, 0, 1, 4);
    layout->addWidget(L_Port, 1, 0);
    layout->addWidget(Port, 1, 1);
    layout->addWidget(L_Interval, 2, 0);
    layout->addWidget(Interval, 2, 1);
    layout->addWidget(AutoMode, 3, 0, 1, 4);
    layout->addWidget(WaitFirstUpd, 4, 0, 1, 4);
    layout->addWidget(AutoReconnect, 5, 0, 1, 4);
    // Made after the fields so that Tab reaches them last.
    OKBtn = ResultButton("OKBtn", "OK", mrOk);
    OKBtn->setDefault(true);
    CancelBtn = ResultButton("CancelBtn", "Cancel", mrCancel);
    CancelBtn->setAutoDefault(false);
    HelpBtn = ResultButton("HelpBtn", "&Help", 0);
    HelpBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    layout->addLayout(buttons, 6, 0, 1, 4);
    // Wide enough for the four page names side by side.
    setMinimumWidth(std::max(560, PageControl1->tabBar()->sizeHint().width() + 40));

    // setChecked emits no clicked, so FillConnDlg does not run this slot and has to set the
    // dependent key fields itself.
    connect(SSLSession, &QCheckBox::clicked, this, &TConnDlg::SSLSessionClick);
    connect(RadioGroupKeys, &RadioGroup::itemIndexChanged, this, &TConnDlg::RadioGroupKeysClick);
    // textChanged fires for setText too, so filling in a different interval already reaches
    // OnIntervalChange.
    connect(Interval, &QLineEdit::textChanged, this, &TConnDlg::IntervalChange);
    connect(BHost[5], &QRadioButton::clicked, this, &TConnDlg::BHost6Click);
    connect(UseProxy, &QCheckBox::toggled, this, &TConnDlg::UseProxyClick);
    connect(useAuth, &QCheckBox::toggled, this, &TConnDlg::useAuthClick);
    connect(ChangeDir, &QPushButton::clicked, this, &TConnDlg::ChangeDirClick);
    SetTexts();
}

void TConnDlg::SetTexts() {
    const bool rus = LangRus == 1;
    setWindowTitle(Q(Str(478)));
    L_Server->setText(Q(Str(479)));
    L_Port->setText(Q(Str(480)));
    L_Interval->setText(Q(Str(481)));
    AutoReconnect->setText(Q(Str(511)));
    WaitFirstUpd->setText(Q(Str(512)));
    SSLSession->setText(Q(Str(524)));
    CheckBoxPasswEq->setText(rus ? "Токен на один ID" : "Token for one ID");
    RadioGroupKeys->setTitle(rus ? "Ключи" : "Keys");
    // The choice is read before the items are replaced and set again after; with the signals
    // blocked RadioGroupKeysClick does not run, so a change of language does not switch the key
    // store.
    const int index = RadioGroupKeys->ItemIndex();
    const QSignalBlocker quiet(RadioGroupKeys);
    RadioGroupKeys->SetItems({rus ? "Файл" : "Diskette", "IKey"});
    RadioGroupKeys->SetItemIndex(index);
    // The box is disabled, so the user cannot undo this tick; ShowModal repeats it, which also
    // overrides what FillConnDlg put there before.
    WaitFirstUpd->setChecked(true);
}

int TConnDlg::ShowModal() {
    SetTexts();
    return exec();
}

// The one-ID tick is open to the user only with SSL on and the second key kind chosen; in the
// other cases it is forced on and locked.
void TConnDlg::SSLSessionClick() {
    RadioGroupKeys->setEnabled(SSLSession->isChecked());
    const bool token = SSLSession->isChecked() && RadioGroupKeys->ItemIndex() == 1;
    CheckBoxPasswEq->setEnabled(token);
    if (!token) CheckBoxPasswEq->setChecked(true);
}

// Reports the new kind at once, not on OK. Index 1 frees the one-ID tick when SSL is on and locks
// the folder choice; index 0 locks the tick in its set state and frees the folder choice; with
// nothing chosen nothing changes.
void TConnDlg::RadioGroupKeysClick() {
    if (RadioGroupKeys->ItemIndex() == 1) {
        if (OnKeyStore) OnKeyStore(1);
        CheckBoxPasswEq->setEnabled(SSLSession->isChecked());
        ChangeDir->setEnabled(false);
    } else if (RadioGroupKeys->ItemIndex() == 0) {
        if (OnKeyStore) OnKeyStore(0);
        CheckBoxPasswEq->setEnabled(false);
        CheckBoxPasswEq->setChecked(true);
        ChangeDir->setEnabled(true);
    }
}

void TConnDlg::IntervalChange() {
    // An interval of 0 or less stops the timer: a Qt timer of 0 ms fires at every turn of the loop.
    const int seconds = TextToInt(Interval->text().toStdString());
    // Runs at each edit of the field: typing 15 into an empty one reports 1000 and then 15000
    // milliseconds.
    if (OnIntervalChange) OnIntervalChange(seconds > 0 ? seconds * 1000 : 0);
}

// setChecked does not emit clicked, and the exclusive button group unticks the server chosen
// before.
void TConnDlg::HostClick() { BHost[5]->setChecked(true); }

void TConnDlg::BHost6Click() { BHost[5]->setChecked(true); }

void TConnDlg::UseProxyClick() {
    // Unticking the proxy also unticks its authorisation.
    if (!UseProxy->isChecked()) useAuth->setChecked(false);
    ProxyEnabling();
}

void TConnDlg::ProxyEnabling() {
    const bool on = UseProxy->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{SocksIP, SocksPORT, LabelSocks, LabelSocksPort, useAuth})
        w->setEnabled(on);
    // The login fields follow useAuth, not the proxy tick, so they are refreshed separately.
    useAuthClick();
}

void TConnDlg::useAuthClick() {
    const bool on = useAuth->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{proxy_login, proxy_pass, LabelLogin, LabelPass}) w->setEnabled(on);
}

void TConnDlg::ChangeDirClick() {
    // A cancelled choice empties the field.
    Dir->setText(Seams().folder(this, Q(Str(478)), Dir->text()));
}

bool TConnDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Host && event->type() == QEvent::MouseButtonPress) HostClick();
    return TDlg::eventFilter(watched, event);
}

void FillConnDlg(TConnDlg& dlg, const MainFormSettings& o, int updateTime, bool connected) {
    // While connected, the test address, the port and the SSL choice can be seen but not changed.
    dlg.Host->setEnabled(!connected);
    dlg.Port->setEnabled(!connected);
    dlg.SSLSession->setEnabled(!connected);
    // ApplyConnDlg stores the address of whichever server was chosen in Host, so after server 2
    // the test field shows that server's address.
    dlg.Host->setText(Q(o.Host));
    dlg.Port->setText(Q(o.Port));
    dlg.Interval->setText(QString::number(updateTime));
    dlg.AutoReconnect->setChecked(o.AutoReconnect);
    dlg.WaitFirstUpd->setChecked(o.WaitFirstUpd);
    // The proxy tick must be set before the authorisation one: going from on to off it runs
    // UseProxyClick, which would clear a tick already filled in.
    dlg.UseProxy->setChecked(o.UseProxy);
    dlg.SocksIP->setText(Q(o.SocksHost));
    dlg.SocksPORT->setText(Q(o.SocksPort));
    dlg.AutoMode->setChecked(o.AutoMode);
    dlg.useAuth->setChecked(o.UseAuth);
    dlg.proxy_login->setText(Q(o.ProxyLogin));
    dlg.proxy_pass->setText(Q(o.ProxyPass));
    dlg.Dir->setText(Q(DISK_DIR));
    dlg.SSLSession->setChecked(o.SSLSession);
    // The stored authorisation stays ticked even with the proxy off: filling
    // only sets what may be edited.
    dlg.ProxyEnabling();
    // The key radio group switches the store as it changes: fill it quietly.
    {
        const QSignalBlocker quiet(dlg.RadioGroupKeys);
        dlg.RadioGroupKeys->SetItemIndex(KeysStore == 1 ? 1 : 0);
    }
    // Both conditions count: SSL on but locked by a live connection keeps the key kind locked too.
    dlg.RadioGroupKeys->setEnabled(dlg.SSLSession->isChecked() && dlg.SSLSession->isEnabled());
    dlg.ChangeDir->setEnabled(KeysStore != 1);
    if (KeysStore == 1) {
        // Without SSL the box shows ticked whatever is stored, the same state SSLSessionClick
        // gives it.
        dlg.CheckBoxPasswEq->setChecked(o.SSLSession ? o.USBPasswdTheSame : true);
        dlg.CheckBoxPasswEq->setEnabled(o.SSLSession);
    } else {
        dlg.CheckBoxPasswEq->setChecked(true);
        dlg.CheckBoxPasswEq->setEnabled(false);
    }
    // A built-in server without an address is chosen like any other: its
    // empty address fails when the next connection is opened.
    const int n = o.nhost >= 2 && o.nhost <= 6 ? o.nhost : 1;
    // Stored numbers outside 1 to 6 fall back to the first server; 6 gives BHost[5], on the second
    // page, which is then brought to the front.
    dlg.BHost[n - 1]->setChecked(true);
    if (n == 6) dlg.PageControl1->setCurrentIndex(1);
}

ConnDlgChanges ApplyConnDlg(const TConnDlg& dlg, MainFormSettings& o, int updateTime) {
    ConnDlgChanges changes;
    // checkedId() is -1 when no button is ticked; the first server stands in then.
    const int chosen = dlg.Servers->checkedId() > 0 ? dlg.Servers->checkedId() : 1;
    o.nhost = chosen;
    const std::string address = chosen == 6 ? S(dlg.Host) : S(dlg.HostN[chosen - 1]);
    o.AutoReconnect = dlg.AutoReconnect->isChecked();
    o.WaitFirstUpd = dlg.WaitFirstUpd->isChecked();
    o.SSLSession = dlg.SSLSession->isChecked();
    o.USBPasswdTheSame = dlg.CheckBoxPasswEq->isChecked();
    DISK_DIR = S(dlg.Dir) + "/";

    const std::string interval = S(dlg.Interval);
    // Compares numbers, not text. The settings are left alone here: the caller gets the new
    // interval in the result.
    if (TextToInt(interval) != updateTime) {
        WriteLog("User has changed the refresh interval from " + std::to_string(updateTime) + " to " + interval +
                 " sec.");
        changes.intervalChanged = true;
        changes.newInterval = TextToInt(interval);
    }
    // A difference in any of these fields makes the whole group be stored again and sets
    // addressChanged, so a new proxy password counts as a change of address too.
    if (address != o.Host || S(dlg.Port) != o.Port || dlg.UseProxy->isChecked() != o.UseProxy ||
        S(dlg.SocksIP) != o.SocksHost || S(dlg.SocksPORT) != o.SocksPort || dlg.useAuth->isChecked() != o.UseAuth ||
        S(dlg.proxy_login) != o.ProxyLogin || S(dlg.proxy_pass) != o.ProxyPass) {
        if (address != o.Host) {
            WriteLog("User has changed the host address from " + o.Host + " to " + address);
            o.Host = QString::fromStdString(address).trimmed().toStdString();
        }
        if (S(dlg.Port) != o.Port) {
            WriteLog("User has changed the port number from " + o.Port + " to " + S(dlg.Port));
            o.Port = Trimmed(dlg.Port);
        }
        // Stored without a log line, so the proxy login and password do not appear in the log from
        // here.
        o.UseProxy = dlg.UseProxy->isChecked();
        o.UseAuth = dlg.useAuth->isChecked();
        o.SocksHost = Trimmed(dlg.SocksIP);
        o.SocksPort = Trimmed(dlg.SocksPORT);
        o.ProxyLogin = Trimmed(dlg.proxy_login);
        o.ProxyPass = Trimmed(dlg.proxy_pass);
        changes.addressChanged = true;
    }
    return changes;
}
