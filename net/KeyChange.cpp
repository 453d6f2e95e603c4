#include "net/KeyChange.h"

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Str.h"
#include "market/SecurityDialogs.h"
#include "net/KeyFiles.h"

void FinishKeyChange(KeyState& keys, IKeyChangeHost& host) {
    if (!keys.KeyChangePending) return;
    // The step runs once, whatever happens: the clock keeps ticking in the
    // dialog's loops and would start it again every second.
    keys.KeyChangePending = false;
    TSetPwdCall call;
    call.direct = true;
    call.newPassword.assign(keys.PendingPassword.view());
    keys.PendingPassword.clear();
    TItem* user = host.FindUserByNick(keys.sNewKeysOwnerNick);
    if (!user) {
        WipeString(call.newPassword);
        throw Exception("Change passw: sNewKeysOwnerNick == NULL");
    }
    // The user is told to log in with the new password only once the server
    // has taken it; a refusal is shown by the request itself.
    call.answered = [&keys, &host](bool accepted) {
        if (accepted)
            AfterChangeKeys(keys, host);
        else
            WriteLog("The new password after the key change was not taken by the server");
    };
    const int result = host.SetPassword(*user, call);
    WipeString(call.newPassword);
    if (result != 1) WriteLog("The new password after the key change was not sent");
}

void GenerateKeysForUser(KeyState& keys, IKeyChangeHost& host, const std::string& nick,
                         const std::function<void(const std::string&)>& runForm) {
    keys.ForAnotherUser = true;
    keys.CertRequestSent = false;
    keys.PendingPassword.clear();
    runForm(nick);
    const bool made = keys.CertRequestSent;
    keys.CertRequestSent = false;
    TSetPwdCall call;
    call.direct = true;
    call.newPassword.assign(keys.PendingPassword.view());
    keys.PendingPassword.clear();
    // A form closed before its request went out made no keys to protect:
    // the user keeps the password he had.
    if (!made) {
        WipeString(call.newPassword);
        return;
    }
    TItem* user = host.FindUserByNick(keys.sNewKeysOwnerNick);
    if (!user) {
        WipeString(call.newPassword);
        throw Exception("Change passw: sNewKeysOwnerNick == NULL");
    }
    const int result = host.SetPassword(*user, call);
    WipeString(call.newPassword);
    if (result != 1) WriteLog("The first password of " + keys.sNewKeysOwnerNick + "'s new keys was not sent");
}

void AfterChangeKeys(KeyState& keys, IKeyChangeHost& host) {
    if (!host.WasRegistered()) return;
    if (host.KeyFormOpen()) {
        if (!keys.ForAnotherUser) host.KeyFormLine("Операция завершена.");
        AfterFirstPasswordChange(keys, host);
        return;
    }
    if (host.SessionKind() == 0 && !host.PasswordIsSet()) AfterFirstPasswordChange(keys, host);
}

void AfterFirstPasswordChange(const KeyState& keys, IKeyChangeHost& host) {
    host.SetSessionKind(10);
    SetNormalCursor();
    MsgBox(Lang("Вы изменили пароль входа в торговую систему.\nВам необходимо зайти в систему с новым паролем.",
                "You changed your password. You must login into system again."),
           "");
    if (!keys.KeepRunningAfterPasswordChange) host.EndProgram(0);
}
