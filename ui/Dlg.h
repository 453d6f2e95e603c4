#pragma once
// The one dialog base of the program. Modal results are the program's
// numbers: 1 OK (Enter), 2 Cancel (Escape and the close box), 3 for a dialog
// that had nothing to show. The option dialogs get their frame from it: a
// raised panel with a lowered inner panel that the derived dialog fills, and
// OK, Cancel and Help in one row below; Help closes nothing. The grid
// windows' small dialogs have the same parts laid out to follow the
// dialog's size. A form that
// lays out its own controls asks for no frame and makes its buttons here: a
// button only closes the form, whatever checks follow run after its loop has
// returned. A held form (THeldDlg) is one the user cannot dismiss: the
// program ends it. The standard captions of every form made here (OK,
// Cancel, Help, Close...) follow the language setting (ui/Captions.h).
#include <initializer_list>

#include <QDialog>

class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QPushButton;

//! A button of a form's button row: its object name, caption and the
//! modal result it closes the form with (0: none).
struct TButtonDef {
    const char* name;
    const char* text;
    int result;
};

class TDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;
    static constexpr int mrAbort = 3;

    //! The option dialogs' panels and buttons at their design size; the
    //! same parts following the dialog's size; none (the form lays out its own).
    enum class Frame { Option, Resizable, None };

    explicit TDlg(QWidget* parent = nullptr, Frame frame = Frame::Option, Qt::WindowFlags flags = {});

    //! Enter: OK.
    void accept() override { done(mrOk); }
    //! Escape and the close box: Cancel.
    void reject() override { done(mrCancel); }

    //! The button closes the form with the result.
    void CloseWith(QAbstractButton* button, int result);
    //! A named button of the form that closes it with the result (0: closes
    //! nothing); whether it is the default is the caller's.
    QPushButton* ResultButton(const char* name, const QString& text, int result);
    //! The buttons in a row at the right. The one that closes with OK is the
    //! default button and none takes Enter when focused.
    QHBoxLayout* ButtonRow(std::initializer_list<TButtonDef> buttons);

    // Made with a frame; a form of its own may set the ones it has.
    QPushButton* Button1 = nullptr;  //!< "OK"
    QPushButton* Button2 = nullptr;  //!< "Cancel"
    QPushButton* Button3 = nullptr;  //!< "Help"
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;  //!< where a derived dialog puts its controls

protected:
    //! Once shown, the form keeps its place: it comes back where it was
    //! (or where the user moved it), not centred anew.
    void hideEvent(QHideEvent* event) override;

private:
    void MakeOptionFrame();
    void MakeResizableFrame();
};

//! A form without a frame that neither Escape nor the close box ends: only
//! the program does (done, hide).
class THeldDlg : public TDlg {
    Q_OBJECT
public:
    explicit THeldDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    //! Escape: nothing.
    void reject() override {}

protected:
    //! The close box and close(): refused.
    void closeEvent(QCloseEvent* event) override;
};
