/*
 * Passes each typed key to the filter as a single char, then lets QLineEdit handle the original
 * event or inserts the replacement itself.
 */
#include "ui/NumberEdit.h"

#include <QKeyEvent>

void TNumberEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool backspace = event->key() == Qt::Key_Backspace;
    const bool typed = backspace || (text.size() == 1 && text[0].isPrint() &&
                                     !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
    if (!filter || !typed) return QLineEdit::keyPressEvent(event);
    // A character outside ASCII is offered as '?'; if the filter accepts that, a question mark is
    // typed.
    char key = backspace ? '\b' : (text[0].unicode() < 128 ? static_cast<char>(text[0].unicode()) : '?');
    if (!filter(key)) return;
    if (key == '\b' || key == text[0]) return QLineEdit::keyPressEvent(event);
    insert(QString(QChar(key)));
}

void TNumberEdit::focusInEvent(QFocusEvent* event) {
    // The base runs first, so its select-all on Tab is done before the callback.
    QLineEdit::focusInEvent(event);
    if (focusIn) focusIn();
}

void TNumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (focusOut) focusOut();
}
