#pragma once
// The working folders under the program's data folder, and the program-wide
// names of the document folders on the trading server.
#include <string>
#include <vector>

// Folders on the trading server that document requests name.
extern const char* const ServerActualDocsDir;   // "docs_pdf/actual/"
extern const char* const ServerArchiveDocsDir;  // "docs_pdf/arhive/"
extern const char* const ServerCommonDir;       // "docs_pdf/common/"
extern const char* const ServerDistDir;         // "docs_pdf/dist/"
extern const char* const ServerInvoiceDir;      // "docs_pdf/invoice/"
//! The exchange's short name, as signature checks expect it.
extern const char* const ExchangeShortName;     // "Zarq"

//! The working folders in the order of creation, each "<data folder>/<name>/".
enum DataFolder {
    DF_Incoming, DF_NotPrinted, DF_Printed, DF_DealSign, DF_Protocol, DF_Outgoing,
    DF_ProtocolSsl, DF_ProtocolTmp, DF_OutgoingTmp, DF_IncomingPDF, DF_SignedPDF,
    DF_CommonFiles, DF_DistFiles, DF_OldVerFiles, DF_ActVerFiles, DF_OrderFiles,
    DF_SslCa, DF_Count
};

//! Fixes the working folder (the current folder now) and the data folder,
//! creates the seventeen working folders, parents first (the folders that
//! hold private keys with mode 0700), and empties the temporary key folders.
//! Folders that cannot be made are passed over silently.
void CreateDataFolders();

//! Deletes every file of "Protocol/tmp/", "Protocol/ssl/" and "Protocol/ssl/ca/".
void ClearTempFolders();

//! The folder the program started in (fixed by CreateDataFolders), ending in "/".
std::string WorkDir();
//! The data folder (fixed by CreateDataFolders), ending in "/".
std::string DataDir();
//! The path of one working folder, ending in "/"; empty before CreateDataFolders.
std::string DataFolderPath(DataFolder folder);
