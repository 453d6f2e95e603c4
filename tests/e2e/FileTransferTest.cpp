// Files over the real connection: a server file received in sections and a
// document sent in parts with its signature, against the simulator's files.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/DateTime.h"
#include "core/DocNames.h"
#include "core/Folders.h"
#include "net/FileSend.h"
#include "net/FileTransfer.h"
#include "net/IoFile.h"
#include "net/Letter.h"
#include "platform/Paths.h"
#include "sim/engine/Wire.h"
#include "tests/e2e/E2eFixture.h"
#include "tests/support/SessionState.h"

namespace e2e {
namespace {

class FileWindowsRecorder : public IFileWindows {
public:
    void FileListArrived(const std::vector<std::string>& names) override { lists.push_back(names); }
    void FileSectionArrived(int received, int) override { sections.push_back(received); }
    void FileDownloadEnded(const std::string& path) override { ended.push_back(path); }
    bool HasLocalDocuments() const override { return true; }
    void ShowLocalDocuments() override {}
    void ShowServerFiles(bool) override {}
    void ShowTransitReport(const std::vector<std::string>& lines) override { reports.push_back(lines); }

    std::vector<std::vector<std::string>> lists;
    std::vector<int> sections;
    std::vector<std::string> ended;
    std::vector<std::vector<std::string>> reports;
};

std::string Pattern(std::size_t n, int step) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * std::size_t(step) % 253);
    return bytes;
}

class Files : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        CreateDataFolders();
        OnServer([this](sim::Server& s) { s.files().Put(kPath, served_); });
        ASSERT_TRUE(terminal->LogIn("admin", "adm1n"));
    }

    static constexpr const char* kPath = "docs_pdf/common/rules.pdf";
    const std::string served_ = Pattern(25001, 7);
    testenv::DataHome home_;
    FileWindowsRecorder windows;
};

TEST_F(Files, AServerFileArrivesInSections) {
    TFileTransfer files(terminal->protocol, windows);
    files.ListFolder("docs_pdf/common/");
    ASSERT_TRUE(RunUntil([&] { return !windows.lists.empty(); }));
    EXPECT_EQ(windows.lists[0], std::vector<std::string>{kPath});

    files.StartDownload(kPath);
    ASSERT_TRUE(RunUntil([&] { return !windows.ended.empty(); }));
    EXPECT_EQ(windows.sections, (std::vector<int>{1, 2}));
    const std::string local = DataFolderPath(DF_CommonFiles) + "rules.pdf";
    EXPECT_EQ(windows.ended, std::vector<std::string>{local});
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(local, bytes));
    EXPECT_EQ(bytes, served_);
    ASSERT_TRUE(RunUntil([&] {
        const auto transcript = OnServer([](sim::Server& s) { return s.Transcript(); });
        for (const std::string& line : transcript)
            if (line.find("received rules.pdf") != std::string::npos) return true;
        return false;
    }));
}

// A section out of order ends its download with a word to the user; the
// session goes on, and the next Get receives the file.
TEST_F(Files, ASectionOutOfOrderEndsTheDownload) {
    TFileTransfer files(terminal->protocol, windows);
    const int session = SessionOf("admin");
    OnServer([](sim::Server& s) { s.files().Faults().wrongNumber = true; });
    files.StartDownload(kPath);
    ASSERT_TRUE(RunUntil([&] { return !windows.ended.empty(); }));
    EXPECT_EQ(windows.ended[0], "");
    EXPECT_FALSE(files.ServerFiles().InProgress());
    EXPECT_TRUE(Logged("IOFileException: RemoteFile.recievedSection: psectionnum != sectionnum"));
    EXPECT_FALSE(fileExists(DataFolderPath(DF_CommonFiles) + "rules.pdf"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Файл \"rules.pdf\" не получен: сервер прислал его часть с "
                                                   "ошибкой. Попробуйте получить его еще раз."});
    files.StartDownload(kPath);
    ASSERT_TRUE(RunUntil([&] { return windows.ended.size() == 2; }));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(DataFolderPath(DF_CommonFiles) + "rules.pdf", bytes));
    EXPECT_EQ(bytes, served_);
    EXPECT_EQ(SessionOf("admin"), session);
    EXPECT_TRUE(terminal->protocol.LoggedIn());
}

// Nothing of what the server sends in file letters ends the session: a
// name too long for a local file is received under a shorter one of its
// own; a name with a zero byte inside is refused before anything is asked
// for it; a signature that names no document and a section nobody asked
// for are dropped, the user told of each once; and a download whose
// answer never came (the server answered for another file) does not hold
// the next one.
TEST_F(Files, NothingTheServerSendsEndsTheSession) {
    std::string letters;
    for (int i = 0; i < 123; ++i) letters += "Я";
    const std::string longName = letters + "a.pdf";
    const std::string nul("docs_pdf/common/nul\0tail.pdf", 28);
    OnServer([&](sim::Server& s) {
        s.files().Put("docs_pdf/common/" + longName, "the long one");
        s.files().Put(nul, "never asked for");
    });
    const int session = SessionOf("admin");
    TFileTransfer files(terminal->protocol, windows);
    files.ListFolder("docs_pdf/common/");
    ASSERT_TRUE(RunUntil([&] { return !windows.lists.empty(); }));
    std::vector<std::string> listed = windows.lists[0];
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{kPath, "docs_pdf/common/" + longName}));

    files.StartDownload("docs_pdf/common/" + longName);
    ASSERT_TRUE(RunUntil([&] { return windows.ended.size() == 1; }));
    const std::string local = DataFolderPath(DF_CommonFiles) + LocalFileName(longName);
    EXPECT_EQ(windows.ended[0], local);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(local, bytes));
    EXPECT_EQ(bytes, "the long one");

    sim::Writer signature, section;
    signature.Char(23).Char(16).Text("").Text("..").Blob("sig");
    section.Char(23).Char(15).Long(1).Long(0).Long(3).Char(3).Text("docs_pdf/common/abc.pdf").Long(0).Blob("ABC");
    OnServer([&](sim::Server& s) {
        s.SendLetter(session, signature.Body());
        s.SendLetter(session, section.Body());
        s.SendLetter(session, section.Body());
    });
    ASSERT_TRUE(RunUntil([&] { return Logged("A file section nobody asked for is dropped: section 0 of docs_pdf/common/abc.pdf"); }));

    OnServer([](sim::Server& s) { s.files().Faults().traversalName = "docs_pdf/common/elsewhere.pdf"; });
    files.StartDownload(kPath);
    ASSERT_TRUE(RunUntil(
        [&] { return Logged("A file section nobody asked for is dropped: section 0 of docs_pdf/common/elsewhere.pdf"); }));
    EXPECT_EQ(windows.ended.size(), 1u) << "the download waits for its answer";
    files.StopDownload();
    files.StartDownload(kPath);
    ASSERT_TRUE(RunUntil([&] { return windows.ended.size() == 2; }));
    ASSERT_TRUE(ReadWholeFile(DataFolderPath(DF_CommonFiles) + "rules.pdf", bytes));
    EXPECT_EQ(bytes, served_);

    const std::string received = "Файл принят. Перейти в режим просмотра/печати принятых файлов?";
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{
                  "Сервер предложил файлы с недопустимыми именами; они не будут получены:\ndocs_pdf/common/nul\\0",
                  received, "Сервер прислал подпись документа с недопустимым именем; она не сохранена: \"..\"",
                  "Сервер прислал часть файла, которую терминал не запрашивал; она не сохранена: docs_pdf/common/abc.pdf",
                  received}));
    EXPECT_FALSE(fileExists(DataFolderPath(DF_CommonFiles) + "abc.pdf"));
    EXPECT_EQ(SessionOf("admin"), session);
    EXPECT_TRUE(terminal->protocol.LoggedIn());
    EXPECT_TRUE(OnServer([](sim::Server& s) {
        for (const std::string& line : s.Transcript())
            if (line.find("of docs_pdf/common/nul") != std::string::npos) return false;
        return true;
    })) << "nothing was asked for the name with a zero byte";
}

TEST_F(Files, ADocumentIsSentInPartsWithItsSignature) {
    testenv::TempDir dir("send");
    const std::string chosen = dir.path() + "report.pdf";
    const std::string content = Pattern(12345, 11);
    ASSERT_TRUE(WriteFileAtomically(chosen, content));
    TFileSend send(terminal->protocol, {[](const std::string& path) {
                       std::string signature = getFolderOfPath(path) + "sign_1_" + getPathPart(path, 1);
                       EXPECT_TRUE(WriteFileAtomically(signature, "signature of the copy"));
                       return signature;
                   }});
    ASSERT_EQ(send.Start(chosen, "AB____101225_"), "");
    // The parts go one per turn of the loop, as the progress form sends them.
    while (send.SendNext()) RunFor(0);
    const std::string name = "AB____101225_report.pdf";
    ASSERT_TRUE(RunUntil([&] {
        return OnServer([&](sim::Server& s) { return s.files().Signatures().count("sign_1_" + name) == 1; });
    }));
    const auto upload = OnServer([&](sim::Server& s) { return s.files().Uploads().at(name); });
    EXPECT_TRUE(upload.complete);
    EXPECT_FALSE(upload.broken);
    EXPECT_EQ(upload.nextPart, 3);
    EXPECT_EQ(upload.bytes, content);
}

// The report is only shown: whatever name the server gives it, even one
// that can be no file, it is shown and the session goes on.
TEST_F(Files, TheTransitReportArrives) {
    TFileTransfer files(terminal->protocol, windows);
    const int session = SessionOf("admin");
    const std::optional<std::string> names[] = {std::nullopt, "..", "", "."};
    for (const auto& name : names) {
        SCOPED_TRACE(name.value_or("its own name"));
        OnServer([&](sim::Server& s) { s.files().Faults().fileName = name; });
        windows.reports.clear();
        TLetter(terminal->protocol).GetTransitReport(77);
        ASSERT_TRUE(RunUntil([&] { return !windows.reports.empty(); }));
        EXPECT_EQ(windows.reports[0], (std::vector<std::string>{"Transit order 77", "report of the simulator"}));
    }
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(SessionOf("admin"), session);
    EXPECT_TRUE(terminal->protocol.LoggedIn());
}

// The demo market's trader feeds the trade library: the server offers his
// firm's documents of the day with names that cannot be local files among
// them. Those are refused and shown once; the good one is received, and the
// session goes on.
class DemoFiles : public E2eTest {
protected:
    void SetUp() override {
        SetUpDemo();
        CreateDataFolders();
        ASSERT_TRUE(terminal->LogIn("trader", "trader"));
        // The server's date, as the main window's clock would take it.
        testenv::SetServerDate(simtest::kTradeDate);
        folder_ = TFileTransfer::DocListPath(ServerDate());
        good_ = "AIN0000001" + Ddmmyy() + ".PDF";
        OnServer([this](sim::Server& s) {
            s.files().Put(folder_ + "..", "outside");
            s.files().Put(folder_ + ".", "outside");
            s.files().Put(folder_ + good_, "the document");
        });
    }
    // The server date as the six digits a document's name carries.
    static std::string Ddmmyy() {
        const TDate1 d(ServerDate());
        char text[16];
        std::snprintf(text, sizeof text, "%02d%02d%02d", d.Day % 100, d.Month % 100, d.Year % 100);
        return text;
    }
    void TearDown() override {
        E2eTest::TearDown();
        testenv::SetServerDate(0);
    }
    std::string folder_, good_;
    testenv::DataHome home_;
    FileWindowsRecorder windows;
};

TEST_F(DemoFiles, NamesThatCannotBeLocalFilesAreRefusedAndTheSessionGoesOn) {
    TFileTransfer files(terminal->protocol, windows);
    files.RequestDocList(ServerDate());
    ASSERT_TRUE(files.IsDocListPending()) << "a user who feeds the trade library";
    ASSERT_TRUE(RunUntil([&] { return !files.IsDocListPending(); }));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(DataFolderPath(DF_IncomingPDF) + DocNameDateText(good_) + "/" + good_, bytes));
    EXPECT_EQ(bytes, "the document");
    EXPECT_TRUE(Logged("A file the server listed is refused for its name: \"" + folder_ + "..\""));
    // The dialog's listing of the same folder leaves them out without
    // another box.
    files.ListFolder(folder_);
    ASSERT_TRUE(RunUntil([&] { return !windows.lists.empty(); }));
    EXPECT_EQ(windows.lists[0], std::vector<std::string>{folder_ + good_});
    const std::vector<std::string> shown = BoxTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(folder_ + ".."), std::string::npos) << shown[0];
    EXPECT_TRUE(terminal->protocol.LoggedIn());
    EXPECT_FALSE(fileExists(DataFolderPath(DF_IncomingPDF) + "outside"));
}

}  // namespace
}  // namespace e2e
