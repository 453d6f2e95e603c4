#include "net/SessionKeyFiles.h"

#include <cstdio>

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
std::string FileNamePart(const std::string& name, const char* what) {
    std::string bare = BareFileName(name);
    if (bare.empty() || bare != name || name.find_first_of(" \r\n") != std::string::npos)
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

}  // namespace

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
    : nick_(FileNamePart(nick, "user nick")),
      caName_(FileNamePart(caName, "CA certificate name")),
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
