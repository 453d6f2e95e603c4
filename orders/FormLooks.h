#pragma once
// What the order forms share: a dialog whose modal results are the
// program's numbers (Enter 1, Escape and the close box 2), the looks a
// model's form state gives its widgets by object name, the program's
// colours (0x00BBGGRR, with the system colours' marks) as Qt colours, and
// a pair of arrow buttons that step a value while held.
#include <cstdint>
#include <initializer_list>

#include <QColor>
#include <QDialog>
#include <QWidget>

#include "core/FormState.h"

class QHBoxLayout;
class QToolButton;

//! A dialog of the order forms: Enter gives 1, Escape and the close box 2.
class TEntryForm : public QDialog {
    Q_OBJECT
public:
    explicit TEntryForm(QWidget* parent = nullptr);
    void accept() override { done(1); }
    void reject() override { done(2); }
};

//! A button of a form's button row: its object name, caption and the
//! modal result it closes the form with (0: none).
struct TButtonDef {
    const char* name;
    const char* text;
    int result;
};

//! The form's buttons in a row at the right; the first is the default
//! button and none other takes Enter. A button only closes the form: the
//! checks run after its loop has returned.
QHBoxLayout* ButtonRow(QDialog& form, std::initializer_list<TButtonDef> buttons);

//! The Qt colour of a program colour; the system colours' marks give the
//! palette's colours.
QColor ColorOf(std::uint32_t color, const QPalette& palette);

//! Gives the form's children (by object name; "form" is the form itself)
//! the looks the state sets: shown, enabled, caption, colours, bold, read-only.
void ApplyFormState(QWidget& form, const TFormState& state);

//! Two arrow buttons, up above down, that repeat while held.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

Q_SIGNALS:
    //! One step, up (true) or down.
    void step(bool up);

private:
    QToolButton* up_;
    QToolButton* down_;
};
