#pragma once
// The document windows as the file letters reach them: the server-files
// dialog, the local documents and the transit report.
#include <QPointer>

#include <chrono>

#include "documents/LocalDocumentsForm.h"
#include "documents/ServerFilesForm.h"
#include "net/FileTransfer.h"

class TFileWindows final : public IFileWindows, public IServerFilesHost {
public:
    TFileWindows() = default;
    ~TFileWindows() override {
        delete serverFiles_;
        delete localFiles_;
    }
    TFileWindows(const TFileWindows&) = delete;
    TFileWindows& operator=(const TFileWindows&) = delete;
    //! The transfer the server-files dialog asks (set once both exist).
    void SetTransfer(TFileTransfer* transfer) { transfer_ = transfer; }
    //! A new connection: a download of the earlier one will not go on.
    void ConnectionRestarted();
    //! The session's side of the local documents (none: their window
    //! cannot open, and an open one closes).
    void SetLocalHost(ILocalDocumentsHost* host);
    //! Opens the local documents: today's reports, or after a download the
    //! server dialog's date and kind.
    void OpenLocalDocuments(bool fromServer);
    //! Shows the server-files dialog (its menu command), modally as always.
    void OpenServerFiles(bool versions);

    // IFileWindows
    void FileListArrived(const std::vector<std::string>& names) override;
    void FileSectionArrived(int received, int count) override;
    void FileDownloadEnded(const std::string& localPath) override;
    bool HasLocalDocuments() const override { return localHost_ != nullptr; }
    //! After a received file, on the user's Yes: the server-files window
    //! is hidden and closed, and the local documents open on its date and kind.
    void ShowLocalDocuments() override;
    //! Modally, for the questions of unread documents and a new version.
    void ShowServerFiles(bool versions) override;
    //! Opens a viewer of its own for each report.
    void ShowTransitReport(const std::vector<std::string>& lines) override;

    // IServerFilesHost
    void ListFolder(const std::string& path) override;
    void StartDownload(const std::string& path) override;
    void NewVersionListShown(bool shown) override;
    std::string PaddedFirm() const override;
    bool MarketCode(const std::string& code) const override;

private:
    //! The local documents' window, made when first needed.
    void ShowLocal(bool fromServer, std::chrono::year_month_day date, bool common);
    //! The server-files dialog, made when first needed.
    TFServerFilesPDF& ServerFiles();

    TFileTransfer* transfer_ = nullptr;
    ILocalDocumentsHost* localHost_ = nullptr;
    QPointer<TFServerFilesPDF> serverFiles_;
    QPointer<TFIncomingDocPDF> localFiles_;
};
