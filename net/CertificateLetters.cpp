#include "net/CertificateLetters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <openssl/x509.h>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "net/ConnectionControl.h"
#include "net/Letter.h"
#include "net/IoFile.h"
#include "net/KeyFiles.h"
#include "net/SignWrappers.h"
#include "net/Protocol.h"
#include "net/TokenKeys.h"
#include "net/UsbToken.h"
#include "platform/Paths.h"

namespace {

constexpr int KeyInfoOper = 30;
constexpr std::uint8_t CertificateRequestFile = 6;
constexpr std::uint8_t CaCertificateFile = 8;
constexpr std::uint8_t UserCertificateFile = 10;
constexpr std::int32_t CertificateFound = 2;
// A certificate is a few kilobytes; an image beyond the signing buffer is
// no certificate of ours.
constexpr std::int32_t MaxImage = 160500;


struct Image {
    std::string sent;  //!< the name as the server sent it, for the log and the boxes
    std::string name;  //!< the name it is stored under; empty when the sent one can be no file
    std::string bytes;
};

// A file image from the server: its folder text (never used to place the
// file), its name, and the bytes, checked against the room first. The
// name is checked as every server file's is; whether a refused name ends
// anything is the caller's to say.
Image ReadImage(TLetter& letter, const char* what) {
    TPacket& p = letter.Packet();
    p.GetText();
    Image image;
    image.sent = p.GetText();
    image.name = LocalFileName(image.sent);
    const std::int32_t n = p.GetLong();
    if (n < 0 || n > MaxImage) throw IOFileException(std::string(what) + ": file too big: " + ShownFileName(image.sent));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    p.GetBlob(bytes, n);
    image.bytes.assign(bytes.begin(), bytes.end());
    return image;
}

// An image whose name can be no local file is refused, in words the
// user's box can show.
void RefuseBadName(const Image& image, const char* what) {
    if (!image.name.empty()) return;
    WriteLog(std::string(what) + ": a certificate is refused for its name: \"" + ShownFileName(image.sent) + "\"");
    throw IOFileException(Lang("сервер прислал его под недопустимым именем \"",
                               "the server sent it under a name that is not allowed: \"") +
                          ShownFileName(image.sent) + "\"");
}

// A name the key files use: a bare file name, one the file system takes as
// it is, that a line break cannot split. (A blank is refused only where the
// name marks the token's files.)
bool UsableCertificateName(const std::string& name) {
    return !name.empty() && LocalFileName(name) == name && name.find_first_of("\r\n") == std::string::npos;
}

void Save(const std::string& folder, const Image& image) {
    // What the file system says is the user's to hear: a folder that
    // cannot be written, a full disk. A folder whose parent is missing
    // too (a data folder that could not be filled at start) would only say
    // "no such file": the nearest folder above that is there says whether
    // it can be written.
    int error = 0;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) error = errno;
    for (std::string above = folder; error == ENOENT;) {
        while (!above.empty() && above.back() == '/') above.pop_back();
        const std::size_t slash = above.rfind('/');
        if (slash == std::string::npos || slash == 0) break;
        above.resize(slash);
        if (::access(above.c_str(), W_OK) == 0) break;
        if (errno != ENOENT) error = errno;
    }
    if (WriteFileAtomically(folder + image.name, image.bytes)) return;
    if (error == 0) error = errno;
    throw IOFileException("Can't save " + folder + image.name + ": " + std::strerror(error));
}

}  // namespace

void ProcInGetActPassword(TLetter& letter, KeyState& keys) {
    TPacket& p = letter.Packet();
    keys.isBeginKeysInfo = static_cast<std::uint8_t>(p.GetChar());
    const std::string ca = p.GetText();
    const std::string ts = p.GetText();
    WriteLog("ProcInGetActPassword: isBeginKeysInfo  = " + std::to_string(keys.isBeginKeysInfo));
    WriteLog("ProcInGetActPassword: ca_cert_filename = " + ca);
    WriteLog("ProcInGetActPassword: ts_cert_filename = " + ts);
    // Both become file names (and the CA's the token files' header key).
    keys.ca_cert_filename = UsableCertificateName(ca) ? ca : std::string();
    keys.ts_cert_filename = UsableCertificateName(ts) ? ts : std::string();
    if (keys.ca_cert_filename != ca || keys.ts_cert_filename != ts)
        WriteLog("ProcInGetActPassword: a certificate name that is no bare file name is refused");
}

namespace {

// The CA's certificate on the token, in place of an older one. The token's
// login is the one the key form proved: the administrator's for a new
// client's token; for own keys the user's, changed to the new password when
// the form changed the token's user password to it.
void StoreOnToken(TUsbToken& token, KeyState& keys, const Image& image) {
    const bool renewal = !keys.ForAnotherUser;
    if (renewal && !keys.NewKeyPassword.view().empty()) token.USBSetLogin(keys.NewKeyPassword.view(), false);
    keys.NewKeyPassword.clear();
    token.USBDeleteCERTifNeeded(image.name, keys.ca_cert_filename, renewal);
    const int number = token.USBNewFileId(false);
    iofile file;
    file.SetName(image.name);
    file.SetData(image.bytes);
    token.WriteImage(file, number, keys.ca_cert_filename);
}

}  // namespace

void SendCertificateRequest(TProtocol& protocol, KeyState& keys, const std::string& folder, const std::string& name,
                            std::string_view request) {
    TLetter(protocol).SendFile(CertificateRequestFile, folder, name, request);
    keys.CaCertificateAwaited = true;
    keys.CaCertificateSession = protocol.State().SessionId;
}

void ProcInCACert(TLetter& letter, TProtocol& protocol, KeyState& keys, ICertificateLettersUi& ui) {
    // The CA's certificate decides which servers every later TLS login
    // trusts: only the answer to this login's certificate request may
    // replace it, once.
    const TSessionState& session = protocol.State();
    if (!keys.CaCertificateAwaited || !session.LoggedIn || session.SessionId != keys.CaCertificateSession) {
        // A request of an earlier login is answered on no later one.
        keys.CaCertificateAwaited = false;
        WriteLog("ProcInCACert: a CA certificate nobody asked for is dropped");
        MsgBox(Lang("Сервер прислал сертификат центра (CA), который терминал не запрашивал; он не сохранен.",
                    "The server sent a CA certificate the terminal did not ask for; it is not stored."),
               Lang("Сообщение", "Message"));
        return;
    }
    keys.CaCertificateAwaited = false;
    bool stored = false;
    try {
        // Nothing of the image ends the session: a bad one is a store that failed.
        Image image = ReadImage(letter, "ProcInCACert");
        // What replaces the trust anchor must be a certificate; until one
        // comes, the one kept stays.
        std::string why;
        if (!ReadCertificate(image.bytes, &why)) {
            WriteLog("ProcInCACert: the CA image " + ShownFileName(image.sent) + " is no certificate: " + why);
            throw IOFileException(Lang("присланное сервером не является сертификатом; прежний сертификат центра оставлен",
                                       "what the server sent is no certificate; the CA certificate kept is left as it was"));
        }
        if (!keys.ca_cert_filename.empty() && image.sent != keys.ca_cert_filename)
            WriteLog("ProcInCACert: the CA image " + ShownFileName(image.sent) + " is stored as " + keys.ca_cert_filename);
        // The name the key information gave wins; only without one does
        // the server's name become a file name.
        if (keys.ca_cert_filename.empty())
            RefuseBadName(image, "ProcInCACert");
        else
            image.name = keys.ca_cert_filename;
        if (KeysStore == 1) {
            // Refused before anything on the token is touched.
            if (SplitsTokenHeader(keys.ca_cert_filename))
                throw IOFileException(Lang("имя сертификата центра (CA) \"", "the CA certificate's name \"") +
                                      keys.ca_cert_filename +
                                      Lang("\" содержит пробел: файлы USB - ключа им не помечаются",
                                           "\" holds a blank: the USB key's files cannot be marked with it"));
            TUsbToken* token = ui.Token();
            if (!token) throw USBException("No USB token library to store the CA certificate on");
            StoreOnToken(*token, keys, image);
        } else {
            Save(DISK_DIR + "ca/", image);
            // The request was certified: the key it replaced is no longer
            // needed to log in.
            if (!keys.sNewKeysOwnerNick.empty()) DropKeyBackup(KeyFolder() + keys.sNewKeysOwnerNick + ".p8");
        }
        stored = true;
    } catch (const Exception& e) {
        MsgBox(std::string(Lang("Не удалось сохранить сертификат центра (CA): ", "Cannot store CA certificate: ")) + e.what(),
               Lang("Сообщение", "Message"));
    }
    // A failed store goes on as a stored one would, so that the login still
    // completes, but it never says the certificate was stored.
    bool formOpen = false;
    if (stored)
        formOpen = ui.KeyFormLine(Str(575));
    else
        formOpen = ui.KeyFormLine(Lang("Не удалось сохранить сертификат центра (CA)", "Cannot store CA certificate"));
    if (keys.ForAnotherUser || keys.KeepRunningAfterPasswordChange) {
        SetNormalCursor();
        if (formOpen) {
            ui.KeyFormLine("");
            ui.KeyFormLine(Lang("Операция завершена, можно закрыть окно протокола.",
                             "Operation finished, may close protocol window."));
        }
        MsgBox(Lang("Операция завершена.", "Operation finished."));
        return;
    }
    if (formOpen) {
        ui.KeyFormLine("");
        ui.KeyFormLine("Идет завершение операции..");
    }
    SetWaitCursor();
    ui.PostRegistered();
}

void GetCert(TProtocol& protocol, KeyState& keys, const std::string& nick, const std::string& signTime) {
    WriteLog("GetCert: usernick = " + nick + ", signtime = " + signTime);
    // A sign time is a date and a time with one blank between them; one
    // without (a damaged footer) is an error nothing is sent for, and one
    // the letter cannot carry is refused by the letter's text field.
    std::string wire = signTime;
    const std::size_t blank = wire.find(' ');
    if (blank == std::string::npos)
        throw Exception("Text index out of bounds: no blank in the sign time \"" + signTime + "\"");
    wire[blank] = '-';
    keys.AnsweredCertificate.clear();
    TLetter letter(protocol);
    letter.GetCertificate(nick, wire);
    ++keys.CertificatesAsked;
    keys.AskedNick = nick;
}

namespace {

// The server's answer for the exchange's signer is held as the trading
// server's certificate only when the TLS session's server presented that
// very certificate: a certificate that came in clear, or one that is not
// the session's, would otherwise decide who the next server may be.
void HoldServerCertificate(KeyState& keys, ICertificateLettersUi& ui, const std::string& pem) {
    if (!keys.ServerCertificate.empty()) return;
    const std::string session = ui.SessionServerCertificate();
    if (session.empty()) return;
    const X509Ptr answered = ReadCertificate(pem);
    const X509Ptr presented = ReadCertificate(session);
    if (answered && presented && X509_cmp(answered.get(), presented.get()) == 0) {
        keys.ServerCertificate = session;
        WriteLog("The trading server's certificate is held: later SSL sessions accept only it");
    } else {
        WriteLog("The exchange's signing certificate is not the SSL server's certificate: it is not held");
    }
}

}  // namespace

void InGetCert(TLetter& letter, TProtocol& protocol, KeyState& keys, ICertificateLettersUi& ui) {
    const std::int32_t status = letter.Packet().GetLong();
    const bool loggedIn = protocol.State().LoggedIn;
    if (!loggedIn) {
        // Only an SSL login that asked for the user's certificate waits for one.
        if (protocol.State().SessionKind != 10) {
            WriteLog("InGetCert: a certificate nobody asked for is ignored");
            return;
        }
        if (status != CertificateFound) {
            WriteLog("InGetCert: no certificate, status " + std::to_string(status));
            return;
        }
        // The login cannot go on without the user's own certificate; one
        // that cannot be stored (the data folder cannot be written, the
        // disk is full) would fail every attempt the same way: the user
        // hears why, and nothing reconnects by itself.
        try {
            const Image image = ReadImage(letter, "InGetCert");
            RefuseBadName(image, "InGetCert");
            Save(DataFolderPath(DF_ProtocolSsl), image);
        } catch (const Exception& e) {
            WriteLog("InGetCert: the user's certificate is not stored: " + e.Message());
            protocol.Transport().LoginCannotGoOn(
                Lang("Не удалось сохранить сертификат пользователя, присланный сервером для входа: ",
                     "The user's certificate the server sent for the login cannot be stored: ") +
                e.Message() +
                Lang(".\nВход по SSL невозможен, пока в папку данных программы нельзя записать файлы "
                     "(проверьте права на нее и место на диске).",
                     ".\nNo SSL login is possible while files cannot be written into the program's data folder "
                     "(check its permissions and the room on the disk)."));
            return;
        }
        ui.CreateSSLSession();
        return;
    }
    ++keys.CertificatesAnswered;
    const bool awaited = keys.CertificatesAnswered == keys.CertificatesAsked;
    std::string saved;
    std::string pem;
    std::string failure;
    if (status == CertificateFound) {
        // A certificate that cannot be stored is no certificate: the check
        // that waits for it ends without one, and the session goes on.
        try {
            const Image image = ReadImage(letter, "InGetCert");
            const std::string folder = DataFolderPath(DF_ProtocolSsl);
            RefuseBadName(image, "InGetCert");
            Save(folder, image);
            WriteLog("InGetCert: recieved: " + image.name);
            saved = folder + image.name;
            pem = image.bytes;
        } catch (const Exception& e) {
            WriteLog("InGetCert: the certificate is not stored: " + e.Message());
            failure = e.Message();
        }
    }
    if (!awaited) {
        WriteLog("InGetCert: a late answer to an earlier request is not used");
        return;
    }
    if (!pem.empty() && !keys.AskedNick.empty() && keys.AskedNick == ServerSignerNick(keys))
        HoldServerCertificate(keys, ui, pem);
    keys.AnsweredCertificate = saved;
    ui.CloseCertificateForm();
    // The user asked for it (a signature check waits): he hears why it failed.
    if (!failure.empty())
        MsgBox(Lang("Не удалось сохранить сертификат пользователя: ", "Cannot store the user's certificate: ") + failure,
               Lang("Сообщение", "Message"));
}

void CreateUserSSLSession(ConnectionControl& control, KeyState& keys) {
    // The key is opened with the session's password: when the password is
    // dropped (a logout, a refused login, a key it did not open), the key
    // goes too, and OpenSSL clears it as it frees it.
    control.SetCredentialsDropped([&keys] { keys.UserSigner.forgetPrivateKey(); });
    control.CreateSSLSession(keys.ca_cert_filename, keys.isBeginKeysInfo == 1,
                             [&keys](EVP_PKEY* key) { keys.UserSigner.setupPrivateKey(key); }, keys.ServerCertificate);
}

void InstallCertificateLetters(TProtocol& protocol, KeyState& keys, ICertificateLettersUi& ui) {
    protocol.SetLetterHandler(KeyInfoOper, [&keys](TLetter& letter) { ProcInGetActPassword(letter, keys); });
    protocol.SetFileHandler(CaCertificateFile,
                            [&protocol, &keys, &ui](TLetter& letter) { ProcInCACert(letter, protocol, keys, ui); });
    protocol.SetFileHandler(UserCertificateFile, [&protocol, &keys, &ui](TLetter& letter) {
        InGetCert(letter, protocol, keys, ui);
    });
}
