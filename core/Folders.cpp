/*
 * Builds the working folders' paths from one table, makes the folders on disk and hands out the
 * paths by enum value. CreateDataFolders has to run first: until then the getters answer empty
 * strings and ClearTempFolders skips every folder.
 */
#include "core/Folders.h"

#include <array>

#include <sys/stat.h>

#include "platform/Paths.h"

const char* const ServerActualDocsDir = "docs_pdf/actual/";
const char* const ServerArchiveDocsDir = "docs_pdf/arhive/";
const char* const ServerCommonDir = "docs_pdf/common/";
const char* const ServerDistDir = "docs_pdf/dist/";
const char* const ServerInvoiceDir = "docs_pdf/invoice/";
const char* const ExchangeShortName = "Zarq";

namespace {

struct FolderSpec {
    const char* name;
    int parent;  // -1: the data folder itself
    bool keys;   // holds private keys for a while: owner only
};

// Rows stand in the order of DataFolder, whose values index them, and a parent comes before its
// children, since a child's path is built on the parent's finished one. Row 16, "ca", takes the
// path of row 6, "ssl", which took that of row 4: "Protocol/ssl/ca/" under the data folder.
constexpr std::array<FolderSpec, DF_Count> kFolders = {{
    {"Incoming", -1, false},    {"NotPrinted", -1, false}, {"Printed", -1, false},
    {"DealSign", -1, false},    {"Protocol", -1, true},    {"Outgoing", -1, false},
    {"ssl", DF_Protocol, true}, {"tmp", DF_Protocol, true}, {"OutgoingTmp", -1, false},
    {"IncomingPDF", -1, false}, {"SignedPDF", -1, false},  {"CommonFiles", -1, false},
    {"DistFiles", -1, false},   {"OldVerFiles", -1, false}, {"ActVerFiles", -1, false},
    {"OrderFiles", -1, false},  {"ca", DF_ProtocolSsl, true},
}};

std::string g_workDir;
std::string g_dataDir;
std::array<std::string, DF_Count> g_paths;

}  // namespace

void CreateDataFolders() {
    g_workDir = CurrentDir();
    g_dataDir = AppDataDir();
    for (int i = 0; i < DF_Count; ++i) {
        const FolderSpec& f = kFolders[i];
        const std::string& base = f.parent < 0 ? g_dataDir : g_paths[f.parent];
        g_paths[i] = base + f.name + "/";
    }
    for (int i = 0; i < DF_Count; ++i) {
        const std::string& p = g_paths[i];
        // The stored path without its closing slash.
        const std::string path = p.substr(0, p.size() - 1);
        MakeDir(path, kFolders[i].keys ? 0700 : 0755);
        // A key folder left readable by an older run is closed again.
        if (kFolders[i].keys) ::chmod(path.c_str(), 0700);
    }
    // Comes last because it needs the paths filled in above.
    ClearTempFolders();
}

void ClearTempFolders() {
    // Key copies may be left there by a crash: they are wiped, not only deleted.
    for (DataFolder f : {DF_ProtocolTmp, DF_ProtocolSsl, DF_SslCa})
        if (!g_paths[f].empty()) WipeAllFiles(g_paths[f]);
}

std::string WorkDir() { return g_workDir; }
std::string DataDir() { return g_dataDir; }
std::string DataFolderPath(DataFolder folder) { return g_paths[folder]; }
