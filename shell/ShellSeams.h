#pragma once
// Where the shell touches the desktop and the process: file, folder and
// print dialogs, the keyboard's modifiers, message boxes that are not
// logged, and the end of the process. Each is a replaceable function, so
// that headless tests answer the dialogs, hold Shift and see the exit code
// instead of losing the process.
#include <functional>
#include <string>

#include <QString>
#include <Qt>

class QPrinter;
class QWidget;

struct ShellSeams {
    //! An open dialog: the chosen file, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter)>
        openFile;
    //! A save dialog with an overwrite prompt: the chosen file, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter)>
        saveFile;
    //! A folder choice (new folders allowed): the folder, empty when cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& start)> folder;
    //! The print dialog over a printer: true to print.
    std::function<bool(QWidget* parent, QPrinter& printer)> print;
    //! The keyboard modifiers held now.
    std::function<Qt::KeyboardModifiers()> modifiers;
    //! Ends the process at once with the code (the logs are flushed first).
    //! A test's replacement returns; callers stop what they did then.
    std::function<void(int code)> endProcess;
};

//! The seams in force; the desktop's own until a test replaces them.
ShellSeams& Seams();
//! Puts the desktop's own seams back.
void ResetSeams();

//! A file filter written "text|patterns|text|patterns" (patterns separated
//! by ";") as a Qt dialog filter.
QString DialogFilter(const std::string& filter);
