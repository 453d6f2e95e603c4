#pragma once
// Qt's own texts (the buttons of message boxes and standard dialogs, the
// context menus of edits) follow the language setting as the program's own
// texts do: Russian from Qt's translations (Debian's qt6-translations-l10n),
// English as Qt has them built in.

//! Installs Qt's Russian translation, or takes it away for English; the
//! windows made afterwards, and the boxes, show the language chosen. False
//! when the Russian translation is not installed (Qt's texts stay English).
bool ApplyQtLanguage(bool russian);
