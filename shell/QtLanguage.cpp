/*
 * Keeps a single translator that is loaded on the first call, then installs or removes it as the
 * language changes.
 */
#include "shell/QtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "core/Common.h"

bool ApplyQtLanguage(bool russian) {
    // One translator for the run, owned by the application.
    static QTranslator* translator = nullptr;
    if (!translator) {
        translator = new QTranslator(QCoreApplication::instance());
        if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            WriteLog("Qt's Russian texts are not installed (qtbase_ru.qm); its buttons stay English");
    }
    // A failed load leaves the translator empty and isn't retried: English then still succeeds,
    // Russian doesn't.
    if (translator->isEmpty()) return !russian;
    if (russian)
        QCoreApplication::installTranslator(translator);
    else
        QCoreApplication::removeTranslator(translator);
    return true;
}
