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
    const bool archive = date < ServerDate;
    return std::string(archive ? ServerArchiveDocsDir : ServerActualDocsDir) + PaddedFirmCode() + "/" +
           FormatDateYmd(Date1ToCalendar(date)) + "/";
}

// ---- requests

void TFileTransfer::ListFolder(const std::string& path) {
    TLetter letter(protocol_);
    serverFiles_.putListRequest(letter, path);
}

void TFileTransfer::RequestSection(const std::string& path) {
    TLetter letter(protocol_);
    serverFiles_.putSectionRequest(letter, path, DocumentType);
}

void TFileTransfer::StartDownload(const std::string& path) {
    // A download the user left (a closed dialog, a lost connection) never
    // blocks the next one.
    serverFiles_.reset();
    RequestSection(path);
}

void TFileTransfer::Reset() {
    serverFiles_.reset();
    docListPending_ = false;
}

void TFileTransfer::RequestDocList(std::int32_t date) {
    if (!IsDllUser()) return;
    docListPending_ = true;
    nextDocument_ = 0;
    TLetter letter(protocol_);
    serverDocuments_.putListRequest(letter, DocListPath(date));
}

// ---- answers

bool TFileTransfer::FetchRoutes() const { return docListPending_ && IsDllUser(); }

void TFileTransfer::ProcInList(TLetter& letter) {
    if (FetchRoutes()) return ProcInDocList(letter);
    serverFiles_.readList(letter);
    windows_.FileListArrived(serverFiles_.Names());
}

void TFileTransfer::ProcInSection(TLetter& letter) {
    if (FetchRoutes()) return ProcInDocSection(letter);
    ProcInFileSection(letter);
}

void TFileTransfer::ProcInFileSection(TLetter& letter) {
    bool complete = false;
    try {
        complete = serverFiles_.recievedSection(letter);
        serverFiles_.saveSectionToFile();
    } catch (...) {
        serverFiles_.reset();
        windows_.FileDownloadEnded({});
        throw;
    }
    if (!complete) {
        windows_.FileSectionArrived(serverFiles_.SectionNumber(), serverFiles_.SectionCount());
        RequestSection(serverFiles_.FileName());
        return;
    }
    const std::string name = serverFiles_.BareName();
    WriteLog("PDF file recieved: " + name);
    windows_.FileDownloadEnded(serverFiles_.LocalPath());
    TLetter(protocol_).ConfirmFileReceived(name);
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

void TFileTransfer::ProcInDocList(TLetter& letter) {
    serverDocuments_.readList(letter);
    documentNames_ = serverDocuments_.Names();
    nextDocument_ = 0;
    NextDocument();
}

void TFileTransfer::NextDocument() {
    if (nextDocument_ >= documentNames_.size()) {
        docListPending_ = false;
        return;
    }
    serverFiles_.reset();
    RequestSection(documentNames_[nextDocument_++]);
}

void TFileTransfer::ProcInDocSection(TLetter& letter) {
    bool complete = false;
    try {
        complete = serverFiles_.recievedSection(letter);
        serverFiles_.saveSectionToFile();
    } catch (...) {
        // One broken document ends the fetch: the next list starts it again.
        Reset();
        throw;
    }
    if (!complete) return RequestSection(serverFiles_.FileName());
    NextDocument();
}

void TFileTransfer::ProcInDocSign(TLetter& letter) {
    incomingfile image(letter);
    // The signature's name is "sign_n_" and the document's.
    const std::string doc = image.Name().size() > 7 ? image.Name().substr(7) : std::string();
    const std::string folder = DataFolderPath(DF_IncomingPDF) + DocNameDateText(doc) + "/";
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
