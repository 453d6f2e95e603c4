#pragma once
// The token login of the login dialog (where the keys are kept is chosen
// by the Keys menu's commands).
class TMainForm;
class TUsbToken;
struct MainFormSettings;

//! Gives the login dialog its token login.
void RegisterTokenCommands(TMainForm& main, TUsbToken& token, const MainFormSettings& options);
