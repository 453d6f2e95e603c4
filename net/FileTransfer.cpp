/*
 * Sends the file requests of one connection and routes the server's answers back to whoever asked.
 * A request leaves an entry in lists_ or sections_; the answer takes that entry out, and its owner
 * decides whether the dialog's path or the fetch's path handles it. Each incomplete section leads
 * to the request for the next one, until the file is whole or fails. Both kinds of transfer fill
 * serverFiles_, so running_ admits one at a time, and Ended() must close each of them, because it
 * starts the one that waits. Message boxes come last in their methods, since letters are handled
 * while a box is open.
 */
#include "net/FileTransfer.h"

#include <algorithm>

#include "core/Common.h"
#include "core/CurrentUser.h"
#include "core/DateTime.h"
#include "core/DocNames.h"
#include "core/Exceptions.h"
#include "core/FlagScope.h"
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
// The destructor walks this list to take the handlers back. A sub-code registered in the
// constructor but missing here would leave the protocol a handler that points to a destroyed
// object.
constexpr int kServed[] = {kList, kSection, kDocSign, kUnreadDocs, kTransitReport, kFilesLeft, kNewVersion};

// The kinds of fault the user is told of once a session.
enum Told : int { kUnaskedSection, kRefusedSignature, kSignatureNotStored };

}  // namespace

// The handlers capture this, and the destructor calls the protocol again, so the protocol must
// outlive this object.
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
    // Exactly four digits pass, which keeps the three cuts below within the text: 1000 becomes
    // "1.00.0", while 999, 10000 and negative numbers come back as they are.
    if (version < 1000 || version > 9999) return digits;
    return digits.substr(0, 1) + "." + digits.substr(1, 2) + "." + digits.substr(3, 1);
}

std::string TFileTransfer::DocListPath(std::int32_t date) {
    // The server's own date decides, not the local clock: a day before it is looked up in the
    // archive, that day itself or a later one among the actual documents.
    const bool archive = date < ServerDate();
    return std::string(archive ? ServerArchiveDocsDir : ServerActualDocsDir) + PaddedFirmCode() + "/" +
           FormatDateYmd(Date1ToCalendar(date)) + "/";
}

// ---- requests

void TFileTransfer::ListFolder(const std::string& path) {
    // List answers are matched to requests by order alone, so each list request must add its owner
    // to the back of lists_. running_ is not consulted: a folder can be listed while a transfer
    // runs.
    TLetter letter(protocol_);
    serverFiles_.putListRequest(letter, path);
    lists_.push_back(Owner::Dialog);
}

void TFileTransfer::RequestSection(const std::string& path, Owner owner) {
    TLetter letter(protocol_);
    serverFiles_.putSectionRequest(letter, path, DocumentType);
    // Path and number are what ProcInSection later matches an answer against; the time is what
    // Tick measures the wait from.
    sections_.push_back({path, serverFiles_.SectionNumber(), owner, protocol_.Clock().MonotonicMs()});
}

void TFileTransfer::StartDownload(const std::string& path) {
    if (running_ == Running::Fetch) {
        // One place to wait: a second request made during the fetch replaces the path of the
        // first.
        waitingDownload_ = path;
        return;
    }
    // A download the user left (a closed dialog, a lost connection) never
    // blocks the next one.
    if (running_ == Running::Download) Disown(Owner::Dialog);
    BeginDownload(path);
}

// Expects that no other transfer is running; StartDownload and Ended see to that before they call
// it.
void TFileTransfer::BeginDownload(const std::string& path) {
    running_ = Running::Download;
    serverFiles_.reset();
    RequestSection(path, Owner::Dialog);
}

void TFileTransfer::StopDownload() {
    // Cleared before Ended() below, which would otherwise start the very download the user has
    // just given up. While the fetch runs, this line is the whole effect and the fetch goes on.
    waitingDownload_.reset();
    if (running_ != Running::Download) return;
    Disown(Owner::Dialog);
    serverFiles_.reset();
    Ended();
}

// The entries stay in sections_ without an owner instead of being erased, so that a late answer is
// recognised and let go quietly rather than reported to the user as unasked.
void TFileTransfer::Disown(Owner owner) {
    for (Asked& a : sections_)
        if (a.owner == owner) a.owner = Owner::Nobody;
}

void TFileTransfer::Reset() {
    serverFiles_.reset();
    // Set directly and not through Ended(), which would start a waiting transfer. With sections_
    // emptied too, a section answer still on its way counts as unasked. refusedShown_ is kept, so
    // names already shown are not shown again after a new login.
    running_ = Running::None;
    waitingDownload_.reset();
    waitingFetch_.reset();
    lists_.clear();
    sections_.clear();
    storedIn_.clear();
    told_.clear();
}

void TFileTransfer::Tick() {
    // DownloadFailed below opens a message box, and the timer can fire again while it is up; such
    // a nested tick returns here.
    if (inTick_) return;
    TFlagScope hold(inTick_);
    const std::int64_t now = protocol_.Clock().MonotonicMs();
    bool download = false, document = false;
    // An unanswered request passes through here twice. Asked at 0 ms, it is given up at 60000 ms,
    // loses its owner and gets a new start time; at 120000 ms the entry is erased. In between, a
    // late answer still finds it. The failures are only noted in the loop and acted on after it,
    // because DocumentFailed and DownloadFailed can add to sections_, which would invalidate the
    // iterator.
    for (auto a = sections_.begin(); a != sections_.end();) {
        if (now - a->sinceMs < SectionWaitMs) {
            ++a;
            continue;
        }
        if (a->owner == Owner::Nobody) {
            a = sections_.erase(a);
            continue;
        }
        WriteLog("The server did not answer the request for section " + std::to_string(a->number) + " of " + a->path +
                 " within " + std::to_string(SectionWaitMs / 1000) + " s: the request is given up");
        (a->owner == Owner::Dialog ? download : document) = true;
        // An answer that comes after all is let go.
        a->owner = Owner::Nobody;
        a->sinceMs = now;
        ++a;
    }
    if (document) DocumentFailed("no answer");
    if (download)
        DownloadFailed(Lang("сервер не прислал его за ", "the server did not send it within ") +
                       std::to_string(SectionWaitMs / 1000) + Lang(" с", " s"));
}

void TFileTransfer::TellOnce(int kind, const std::string& text) {
    // The kind is recorded before the box opens, so the same fault arriving while the box is up
    // does not open a second one.
    if (told_.insert(kind).second) MsgBox(text);
}

void TFileTransfer::DownloadFailed(const std::string& words) {
    // The name is read before reset() because the box at the end still needs it. The box comes
    // after Ended(), so a waiting transfer starts without waiting for the user to close it.
    const std::string name = afterLastDelimiter(serverFiles_.FileName(), "/");
    serverFiles_.reset();
    windows_.FileDownloadEnded({});
    Ended();
    MsgBox(Lang("Файл \"", "The file \"") + name + Lang("\" не получен: ", "\" was not received: ") + words +
           Lang(". Попробуйте получить его еще раз.", ". Try to get it again."));
}

void TFileTransfer::DocumentFailed(const std::string& why) {
    // No box here: a failed document is logged, running_ stays Fetch, and the fetch moves on to
    // the next name.
    WriteLog("A document of the automatic fetch is not received: " + serverFiles_.FileName() + ": " + why);
    serverFiles_.reset();
    NextDocument();
}

void TFileTransfer::RequestDocList(std::int32_t date) {
    if (!IsDllUser()) return;
    // Another fetch counts as a running transfer too. Only the latest date is kept: asking for two
    // dates while one transfer runs fetches the second of them.
    if (running_ != Running::None) {
        waitingFetch_ = date;
        return;
    }
    BeginFetch(date);
}

// The old names are cleared at once, so DocumentNames() does not show those of an earlier date
// while the new list is due. The list is read into serverDocuments_, apart from the section state
// in serverFiles_.
void TFileTransfer::BeginFetch(std::int32_t date) {
    running_ = Running::Fetch;
    nextDocument_ = 0;
    documentNames_.clear();
    TLetter letter(protocol_);
    serverDocuments_.putListRequest(letter, DocListPath(date));
    lists_.push_back(Owner::Fetch);
}

// Starts at most one transfer. If a download and a fetch both wait, the download goes first and
// the fetch starts from the Ended() of that download.
void TFileTransfer::Ended() {
    running_ = Running::None;
    // The user at the dialog waited in front of the screen; an outside
    // program polls.
    if (waitingDownload_) {
        // Moved out and reset before the start: a moved-from optional still holds a value, so
        // without the reset DownloadWaiting() would stay true and the next Ended() would start a
        // download again.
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
    // An empty queue gives the caller's default instead of reading front(), which would be
    // undefined.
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
        // ("..", ".") could only be stored somewhere else, and one the
        // server sent with a zero byte inside would be asked for in vain.
        const std::string name = afterLastDelimiter(entry, "/");
        if (name.empty() || !LocalFileName(name).empty()) {
            usable.push_back(entry);
            continue;
        }
        WriteLog("A file the server listed is refused for its name: \"" + ShownFileName(entry) + "\"");
        // The log gets a refused entry each time it is listed; the set lets it into the queue for
        // the box only the first time.
        if (refusedShown_.insert(entry).second) refusedNew_.push_back(entry);
    }
    return usable;
}

void TFileTransfer::ShowRefused() {
    if (refusedNew_.empty()) return;
    std::string names;
    for (const std::string& entry : refusedNew_) names += "\n" + ShownFileName(entry);
    // Emptied before the box opens: another list handled while it is up calls ShowRefused again
    // and must not show the same names twice.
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
    // What the answer names, read ahead of the checks of the download.
    TPacket& packet = letter.Packet();
    // The fields are read only to learn the number and the path, then the packet is put back to
    // where it stood, because recievedSection reads the same answer from its beginning.
    const std::uint8_t* start = packet.Next();
    packet.GetLong();
    const std::int32_t number = packet.GetLong();
    packet.GetLong();
    packet.GetChar();
    const std::string path = packet.GetText();
    packet.MoveTo(start);
    // The request of that file and number; else one of that file, whose
    // download then refuses the number.
    auto find = [&](bool sameNumber, bool live) {
        return std::find_if(sections_.begin(), sections_.end(), [&](const Asked& a) {
            return a.path == path && (!sameNumber || a.number == number) && (a.owner != Owner::Nobody) == live;
        });
    };
    // The exact number is tried first, even on a request without an owner, before a live request
    // for the same file. Say a download was dropped at section 5 and the file is asked for again
    // from section 1: a late section 5 finds the dropped request and is let go. With the middle
    // two searches swapped it would use up the live request and fail the new download.
    auto asked = find(true, true);
    if (asked == sections_.end()) asked = find(true, false);
    if (asked == sections_.end()) asked = find(false, true);
    if (asked == sections_.end()) asked = find(false, false);
    if (asked == sections_.end()) {
        WriteLog("A file section nobody asked for is dropped: section " + std::to_string(number) + " of " + path);
        return TellOnce(kUnaskedSection,
                        Lang("Сервер прислал часть файла, которую терминал не запрашивал; она не сохранена: ",
                             "The server sent a part of a file the terminal did not ask for; it is not stored: ") +
                            path);
    }
    // Copied before the erase, which ends the iterator. The entry goes before the section is
    // handled, since handling it usually adds the next request.
    const Owner owner = asked->owner;
    sections_.erase(asked);
    if (owner == Owner::Nobody) return WriteLog("A section of a dropped download is let go");
    if (owner == Owner::Fetch) return ProcInDocSection(letter);
    ProcInFileSection(letter);
}

void TFileTransfer::Received(const std::string& localPath) {
    // ProcInDocSign looks the folder up by the document's local name, to put the signature beside
    // it. A later file of the same name replaces the folder.
    storedIn_[getPathPart(localPath, 1)] = getFolderOfPath(localPath);
}

void TFileTransfer::ProcInFileSection(TLetter& letter) {
    bool complete = false;
    // Reading and writing are tried separately so that the user hears whether the server's data or
    // the local folder was at fault. In both cases the download ends and the session goes on.
    try {
        complete = serverFiles_.recievedSection(letter);
    } catch (const Exception& e) {
        WriteLog("A section of " + serverFiles_.FileName() + " is refused: " + e.Message());
        return DownloadFailed(Lang("сервер прислал его часть с ошибкой", "the server sent a part of it with an error"));
    }
    try {
        serverFiles_.saveSectionToFile();
    } catch (const Exception& e) {
        WriteLog(e.Message());
        return DownloadFailed(Lang("его не удалось записать в папку ", "it could not be written into the folder ") +
                              serverFiles_.LocalFolder());
    }
    if (!complete) {
        windows_.FileSectionArrived(serverFiles_.SectionNumber(), serverFiles_.SectionCount());
        // The owner stays Dialog and running_ stays Download, so the next answer comes back to
        // this method.
        RequestSection(serverFiles_.FileName(), Owner::Dialog);
        return;
    }
    // Name and path are used up before Ended(), which may start the next transfer and reset
    // serverFiles_.
    const std::string name = serverFiles_.BareName();
    Received(serverFiles_.LocalPath());
    WriteLog("PDF file recieved: " + name);
    windows_.FileDownloadEnded(serverFiles_.LocalPath());
    TLetter(protocol_).ConfirmFileReceived(name);
    // The transfer that waited goes on while the notice is up.
    Ended();
    // The quiet flag serves one received file and is cleared here; the dialog has to set it again
    // for the next.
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
    // An empty list ends the fetch at once. The index moves on as the request is made, so a
    // document that fails is not asked for again.
    if (nextDocument_ >= documentNames_.size()) return Ended();
    serverFiles_.reset();
    RequestSection(documentNames_[nextDocument_++], Owner::Fetch);
}

void TFileTransfer::ProcInDocSection(TLetter& letter) {
    bool complete = false;
    // One try covers reading and writing, because either failure has the same result: a log line
    // and the next document.
    try {
        complete = serverFiles_.recievedSection(letter);
        serverFiles_.saveSectionToFile();
    } catch (const Exception& e) {
        // One broken document does not hold the others back.
        return DocumentFailed(e.Message());
    }
    if (!complete) return RequestSection(serverFiles_.FileName(), Owner::Fetch);
    Received(serverFiles_.LocalPath());
    NextDocument();
}

std::string TFileTransfer::SignatureFolder(const std::string& document, const std::string& received) {
    if (!received.empty()) return received;
    // Stored before this run: where a file of that name lies, the dated
    // folder first, as the documents' own route has it.
    const std::string local = LocalFileName(document);
    std::string dated = DataFolderPath(DF_IncomingPDF) + DocNameDateText(document) + "/";
    // The first folder that already holds the document wins. If none does, the dated folder is
    // returned even though it may not exist yet; ProcInDocSign creates it.
    for (const std::string& folder : {dated, DataFolderPath(DF_CommonFiles), DataFolderPath(DF_DistFiles)})
        if (!local.empty() && fileExists(folder + local)) return folder;
    return dated;
}

void TFileTransfer::ProcInDocSign(TLetter& letter) {
    // Read without being stored, so that the name can be checked and replaced before anything
    // reaches the disk.
    incomingfile image(letter, incomingfile::Unsaved{});
    // The signature's name is "sign_n_" and the document's: it is stored as
    // "sign_n_" and the name its document is stored under, beside it.
    const std::string& sent = image.ServerName();
    // "sign_1_report.pdf" gives the prefix "sign_1_" and passes "report.pdf" on as the document. A
    // name of seven characters or fewer leaves the document empty and is refused below.
    const std::string prefix = sent.substr(0, 7);
    const std::string doc = sent.size() > 7 ? BareFileName(sent.substr(7)) : std::string();
    const std::string local = LocalFileName(doc);
    // The prefix is put in front of the local name unchanged, so it needs its own check for path
    // characters. The length 4 is given because the set ends in a zero byte, which a plain C
    // string would lose.
    if (local.empty() || prefix.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) {
        WriteLog("A document signature the server sent is refused for its name: \"" + ShownFileName(sent) + "\"");
        return TellOnce(kRefusedSignature,
                        Lang("Сервер прислал подпись документа с недопустимым именем; она не сохранена: \"",
                             "The server sent a document signature whose name is not allowed; it is not stored: \"") +
                            ShownFileName(sent) + "\"");
    }
    const auto stored = storedIn_.find(local);
    const std::string folder = SignatureFolder(doc, stored == storedIn_.end() ? std::string() : stored->second);
    image.SetName(prefix + local);
    try {
        // The folder may be the dated one that no document has created yet, so it is made first,
        // with access for its owner only. A failure here is reported like a failed save.
        MakeDir(folder, 0700);
        image.setFolder(folder);
        image.save();
    } catch (const Exception& e) {
        WriteLog(e.Message());
        return TellOnce(kSignatureNotStored,
                        Lang("Подпись документа не удалось записать в папку ", "A document signature could not be written into the folder ") +
                            folder);
    }
    WriteLog("PDF sign recieved and stored: " + folder + image.Name());
}

void TFileTransfer::ProcInUnreadDocs(TLetter& letter) {
    const char flag = letter.Packet().GetChar();
    // The question is skipped when either the session kind or the letter's flag is zero.
    if (protocol_.SessionKind() == 0 || flag == 0) return;
    if (MsgBox(Lang("Для Вас есть неполученные (важные) документы на сервере!\nВывести подробную информацию?",
                    "You have actual (invoice) documents on server!\nShow detail information?"),
               {}, MB_YESNO | MB_ICONQUESTION) == IDYES)
        windows_.ShowServerFiles(false);
}

void TFileTransfer::ProcInTransitReport(TLetter& letter) {
    SetNormalCursor();
    // The report is shown, never stored: its name does not matter.
    incomingfile image(letter, incomingfile::Unsaved{});
    image.getLines(false);
    windows_.ShowTransitReport(image.Lines());
}

void TFileTransfer::ProcInNewVersion(TLetter& letter) {
    const std::int32_t version = letter.Packet().GetLong();
    // The version number appears in the Russian text only; the other text asks without it.
    const std::string text = LangRus == 1 ? "На сервере обнаружена новая версия терминала: " + VersionText(version) +
                                           " скачать сейчас?"
                                     : std::string("Download new version now?");
    if (MsgBox(text, {}, MB_YESNO | MB_ICONQUESTION) == IDYES) windows_.ShowServerFiles(true);
}

// The number is taken from the packet and goes no further: no window is told and no state changes.
void TFileTransfer::ProcInFilesLeft(TLetter& letter) { letter.Packet().GetLong(); }
