#pragma once
// The rights dialogs rendered to PNG files in a folder (zarq_admin_screens).
#include <QString>

//! A trader's right on a market as root edits it, a firm's new right on an
//! instrument, the choice of an operator's new right's object among the
//! system areas and the choice of an operator as a market's right's owner.
void RenderRightScreens(const QString& folder);
