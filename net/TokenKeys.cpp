#include "net/TokenKeys.h"

#include <unistd.h>

#include <vector>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "net/IoFile.h"
#include "net/SslClient.h"
#include "net/UsbToken.h"
#include "platform/Paths.h"

namespace {

std::string WithoutKeySuffix(const std::string& name) {
    constexpr std::string_view suffix = ".p8";
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size());
    return name;
}

// The copies read from the token hold the user's key: none stays behind.
class TokenCopies {
public:
    explicit TokenCopies(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    ~TokenCopies() {
        for (const std::string& path : paths_) {
            try {
                AbsolutelyRemove(path);
            } catch (const Exception&) {
                // Wiping is done on the way out of a failure too; the
                // failure already reported is the one that counts.
            }
        }
    }
    TokenCopies(const TokenCopies&) = delete;
    TokenCopies& operator=(const TokenCopies&) = delete;
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
};

// The copies' folder goes once they are wiped.
class FolderGone {
public:
    explicit FolderGone(std::string folder) : folder_(std::move(folder)) {}
    ~FolderGone() { ::rmdir(folder_.c_str()); }
    FolderGone(const FolderGone&) = delete;
    FolderGone& operator=(const FolderGone&) = delete;

private:
    std::string folder_;
};

std::vector<std::string> FilesOf(const std::string& folder) {
    std::vector<std::string> paths;
    for (int i = 0;; ++i) {
        std::string path = getFileByIndex(folder, i);
        if (path.empty()) return paths;
        paths.push_back(std::move(path));
    }
}

}  // namespace

bool SplitsTokenHeader(std::string_view caName) { return caName.find_first_of(" \r\n") != std::string_view::npos; }

void LoadTokenKeys(TUsbToken& token, const std::string& nick, const std::string& caName, const TokenKeyFiles& files,
                   const std::string& tmpFolder) {
    try {
        token.USBLogin();
        token.USBLogout();
    } catch (const USBException& e) {
        SslErrorBox(e.Message(), {}, {}, true);
        throw TokenLoginRefused(e);
    }
    // A folder of their own inside the temporary one, so that only the
    // token's copies are read and wiped.
    const std::string folder = tmpFolder + "token/";
    if (!MakeDir(folder, 0700)) throw SSLException(Lang("Не удалось создать папку ", "Cannot make the folder ") + folder);
    const FolderGone gone(folder);
    for (const std::string& old : FilesOf(folder)) AbsolutelyRemove(old);
    token.USBLoadAllFiles(folder);
    const TokenCopies copies(FilesOf(folder));
    // What the token lacks is left missing: the session's set-up names
    // the file it could not load.
    for (const std::string& path : copies.Paths()) {
        iofile image;
        image.openF(path);
        const auto [owner, name] = image.takeHeader();
        if (owner != caName) continue;
        if (name == caName)
            image.saveF(files.caFile);
        else if (WithoutKeySuffix(name) == nick)
            // The key file under its own name, as the token holds it.
            image.saveF(getFolderOfPath(files.key) + name);
    }
}
