#pragma once
// Small services the whole program calls: the message box that also records
// the message and the answer in the system log, the one-line system-log entry,
// the password digest and the CRC-32 register operations, the screen cursor
// and the USB-token logout that the USB exception performs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Windows message-box flags and answers; the values are the program's own.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

//! Shows a modal message box and returns the Windows code of the button.
class IMessageBoxPresenter {
public:
    virtual ~IMessageBoxPresenter() = default;
    //! Runs the box (a nested loop on the UI thread, never a blocking wait).
    virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

//! Receives the lines of the system log.
class ISystemLog {
public:
    virtual ~ISystemLog() = default;
    //! Appends one numbered line.
    virtual void AddLine(const std::string& text) = 0;
};

// MsgBox shows through the program's presenter, WriteLog writes to its
// system log (TProgramParts::MessageBoxes, SystemLog).

//! Shows a message box (logged with the answer); an empty caption is the
//! "System message" caption in the user's language. The same text while a
//! box with it is open answers 1 at once.
int MsgBox(const std::string& text, const std::string& caption = {}, unsigned flags = MB_OK);

//! The platform's own message box: shown through the same presenter as
//! MsgBox, but neither the text nor the answer goes to the system log.
int AppMsgBox(const std::string& text, const std::string& caption, unsigned flags);

//! One line into the system log.
void WriteLog(const std::string& text);

//! The texts of the message boxes open now, oldest first.
const std::vector<std::string>& OpenMessageBoxes();

//! The name logged for an answer: "\"Ok\"" ... "\"No\"", else "something strange: n".
std::string AnswerName(int code);

// CRC-32 (IEEE 802.3, reflected, as zlib). The caller owns the register.
void Crc32Byte(uint32_t& reg, uint8_t byte);
void Crc32Long(uint32_t& reg, uint32_t value);
//! n bytes; when n is 0, the bytes up to the first zero byte.
void Crc32Buf(uint32_t& reg, const void* bytes, size_t n);
//! The standard CRC-32 of a byte string (register all ones, complemented).
uint32_t Crc32(std::string_view bytes);

//! The two digest words of a password given as its Windows-1251 bytes.
void PasswordDigestBytes(std::string_view cp1251, uint32_t& first, uint32_t& second);
//! The digest of a UTF-8 password. False (words untouched) when the password
//! holds a character that Windows-1251 lacks: the server digests 1251 bytes,
//! so such a password could never match and must be refused, not mangled.
bool PasswordDigest(const std::string& password, uint32_t& first, uint32_t& second);
//! The text shown when PasswordDigest refuses a password.
std::string PasswordCharsetError();

// The screen cursor: the Qt layer installs the handler (true = wait cursor).
void SetCursorHandler(std::function<void(bool wait)> handler);
void SetWaitCursor();
void SetNormalCursor();

// Logging out of the USB token: installed by the token binding.
void SetUsbLogoutHandler(std::function<void()> handler);
void USBLogout();
