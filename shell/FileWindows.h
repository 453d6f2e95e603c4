#pragma once
// The document windows as the file letters reach them: the server-files
// dialog, the local documents and the transit report. The transit report
// opens in its viewer; the server's and the local documents are not built
// yet: each of their works says so once in the system log and does
// nothing else.
#include "core/NotBuilt.h"
#include "net/FileTransfer.h"

class TFileWindows final : public IFileWindows {
public:
    void FileListArrived(const std::vector<std::string>&) override { notBuilt_.Asked("server file list"); }
    void FileSectionArrived(int, int) override { notBuilt_.Asked("download progress"); }
    void FileDownloadEnded(const std::string&) override { notBuilt_.Asked("download end"); }
    void ShowLocalDocuments() override { notBuilt_.Asked("local documents"); }
    void ShowServerFiles(bool) override { notBuilt_.Asked("server files"); }
    //! Opens a viewer of its own for each report.
    void ShowTransitReport(const std::vector<std::string>& lines) override;

private:
    TNotBuilt notBuilt_{"Documents"};
};
