/*
 * Turns a one-byte notice type received during login into a message box and a follow-up on the
 * connection. Installing registers a handler with the protocol. TLetter::Dispatch looks it up for
 * an oper code its own switch does not list, and the handler reads the type from the letter.
 */
#include "net/LoginNotices.h"

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/ConnectionControl.h"
#include "net/Letter.h"
#include "net/Protocol.h"

namespace {

struct Notice {
    const char* russian;
    const char* english;
};

// The position is the notice type, and the cases in ShowLoginNotice rely on it: reordering entries
// would pair a text with another type's follow-up.
constexpr Notice kNotices[] = {
    {"Вы можете работать только через SSL", "You can work through SSL only"},
    {"Срок действия старого пароля/ключей истек", "Password/keys period of validity is done"},
    {"В данный момент такой пользователь уже работает в системе!", "This user is already login!"},
    {"Попытка использовать неактуальные ключи!", "Your keys deprecated!"},
    {"Ошибка при создании SSL сессии.", "Error while creating SSL session!"},
    {"Неверные данные для регистрации!", "Wrong data for registration!"},
    {"Вы можете работать только через TCP", "You can work through TCP only"},
    {"Извините, Вашей организации заблокирован удаленный доступ.", "Sorry, access denied for your organization."},
    {"Сертификат не найден!\r\nВозможно указан неверный ID пользователя", "Certificate did't found!"},
    {"Извините, учетная запись заблокирована", "Sorry, user account is locked"},
};

}  // namespace

std::string LoginNoticeText(int type) {
    // Ten entries make 9 the last valid type; 10 raises.
    if (type < 0 || type >= static_cast<int>(std::size(kNotices))) throw Exception("Unknown Simple Message Type.");
    const Notice& n = kNotices[type];
    return Lang(n.russian, n.english);
}

void ShowLoginNotice(int type, ConnectionControl& control, IConnectionUi& ui) {
    // Looked up first, so an unknown type raises before the connection is touched.
    const std::string text = LoginNoticeText(type);
    control.LoginAnsweredWithNotice();
    switch (type) {
    case 0:
    case 6:
        MsgBox(text);
        ui.MIConnOptClick();
        break;
    case 2:
        // No connect request and no login dialog while the user reads it.
        control.SetReconnectSuspended(true);
        control.PostConnControl(ConnectionControl::CcDisconnect);
        MsgBox(text);
        // Lifted before the connect is posted, so that request does not meet the suspension.
        control.SetReconnectSuspended(false);
        control.PostConnControl(ConnectionControl::CcConnect);
        break;
    case 5:
        SetNormalCursor();
        MsgBox(text);
        control.PostConnControl(ConnectionControl::CcConnect);
        break;
    case 8:
        MsgBox(text);
        control.MIConnectClick();
        break;
    default:
        MsgBox(text);
        break;
    }
}

void InstallLoginNotices(TProtocol& protocol, ConnectionControl& control, IConnectionUi& ui) {
    // Both are captured by reference and must outlive the installed handler.
    protocol.SetLetterHandler(LoginNoticeOper, [&control, &ui](TLetter& letter) {
        // The cast makes byte 0xFF 255 even where char is signed.
        ShowLoginNotice(static_cast<unsigned char>(letter.Packet().GetChar()), control, ui);
    });
}
