#pragma once
// An edit whose typed keys a filter sees first, and which tells when it
// gets and loses the input focus. Only keys that produce text reach the
// filter: navigation, Tab, Escape, Enter and shortcuts pass untouched.
// Paste and drops bypass it; the checks at OK read every sent edit strictly.
#include <functional>

#include <QLineEdit>

class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

    //! The key's character (backspace as '\b'): false drops it; a different
    //! character returned through the pointer is typed instead.
    std::function<bool(char& key)> filter;
    std::function<void()> focusIn, focusOut;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
