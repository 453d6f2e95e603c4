/*
 * Routes file-transfer events to the server-files dialog and passes that dialog's requests back to
 * the transfer. The server-files and local-documents windows are created on first use and held in
 * QPointers, so one destroyed elsewhere reads as null and is made anew. transfer_ and localHost_
 * are plain pointers that may be null; calls that need them then do nothing.
 */
#include "documents/FileWindows.h"

#include "core/CurrentUser.h"
#include "core/RootGroups.h"
#include "core/Session.h"
#include "documents/TransitReportForm.h"
#include "documents/model/ServerFiles.h"

void TFileWindows::ShowTransitReport(const std::vector<std::string>& lines) {
    auto* form = new TFormTransitReport;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->LoadReport(lines);
    form->exec();
}

TFServerFilesPDF& TFileWindows::ServerFiles() {
    if (!serverFiles_) {
        serverFiles_ = new TFServerFilesPDF(*this);
    }
    return *serverFiles_;
}

void TFileWindows::OpenServerFiles(bool versions) { ShowServerFiles(versions); }

void TFileWindows::ShowServerFiles(bool versions) { ServerFiles().Open(versions); }

void TFileWindows::SetLocalHost(ILocalDocumentsHost* host) {
    localHost_ = host;
    // The window keeps a reference to the host it was built with, so it must not outlive the
    // change. Deleting it clears the QPointer, and the next ShowLocal builds one on the new host.
    delete localFiles_;
}

// Falls back to today's date when there is no server dialog to take a date from, even if
// fromServer is true.
void TFileWindows::OpenLocalDocuments(bool fromServer) {
    if (fromServer && serverFiles_)
        ShowLocal(true, serverFiles_->Date(), serverFiles_->Kind() == serverfiles::Common);
    else
        ShowLocal(false, {}, false);
}

void TFileWindows::ShowLocalDocuments() {
    if (!serverFiles_) return OpenLocalDocuments(true);
    // The received files are looked at instead: the server's window goes
    // first, and the local documents show its date and kind.
    const std::chrono::year_month_day date = serverFiles_->Date();
    // Date and kind are copied before the close, so ShowLocal needs nothing from the dialog
    // afterwards.
    const bool common = serverFiles_->Kind() == serverfiles::Common;
    serverFiles_->hide();
    serverFiles_->close();
    ShowLocal(true, date, common);
}

void TFileWindows::ShowLocal(bool fromServer, std::chrono::year_month_day date, bool common) {
    if (!localHost_) return;
    // One window from its first showing on: its date, kind and folder
    // stay from one showing to the next.
    if (!localFiles_) localFiles_ = new TFIncomingDocPDF(*localHost_);
    localFiles_->ShowDocuments(fromServer, date, common);
}

void TFileWindows::NewVersionListShown(bool shown) {
    if (transfer_) transfer_->SetQuietFileNotice(shown);
}

void TFileWindows::FileListArrived(const std::vector<std::string>& names) {
    if (serverFiles_) serverFiles_->ShowFileList(names);
}

void TFileWindows::FileSectionArrived(int received, int count) {
    if (serverFiles_) serverFiles_->SectionArrived(received, count);
}

void TFileWindows::FileDownloadEnded(const std::string& localPath) {
    if (serverFiles_) serverFiles_->DownloadEnded(localPath);
}

void TFileWindows::ConnectionRestarted() {
    // The transfer will not report the end of this download, so the dialog is told here, with an
    // empty path because there is no file to name.
    if (serverFiles_ && serverFiles_->Downloading()) serverFiles_->DownloadEnded({});
}

void TFileWindows::ListFolder(const std::string& path) {
    if (transfer_) transfer_->ListFolder(path);
}

void TFileWindows::StartDownload(const std::string& path) {
    if (transfer_) transfer_->StartDownload(path);
}

std::string TFileWindows::PaddedFirm() const { return PaddedFirmCode(); }

bool TFileWindows::MarketCode(const std::string& code) const {
    const TSession* session = CurrentSession();
    // Without a session no code counts as a market.
    return session && session->RootGroups.FindMarketByCode(code) != nullptr;
}
