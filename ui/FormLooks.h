#pragma once
// What the forms over dialog models share of their looks: the state a
// model gives its form's widgets by object name, the program's colours
// (0x00BBGGRR, with the system colours' marks) as Qt colours, radio choices
// in the user's language, labels drawn on a colour, and a pair of arrow
// buttons that step a value while held.
#include <cstdint>
#include <initializer_list>

#include <QColor>
#include <QWidget>

#include "core/FormState.h"

class QToolButton;

//! The Qt colour of a program colour; the system colours' marks give the
//! palette's colours.
QColor ColorOf(std::uint32_t color, const QPalette& palette);

//! Gives the form's children (by object name; "form" is the form itself)
//! the looks the state sets: shown, enabled, caption, colours, bold, read-only.
void ApplyFormState(QWidget& form, const TFormState& state);

//! A radio group of a form and the string-table texts of its two choices.
struct TRadioTexts {
    const char* name;
    int first;
    int second;
};

//! The choices of the form's radio groups in the user's language; the
//! choice made stays, and no change handler runs.
void TranslateRadios(QWidget& form, std::initializer_list<TRadioTexts> radios);

//! The form's labels in white letters, whatever colour is behind them.
void WhiteLabels(QWidget& form);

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
