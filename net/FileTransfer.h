#pragma once
// The file letters (oper 23) of one connection: downloads of server files
// section by section (for the server-files dialog and, for users who feed
// the trade library, the automatic fetch of the day's documents), the
// signatures of received documents, the transit-order reports and the
// server's notices of unread documents and new versions.
//
//   TFileTransfer files(protocol, windows);   // registers its handlers
//   files.StartDownload(path);                // the dialog's Get
//   files.RequestDocList(date);               // the automatic fetch
#include <cstdint>
#include <string>
#include <vector>

#include "net/RemoteFile.h"

class TLetter;
class TProtocol;

//! What the file letters ask of the document windows.
class IFileWindows {
public:
    virtual ~IFileWindows() = default;
    //! The names of a server folder that the server-files dialog listed.
    virtual void FileListArrived(const std::vector<std::string>& names) = 0;
    //! A section of the dialog's download is in: `received` of `count`.
    virtual void FileSectionArrived(int received, int count) = 0;
    //! The dialog's download is complete (or failed: empty path).
    virtual void FileDownloadEnded(const std::string& localPath) = 0;
    //! Whether the local documents can be opened: the question after a
    //! received file offers them only then.
    virtual bool HasLocalDocuments() const = 0;
    //! Opens the local documents (after a received file, on the user's Yes).
    virtual void ShowLocalDocuments() = 0;
    //! Shows the server-files dialog modally; `versions` selects the
    //! terminal-version folder first.
    virtual void ShowServerFiles(bool versions) = 0;
    //! Shows a transit order's report, its lines in Windows-1251.
    virtual void ShowTransitReport(const std::vector<std::string>& lines) = 0;
};

class TFileTransfer {
public:
    //! The file type every section request names.
    static constexpr std::uint8_t DocumentType = 3;

    //! Registers the handlers of the incoming file operations.
    TFileTransfer(TProtocol& protocol, IFileWindows& windows);
    //! Takes the handlers back.
    ~TFileTransfer();
    TFileTransfer(const TFileTransfer&) = delete;
    TFileTransfer& operator=(const TFileTransfer&) = delete;

    // ---- the server-files dialog
    //! 23/13 for a folder of the server.
    void ListFolder(const std::string& path);
    //! Starts the download of a file (a stale one is dropped first).
    void StartDownload(const std::string& path);
    //! Drops the download in progress (the dialog closes, the connection drops).
    void Reset();
    //! The completion notice without the question (the versions folder).
    void SetQuietFileNotice(bool quiet) { quietFileNotice_ = quiet; }

    // ---- the automatic document fetch
    //! 23/13 for the firm's documents of a date; only for a user who feeds
    //! the trade library.
    void RequestDocList(std::int32_t date);
    bool IsDocListPending() const { return docListPending_; }
    const std::vector<std::string>& DocumentNames() const { return documentNames_; }

    RemoteFile& ServerFiles() { return serverFiles_; }
    //! The text of a version number: "2.53.1" for 2531; other than four
    //! digits, the number as it is.
    static std::string VersionText(std::int32_t version);
    //! The server folder of the firm's documents of a date.
    static std::string DocListPath(std::int32_t date);

private:
    void ProcInList(TLetter& letter);
    void ProcInSection(TLetter& letter);
    void ProcInFileSection(TLetter& letter);
    void ProcInDocList(TLetter& letter);
    void ProcInDocSection(TLetter& letter);
    void ProcInDocSign(TLetter& letter);
    void ProcInUnreadDocs(TLetter& letter);
    void ProcInTransitReport(TLetter& letter);
    void ProcInNewVersion(TLetter& letter);
    void ProcInFilesLeft(TLetter& letter);
    bool FetchRoutes() const;
    void RequestSection(const std::string& path);
    void NextDocument();

    TProtocol& protocol_;
    IFileWindows& windows_;
    RemoteFile serverFiles_;
    RemoteFile serverDocuments_;
    std::vector<std::string> documentNames_;
    std::size_t nextDocument_ = 0;
    bool docListPending_ = false;
    bool quietFileNotice_ = false;
};
