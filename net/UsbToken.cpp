/*
 * Binds the token library's entries by name and runs the token operations between a login and a
 * logout. Every login presents what USBSetLogin stored last, so that call comes first. Library
 * codes pass through USBCheck, which logs out and throws on failure, so the lines after it run
 * only on success. EachFile closes its session before handing a file number on, which leaves the
 * visitor free to log in for its own reading, measuring or deleting.
 */
#include "net/UsbToken.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/IoFile.h"
#include "net/SslClient.h"
#include "platform/CodePage.h"

namespace {

// The hourglass while a token walk runs, the normal cursor on every way out.
class WaitCursor {
public:
    WaitCursor() { SetWaitCursor(); }
    ~WaitCursor() { SetNormalCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};


// The cast lets a negative code print as its unsigned pattern: -1 gives FFFFFFFF, which fits the
// buffer.
std::string Hex(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(code));
    return text;
}

std::string Cp1251(std::string_view utf8) { return FromUtf8(CodePage::Win1251, utf8); }

}  // namespace

// ---- the binding

IKeyDLL::IKeyDLL(const std::string& library) {
    // It throws and so never returns: a constructed object has every entry bound, except perhaps
    // MSetModule.
    auto fail = [](const std::string& what, int error) -> void {
        throw Exception("IKeyDLL: " + std::to_string(error) + ": " + what);
    };
    if (!library_.Open(library)) fail("LoadLibrary #", library_.ErrorNumber());
    // The slot's declared type picks the function type to load. `name` is what gets looked up;
    // `shown` only goes into the message.
    auto bind = [&](auto& slot, const char* name, const char* shown) {
        slot = library_.Function<std::remove_reference_t<decltype(slot)>>(name);
        if (!slot) fail(std::string("GetProcAddress _") + shown + " #", library_.ErrorNumber());
    };
    bind(MVer, "MVer", "MVer");
    bind(MCreateFile, "MCreateFile", "MCreateFile");
    bind(MWriteFile, "MWriteFile", "MWriteFile");
    bind(MReadFile, "MReadFile", "MReadFile");
    bind(MDeleteFile, "MDeleteFile", "MDeleteFile");
    bind(MLogin, "MLogin", "MLogin");
    bind(MLoginMaster, "MLoginMaster", "MLoginMaster");
    bind(MChangeDir, "MChangeDir", "MChangeDir");
    bind(MLogout, "MLogout", "MLogout");
    bind(MSetNewPass, "MSetNewPass", "MSetNewPass");
    bind(MSetNewPassMaster, "MSetNewPassMaster", "MSetNewPassMaster");
    bind(MGetLastError, "MGetLastError", "MGetLastError");
    // The message of this one has always named it so.
    bind(MFileLength, "MFileLength", "MMFileLength");
    bind(MFindFile, "MFindFile", "MFindFile");
    bind(MUnblockPass, "MUnblockPass", "MUnblockPass");
    bind(MOpen, "MOpen", "MOpen");
    bind(MVerify, "MVerify", "MVerify");
    bind(MFindFile2, "MFindFile", "MFindFile");
    // Not checked, since the entry may be absent; SetModule tests the pointer before calling it.
    MSetModule = library_.Function<IdllSetModule>("MSetModule");
}

// ---- the token operations

TUsbToken::TUsbToken(IKeyDLL& dll, Config config) : dll_(dll), config_(std::move(config)) {
    SetModule(config_.modulePath);
    // The handler holds `this` and calls through dll_, so the library object must outlive the
    // token.
    SetUsbLogoutHandler([this] { dll_.MLogout(); });
}

TUsbToken::~TUsbToken() {
    // Taken back first, or a later USB exception would call into a destroyed object.
    SetUsbLogoutHandler({});
    Wipe(password_);
    Wipe(config_.factoryAdminPassword);
    Wipe(config_.passThrough);
}

void TUsbToken::SetFactoryAdminPassword(const std::string& password) {
    // The old bytes are wiped before the assignment can overwrite part of them or free their
    // buffer. The argument must not be the reference FactoryAdminPassword returns, as the wipe
    // would empty it before the copy.
    Wipe(config_.factoryAdminPassword);
    config_.factoryAdminPassword = password;
}

void TUsbToken::SetModule(const std::string& path) {
    if (dll_.MSetModule && !path.empty()) dll_.MSetModule(path.c_str());
}

void TUsbToken::Wipe(std::string& secret) {
    // clear() alone leaves the bytes in the buffer, and a plain memset before it could be
    // optimized away.
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

std::string TUsbToken::USBPassword(std::string_view cp1251) const {
    // Without the tests for empty, an unset password in the settings would match an empty typed
    // one and let it through underived.
    if ((!config_.factoryAdminPassword.empty() && cp1251 == config_.factoryAdminPassword) ||
        (!config_.passThrough.empty() && cp1251 == config_.passThrough))
        return std::string(cp1251);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(cp1251.data(), cp1251.size(), digest, &n, EVP_sha1(), nullptr) || n != 20)
        throw USBException("USBPassword: SHA-1");
    // No zero byte may reach the token library, which once took C texts.
    std::string derived(reinterpret_cast<const char*>(digest), n);
    OPENSSL_cleanse(digest, sizeof digest);
    // Replacing keeps the length: a digest that begins 12 00 AB 00 gives the four bytes 12 20 AB
    // 20.
    for (char& c : derived)
        if (c == '\0') c = ' ';
    return derived;
}

void TUsbToken::USBSetLogin(std::string_view password, bool admin) {
    std::string bytes = Cp1251(password);
    Wipe(password_);
    admin_ = admin;
    // The administrator password is kept underived, and the calls pass its full length.
    if (admin) {
        password_ = std::move(bytes);
        return;
    }
    std::string derived = USBPassword(bytes);
    // Cut to four bytes because the user-mode calls pass a fixed length of 4.
    password_ = derived.substr(0, 4);
    Wipe(derived);
    Wipe(bytes);
}

void TUsbToken::USBCheck(int code, const std::string& text) {
    if (code == 0) return;
    USBLogout();
    std::string message = text;
    // The callers' texts already explain codes 4 (wrong password) and 6 (token not inserted).
    // Others get the number on a second line: 21 shows as 0x15.
    if (code != 4 && code != 6) message += "\r\n0x" + Hex(code);
    throw USBException(message);
}

void TUsbToken::USBLogin() {
    int code = dll_.MOpen(1);
    // USBCheck throws here, so the password is not presented to a token that did not open.
    if (code != 0)
        USBCheck(code, std::string("Нет доступа в iKey!") + (code == 6 ? "\r\nУбедитесь что токен вставлен!" : ""));
    code = admin_ ? dll_.MVerify(1, static_cast<int>(password_.size()), password_.data())
                  : dll_.MVerify(0, 4, password_.data());
    if (code != 0) USBCheck(code, std::string("Нет доступа в iKey!") + (code == 4 ? "\r\nНеверный пароль!" : ""));
}

// Only code 21, token in use, is worth another try, after a logout. Success returns at once and
// any other code ends the loop, so the code is nonzero at the final USBCheck and the method
// returns only when logged in.
void TUsbToken::USBLoginRetry() {
    int code = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        code = admin_ ? dll_.MLoginMaster(static_cast<int>(password_.size()), password_.data())
                      : dll_.MLogin(4, password_.data());
        if (code == 0) return;
        if (code != 21) break;
        USBLogout();
    }
    std::string text = "Нет доступа к IKey: ";
    if (code == 4) text += "Неверный пароль: ";
    if (code == 21) text += "Уже используется: ";
    USBCheck(code, text);
}

void TUsbToken::USBLogout() { dll_.MLogout(); }

// The library's answer is passed on unchecked: USBLoadFile takes 0 as nothing to copy, and
// ReadImage refuses a negative length.
int TUsbToken::USBFileLength(int number) {
    USBLogin();
    const int length = dll_.MFileLength(number);
    USBLogout();
    return length;
}

// The walk ends at file number 0, when the visitor returns false, or after `limit` indexes; a
// negative limit means no bound. The deleting visitors return false after a deletion, so the walk
// does not go on over a changed list.
template <class Visit>
void TUsbToken::EachFile(Visit&& visit, int limit) {
    for (int i = 0; limit < 0 || i < limit; ++i) {
        USBLogin();
        const int number = dll_.MFindFile(i);
        USBLogout();
        if (number == 0) return;
        if (!visit(number)) return;
    }
}

int TUsbToken::USBNewFileId(bool key) {
    if (KeysStore != 1) return -1;
    // One above the highest of the kind, over every file: a number taken
    // already would fail to be created.
    int highest = 0;
    EachFile([&](int number) {
        // The comparison picks the kind: numbers below 257 are keys, the rest certificates. With
        // files 1, 3 and 257 a new key gets 4 and a new certificate 258; the gap at 2 is not
        // filled.
        if ((number < FirstCertFile) == key && number > highest) highest = number;
        return true;
    });
    if (highest == 0) return key ? FirstKeyFile : FirstCertFile;
    return highest + 1;
}

void TUsbToken::ReadImage(iofile& image, int number, int length, const std::string& name) {
    // A negative length is caught before the conversion to size_t would turn it into a huge one.
    if (length < 0 || std::size_t(length) > iofile::MaxLength)
        throw IOFileException("iofile.fromToken: File too big: " + std::to_string(number));
    WaitCursor wait;
    USBLogin();
    std::string bytes(std::size_t(length), '\0');
    // A failed read throws before the image is given its name or data.
    USBCheck(dll_.MReadFile(number, 0, length, bytes.data()), "ReadFile");
    USBLogout();
    image.SetName(name);
    image.SetData(std::move(bytes));
}

void TUsbToken::WriteImage(iofile& image, int number, const std::string& caCertFileName) {
    WaitCursor wait;
    // The header goes in before the length and data are taken, so the token file is created large
    // enough for both.
    image.putHeader(caCertFileName, image.Name());
    USBLogin();
    const std::string_view data = image.Data();
    USBCheck(dll_.MCreateFile(number, image.Length()), "CreateFile");
    USBCheck(dll_.MWriteFile(number, 0, image.Length(), data.data()), "WriteFile");
    USBLogout();
}

int TUsbToken::USBLoadFile(int number, const std::string& folder, const std::string& name) {
    const int length = USBFileLength(number);
    if (length == 0) return 0;
    iofile image;
    ReadImage(image, number, length, name);
    image.setFolder(folder);
    image.save();
    return length;
}

void TUsbToken::USBLoadAllFiles(const std::string& folder) {
    if (KeysStore != 1) return;
    WaitCursor wait;
    EachFile([&](int number) {
        char name[16];
        // Leading zeros make name order follow number order: 1 becomes 0001 and 257 becomes 0101.
        // LoadTokenKeys relies on this for the newest file to win.
        std::snprintf(name, sizeof name, "%04X", static_cast<unsigned>(number));
        USBLoadFile(number, folder, name);
        return true;
    });
}

bool TUsbToken::USBSetNewUserPass(std::string_view newPassword, bool admin) {
    try {
        USBLogin();
        std::string bytes = Cp1251(newPassword);
        std::string derived = USBPassword(bytes);
        std::string pin = derived.substr(0, 4);
        Wipe(derived);
        Wipe(bytes);
        // With `admin` the stored administrator password authorizes the new PIN; otherwise the old
        // user PIN does.
        const int code = admin ? dll_.MUnblockPass(4, pin.data(), static_cast<int>(password_.size()), password_.data())
                               : dll_.MSetNewPass(4, pin.data(), 4, password_.data());
        // Wiped here because USBCheck throws on this code and would skip the wipe below.
        if (code != 0) Wipe(pin);
        USBCheck(code, "SetNewPass");
        // In user mode the stored password must follow the token, or the next login would present
        // the old PIN. In administrator mode it is still the administrator's and stays.
        if (!admin) {
            Wipe(password_);
            password_ = std::move(pin);
        }
        Wipe(pin);
        // The system log is kept and shown: the PIN never goes there.
        WriteLog("USBSetNewUserPass: changed: ****");
        MsgBox(Lang("Был изменен пользовательский пароль IKey", "User IKey password has been changed"),
               Lang("Сообщение", "Message"));
        USBLogout();
        return true;
    } catch (const Exception& e) {
        // A refused login lands here too: the user sees the message and the caller gets false, not
        // the exception.
        SslErrorBox(e.Message(), "Не удалось поменять пароль пользователя IKey", "Error while changing IKey user password",
                    true);
        USBLogout();
        return false;
    }
}

// The caller must have logged in. The session is closed either way, by USBCheck on failure.
void TUsbToken::DeleteFile(int number, const char* step) {
    USBCheck(dll_.MDeleteFile(number), step);
    USBLogout();
}

void TUsbToken::USBDeletePKCS8ifNeeded(const std::string& nick, const std::string& caCertFileName) {
    if (KeysStore != 1) return;
    WaitCursor wait;
    EachFile([&](int number) {
        iofile image;
        // The length is measured in a session of its own, which has ended before ReadImage opens
        // another.
        ReadImage(image, number, USBFileLength(number), std::to_string(number));
        auto [key, value] = image.takeHeader();
        // The suffix is dropped so that "abc.p8" and "abc" both match the nick abc; a bare ".p8"
        // is left whole.
        if (value.size() > 3 && value.compare(value.size() - 3, 3, ".p8") == 0) value.resize(value.size() - 3);
        if (key != caCertFileName || value != nick) return true;
        USBLogin();
        DeleteFile(number, "Delete p8 file");
        WriteLog("USBDeletePKCS8ifNeeded: deleted: " + nick);
        return false;
    });
}

void TUsbToken::USBDeleteCERTifNeeded(const std::string& name, const std::string& caCertFileName, bool renewal) {
    if (KeysStore != 1) return;
    WaitCursor wait;
    EachFile(
        [&](int number) {
            iofile image;
            ReadImage(image, number, USBFileLength(number), std::to_string(number));
            const auto [key, value] = image.takeHeader();
            // The certificate is the file with the CA's name in both header fields. `name` serves
            // only the log line.
            if (key != caCertFileName || value != caCertFileName) return true;
            if (renewal) USBLoginRetry();
            else USBLogin();
            DeleteFile(number, "Delete ca file");
            WriteLog("USBDeleteCERTifNeeded: deleted: " + name);
            return false;
        },
        renewal ? 10 : -1);
}
