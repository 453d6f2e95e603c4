/*
 * Drives downloads, the automatic document fetch, signatures and uploads against a fake server
 * connection and checks what comes out of them. A test starts a transfer, feeds server letters in
 * with Receive, and then looks at the letters sent, the files on disk, the message boxes, the log
 * and the calls noted by WindowsLog. host.Take() hands over the sent letters and empties the
 * record, so it is called just before the step whose letters are to be judged. Uploads run the
 * other way: Start copies and checks the file, and repeated SendNext calls send its parts and then
 * its signature.
 */
#include "net/FileTransfer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/CurrentUser.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "net/FileSend.h"
#include "net/IoFile.h"
#include "net/Sign.h"
#include "platform/Paths.h"
#include "tests/net/ProtocolFixture.h"
#include "tests/support/SessionState.h"

namespace {

using prototest::ProtocolTest;
using protomodel::Body;

// The digits of the name carry the date: the expected local folder for 0123456789101225.pdf is
// 10-12-2025, taken from the final 101225. The server path spells the same day as 25-12-10, year
// first.
const std::string kDoc = "docs_pdf/actual/AB___/25-12-10/0123456789101225.pdf";
// A document as the fetch's list names it. Its name also ends in 101225, so it is stored in
// 10-12-2025 beside kDoc, and tests that use both can check that neither overwrote the other.
const std::string kFetched = "d/1000000000101225.pdf";

//! A letter body of the security vectors by name.
std::vector<uint8_t> SecurityFrame(const std::string& name) {
    // Static, so the vector file is read on the first call and shared by the later ones.
    static const std::vector<golden::Frame> frames =
        golden::LoadFrames(testenv::DataPath() + "vectors/security/frames_security.txt");
    for (const golden::Frame& f : frames)
        if (f.name == name) return f.body;
    // A misspelt name stops the test here instead of being compared as an empty letter.
    throw std::runtime_error("no security frame " + name);
}


// Stands in for the program's windows: it notes each call so that a test can compare the order and
// the arguments afterwards.
class WindowsLog : public IFileWindows {
public:
    void FileListArrived(const std::vector<std::string>& names) override { lists.push_back(names); }
    // The first figure counts sections already received, not the index of the last one: section 0
    // of 2 is noted as "1/2".
    void FileSectionArrived(int received, int count) override {
        progress.push_back(std::to_string(received) + "/" + std::to_string(count));
    }
    // An empty path means that the download ended without a file. A stored file is reported by its
    // full local path.
    void FileDownloadEnded(const std::string& path) override { ended.push_back(path); }
    bool HasLocalDocuments() const override { return hasLocal; }
    void ShowLocalDocuments() override { ++localShown; }
    void ShowServerFiles(bool versions) override { serverShown.push_back(versions); }
    void ShowTransitReport(const std::vector<std::string>& lines) override { reports.push_back(lines); }

    std::vector<std::vector<std::string>> lists;
    std::vector<std::string> progress, ended;
    int localShown = 0;
    // True by default, so a finished download asks a yes/no question; tests that let one finish
    // put an answer into boxes.answers first.
    bool hasLocal = true;
    std::vector<bool> serverShown;
    std::vector<std::vector<std::string>> reports;
};

//! Section `number` of `count` of a server file.
Body Section(const std::string& path, int count, int number, const std::string& bytes, int length = -1,
                    int type = 3) {
    // Sections are numbered from 0, so the last of three is number 2.
    Body b;
    // A negative length means the real size of the bytes. Passing another value makes the letter
    // disagree with its blob, as the "length beyond the blob" case does with 2 for one byte.
    b.Char(23).Char(15).Long(count).Long(number).Long(length < 0 ? int(bytes.size()) : length).Char(type);
    b.Text(path).Long(0);
    b.Packet().PutBlob(bytes.data(), bytes.size());
    return b;
}

using Frame = std::vector<uint8_t>;
Frame ListRequest(const std::string& folder) { return Body().Char(23).Char(13).Text(folder).Bytes(); }
// The first request for a file carries count 0 and number 0, because the count is learned from the
// first section. After section 0 of 2 the next request says count 2, number 1.
Frame SectionRequest(const std::string& path, int count, int number) {
    return Body().Char(23).Char(14).Text(path).Char(3).Long(count).Long(number).Bytes();
}
// Takes the server's bare file name, without folders, even when the local copy is stored under
// another name.
Frame Confirm(const std::string& name) { return Body().Char(23).Char(16).Text(name).Bytes(); }
Frame List(const std::vector<std::string>& entries) {
    Body b;
    b.Char(23).Char(13).Long(int(entries.size()));
    for (const std::string& e : entries) b.Text(e);
    return b.Bytes();
}
// Gives a braced list of letters the type that host.Take() returns, since EXPECT_EQ cannot deduce
// a type from bare braces.
std::vector<Frame> Frames(std::initializer_list<Frame> frames) { return frames; }

// Gives each test a data home, a logged-in session and a transfer object wired to the recording
// windows.
class FileTransferTest : public ProtocolTest {
protected:
    FileTransferTest() {
        // The texts below are the Russian ones, whatever an earlier test left.
        LangRus = 1;
        // The members are built before this body runs, so home_ is already in place when the
        // folders are made.
        CreateDataFolders();
        LogIn();
    }
    // Tests set the server date through a free function. Resetting it in the destructor also
    // covers a test that left early through a failed ASSERT.
    ~FileTransferTest() override { testenv::SetServerDate(0); }

    // The date is the local folder's name, as in "10-12-2025". An empty name gives the folder
    // itself with its closing slash.
    std::string Incoming(const std::string& date, const std::string& name) const {
        return DataFolderPath(DF_IncomingPDF) + date + "/" + name;
    }
    // A file that cannot be read yields "(none)", which keeps a missing file apart from an empty
    // one.
    static std::string Slurp(const std::string& path) {
        std::string bytes;
        return ReadWholeFile(path, bytes) ? bytes : std::string("(none)");
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : boxes.shown) texts.push_back(b.text);
        return texts;
    }

    // Order matters here: home_ is built first and destroyed last, and windows must exist before
    // files, which is constructed from it.
    testenv::DataHome home_;
    WindowsLog windows;
    TFileTransfer files{protocol, windows};
};

// ---- the letters, byte for byte

TEST_F(FileTransferTest, RequestsAreTheGoldenLetters) {
    files.ListFolder("docs_pdf/actual/AB___/25-12-10/");
    EXPECT_EQ(LastSent(), SecurityFrame("file_list_request"));
    // The list request above has had no answer yet, and the download's first letter still goes out
    // at once: a listing for the dialog does not hold a download back.
    files.StartDownload(kDoc);
    EXPECT_EQ(LastSent(), SecurityFrame("file_section_request_first"));
    // The confirmation and the file part are built through TLetter directly, so their bytes are
    // checked without running a whole transfer.
    TLetter(protocol).ConfirmFileReceived("0123456789101225.pdf");
    EXPECT_EQ(LastSent(), SecurityFrame("file_confirm"));
    // The letter states the size of the whole file, 10000, and the part number 1, whatever the
    // length of the bytes sent with it.
    TLetter(protocol).SendFilePart("AB____101225_report.pdf", 10000, 1, std::string("\x01\x02", 2));
    EXPECT_EQ(LastSent(), SecurityFrame("file_part"));
}

TEST_F(FileTransferTest, DocumentListPathNamesTheFirmAndTheDate) {
    testenv::SetServerDate(MakeDate1(11, 12, 2025));
    // The server date decides the branch: with 11 December as today, the 10th is looked for under
    // "arhive" and the 11th itself under "actual". The last folder is year-month-day in two digits
    // each.
    EXPECT_EQ(TFileTransfer::DocListPath(MakeDate1(10, 12, 2025)), "docs_pdf/arhive/" + PaddedFirmCode() + "/25-12-10/");
    EXPECT_EQ(TFileTransfer::DocListPath(MakeDate1(11, 12, 2025)), "docs_pdf/actual/" + PaddedFirmCode() + "/25-12-11/");
}

// ---- downloads

TEST_F(FileTransferTest, AFileArrivesInSectionsAndIsConfirmed) {
    // The finished file brings up a yes/no box; this is the answer it gets.
    boxes.answers = {IDNO};
    files.StartDownload(kDoc);
    host.Take();
    // 10000 bytes is a full section, as one byte more is refused in BadSectionTest. The second
    // string has to match the blob in the "file_section" vector, which is section 1 of 2 of this
    // same file.
    const std::string first(10000, 'a'), second = "%PD";
    Receive(Section(kDoc, 2, 0, first));
    EXPECT_EQ(windows.progress, std::vector<std::string>{"1/2"});
    Body next;
    // The request for section 1 repeats the count of 2 that the server gave with section 0.
    next.Char(23).Char(14).Text(kDoc).Char(3).Long(2).Long(1);
    EXPECT_EQ(LastSent(), next.Bytes());
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "0123456789101225.pdf")), "(none)") << "not under its name before it is whole";

    Receive(SecurityFrame("file_section"));
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "0123456789101225.pdf")), first + second);
    // The confirmation is the last letter out, after the closing section, and names the file
    // without its folders.
    EXPECT_EQ(LastSent(), SecurityFrame("file_confirm"));
    EXPECT_EQ(windows.ended, std::vector<std::string>{Incoming("10-12-2025", "0123456789101225.pdf")});
    EXPECT_TRUE(Logged("PDF file recieved: 0123456789101225.pdf"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(files.ServerFiles().InProgress());
}

TEST_F(FileTransferTest, AOneSectionFileReplacesAnEarlierCopyAndTheQuietNoticeAsksNothing) {
    const std::string path = "docs_pdf/common/rules.pdf";
    ASSERT_TRUE(WriteFileAtomically(DataFolderPath(DF_CommonFiles) + "rules.pdf", "old"));
    // The quiet notice still shows a box once the file has arrived, but without Yes and No, so no
    // answer is prepared here.
    files.SetQuietFileNotice(true);
    files.StartDownload(path);
    Receive(Section(path, 1, 0, "new"));
    EXPECT_EQ(Slurp(DataFolderPath(DF_CommonFiles) + "rules.pdf"), "new");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].flags & MB_YESNO, 0u);
}

// The question after a received file offers the local documents: asked
// only where they can be opened, and a Yes opens them.
TEST_F(FileTransferTest, TheLocalDocumentsAreOfferedOnlyWhereTheyOpen) {
    for (const bool has : {true, false}) {
        boxes.shown.clear();
        // With hasLocal false the box has no Yes/No flags, so this prepared Yes must not lead to
        // ShowLocalDocuments; localShown stays 0 in that round.
        boxes.answers = {IDYES};
        windows.localShown = 0;
        windows.hasLocal = has;
        files.StartDownload("docs_pdf/common/rules.pdf");
        Receive(Section("docs_pdf/common/rules.pdf", 1, 0, "new"));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ((boxes.shown[0].flags & MB_YESNO) != 0, has);
        EXPECT_EQ(windows.localShown, has ? 1 : 0);
    }
}

// One server path and the place where its local copy is expected.
struct RouteCase {
    const char* path;
    DataFolder folder;
    // Written with its closing slash, because it is simply joined between the data folder and the
    // name.
    const char* sub;  // the date folder, or ""
    const char* name;
};
// googletest finds PrintTo by the argument's type, so a failed case is named by its path instead
// of a dump of the struct's bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.path; }

class FileRouteTest : public FileTransferTest, public testing::WithParamInterface<RouteCase> {};

// The file is sent as one section, so a single Receive completes it and moves it to its final
// name.
TEST_P(FileRouteTest, ALocalCopyLandsInItsFolderUnderABareName) {
    boxes.answers = {IDNO};
    files.StartDownload(GetParam().path);
    Receive(Section(GetParam().path, 1, 0, "x"));
    const std::string folder = DataFolderPath(GetParam().folder) + GetParam().sub;
    EXPECT_EQ(Slurp(folder + GetParam().name), "x");
}

// The local name is what follows the last slash or backslash. The expected date folders match day,
// month and year read at positions 10, 12 and 14 of that name: 0123456789101225.pdf gives
// 10-12-2025. A short name leaves those pieces empty, so x.pdf gives "--20", while short12.pdf has
// just its final "f" at position 10 and gives "f--20".
INSTANTIATE_TEST_SUITE_P(
    Routes, FileRouteTest,
    testing::Values(RouteCase{"docs_pdf/Common/a.pdf", DF_CommonFiles, "", "a.pdf"},
                    RouteCase{"terminal/DIST/setup.exe", DF_DistFiles, "", "setup.exe"},
                    RouteCase{"docs_pdf/actual/AB___/0123456789101225.pdf", DF_IncomingPDF, "10-12-2025/",
                              "0123456789101225.pdf"},
                    RouteCase{"docs_pdf/actual/../../x.pdf", DF_IncomingPDF, "--20/", "x.pdf"},
                    RouteCase{"docs_pdf/C:\\a.pdf", DF_IncomingPDF, "--20/", "a.pdf"},
                    RouteCase{"documents/short12.pdf", DF_IncomingPDF, "f--20/", "short12.pdf"}));

struct BadSection {
    const char* what;
    // A function rather than a ready letter, so the bytes are built when the case runs.
    std::function<Body()> section;
};
void PrintTo(const BadSection& c, std::ostream* os) { *os << c.what; }

class BadSectionTest : public FileTransferTest, public testing::WithParamInterface<BadSection> {};

// A section of the file asked for that does not fit it ends the download:
// what came in order before stays aside, the user is told in words, and
// the session goes on; the next Get starts afresh.
TEST_P(BadSectionTest, EndsTheDownloadKeepingWhatCameBefore) {
    files.StartDownload(kDoc);
    Receive(Section(kDoc, 3, 0, "first"));
    // Drops the requests for sections 0 and 1, so that the check below sees only what the bad
    // section caused.
    host.Take();
    ASSERT_NO_THROW(Receive(GetParam().section()));
    EXPECT_FALSE(files.ServerFiles().InProgress());
    EXPECT_TRUE(host.Take().empty()) << "no further section is asked for";
    // Section 0 stays under the ".part" name; the final name is not used for an incomplete file.
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "0123456789101225.pdf.part")), "first");
    // The empty path tells the dialog that the download is over without a file.
    EXPECT_EQ(windows.ended, std::vector<std::string>{""});
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{
                              "Файл \"0123456789101225.pdf\" не получен: сервер прислал его часть с ошибкой. Попробуйте "
                              "получить его еще раз."});
    // Another file can be asked for right away: the failed download leaves nothing that would make
    // this one wait.
    files.StartDownload("docs_pdf/actual/other.pdf");
    EXPECT_FALSE(host.Take().empty());
}

// After section 0 of 3 with type 3, the one acceptable letter is section 1 of 3 with type 3, at
// most 10000 bytes and a length that fits the blob. Each case breaks one of these. Numbers run
// from 0, so number 3 is already past a count of 3, while number 2 exists but comes too early.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadSectionTest,
    testing::Values(BadSection{"10001 bytes", [] { return Section(kDoc, 3, 1, std::string(10001, 'x')); }},
                    BadSection{"count 0", [] { return Section(kDoc, 0, 1, "x"); }},
                    BadSection{"count changes", [] { return Section(kDoc, 4, 1, "x"); }},
                    BadSection{"number beyond the count", [] { return Section(kDoc, 3, 3, "x"); }},
                    BadSection{"number out of order", [] { return Section(kDoc, 3, 2, "x"); }},
                    BadSection{"another type", [] { return Section(kDoc, 3, 1, "x", -1, 4); }},
                    BadSection{"length beyond the blob", [] { return Section(kDoc, 3, 1, "x", 2); }}));

// A section nobody asked for (no download, or a download of another file)
// is dropped and logged; the user hears of it once a session, and a
// download under way goes on.
TEST_F(FileTransferTest, AnUnaskedSectionIsDroppedAndTheDownloadGoesOn) {
    // The first stray section arrives with no download running. It names the same file that is
    // asked for next, which checks that dropping it does not spoil that later request.
    ASSERT_NO_THROW(Receive(Section(kDoc, 1, 0, "x")));
    files.StartDownload(kDoc);
    host.Take();
    // The second stray section comes during a download of another file and is told apart by its
    // path.
    ASSERT_NO_THROW(Receive(Section("docs_pdf/actual/evil.pdf", 3, 0, "x")));
    EXPECT_TRUE(Logged("A file section nobody asked for is dropped: section 0 of " + kDoc));
    EXPECT_TRUE(Logged("A file section nobody asked for is dropped: section 0 of docs_pdf/actual/evil.pdf"));
    // Two sections were dropped but there is one box, naming the first; the second left only a log
    // line.
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{
                              "Сервер прислал часть файла, которую терминал не запрашивал; она не сохранена: " + kDoc});
    // A dropped section causes no letter, so the request already on its way is not repeated.
    EXPECT_TRUE(host.Take().empty());
    // evil.pdf has no date in its name, so "--20" is the folder where its part would have
    // appeared.
    EXPECT_EQ(Slurp(Incoming("--20", "evil.pdf.part")), "(none)");
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "0123456789101225.pdf.part")), "(none)");
    EXPECT_TRUE(files.ServerFiles().InProgress());
    boxes.answers = {IDNO};
    Receive(Section(kDoc, 1, 0, "mine"));
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "0123456789101225.pdf")), "mine");
}

// An answer goes to the request that named its file: the section of a
// download the user left and the server never answered does not take the
// answer of the next download.
TEST_F(FileTransferTest, ALeftDownloadNeverAnsweredDoesNotHoldTheNextOne) {
    boxes.answers = {IDNO};
    files.StartDownload("docs_pdf/common/lost.pdf");
    // Leaves the download with its first request still unanswered. The next StartDownload must
    // send its own request without waiting for that answer.
    files.StopDownload();
    files.StartDownload(kDoc);
    host.Take();
    Receive(Section(kDoc, 2, 0, "first"));
    // The section was matched by its path to the running download, so the transfer moves on to
    // section 1.
    EXPECT_EQ(host.Take(), Frames({SectionRequest(kDoc, 2, 1)}));
    Receive(Section(kDoc, 2, 1, "second"));
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "0123456789101225.pdf")), "firstsecond");
    EXPECT_EQ(windows.ended, std::vector<std::string>{Incoming("10-12-2025", "0123456789101225.pdf")});
    // The left one's answer, should it come after all, is let go.
    Receive(Section("docs_pdf/common/lost.pdf", 1, 0, "late"));
    // The log tells a late answer to an abandoned request from a section that was never asked for;
    // the latter has its own message.
    EXPECT_TRUE(Logged("A section of a dropped download is let go"));
    EXPECT_EQ(Slurp(DataFolderPath(DF_CommonFiles) + "lost.pdf"), "(none)");
}

// A section the server does not answer within its wait is given up: the
// dialog gets its buttons back, the user is told, the next download runs,
// and the answer that comes late is let go.
TEST_F(FileTransferTest, AnUnansweredSectionIsGivenUpAfterItsWait) {
    files.StartDownload(kDoc);
    host.Take();
    // One millisecond short of the wait, Tick must change nothing; the next one reaches it
    // exactly, and that is enough to give up. Time is only looked at in Tick, so both checks need
    // the call.
    clock.Advance(TFileTransfer::SectionWaitMs - 1);
    files.Tick();
    EXPECT_TRUE(windows.ended.empty());
    clock.Advance(1);
    files.Tick();
    EXPECT_EQ(windows.ended, std::vector<std::string>{""});
    EXPECT_FALSE(files.ServerFiles().InProgress());
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"Файл \"0123456789101225.pdf\" не получен: сервер не прислал его "
                                                   "за 60 с. Попробуйте получить его еще раз."});
    boxes.answers = {IDNO};
    files.StartDownload("docs_pdf/common/rules.pdf");
    // The request goes out at once, although the server may still answer the abandoned one.
    EXPECT_EQ(host.Take(), Frames({SectionRequest("docs_pdf/common/rules.pdf", 0, 0)}));
    // This section would be a complete file if accepted. Its path belongs to the given-up
    // download, so it is let go and rules.pdf keeps waiting for its own answer.
    Receive(Section(kDoc, 1, 0, "late"));
    EXPECT_TRUE(Logged("A section of a dropped download is let go"));
    Receive(Section("docs_pdf/common/rules.pdf", 1, 0, "rules"));
    EXPECT_EQ(Slurp(DataFolderPath(DF_CommonFiles) + "rules.pdf"), "rules");
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "0123456789101225.pdf")), "(none)");
}

// A document of the automatic fetch that does not come whole, or not at
// all, does not hold the others back.
TEST_F(FileTransferTest, TheFetchGoesOnPastADocumentThatFails) {
    testenv::SetServerDate(MakeDate1(10, 12, 2025));
    files.RequestDocList(ServerDate());
    const std::string second = "d/1000000001101225.pdf", third = "d/1000000002101225.pdf";
    Receive(List({kFetched, second, third}));
    host.Take();
    // Section 1 arrives where section 0 is due. The fetch gives this document up and asks for the
    // next one at once.
    ASSERT_NO_THROW(Receive(Section(kFetched, 2, 1, "out of order")));
    EXPECT_EQ(host.Take(), Frames({SectionRequest(second, 0, 0)}));
    // The second document gets no answer at all; its wait running out moves the fetch to the
    // third.
    clock.Advance(TFileTransfer::SectionWaitMs);
    files.Tick();
    EXPECT_EQ(host.Take(), Frames({SectionRequest(third, 0, 0)}));
    Receive(Section(third, 1, 0, "doc"));
    // The fetch counts as finished once the last name has been dealt with, even though two of the
    // three documents failed.
    EXPECT_FALSE(files.IsDocListPending());
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "1000000002101225.pdf")), "doc");
    EXPECT_TRUE(boxes.shown.empty()) << "the fetch shows nothing";
}

TEST_F(FileTransferTest, TheFetchGetsEveryDocumentOfTheList) {
    testenv::SetServerDate(MakeDate1(10, 12, 2025));
    files.RequestDocList(MakeDate1(10, 12, 2025));
    EXPECT_TRUE(files.IsDocListPending());
    host.Take();
    Body list;
    list.Char(23).Char(13).Long(150);
    // The counter goes before the date digits, so the names differ and share one folder: i = 149
    // gives 1000000149101225.pdf, the file read back at the end.
    for (int i = 0; i < 150; ++i) list.Text("d/" + std::to_string(1000000000 + i) + "101225.pdf");
    Receive(list);
    for (int i = 0; i < 150; ++i) {
        // The fetch stays pending until the last document is stored, so this must hold before each
        // of the 150 sections.
        ASSERT_TRUE(files.IsDocListPending());
        Receive(Section("d/" + std::to_string(1000000000 + i) + "101225.pdf", 1, 0, "doc"));
    }
    EXPECT_FALSE(files.IsDocListPending());
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "1000000149101225.pdf")), "doc");
    EXPECT_TRUE(boxes.shown.empty());
    // The list was used up by the fetch itself and was not passed to the dialog's window.
    EXPECT_TRUE(windows.lists.empty());
}

TEST_F(FileTransferTest, AnEmptyListEndsTheFetch) {
    testenv::SetServerDate(MakeDate1(10, 12, 2025));
    files.RequestDocList(ServerDate());
    // With no names there is no section to wait for, so the list itself has to end the pending
    // state.
    Receive(Body().Char(23).Char(13).Long(0));
    EXPECT_FALSE(files.IsDocListPending());
}

// ---- one transfer at a time


// The fetch asked for during a download waits until the download is whole
// and confirmed; then it runs, and both end complete.
TEST_F(FileTransferTest, AFetchAskedDuringADownloadWaitsItsTurn) {
    testenv::SetServerDate(MakeDate1(10, 12, 2025));
    boxes.answers = {IDNO};
    files.StartDownload(kDoc);
    host.Take();
    files.RequestDocList(ServerDate());
    EXPECT_TRUE(files.IsDocListPending());
    EXPECT_TRUE(host.Take().empty()) << "nothing of the fetch goes out while the download runs";
    Receive(Section(kDoc, 2, 0, "first"));
    Receive(Section(kDoc, 2, 1, "second"));
    // The order is the point: the second section's request, then the confirmation, and only then
    // the fetch's list request. The download's first request is missing because it was taken out
    // above.
    EXPECT_EQ(host.Take(), Frames({SectionRequest(kDoc, 2, 1), Confirm("0123456789101225.pdf"),
                                   ListRequest(TFileTransfer::DocListPath(ServerDate()))}));
    EXPECT_EQ(windows.ended, std::vector<std::string>{Incoming("10-12-2025", "0123456789101225.pdf")});
    // The download's end does not finish the fetch; it is still pending because its list has just
    // been asked for.
    ASSERT_TRUE(files.IsDocListPending());
    Receive(List({kFetched}));
    EXPECT_EQ(host.Take(), Frames({SectionRequest(kFetched, 0, 0)}));
    Receive(Section(kFetched, 1, 0, "doc"));
    EXPECT_FALSE(files.IsDocListPending());
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "0123456789101225.pdf")), "firstsecond");
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "1000000000101225.pdf")), "doc");
    EXPECT_TRUE(windows.lists.empty()) << "the fetch's list is not the dialog's";
}

// The dialog's Get during the fetch waits for it, and then downloads.
TEST_F(FileTransferTest, ADownloadAskedDuringTheFetchWaitsItsTurn) {
    testenv::SetServerDate(MakeDate1(10, 12, 2025));
    boxes.answers = {IDNO};
    files.RequestDocList(ServerDate());
    Receive(List({kFetched}));
    host.Take();
    // The fetch has a section on its way, so this request is put aside: DownloadWaiting turns true
    // and no letter is sent.
    files.StartDownload(kDoc);
    EXPECT_TRUE(files.DownloadWaiting());
    EXPECT_TRUE(host.Take().empty());
    Receive(Section(kFetched, 1, 0, "doc"));
    EXPECT_FALSE(files.IsDocListPending());
    EXPECT_FALSE(files.DownloadWaiting());
    // The last fetched document ends the fetch and starts the waiting download in the same step.
    // No Confirm goes out for the fetched document, unlike for the dialog's own download below.
    EXPECT_EQ(host.Take(), Frames({SectionRequest(kDoc, 0, 0)}));
    Receive(Section(kDoc, 1, 0, "mine"));
    EXPECT_EQ(host.Take(), Frames({Confirm("0123456789101225.pdf")}));
    EXPECT_EQ(windows.ended, std::vector<std::string>{Incoming("10-12-2025", "0123456789101225.pdf")});
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "1000000000101225.pdf")), "doc");
}

// A download the dialog drops with its section on the way: the waiting
// fetch starts at once, and the late section is let go instead of taken
// for the fetch's.
TEST_F(FileTransferTest, TheLateSectionOfADroppedDownloadIsLetGo) {
    testenv::SetServerDate(MakeDate1(10, 12, 2025));
    files.StartDownload(kDoc);
    files.RequestDocList(ServerDate());
    host.Take();
    files.StopDownload();
    // The fetch does not wait for the dropped section; its list request leaves as soon as the
    // download is stopped.
    EXPECT_EQ(host.Take(), Frames({ListRequest(TFileTransfer::DocListPath(ServerDate()))}));
    // The late section arrives between the list request and its answer, and must neither end the
    // fetch nor leave a ".part" file.
    Receive(Section(kDoc, 3, 0, "late"));
    Receive(List({kFetched}));
    Receive(Section(kFetched, 1, 0, "doc"));
    EXPECT_FALSE(files.IsDocListPending());
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "1000000000101225.pdf")), "doc");
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "0123456789101225.pdf.part")), "(none)");
    // A download stopped from the dialog is not reported back to it, whereas a failed one is
    // reported with an empty path.
    EXPECT_TRUE(windows.ended.empty());
}

// ---- names the server lists

struct Listing {
    const char* what;
    // True sends the names through the automatic fetch, false through the dialog's folder listing.
    bool fetch;
};
void PrintTo(const Listing& c, std::ostream* os) { *os << c.what; }

class RefusedNameTest : public FileTransferTest, public testing::WithParamInterface<Listing> {};

// A name that cannot be a local file ("..", ".", "x\\..") is left out of the
// listing with a log line and one box a run; so is a name with a zero byte
// inside, which would reach the terminal cut and be asked for in vain. The
// good names go on.
TEST_P(RefusedNameTest, IsLeftOutLoggedAndShownOnce) {
    testenv::SetServerDate(MakeDate1(10, 12, 2025));
    const std::string folder = "docs_pdf/actual/AB___/25-12-10/";
    // One good name stands among four bad ones, so the test also shows that a refusal does not
    // stop the rest of the list. The last entry needs its explicit length of 12: without it the
    // string would end at the zero byte.
    const std::vector<std::string> entries = {folder + "..", folder + "0123456789101225.pdf", folder + ".",
                                              folder + "x\\..", folder + std::string("nul\0tail.pdf", 12)};
    // The second round lists the same names again, to show that the box is not repeated.
    for (int round = 0; round < 2; ++round) {
        if (GetParam().fetch)
            files.RequestDocList(ServerDate());
        else
            files.ListFolder(folder);
        host.Take();
        ASSERT_NO_THROW(Receive(List(entries)));
        if (GetParam().fetch) {
            // Out of five entries the fetch asks for the one good name.
            EXPECT_EQ(host.Take(), Frames({SectionRequest(folder + "0123456789101225.pdf", 0, 0)}));
            ASSERT_NO_THROW(Receive(Section(folder + "0123456789101225.pdf", 1, 0, "doc")));
            EXPECT_FALSE(files.IsDocListPending());
        } else {
            ASSERT_EQ(windows.lists.size(), std::size_t(round + 1));
            EXPECT_EQ(windows.lists.back(), std::vector<std::string>{folder + "0123456789101225.pdf"});
        }
    }
    EXPECT_TRUE(Logged("A file the server listed is refused for its name: \"" + folder + "..\""));
    // The zero byte is written out as \0 and the name ends there in the log, without "tail.pdf".
    EXPECT_TRUE(Logged("A file the server listed is refused for its name: \"" + folder + "nul\\0\""));
    ASSERT_EQ(boxes.shown.size(), 1u) << "shown once";
    // The box lists the refused names one to a line, in the order the server sent them.
    EXPECT_NE(boxes.shown[0].text.find(folder + "..\n" + folder + ".\n" + folder + "x\\..\n" + folder + "nul\\0"),
              std::string::npos)
        << boxes.shown[0].text;
}

INSTANTIATE_TEST_SUITE_P(Listings, RefusedNameTest,
                         testing::Values(Listing{"the dialog's", false}, Listing{"the fetch's", true}));

// A document signature, as the server names it.
Body Signature(const std::string& name, const std::string& bytes = "sig") {
    Body sign;
    // The first text is a folder, left empty here, and the second is the signature's name. The
    // same opening pair, 23 and 16, begins the confirmation the terminal sends, but that one has a
    // single text and no packet.
    sign.Char(23).Char(16).Text("").Text(name);
    sign.Packet().PutBlob(bytes.data(), bytes.size());
    return sign;
}

// A name too long for a local file (with what the program puts around it)
// is listed whole and received under a shorter name of its own: its start,
// a digest of the whole name and its extension, so that two such names
// never meet. Its signature goes beside it under "sign_1_" and that name.
TEST_F(FileTransferTest, ALongNameIsReceivedUnderAShorterNameOfItsOwn) {
    std::string letters;
    // In UTF-8 this letter takes two bytes, so 123 of them are 246. With "a.pdf" the name is 251
    // bytes and would fit a limit of 255 by itself; ".part" brings it to 256, just over.
    for (int i = 0; i < 123; ++i) letters += "Я";
    const std::string first = letters + "a.pdf", second = letters + "b.pdf";
    ASSERT_GT(first.size() + std::string(".part").size(), 255u);
    files.ListFolder("docs_pdf/common/");
    Receive(List({"docs_pdf/common/" + first, "docs_pdf/common/" + second}));
    ASSERT_EQ(windows.lists.size(), 1u);
    EXPECT_EQ(windows.lists[0], (std::vector<std::string>{"docs_pdf/common/" + first, "docs_pdf/common/" + second}));
    boxes.answers = {IDNO, IDNO};
    for (const std::string& name : {first, second}) {
        files.StartDownload("docs_pdf/common/" + name);
        // Each file's content is its own name, so the checks below would notice if one had
        // overwritten the other.
        ASSERT_NO_THROW(Receive(Section("docs_pdf/common/" + name, 1, 0, name)));
        EXPECT_EQ(LastSent(), Confirm(name)) << "the server hears of the file by its own name";
    }
    // The same long name must give the same short one each time; otherwise neither this test nor
    // the signature below could find the stored file.
    const std::string one = LocalFileName(first), two = LocalFileName(second);
    EXPECT_NE(one, two);
    EXPECT_LE(one.size(), MaxLocalNameBytes);
    // 100 bytes are 50 whole letters, so the comparison does not cut one in half.
    EXPECT_EQ(one.rfind(letters.substr(0, 100), 0), 0u) << one;
    EXPECT_EQ(one.substr(one.size() - 4), ".pdf");
    EXPECT_EQ(Slurp(DataFolderPath(DF_CommonFiles) + one), first);
    EXPECT_EQ(Slurp(DataFolderPath(DF_CommonFiles) + two), second);
    // The server names the signature after the long name. The prefix has to be taken off before
    // the name is shortened and put back afterwards; shortening the whole string would give
    // another digest.
    ASSERT_NO_THROW(Receive(Signature("sign_1_" + first)));
    EXPECT_EQ(Slurp(DataFolderPath(DF_CommonFiles) + "sign_1_" + one), "sig");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Файл принят. Перейти в режим просмотра/печати принятых файлов?",
                              "Файл принят. Перейти в режим просмотра/печати принятых файлов?"}));
}

// A signature whose name leaves no document's name (none, ".", "..") or
// whose "sign_n_" part names a folder is not stored; the log says which,
// the user is told once, and the session goes on.
TEST_F(FileTransferTest, ASignatureWithoutADocumentsNameIsRefused) {
    const std::vector<std::string> names = {"..", ".", "", "sign_1_..", "sign_1_.", "../../x.pdf", "C:sign_x.pdf"};
    for (const std::string& name : names) {
        ASSERT_NO_THROW(Receive(Signature(name))) << name;
        EXPECT_TRUE(Logged("A document signature the server sent is refused for its name: \"" + name + "\"")) << name;
    }
    // Seven names are refused and logged, but the box appears once and quotes the first of them.
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{
                              "Сервер прислал подпись документа с недопустимым именем; она не сохранена: \"..\""});
    // Index 0 asks for the first file of a folder, and an empty answer means there is none. Both
    // the folder for undated names and its parent are checked.
    EXPECT_EQ(getFileByIndex(DataFolderPath(DF_IncomingPDF) + "--20/", 0), "");
    EXPECT_EQ(getFileByIndex(DataFolderPath(DF_IncomingPDF), 0), "");
}

// A signature of a document whose name carried folders goes where that
// document went, as "sign_n_" and the document's stored name.
TEST_F(FileTransferTest, ASignatureOfADocumentWithFoldersInItsNameGoesBesideIt) {
    boxes.answers = {IDNO};
    const std::string path = "docs_pdf/actual/..\\..\\..\\evil3.pdf";
    files.StartDownload(path);
    Receive(Section(path, 1, 0, "doc"));
    // Here the folders come after "sign_1_", so they belong to the document's name and are cut off
    // as they were for the document. Folders before the prefix make the name refused, as in the
    // test above.
    Receive(Signature("sign_1_..\\..\\..\\evil3.pdf"));
    EXPECT_EQ(Slurp(Incoming("--20", "evil3.pdf")), "doc");
    EXPECT_EQ(Slurp(Incoming("--20", "sign_1_evil3.pdf")), "sig");
    EXPECT_EQ(Slurp(Incoming("--20", "evil3.pdf")), "doc") << "the signature never takes the document's place";
}

// ---- signatures

struct SignatureCase {
    const char* path;
    DataFolder folder;
    const char* sub;
};
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.path; }

class SignatureRouteTest : public FileTransferTest, public testing::WithParamInterface<SignatureCase> {};

TEST_P(SignatureRouteTest, TheExchangesSignatureGoesBesideItsFile) {
    boxes.answers = {IDNO};
    files.StartDownload(GetParam().path);
    Receive(Section(GetParam().path, 1, 0, "x"));
    // Part 1 of the path is the bare file name, the one the local copy is stored under.
    const std::string name = getPathPart(GetParam().path, 1);
    Body sign;
    // The folder text is empty, so the place has to be found from the file's name alone.
    sign.Char(23).Char(16).Text("").Text("sign_1_" + name);
    sign.Packet().PutBlob("sig", 3);
    Receive(sign);
    const std::string folder = DataFolderPath(GetParam().folder) + GetParam().sub;
    EXPECT_EQ(Slurp(folder + name), "x");
    EXPECT_EQ(Slurp(folder + "sign_1_" + name), "sig");
}

// The struct keeps a bare pointer into kDoc. That holds because kDoc is a constant defined earlier
// in this same file and lives as long as the program.
INSTANTIATE_TEST_SUITE_P(Routes, SignatureRouteTest,
                         testing::Values(SignatureCase{"docs_pdf/common/rules.pdf", DF_CommonFiles, ""},
                                         SignatureCase{"terminal/DIST/setup.exe", DF_DistFiles, ""},
                                         SignatureCase{kDoc.c_str(), DF_IncomingPDF, "10-12-2025/"}));

// A signature of a file stored in an earlier run goes where the file lies;
// of one not found, to the document's date folder.
TEST_F(FileTransferTest, ASignatureFindsTheFileOfAnEarlierRun) {
    ASSERT_TRUE(WriteFileAtomically(DataFolderPath(DF_CommonFiles) + "old.pdf", "x"));
    // Three answers in order of preference: a folder passed as the second argument wins, even
    // though old.pdf lies in the common folder; without one, the folder where the file is found;
    // and if it is found nowhere, the date folder read from its name.
    EXPECT_EQ(TFileTransfer::SignatureFolder("old.pdf", ""), DataFolderPath(DF_CommonFiles));
    EXPECT_EQ(TFileTransfer::SignatureFolder("0123456789101225.pdf", ""), Incoming("10-12-2025", ""));
    EXPECT_EQ(TFileTransfer::SignatureFolder("old.pdf", "/kept/"), "/kept/");
}

TEST_F(FileTransferTest, ADocumentSignatureIsStoredBesideItsDocument) {
    Body sign;
    // The folder the server gives, "../", has no say in the place. No document was downloaded here
    // either, so the date in the name decides, once "sign_1_" is taken off.
    sign.Char(23).Char(16).Text("../").Text("sign_1_0123456789101225.pdf");
    sign.Packet().PutBlob("sig", 3);
    Receive(sign);
    EXPECT_EQ(Slurp(Incoming("10-12-2025", "sign_1_0123456789101225.pdf")), "sig");
}

// The report is shown and never stored: whatever its name, it is shown.
TEST_F(FileTransferTest, TheTransitReportEndsTheHourglassAndShowsItsLines) {
    for (const char* name : {"r.txt", "..", ""}) {
        Body report;
        report.Char(23).Char(19).Text("").Text(name);
        // The four bytes a, CR, LF and b become two lines; the line ending belongs to neither.
        report.Packet().PutBlob("a\r\nb", 4);
        ASSERT_NO_THROW(Receive(report)) << name;
    }
    ASSERT_EQ(windows.reports.size(), 3u);
    // Index 2 is the report with the empty name, which is shown like the others.
    EXPECT_EQ(windows.reports[2], (std::vector<std::string>{"a", "b"}));
}

TEST_F(FileTransferTest, TheNewVersionIsNamedInTheQuestion) {
    boxes.answers = {IDYES};
    Receive(SecurityFrame("file_new_version"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("2.53.1"), std::string::npos);
    // Yes opens the server's files with the versions flag set.
    EXPECT_EQ(windows.serverShown, std::vector<bool>{true});
    // This number comes back as plain digits, without the dots that the version in the question
    // has.
    EXPECT_EQ(TFileTransfer::VersionText(253), "253");
}

// ---- uploads

class FileSendTest : public FileTransferTest {
protected:
    FileSendTest() {
        // The source lies outside the program's data folders, so the tests can tell it from the
        // copy that the upload makes.
        source_ = dir_.path() + "report.pdf";
        std::string bytes(10000, '\0');
        // A period of 251 does not divide the part size of 5000, so the two parts differ: the
        // second begins with 5000 % 251 = 231. A part sent twice or out of place would show.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 251);
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(WriteFileAtomically(source_, bytes));
        // Drops what logging in has sent, so the tests count only the upload's letters.
        host.Take();
    }
    // Builds a signer that needs no key: it notes the path, writes a dummy signature beside the
    // file and returns where that lies. The lambda holds this, so the signer must not outlive the
    // fixture.
    TFileSigner Signer() {
        return {[this](const std::string& path) {
            signed_.push_back(path);
            std::string signature = getFolderOfPath(path) + "sign_1_" + getPathPart(path, 1);
            EXPECT_TRUE(WriteFileAtomically(signature, "signature"));
            return signature;
        }};
    }

    testenv::TempDir dir_{"upload"};
    std::string source_;
    std::vector<std::string> signed_;
};

TEST_F(FileSendTest, SendsTwoPartsThenTheSignature) {
    TFileSend send(protocol, Signer());
    ASSERT_EQ(send.Start(source_, "AB____101225_"), "");
    std::vector<int> percents;
    while (send.SendNext()) percents.push_back(send.Percent());
    // The figure after part d of n bytes is d x n x 100 / size.
    EXPECT_EQ(percents, (std::vector<int>{0, 50}));
    // The loop body ran twice but three letters went out: the call that signs and sends the
    // signature returns false, so Done has to be asked to tell success from a stop.
    EXPECT_TRUE(send.Done());
    const auto sent = host.Take();
    ASSERT_EQ(sent.size(), 3u);
    const std::string copy = DataFolderPath(DF_OutgoingTmp) + "AB____101225_report.pdf";
    // The copy in the outgoing folder is signed, not the user's file, and the prefix is already
    // part of its name.
    EXPECT_EQ(signed_, std::vector<std::string>{copy});
    Body part1;
    part1.Char(23).Char(20).Text("AB____101225_report.pdf").Long(10000).Long(1);
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(copy, bytes));
    // Part 1 begins at byte 5000, because parts are numbered from 0.
    part1.Packet().PutBlob(bytes.data() + 5000, 5000);
    EXPECT_EQ(sent[1], part1.Bytes());
    Body sign;
    sign.Char(23).Char(22).Text(DataFolderPath(DF_OutgoingTmp)).Text("sign_1_AB____101225_report.pdf");
    sign.Packet().PutBlob("signature", 9);
    EXPECT_EQ(sent[2], sign.Bytes());
}

TEST_F(FileSendTest, AShortLastPartShowsItsOwnShare) {
    std::string bytes(12000, 'x');
    ASSERT_TRUE(WriteFileAtomically(source_, bytes));
    TFileSend send(protocol, Signer());
    ASSERT_EQ(send.Start(source_, "AB____101225_"), "");
    std::vector<int> percents;
    while (send.SendNext()) percents.push_back(send.Percent());
    // The parts are 5000, 5000 and 2000 bytes. The figures are 0, then 1 x 5000 x 100 / 12000 = 41
    // rounded down, then 2 x 2000 x 100 / 12000 = 33. The last figure is lower because it uses the
    // short part's own size.
    EXPECT_EQ(percents, (std::vector<int>{0, 41, 33}));
}

TEST_F(FileSendTest, StopEndsTheUploadBeforeTheSignature) {
    TFileSend send(protocol, Signer());
    ASSERT_EQ(send.Start(source_, "AB____101225_"), "");
    ASSERT_TRUE(send.SendNext());
    // Stop comes after one of two parts. The next SendNext then sends nothing and does not reach
    // the signer, so one letter has gone out in all.
    send.Stop();
    EXPECT_FALSE(send.SendNext());
    EXPECT_TRUE(send.Stopped());
    EXPECT_EQ(host.Take().size(), 1u);
    EXPECT_TRUE(signed_.empty());
}

// A signer without the user's key: the parts go, then the signing raises
// and the upload is not done.
TEST_F(FileSendTest, AFileThatCannotBeSignedRaisesAfterItsParts) {
    Sign keyless;
    keyless.setUserInfo("alice", "Alice", "ALFA");
    // Uses the real signing code in place of the fixture's dummy. The user's details are set but
    // no key is loaded, so do_sign_file_long raises.
    TFileSend send(protocol, {[&keyless](const std::string& path) {
                       keyless.do_sign_file_long(path, 1);
                       return Sign::getSignFileName(path, 1);
                   }});
    ASSERT_EQ(send.Start(source_, "AB____101225_"), "");
    // Signing happens after the last part, so both parts must go out before the missing key is
    // noticed.
    ASSERT_TRUE(send.SendNext());
    ASSERT_TRUE(send.SendNext());
    try {
        send.SendNext();
        FAIL() << "the signing must raise";
    } catch (const SignException& e) {
        EXPECT_STREQ(e.what(), "do_sign_file_long: rsa_private==NULL");
    }
    EXPECT_FALSE(send.Done());
    EXPECT_EQ(host.Take().size(), 2u) << "the parts and no signature";
}

// A chosen file that cannot be copied raises the copy's own failure.
TEST_F(FileSendTest, AFileThatCannotBeCopiedRaises) {
    TFileSend send(protocol, Signer());
    const std::string missing = dir_.path() + "missing.pdf";
    try {
        // Start has two ways to fail: a file it refuses comes back as a text for the user, while a
        // failed copy is raised as an exception.
        send.Start(missing, "AB____101225_");
        FAIL() << "the copy must raise";
    } catch (const IOFileException& e) {
        EXPECT_EQ(e.Message(), "CopyFile: !ifs. sourcefilename = " + missing);
    }
    // After a failed Start there is nothing to send, so SendNext is harmless and returns false.
    EXPECT_FALSE(send.SendNext());
    EXPECT_TRUE(host.Take().empty());
}

// A file longer than the parts' signed long can say is refused before
// anything is copied (a sparse file: no disk is spent on it).
TEST_F(FileSendTest, AFileOverTwoGibibytesIsRefused) {
    const std::string big = dir_.path() + "big.pdf";
    ASSERT_TRUE(WriteFileAtomically(big, ""));
    // 2^31 = 2147483648 is one more than a signed 32-bit number can hold, so this is the smallest
    // size to be refused. The shift is done in off_t because it would overflow an int.
    ASSERT_EQ(::truncate(big.c_str(), off_t{1} << 31), 0);
    TFileSend send(protocol, Signer());
    EXPECT_EQ(send.Start(big, "AB____101225_"), "Файл слишком велик для отправки: " + big);
    EXPECT_FALSE(send.SendNext());
    EXPECT_TRUE(host.Take().empty());
    EXPECT_EQ(getFileByIndex(DataFolderPath(DF_OutgoingTmp), 0), "") << "nothing was copied";
}

struct Refusal {
    const char* what;
    std::string name;
    // Only the beginning of the refusal is compared, as the full text may go on, for instance with
    // the file's path.
    const char* text;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class FileSendRefusalTest : public FileSendTest, public testing::WithParamInterface<Refusal> {};

TEST_P(FileSendRefusalTest, SendsNothing) {
    const std::string path = dir_.path() + GetParam().name;
    // The file exists and can be read, so a refusal can come only from its name.
    ASSERT_TRUE(WriteFileAtomically(path, "x"));
    TFileSend send(protocol, Signer());
    const std::string refusal = send.Start(path, "AB____101225_");
    EXPECT_EQ(refusal.substr(0, std::string(GetParam().text).size()), GetParam().text);
    EXPECT_FALSE(send.SendNext());
    EXPECT_TRUE(host.Take().empty());
    EXPECT_EQ(getFileByIndex(DataFolderPath(DF_OutgoingTmp), 0), "") << "nothing was copied";
}

// The long name is 244 bytes with its extension, and the 13 bytes of "AB____101225_" make 257,
// over the 255 that common file systems allow. The snowman has no place in code page 1251, and
// that name is refused with a text that begins in the same way.
INSTANTIATE_TEST_SUITE_P(
    Checks, FileSendRefusalTest,
    testing::Values(Refusal{"extension", "report.txt", "Недопустимое расширение файла!"},
                    Refusal{"long name", std::string(240, 'n') + ".pdf", "Имя файла слишком длинное"},
                    Refusal{"name 1251 lacks", "отчёт☃.pdf", "Имя файла слишком длинное"}));

}  // namespace
