#include "net/SessionKeyFiles.h"

#include <cstdio>

#include <openssl/x509.h>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "net/IoFile.h"
#include "net/TokenKeys.h"
#include "platform/Paths.h"

namespace {

// A name that goes into a file name must be one already: a nick or a
// certificate name that changes under BareFileName would reach another file.
// A line break would split the token's header line; on the token the CA
// certificate's name is the header's first word, which a blank would split
// too (on disk nothing splits it).
std::string FileNamePart(const std::string& name, const char* what, const char* splitting) {
    std::string bare = BareFileName(name);
    if (bare.empty() || bare != name || name.find_first_of(splitting) != std::string::npos)
        throw SSLException(std::string("Unusable ") + what + " for a file name: \"" + name + "\"");
    return bare;
}

std::string Folder(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// A key renewal that never finished (its program ended while the old key
// was aside) may have left the old key only as its copy: the user is told
// and may take it back.
void OfferKeptKey(const std::string& keyFile, const std::string& name) {
    const std::string backup = KeyBackupFile(keyFile);
    if (fileExists(keyFile) || !fileExists(backup)) return;
    const std::string text =
        LangRus == 1 ? "Ключевой файл " + name + " отсутствует, но в папке ключей есть копия прежнего ключа " + name +
                           ".bak, сохраненная при создании новых ключей. Восстановить ключ из нее?"
                     : "The key file " + name + " is missing, but the key folder holds the copy of the former key " +
                           name + ".bak, kept when new keys were made. Restore the key from it?";
    if (MsgBox(text, {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (::rename(backup.c_str(), keyFile.c_str()) == 0)
        WriteLog("The key file " + keyFile + " is restored from " + backup);
    else
        WriteLog("The key file " + keyFile + " could not be restored from " + backup);
}

// What a key file is worth for a login whose user certificate the server
// sent: the certificate's key, another key, one the password does not
// open, or no key at all.
enum class KeyWorth { CertificatesKey, OtherKey, NotOpened, Damaged };

KeyWorth Worth(const std::string& keyFile, const SecretBytes& passphrase, X509* certificate) {
    KeyFault fault = KeyFault::None;
    const PKeyPtr key = ReadPrivateKeyFile(keyFile, passphrase, nullptr, &fault);
    if (!key) return fault == KeyFault::WrongPassword ? KeyWorth::NotOpened : KeyWorth::Damaged;
    return X509_check_private_key(certificate, key.get()) == 1 ? KeyWorth::CertificatesKey : KeyWorth::OtherKey;
}

}  // namespace

bool OfferKeptKeyForLogin(const SessionKeyPlaces& places, const std::string& nick, const SecretBytes& passphrase) {
    if (places.onToken || nick.empty() || BareFileName(nick) != nick) return false;
    const std::string keyFile = DiskKeyFile(places, nick), backup = KeyBackupFile(keyFile);
    if (!fileExists(keyFile) || !fileExists(backup)) return false;
    const X509Ptr certificate = ReadCertificateFile(places.sessionFolder + nick + ".cert");
    if (!certificate) return false;
    const KeyWorth key = Worth(keyFile, passphrase, certificate.get());
    if (key == KeyWorth::CertificatesKey) return false;
    // The copy is offered when it is the certificate's key, or when the key
    // cannot be (it is no key, or another one) and the copy may be: it does
    // not open with this password, so it cannot be told. A key and a copy
    // that both refuse the password only say the password was mistyped.
    const KeyWorth kept = Worth(backup, passphrase, certificate.get());
    const bool keptFits = kept == KeyWorth::CertificatesKey;
    if (!keptFits && !(kept == KeyWorth::NotOpened && (key == KeyWorth::OtherKey || key == KeyWorth::Damaged)))
        return false;
    const std::string name = nick + ".p8";
    const bool rus = LangRus == 1;
    std::string why;
    switch (key) {
    case KeyWorth::OtherKey:
        why = rus ? "он не соответствует сертификату пользователя, который прислал сервер"
                  : "it is not the key of the user's certificate the server sent";
        break;
    case KeyWorth::NotOpened: why = rus ? "он не открывается паролем входа" : "it does not open with the login password"; break;
    default: why = rus ? "файл ключа поврежден" : "the key file is damaged"; break;
    }
    WriteLog("The key file " + keyFile + " does not lead to a login (" + why + "); " + backup +
             (keptFits ? " does" : " may"));
    const std::string text =
        rus ? "Ключ " + name + " не подходит для входа: " + why + ". В папке ключей есть копия прежнего ключа " + name +
                  ".bak, сохраненная при создании новых ключей" + (keptFits ? ", и она для входа подходит" : "") +
                  ": по-видимому, создание новых ключей не было завершено. Восстановить ключ из копии?"
            : "The key " + name + " does not lead to a login: " + why + ". The key folder holds the copy of the former key " +
                  name + ".bak, kept when new keys were made" + (keptFits ? ", and it does lead to a login" : "") +
                  ": making the new keys seems not to have been finished. Restore the key from the copy?";
    if (MsgBox(text, {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (::rename(backup.c_str(), keyFile.c_str()) != 0) {
        WriteLog("The key file " + keyFile + " could not be restored from " + backup);
        return false;
    }
    WriteLog("The key file " + keyFile + " is restored from " + backup);
    return true;
}

SessionKeyPlaces CurrentKeyPlaces(TUsbToken* token) {
    SessionKeyPlaces places;
    places.sessionFolder = DataFolderPath(DF_ProtocolSsl);
    places.caFolder = DataFolderPath(DF_SslCa);
    places.logFolder = DataFolderPath(DF_Protocol);
    places.onToken = KeysStore != 0;
    places.keyFolder = DISK_DIR;
    places.oldCaFolder = DataDir();
    places.token = token;
    places.tokenFolder = DataFolderPath(DF_ProtocolTmp);
    return places;
}

TSessionKeyFiles::TSessionKeyFiles(const SessionKeyPlaces& places, const std::string& nick, const std::string& caName)
    : nick_(FileNamePart(nick, "user nick", "\r\n")),
      caName_(FileNamePart(caName, "CA certificate name", places.onToken ? " \r\n" : "\r\n")),
      files_{places.sessionFolder + nick_ + ".cert", places.sessionFolder + nick_ + ".p8", places.caFolder + caName_,
             places.caFolder, places.logFolder + nick_ + ".sess"},
      wipe_(files_.key) {
    if (!places.onToken) {
        CopyFromFolder(places);
        return;
    }
    if (!places.token) throw SSLException("No USB token library to read the keys from");
    LoadTokenKeys(*places.token, nick_, caName_, {files_.key, files_.caFile}, places.tokenFolder);
}

std::string DiskKeyFile(const SessionKeyPlaces& places, const std::string& nick) {
    return Folder(places.keyFolder) + nick + ".p8";
}

void TSessionKeyFiles::CopyFromFolder(const SessionKeyPlaces& places) const {
    const std::string disk = Folder(places.keyFolder);
    const std::string keyFile = DiskKeyFile(places, nick_);
    OfferKeptKey(keyFile, nick_ + ".p8");
    std::string key, ca;
    // The CA certificate is kept beside the keys; an older install kept it
    // in the data folder.
    const bool found = ReadWholeFile(keyFile, key) &&
                       (ReadWholeFile(disk + "ca/" + caName_, ca) || ReadWholeFile(places.oldCaFolder + caName_, ca));
    const bool copied = found && WriteSecretFile(files_.key, key) && WriteSecretFile(files_.caFile, ca);
    WipeString(key);
    if (!copied) {
        MsgBox(Lang("Отсутствует ключевой файл!", "Key file not exist!"), "");
        throw SSLException("Key diskette not exist");
    }
}
