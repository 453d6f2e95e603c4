#pragma once
// The forms that take the user's whole attention for a while: the waiting
// form of a request that waits for the server's answer, the please-wait
// dialog of a full load, and the moving busy sign both show.
#include <QPointer>
#include <QTimer>

#include "ui/Dlg.h"

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

//! A small moving "busy" sign.
class BusySign : public QWidget {
    Q_OBJECT
public:
    explicit BusySign(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int step_ = 0;
};

//! The waiting form. ShowText runs a nested loop (the answer is received
//! and handled inside it) until the caller closes the form; neither Esc
//! nor the window's close request ends it. An answer that does not come
//! within a few seconds is told: how long the server has been silent, and
//! "Не ждать", which ends the wait (the request stays sent; its answer is
//! handled when it comes).
class TWaitingForm : public THeldDlg {
    Q_OBJECT
public:
    //! The silence after which the form says so.
    static constexpr int64_t SilentMs = 5000;

    explicit TWaitingForm(QWidget* parent = nullptr);
    //! Shows the text and returns when the form is closed; returns at once
    //! (the first text stays) while the form is up already.
    void ShowText(const QString& text);
    //! Ends the ShowText in progress.
    void Close();
    //! Once a second while the form is up: how long the answer is awaited.
    void Tick();
    QLabel* lblText;
    BusySign* ImgProc;
    //! How long the server has been silent; hidden until it is SilentMs.
    QLabel* lblWhy;
    //! "Не ждать": ends the wait; hidden with lblWhy.
    QPushButton* StopBtn;

private:
    QTimer tick_;
    int64_t shownAtMs_ = 0;
};

//! The please-wait dialog of a full load: shown without a loop of its own
//! (application modal: the main window takes no input while it is up),
//! closed by the main window's clock.
class TPleaseWait : public THeldDlg {
    Q_OBJECT
public:
    explicit TPleaseWait(QWidget* parent = nullptr);
    void SetText(const QString& text);
    //! Takes it off the screen; the only way it goes. The window and the
    //! control that had the keyboard before it came have it again.
    void Finish();
    QLabel* Text;
    //! "Cancel the login": asks whether to, then tells CancelLogin.
    QPushButton* CancelBtn;
    std::function<void()> CancelLogin;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    //! "Cancel the login" in the language set.
    void CaptionCancel();
    QPointer<QWidget> focusBefore_;
};
