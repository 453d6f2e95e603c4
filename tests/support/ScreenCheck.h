#pragma once
// What the screens programs (make screens) share beyond their pictures: the
// language they start in and, when asked, a check of every window they
// save for a standard caption (OK, Cancel, Help, Print, Exit, Close, Yes,
// No, Settings) in the language that is not set. CTest runs each program
// once per language with the check on.
//
//   ZARQ_SCREENS_LANGUAGE=en   start in English (Russian otherwise)
//   ZARQ_SCREENS_CHECK=1       check the captions; the program then ends
//                              with 1 when a window had one in the other
//                              language
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include "core/Str.h"
#include "ui/Captions.h"

namespace screencheck {

inline int& Offences() {
    static int count = 0;
    return count;
}

//! The language to start in: 1 Russian, 0 English.
inline int StartLanguage() {
    const char* language = std::getenv("ZARQ_SCREENS_LANGUAGE");
    return language && std::string_view(language) == "en" ? 0 : 1;
}

inline bool Checking() { return std::getenv("ZARQ_SCREENS_CHECK") != nullptr; }

//! The buttons of a saved window whose caption is a standard one, but not
//! as the language set writes it.
inline void Check(QWidget& window, const QString& name) {
    if (!Checking()) return;
    QList<QAbstractButton*> buttons = window.findChildren<QAbstractButton*>();
    if (auto* self = qobject_cast<QAbstractButton*>(&window)) buttons.push_back(self);
    for (QAbstractButton* b : buttons) {
        // What the picture shows: a hidden button is in nobody's way.
        if (b != &window && !b->isVisibleTo(&window)) continue;
        QString bare = b->text().trimmed();
        bare.remove('&');
        const auto standard = StdButtonOf(bare);
        if (!standard || bare == StdCaption(*standard)) continue;
        ++Offences();
        std::fprintf(stderr, "screens: %s: %s \"%s\" in the %s interface\n", qPrintable(name),
                     qPrintable(b->objectName()), qPrintable(b->text()), LangRus == 1 ? "Russian" : "English");
    }
}

//! The program's exit status: 1 once a check failed, else its own.
inline int Status(int status) { return Offences() > 0 ? 1 : status; }

}  // namespace screencheck
