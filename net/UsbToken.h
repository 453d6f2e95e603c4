#pragma once
// The USB token: the binding of the token library (IKeyDLL, libIdll.so,
// loaded by name at start-up and bound function by function) and the token
// operations the rest of the program uses (TUsbToken): logins with a
// password derived from the user's, finding, measuring, reading, deleting
// and numbering token files, copying them to a folder, and changing the
// token's user password. Every operation logs in and out around its own
// library calls, so no token session stays open between operations.
//
// Passwords are taken as the user typed them (UTF-8) and used as their
// Windows-1251 bytes, as existing tokens hold them; they are kept only in
// the object and wiped when replaced, and never logged.
#include <string>
#include <string_view>
#include <utility>

#include "platform/DynLib.h"
#include "platform/token/Idll.h"

class iofile;

class IKeyDLL {
public:
    //! The name the program loads the library by.
    static constexpr const char* LibraryName = "libIdll.so";

    //! Loads the library and binds the 18 entries in order; raises Exception
    //! "IKeyDLL: <errno>: LoadLibrary #" or "... GetProcAddress _<name> #".
    explicit IKeyDLL(const std::string& library = LibraryName);
    IKeyDLL(const IKeyDLL&) = delete;
    IKeyDLL& operator=(const IKeyDLL&) = delete;

    IdllVer MVer = nullptr;
    IdllCreateFile MCreateFile = nullptr;
    IdllWriteFile MWriteFile = nullptr;
    IdllReadFile MReadFile = nullptr;
    IdllDeleteFile MDeleteFile = nullptr;
    IdllLogin MLogin = nullptr;
    IdllLogin MLoginMaster = nullptr;
    IdllChangeDir MChangeDir = nullptr;
    IdllLogout MLogout = nullptr;
    IdllSetNewPass MSetNewPass = nullptr;
    IdllSetNewPass MSetNewPassMaster = nullptr;
    IdllGetLastError MGetLastError = nullptr;
    IdllFileLength MFileLength = nullptr;
    IdllFindFile MFindFile = nullptr;
    IdllSetNewPass MUnblockPass = nullptr;
    IdllOpen MOpen = nullptr;
    IdllVerify MVerify = nullptr;
    IdllFindFile MFindFile2 = nullptr;
    //! Where the library finds the PKCS#11 module: ours has it; a library
    //! without it drives its own token.
    IdllSetModule MSetModule = nullptr;

private:
    DynamicLibrary library_;
};

//! The first token key file number and the first certificate file number.
inline constexpr int FirstKeyFile = 1;
inline constexpr int FirstCertFile = 257;

class TUsbToken {
public:
    struct Config {
        //! The PKCS#11 module the token library drives (empty: its own).
        std::string modulePath;
        //! Passwords used unchanged as the token password (Windows-1251
        //! bytes): the token's factory administrator password and the
        //! program's own pass-through value. Empty: none.
        std::string factoryAdminPassword;
        std::string passThrough;
    };

    //! Installs the token logout that the USB exception performs.
    TUsbToken(IKeyDLL& dll, Config config);
    ~TUsbToken();
    TUsbToken(const TUsbToken&) = delete;
    TUsbToken& operator=(const TUsbToken&) = delete;

    //! The derived text of a password's Windows-1251 bytes: the password
    //! itself when it is a pass-through one, else SHA-1 with every zero byte
    //! made a blank.
    std::string USBPassword(std::string_view cp1251) const;
    //! Stores the mode and the token password: the typed one in
    //! administrator mode, else the first four bytes of the derived text.
    void USBSetLogin(std::string_view password, bool admin);
    //! Opens the token and presents the stored password.
    void USBLogin();
    //! Logs in with up to 10 tries.
    void USBLoginRetry();
    void USBLogout();
    //! Raises USBException for a code other than 0 (after logging out).
    void USBCheck(int code, const std::string& text);
    int USBFileLength(int number);
    //! A number for a new key or certificate file: one above the highest of
    //! its kind; -1 when the keys are not kept on the token.
    int USBNewFileId(bool key);
    //! Copies a token file, header included, into folder + name; its length.
    int USBLoadFile(int number, const std::string& folder, const std::string& name);
    //! Copies every token file into the folder under its number ("%04X").
    void USBLoadAllFiles(const std::string& folder);
    //! Changes the token's user password; shows how it went. True when the
    //! token took the new password.
    bool USBSetNewUserPass(std::string_view newPassword, bool admin);
    //! Deletes the nick's private key from the token.
    void USBDeletePKCS8ifNeeded(const std::string& nick, const std::string& caCertFileName);
    //! Deletes the CA certificate from the token; `renewal` is the form used
    //! when the user's own keys are renewed (retried logins, the first ten files).
    void USBDeleteCERTifNeeded(const std::string& name, const std::string& caCertFileName, bool renewal = false);

    //! Stores an image as token file n behind the header (caCertFileName, its name).
    void WriteImage(iofile& image, int number, const std::string& caCertFileName);
    //! An image of token file n of that length, under a name.
    void ReadImage(iofile& image, int number, int length, const std::string& name);

    bool Admin() const { return admin_; }
    //! The token's factory administrator password; empty when not configured.
    const std::string& FactoryAdminPassword() const { return config_.factoryAdminPassword; }
    //! The factory administrator password from the settings.
    void SetFactoryAdminPassword(const std::string& password);
    //! The PKCS#11 module the library drives; it takes one before its first
    //! login, later ones change nothing.
    void SetModule(const std::string& path);

private:
    //! The numbers of the token's files in order, each found between a login and a logout.
    template <class Visit>
    void EachFile(Visit&& visit, int limit = -1);
    void DeleteFile(int number, const char* step);
    static void Wipe(std::string& secret);

    IKeyDLL& dll_;
    Config config_;
    bool admin_ = false;
    std::string password_;  // the token password, Windows-1251 bytes
};
