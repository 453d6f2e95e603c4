#pragma once
// The login dialog "Регистрация": the nick, the password, the token's own
// password when it differs, and "do not connect the instruments". Results:
// 1 OK, 2 Cancel, 6 Settings. Alt+X in it ends the program.
#include <functional>

#include "ui/Dlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

//! Empties a password field, zeroing the text where it lies first.
void WipeField(QLineEdit& field);

class TPasswordDlg : public TDlg {
    Q_OBJECT
public:
    static constexpr int mrSettings = 6;

    explicit TPasswordDlg(QWidget* parent = nullptr);
    //! The passwords are wiped before the fields free them.
    ~TPasswordDlg() override;

    //! Prepares and runs the dialog: nothing (Cancel) while reconnection is
    //! suspended; the focus in the password when the nick is known; both
    //! passwords emptied; the token password only when it is not the login's.
    int ShowModal(bool reconnectSuspended, bool usbPasswordTheSame);
    //! The same preparation without the modal loop.
    void Prepare(bool usbPasswordTheSame);
    //! Why the dialog is back (the server refused the last login); shown
    //! above the fields, set before the dialog shows, so nothing moves
    //! while the user types. Empty: nothing is shown.
    void SetNotice(const QString& text);
    //! Both passwords are overwritten in the fields' own memory, and the
    //! fields emptied.
    void WipePasswords();

    //! Called with OK's result when the keys are on the token: logs into it.
    std::function<void(const QString& password)> TokenLogin;

    QLabel* Notice;
    QLabel* Label2;
    QLineEdit* UserName;
    QLabel* L_Password;
    QLineEdit* Password;
    QLabel* LabelPasswordIkey;
    QLineEdit* EditPasswordIKey;
    QCheckBox* OffInstrum;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* ButtonSettings;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool usbSame_ = true;
};
