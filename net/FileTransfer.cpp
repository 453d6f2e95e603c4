#include "net/FileTransfer.h"

#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/DateTime.h"
#include "core/DocNames.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Packet.h"
#include "core/Str.h"
#include "net/IoFile.h"
#include "net/Letter.h"
#include "net/Protocol.h"
#include "platform/Paths.h"

namespace {

// The incoming sub-codes this unit serves.
constexpr int kList = 13, kSection = 15, kDocSign = 16, kUnreadDocs = 18, kTransitReport = 19, kFilesLeft = 21,
              kNewVersion = 23;
constexpr int kServed[] = {kList, kSection, kDocSign, kUnreadDocs, kTransitReport, kFilesLeft, kNewVersion};


}  // namespace

TFileTransfer::TFileTransfer(TProtocol& protocol, IFileWindows& windows) : protocol_(protocol), windows_(windows) {
    protocol_.SetFileHandler(kList, [this](TLetter& l) { ProcInList(l); });
    protocol_.SetFileHandler(kSection, [this](TLetter& l) { ProcInSection(l); });
    protocol_.SetFileHandler(kDocSign, [this](TLetter& l) { ProcInDocSign(l); });
    protocol_.SetFileHandler(kUnreadDocs, [this](TLetter& l) { ProcInUnreadDocs(l); });
    protocol_.SetFileHandler(kTransitReport, [this](TLetter& l) { ProcInTransitReport(l); });
    protocol_.SetFileHandler(kFilesLeft, [this](TLetter& l) { ProcInFilesLeft(l); });
    protocol_.SetFileHandler(kNewVersion, [this](TLetter& l) { ProcInNewVersion(l); });
}

TFileTransfer::~TFileTransfer() {
    for (int sub : kServed) protocol_.SetFileHandler(sub, {});
}

std::string TFileTransfer::VersionText(std::int32_t version) {
    std::string digits = std::to_string(version);
    if (version < 1000 || version > 9999) return digits;
    return digits.substr(0, 1) + "." + digits.substr(1, 2) + "." + digits.substr(3, 1);
}

std::string TFileTransfer::DocListPath(std::int32_t date) {
    const bool archive = date < ServerDate();
    return std::string(archive ? ServerArchiveDocsDir : ServerActualDocsDir) + PaddedFirmCode() + "/" +
           FormatDateYmd(Date1ToCalendar(date)) + "/";
}

// ---- requests

void TFileTransfer::ListFolder(const std::string& path) {
    TLetter letter(protocol_);
    serverFiles_.putListRequest(letter, path);
    lists_.push_back(Owner::Dialog);
}

void TFileTransfer::RequestSection(const std::string& path, Owner owner) {
    TLetter letter(protocol_);
    serverFiles_.putSectionRequest(letter, path, DocumentType);
    sections_.push_back(owner);
}

void TFileTransfer::StartDownload(const std::string& path) {
    if (running_ == Running::Fetch) {
        waitingDownload_ = path;
        return;
    }
    // A download the user left (a closed dialog, a lost connection) never
    // blocks the next one.
    if (running_ == Running::Download) Disown(Owner::Dialog);
    BeginDownload(path);
}

void TFileTransfer::BeginDownload(const std::string& path) {
    running_ = Running::Download;
    serverFiles_.reset();
    RequestSection(path, Owner::Dialog);
}

void TFileTransfer::StopDownload() {
    waitingDownload_.reset();
    if (running_ != Running::Download) return;
    Disown(Owner::Dialog);
    serverFiles_.reset();
    Ended();
}

void TFileTransfer::Disown(Owner owner) {
    for (Owner& o : sections_)
        if (o == owner) o = Owner::Nobody;
}

void TFileTransfer::Reset() {
    serverFiles_.reset();
    running_ = Running::None;
    waitingDownload_.reset();
    waitingFetch_.reset();
    lists_.clear();
    sections_.clear();
    storedIn_.clear();
}

void TFileTransfer::RequestDocList(std::int32_t date) {
    if (!IsDllUser()) return;
    if (running_ != Running::None) {
        waitingFetch_ = date;
        return;
    }
    BeginFetch(date);
}

void TFileTransfer::BeginFetch(std::int32_t date) {
    running_ = Running::Fetch;
    nextDocument_ = 0;
    documentNames_.clear();
    TLetter letter(protocol_);
    serverDocuments_.putListRequest(letter, DocListPath(date));
    lists_.push_back(Owner::Fetch);
}

void TFileTransfer::Ended() {
    running_ = Running::None;
    // The user at the dialog waited in front of the screen; an outside
    // program polls.
    if (waitingDownload_) {
        const std::string path = std::move(*waitingDownload_);
        waitingDownload_.reset();
        BeginDownload(path);
    } else if (waitingFetch_) {
        const std::int32_t date = *waitingFetch_;
        waitingFetch_.reset();
        BeginFetch(date);
    }
}

// ---- answers

namespace {

template <class T>
T Take(std::deque<T>& due, T none) {
    if (due.empty()) return none;
    const T front = due.front();
    due.pop_front();
    return front;
}

}  // namespace

std::vector<std::string> TFileTransfer::UsableEntries(const std::vector<std::string>& entries) {
    std::vector<std::string> usable;
    usable.reserve(entries.size());
    for (const std::string& entry : entries) {
        // A folder entry (nothing after its last "/") is no file and is
        // passed over; a name that leaves nothing as a bare file name
        // ("..", ".") could only be stored somewhere else.
        const std::string name = afterLastDelimiter(entry, "/");
        if (name.empty() || !BareFileName(name).empty()) {
            usable.push_back(entry);
            continue;
        }
        WriteLog("A file the server listed is refused for its name: \"" + entry + "\"");
        if (refusedShown_.insert(entry).second) refusedNew_.push_back(entry);
    }
    return usable;
}

void TFileTransfer::ShowRefused() {
    if (refusedNew_.empty()) return;
    std::string names;
    for (const std::string& entry : refusedNew_) names += "\n" + entry;
    refusedNew_.clear();
    MsgBox(Lang("Сервер предложил файлы с недопустимыми именами; они не будут получены:",
                "The server offered files whose names are not allowed; they are not received:") +
           names);
}

void TFileTransfer::ProcInList(TLetter& letter) {
    // A list nobody is known to have asked for is the dialog's, as before
    // any request was counted.
    const Owner owner = Take(lists_, Owner::Dialog);
    RemoteFile& list = owner == Owner::Fetch ? serverDocuments_ : serverFiles_;
    list.readList(letter);
    const std::vector<std::string> entries = UsableEntries(list.Names());
    if (owner == Owner::Fetch)
        ProcInDocList(entries);
    else
        windows_.FileListArrived(entries);
    // Shown last: the box's loop handles the letters that follow.
    ShowRefused();
}

void TFileTransfer::ProcInSection(TLetter& letter) {
    // A section nobody is known to have asked for is refused by the
    // download state as an unasked one.
    const Owner owner = Take(sections_, running_ == Running::Fetch ? Owner::Fetch : Owner::Dialog);
    if (owner == Owner::Nobody) return WriteLog("A section of a dropped download is let go");
    if (owner == Owner::Fetch) return ProcInDocSection(letter);
    ProcInFileSection(letter);
}

void TFileTransfer::Received(const std::string& localPath) {
    storedIn_[getPathPart(localPath, 1)] = getFolderOfPath(localPath);
}

void TFileTransfer::ProcInFileSection(TLetter& letter) {
    bool complete = false;
    try {
        complete = serverFiles_.recievedSection(letter);
        serverFiles_.saveSectionToFile();
    } catch (...) {
        serverFiles_.reset();
        windows_.FileDownloadEnded({});
        Ended();
        throw;
    }
    if (!complete) {
        windows_.FileSectionArrived(serverFiles_.SectionNumber(), serverFiles_.SectionCount());
        RequestSection(serverFiles_.FileName(), Owner::Dialog);
        return;
    }
    const std::string name = serverFiles_.BareName();
    Received(serverFiles_.LocalPath());
    WriteLog("PDF file recieved: " + name);
    windows_.FileDownloadEnded(serverFiles_.LocalPath());
    TLetter(protocol_).ConfirmFileReceived(name);
    // The transfer that waited goes on while the notice is up.
    Ended();
    if (quietFileNotice_ || !windows_.HasLocalDocuments()) {
        quietFileNotice_ = false;
        MsgBox(Lang("Файл принят", "File has been recieved"));
        return;
    }
    if (MsgBox(Lang("Файл принят. Перейти в режим просмотра/печати принятых файлов?",
                    "File has been recieved. Open view/print form of recieving files?"),
               {}, MB_YESNO | MB_ICONQUESTION) == IDYES)
        windows_.ShowLocalDocuments();
}

void TFileTransfer::ProcInDocList(const std::vector<std::string>& names) {
    documentNames_ = names;
    nextDocument_ = 0;
    NextDocument();
}

void TFileTransfer::NextDocument() {
    if (nextDocument_ >= documentNames_.size()) return Ended();
    serverFiles_.reset();
    RequestSection(documentNames_[nextDocument_++], Owner::Fetch);
}

void TFileTransfer::ProcInDocSection(TLetter& letter) {
    bool complete = false;
    try {
        complete = serverFiles_.recievedSection(letter);
        serverFiles_.saveSectionToFile();
    } catch (...) {
        // One broken document ends the fetch: the next list starts it again.
        serverFiles_.reset();
        Ended();
        throw;
    }
    if (!complete) return RequestSection(serverFiles_.FileName(), Owner::Fetch);
    Received(serverFiles_.LocalPath());
    NextDocument();
}

std::string TFileTransfer::SignatureFolder(const std::string& document, const std::string& received) {
    if (!received.empty()) return received;
    // Stored before this run: where a file of that name lies, the dated
    // folder first, as the documents' own route has it.
    std::string dated = DataFolderPath(DF_IncomingPDF) + DocNameDateText(document) + "/";
    for (const std::string& folder : {dated, DataFolderPath(DF_CommonFiles), DataFolderPath(DF_DistFiles)})
        if (!document.empty() && fileExists(folder + document)) return folder;
    return dated;
}

void TFileTransfer::ProcInDocSign(TLetter& letter) {
    incomingfile image(letter);
    // The signature's name is "sign_n_" and the document's.
    const std::string doc = image.Name().size() > 7 ? image.Name().substr(7) : std::string();
    const auto stored = storedIn_.find(doc);
    const std::string folder = SignatureFolder(doc, stored == storedIn_.end() ? std::string() : stored->second);
    MakeDir(folder, 0700);
    image.setFolder(folder);
    image.save();
    WriteLog("PDF sign recieved and stored: " + folder + image.Name());
}

void TFileTransfer::ProcInUnreadDocs(TLetter& letter) {
    const char flag = letter.Packet().GetChar();
    if (protocol_.SessionKind() == 0 || flag == 0) return;
    if (MsgBox(Lang("Для Вас есть неполученные (важные) документы на сервере!\nВывести подробную информацию?",
                    "You have actual (invoice) documents on server!\nShow detail information?"),
               {}, MB_YESNO | MB_ICONQUESTION) == IDYES)
        windows_.ShowServerFiles(false);
}

void TFileTransfer::ProcInTransitReport(TLetter& letter) {
    SetNormalCursor();
    incomingfile image(letter);
    image.getLines(false);
    windows_.ShowTransitReport(image.Lines());
}

void TFileTransfer::ProcInNewVersion(TLetter& letter) {
    const std::int32_t version = letter.Packet().GetLong();
    const std::string text = LangRus == 1 ? "На сервере обнаружена новая версия терминала: " + VersionText(version) +
                                           " скачать сейчас?"
                                     : std::string("Download new version now?");
    if (MsgBox(text, {}, MB_YESNO | MB_ICONQUESTION) == IDYES) windows_.ShowServerFiles(true);
}

void TFileTransfer::ProcInFilesLeft(TLetter& letter) { letter.Packet().GetLong(); }
