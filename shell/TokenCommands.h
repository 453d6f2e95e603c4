#pragma once
// Where the keys are kept (the "Store keys" radio items: on disk or on the
// USB token) and the token login of the login dialog.
class TMainForm;
class TUsbToken;
struct MainFormSettings;

//! Registers "MISSLDiskette" and "MISSLIKEY" and the login dialog's token login.
void RegisterTokenCommands(TMainForm& main, TUsbToken& token, const MainFormSettings& options);
