#pragma once
// The screen lock: a full-screen form on top of everything that lets the
// user back only with the password of the session typed again (exactly,
// letter case included). Neither Esc nor a close request removes it.
#include <functional>

#include "ui/Dlg.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFSSaver : public THeldDlg {
    Q_OBJECT
public:
    //! `matches` says whether a text typed is the session's password, at
    //! the moment of each try (the lock holds no copy of it).
    explicit TFSSaver(std::function<bool(const QString& typed)> matches, QWidget* parent = nullptr);

    //! The right password was typed since the last show.
    bool ScreenUnlocked() const { return unlocked_; }
    //! "Ок" and Enter in the password edit.
    void BitBtn1Click();

    QLabel* Label1;
    QLabel* L_Password;
    QLineEdit* Password;
    QPushButton* BitBtn1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<bool(const QString&)> matches_;
    bool unlocked_ = false;
};
