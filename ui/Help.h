#pragma once
// The program's help: an HTML page shipped beside the program, opened in the
// desktop's browser at the topic of a help context. A page the desktop
// cannot open (it has no browser) says so in a box, with the file to open
// by hand.
#include <functional>

#include <QUrl>

class QAbstractButton;

//! The page of the help, at the anchor of the context (0: the contents).
QUrl HelpUrl(int context);
//! Opens the help at a context; false (after the box) when it could not.
bool ShowHelp(int context);
//! A form's Help button: each click opens the help at the form's context.
void HelpButton(QAbstractButton& button, int context);

//! What asks the desktop to open a page: true when it could. The desktop's
//! own (QDesktopServices) unless one is set; an empty one puts it back.
using HelpOpener = std::function<bool(const QUrl&)>;
void SetHelpOpener(HelpOpener opener);
