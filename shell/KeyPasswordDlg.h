#pragma once
// The key's own password: asked once when the user's key does not open
// with the login password (a key keeps the password it was made with, so
// after a change of the login password it opens only with the former one).
// Results: 1 OK, 2 Cancel.
#include "ui/Dlg.h"

class QLabel;
class QLineEdit;

class TKeyPasswordDlg : public TDlg {
    Q_OBJECT
public:
    //! For the key of `nick`, in the interface's language.
    explicit TKeyPasswordDlg(const QString& nick, QWidget* parent = nullptr);

    QLabel* Explanation;
    QLineEdit* Password;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};
