#include "net/SessionKeyFiles.h"

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Str.h"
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

void TSessionKeyFiles::CopyFromFolder(const SessionKeyPlaces& places) const {
    const std::string disk = Folder(places.keyFolder);
    std::string key, ca;
    // The CA certificate is kept beside the keys; an older install kept it
    // in the data folder.
    const bool found = ReadWholeFile(disk + nick_ + ".p8", key) &&
                       (ReadWholeFile(disk + "ca/" + caName_, ca) || ReadWholeFile(places.oldCaFolder + caName_, ca));
    const bool copied = found && WriteSecretFile(files_.key, key) && WriteSecretFile(files_.caFile, ca);
    WipeString(key);
    if (!copied) {
        MsgBox(Lang("Отсутствует ключевой файл!", "Key file not exist!"), "");
        throw SSLException("Key diskette not exist");
    }
}
