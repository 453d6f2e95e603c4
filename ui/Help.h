#pragma once
// The program's help: an HTML page shipped beside the program, opened in the
// desktop's browser at the topic of a help context.
#include <QUrl>

class QAbstractButton;

//! The page of the help, at the anchor of the context (0: the contents).
QUrl HelpUrl(int context);
//! Opens the help at a context.
void ShowHelp(int context);
//! A form's Help button: each click opens the help at the form's context.
void HelpButton(QAbstractButton& button, int context);
