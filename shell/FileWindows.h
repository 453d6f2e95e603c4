#pragma once
// The document windows as the file letters reach them: the server-files
// dialog, the local documents and the transit report. The server's files
// and the transit report open in their windows; the local documents are not
// built yet: asking for them says so once in the system log and does
// nothing else.
#include <QPointer>

#include "core/NotBuilt.h"
#include "docs/ServerFilesForm.h"
#include "net/FileTransfer.h"

class TFileWindows final : public IFileWindows, public IServerFilesHost {
public:
    TFileWindows() = default;
    ~TFileWindows() override { delete serverFiles_; }
    TFileWindows(const TFileWindows&) = delete;
    TFileWindows& operator=(const TFileWindows&) = delete;
    //! The transfer the server-files dialog asks (set once both exist).
    void SetTransfer(TFileTransfer* transfer) { transfer_ = transfer; }
    //! A new connection: a download of the earlier one will not go on.
    void ConnectionRestarted();

    // IFileWindows
    void FileListArrived(const std::vector<std::string>& names) override;
    void FileSectionArrived(int received, int count) override;
    void FileDownloadEnded(const std::string& localPath) override;
    //! The local documents' window is not built yet: nothing offers it.
    bool HasLocalDocuments() const override { return false; }
    void ShowLocalDocuments() override { notBuilt_.Asked("local documents"); }
    void ShowServerFiles(bool versions) override;
    //! Opens a viewer of its own for each report.
    void ShowTransitReport(const std::vector<std::string>& lines) override;

    // IServerFilesHost
    void ListFolder(const std::string& path) override;
    void StartDownload(const std::string& path) override;
    void StopDownload() override;
    bool FetchPending() const override;
    std::string PaddedFirm() const override;
    bool MarketCode(const std::string& code) const override;

private:
    TNotBuilt notBuilt_{"Documents"};
    TFileTransfer* transfer_ = nullptr;
    QPointer<TFServerFilesPDF> serverFiles_;
};
