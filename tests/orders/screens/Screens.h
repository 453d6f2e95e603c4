#pragma once
// What the order-entry screens programs share: saving a form as a PNG file,
// filling its edits and boxes as a user does, and rendering a form from
// inside its own modal loop.
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "tests/support/ScreenCheck.h"

namespace screens {

inline void Save(QWidget& w, const QString& folder, const char* name) {
    w.adjustSize();
    QApplication::processEvents();
    screencheck::Check(w, QString::fromUtf8(name));
    const QString path = folder + "/" + name + ".png";
    const bool saved = w.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", path.toStdString().c_str());
}

inline void Set(QWidget& form, const char* name, const char* text) {
    if (auto* edit = form.findChild<QLineEdit*>(name)) edit->setText(text);
}

inline void Choose(QWidget& form, const char* name, int index) {
    auto* box = form.findChild<QComboBox*>(name);
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

//! Saves the form once its loop runs, after fill, and closes it.
inline void WhenShown(QDialog& form, const QString& folder, const char* name, const std::function<void()>& fill) {
    QTimer::singleShot(0, &form, [&form, folder, name, fill] {
        if (fill) fill();
        Save(form, folder, name);
        form.reject();
    });
}

}  // namespace screens
