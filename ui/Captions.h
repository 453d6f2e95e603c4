#pragma once
// The captions of the standard buttons and window controls (OK, Cancel,
// Help, Settings, Print, Exit, Close, Yes, No) follow the language setting
// wherever they stand: a form made with an English "Cancel" shows "Отмена"
// in the Russian interface and the other way round. A form need not know:
// the dialog base captions its buttons through here when they are made and
// again whenever the form is shown or the language changes, and a form of
// its own calls FollowLanguage.
#include <optional>

#include <QString>

class QWidget;

//! The standard buttons and window controls.
enum class StdButton { Ok, Cancel, Help, Settings, Print, Exit, Close, Yes, No };

//! The caption in the language set (LangRus).
QString StdCaption(StdButton button);

//! Which standard button a caption names, in either language and with or
//! without its "&" key mark; none for any other caption.
std::optional<StdButton> StdButtonOf(const QString& caption);

//! The caption in the language set when `caption` is a standard one,
//! otherwise `caption` as given.
QString FollowLanguage(const QString& caption);

//! Every push button of the window (the window itself included) whose
//! caption is a standard one gets it in the language set.
void FollowLanguage(QWidget& window);

//! Keeps the window's standard captions in the language set: at once, each
//! time the window is shown and when the language changes.
void KeepCaptionsInLanguage(QWidget& window);
