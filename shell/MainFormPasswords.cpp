// The main window's own password change.
#include "core/Common.h"
#include "core/Str.h"
#include "shell/MainForm.h"
#include "shell/PasswordEngine.h"

void TMainForm::MIChangepasswordClick() {
    const char* question = Lang("После смены пароля будет необходимо выйти из программы.\nМенять пароль?",
                                "You must restart program after changing password\nChange password?");
    if (MsgBox(question, "", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    try {
        engine_.passwords.ChangeOwnPassword();
    } catch (const std::exception& e) {
        // Nothing is shown, as before; the system log keeps why nothing happened.
        WriteLog(std::string("Смена пароля не выполнена: ") + e.what());
    }
}
