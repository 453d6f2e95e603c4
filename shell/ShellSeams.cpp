/*
 * Keeps one process-wide table of functions that reach the desktop and hands it out by reference,
 * so a function replaced through that reference serves the next caller. Resetting assigns fresh
 * desktop functions into the same table, which keeps references taken earlier valid. The
 * conversion of filter texts stands apart and shares no state with the table.
 */
#include "shell/ShellSeams.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

#include "platform/Terminate.h"

namespace {

ShellSeams DesktopSeams() {
    ShellSeams s;
    s.openFile = [](QWidget* parent, const QString& caption, const QString& proposed, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, proposed, filter);
    };
    s.saveFile = [](QWidget* parent, const QString& caption, const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
    };
    s.folder = [](QWidget* parent, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    };
    s.print = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    s.modifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    s.endProcess = [](int code) { TerminateProcessNow(code); };
    return s;
}

ShellSeams& Current() {
    // Built at the first call, so the table is ready even for a caller that runs during static
    // initialisation.
    static ShellSeams seams = DesktopSeams();
    return seams;
}

}  // namespace

ShellSeams& Seams() { return Current(); }

void ResetSeams() { Current() = DesktopSeams(); }

QString DialogFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    // Takes text and patterns in pairs; a last text without patterns is dropped. "Sound
    // files|*.mid; *.wav" becomes "Sound files (*.mid *.wav)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) patterns << p.trimmed();
        // A text that names its patterns already keeps them once.
        filters << (text.contains('(') ? text : text + " (" + patterns.join(' ') + ")");
    }
    return filters.join(";;");
}
