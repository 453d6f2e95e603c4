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
#include <deque>
#include <map>
#include <optional>
#include <set>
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

//! One transfer at a time: the dialog's download and the automatic fetch
//! share the one section state the server's answers fill. A transfer asked
//! for while the other runs waits for it to end. A section answer goes to
//! the request that named its file and number; one nobody asked for is
//! dropped. A section the server does not answer within SectionWaitMs is
//! given up, so that no lost answer holds the transfers behind it.
//!
//! Whatever the server sends, nothing is written before it is checked, and
//! no file letter ends the session: a bad section or a file that cannot be
//! stored ends its download, and the user hears of it in words.
class TFileTransfer {
public:
    //! The file type every section request names.
    static constexpr std::uint8_t DocumentType = 3;
    //! How long a section request waits for its answer.
    static constexpr int SectionWaitMs = 60000;

    //! Registers the handlers of the incoming file operations.
    TFileTransfer(TProtocol& protocol, IFileWindows& windows);
    //! Takes the handlers back.
    ~TFileTransfer();
    TFileTransfer(const TFileTransfer&) = delete;
    TFileTransfer& operator=(const TFileTransfer&) = delete;

    // ---- the server-files dialog
    //! 23/13 for a folder of the server.
    void ListFolder(const std::string& path);
    //! Starts the download of a file (a stale one is dropped first); while
    //! the automatic fetch runs, it waits for the fetch to end.
    void StartDownload(const std::string& path);
    //! Drops the dialog's download, running or waiting (the dialog closes);
    //! a section still on its way is let go.
    void StopDownload();
    //! The dialog's download waits for the automatic fetch.
    bool DownloadWaiting() const { return waitingDownload_.has_value(); }
    //! Forgets every transfer and every answer still due (a new login).
    void Reset();
    //! The dialog lists the terminal-version folder (or another one): a
    //! file received then is only reported, without the question.
    void SetQuietFileNotice(bool quiet) { quietFileNotice_ = quiet; }
    //! The update timer's tick: a section request unanswered for
    //! SectionWaitMs is given up.
    void Tick();

    // ---- the automatic document fetch
    //! 23/13 for the firm's documents of a date; only for a user who feeds
    //! the trade library. While another transfer runs it waits its turn.
    void RequestDocList(std::int32_t date);
    //! A fetch was asked for and has not ended (running or waiting).
    bool IsDocListPending() const { return running_ == Running::Fetch || waitingFetch_.has_value(); }
    const std::vector<std::string>& DocumentNames() const { return documentNames_; }

    RemoteFile& ServerFiles() { return serverFiles_; }
    //! The text of a version number: "2.53.1" for 2531; other than four
    //! digits, the number as it is.
    static std::string VersionText(std::int32_t version);
    //! The server folder of the firm's documents of a date.
    static std::string DocListPath(std::int32_t date);
    //! The local folder a document's signature file goes to: the folder its
    //! document was stored in. `received` is the folder of the document when
    //! this transfer stored it, else empty.
    static std::string SignatureFolder(const std::string& document, const std::string& received);

private:
    //! Who an answer still due belongs to.
    enum class Owner : std::uint8_t { Dialog, Fetch, Nobody };
    enum class Running : std::uint8_t { None, Download, Fetch };
    //! A section asked for and not answered yet.
    struct Asked {
        std::string path;
        std::int32_t number;
        Owner owner;
        std::int64_t sinceMs;
    };

    void ProcInList(TLetter& letter);
    void ProcInSection(TLetter& letter);
    void ProcInFileSection(TLetter& letter);
    void ProcInDocList(const std::vector<std::string>& names);
    void ProcInDocSection(TLetter& letter);
    void ProcInDocSign(TLetter& letter);
    void ProcInUnreadDocs(TLetter& letter);
    void ProcInTransitReport(TLetter& letter);
    void ProcInNewVersion(TLetter& letter);
    void ProcInFilesLeft(TLetter& letter);
    void RequestSection(const std::string& path, Owner owner);
    void BeginDownload(const std::string& path);
    void BeginFetch(std::int32_t date);
    void NextDocument();
    //! The running transfer ended: the one waiting starts.
    void Ended();
    //! The sections still due to `owner` are let go when they come.
    void Disown(Owner owner);
    //! The dialog's download ended without its file: the dialog is told,
    //! and the user, in words, why.
    void DownloadFailed(const std::string& words);
    //! The fetch's document did not come whole: the next one is asked for.
    void DocumentFailed(const std::string& why);
    //! A box the user is shown once in a session for each kind of fault.
    void TellOnce(int kind, const std::string& text);
    //! Entries of a list whose name cannot be a local file are left out,
    //! logged, and shown once a run.
    std::vector<std::string> UsableEntries(const std::vector<std::string>& entries);
    void ShowRefused();
    void Received(const std::string& localPath);

    TProtocol& protocol_;
    IFileWindows& windows_;
    RemoteFile serverFiles_;
    RemoteFile serverDocuments_;
    std::vector<std::string> documentNames_;
    std::size_t nextDocument_ = 0;
    Running running_ = Running::None;
    std::optional<std::string> waitingDownload_;
    std::optional<std::int32_t> waitingFetch_;
    //! The owners of the list answers due, oldest first (a list is never
    //! let go: the dialog's is shown when it is open).
    std::deque<Owner> lists_;
    //! The sections asked for and not answered, oldest first.
    std::deque<Asked> sections_;
    //! The kinds of fault the user has been told of in this session.
    std::set<int> told_;
    bool inTick_ = false;
    //! The local folder of each document stored (by bare name), where its
    //! signature follows.
    std::map<std::string, std::string> storedIn_;
    //! Refused entries already shown, and those still to show.
    std::set<std::string> refusedShown_;
    std::vector<std::string> refusedNew_;
    bool quietFileNotice_ = false;
};
