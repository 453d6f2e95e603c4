#pragma once
// The connection settings: the trading server among the built-in addresses
// or a test server, the port, the refresh interval, the proxy, SSL and where
// the keys are kept. The dialog only holds the controls; filling it from the
// settings and applying what was confirmed (with the log lines of the
// changes) are functions of their own, so that both are checked without the
// modal loop.
#include <functional>
#include <string>
#include <vector>

#include "shell/Settings.h"
#include "ui/Dlg.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class RadioGroup;

//! The built-in server addresses (a setting of the build; empty by default,
//! so that no build ever cycles onto a real exchange's address).
std::vector<std::string> BuiltInHosts();

class TConnDlg : public TDlg {
    Q_OBJECT
public:
    explicit TConnDlg(QWidget* parent = nullptr);

    //! Texts of the language of the moment; ticks WaitFirstUpd.
    void SetTexts();
    //! SetTexts, then the modal loop. OK takes any text: a port or host
    //! that is none fails when the next connection is opened.
    int ShowModal();

    //! Called with the order dialog's timer interval in ms (0 stops it)
    //! whenever the interval field changes.
    std::function<void(int ms)> OnIntervalChange;
    //! Switches the key store at once: 1 token, 0 key files.
    std::function<void(int store)> OnKeyStore;

    void SSLSessionClick();
    void RadioGroupKeysClick();
    void IntervalChange();
    void HostClick();
    void BHost6Click();
    void UseProxyClick();
    void useAuthClick();
    //! The proxy's fields and its authorisation box enabled as the proxy box stands.
    void ProxyEnabling();
    void ChangeDirClick();

    QTabWidget* PageControl1;
    QLineEdit* HostN[5];      //!< Host1..Host5, disabled
    QRadioButton* BHost[6];   //!< BHost1..BHost6
    QButtonGroup* Servers;
    QLabel* L_Server;
    QLineEdit* Host;
    QLineEdit* Port;
    QLabel* L_Port;
    QLineEdit* Interval;
    QLabel* L_Interval;
    QCheckBox* AutoReconnect;
    QCheckBox* AutoMode;
    QCheckBox* WaitFirstUpd;
    QCheckBox* UseProxy;
    QLabel* LabelSocks;
    QLineEdit* SocksIP;
    QLabel* LabelSocksPort;
    QLineEdit* SocksPORT;
    QCheckBox* useAuth;
    QLabel* LabelLogin;
    QLineEdit* proxy_login;
    QLabel* LabelPass;
    QLineEdit* proxy_pass;
    QCheckBox* SSLSession;
    RadioGroup* RadioGroupKeys;
    QCheckBox* CheckBoxPasswEq;
    QLineEdit* Dir;
    QPushButton* ChangeDir;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

//! Fills the dialog from the settings: `connected` disables Host, Port and SSLSession.
void FillConnDlg(TConnDlg& dlg, const MainFormSettings& o, int updateTime, bool connected);

//! What a confirmed dialog changed.
struct ConnDlgChanges {
    bool intervalChanged = false;
    int newInterval = 0;
    //! An address or proxy setting changed: connect with the new values.
    bool addressChanged = false;
};

//! Applies a confirmed dialog to the settings up to the connection it may
//! start (AutoMode is taken after it), writing the log lines of the
//! changes. The key folder becomes what the folder field holds, ended by
//! one "/" (an emptied field makes it "/").
ConnDlgChanges ApplyConnDlg(const TConnDlg& dlg, MainFormSettings& o, int updateTime);
