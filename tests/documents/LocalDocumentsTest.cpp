// The documents received on this computer: the listings, which names are PDF
// and offered for countersigning, where the signed copy goes, the layout of
// the signature page, the signature check of a folder step by step (with
// fake verdicts, and with the real check of a signature the openssl command
// line made); the local documents window over a recording host (the copy
// with its signature page read back by qpdf and pdftotext, the question
// after the pause, which a close cannot cancel, the errors left to the
// program's display, both windows modal) and the check window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Folders.h"
#include "core/Str.h"
#include "documents/CheckSignForm.h"
#include "documents/FileWindows.h"
#include "documents/LocalDocumentsForm.h"
#include "documents/LocalDocumentsHost.h"
#include "documents/model/LocalDocuments.h"
#include "net/KeyState.h"
#include "net/Sign.h"
#include "net/SignWrappers.h"
#include "platform/Paths.h"
#include "tests/documents/PdfTools.h"
#include "tests/support/OpenSslCli.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using namespace localdocs;

// The tests share this date. The document names carry it as 140325, and Day() and the expected
// captions spell it out by hand as 14-03-2025 and 14.03.2025, so a change here has to be made in
// those places too.
const std::chrono::year_month_day kDay{std::chrono::year(2025), std::chrono::March, std::chrono::day(14)};

// The dated listing appends the day's folder to the first root, while the common one takes the
// second root as it is and leaves the date out of its caption. Both roots are passed with a
// trailing slash and the returned folder keeps one, so a file name can be appended directly.
TEST(LocalDocumentsModel, TheReportsOfADateOrTheCommonFiles) {
    const Listing reports = ListingOf(Reports, kDay, "/d/IncomingPDF/", "/d/CommonFiles/");
    EXPECT_EQ(reports.folder, "/d/IncomingPDF/14-03-2025/");
    EXPECT_EQ(reports.caption, "Документы на локальном компьютере за дату: 14.03.2025");
    EXPECT_TRUE(reports.dated);
    const Listing common = ListingOf(Common, kDay, "/d/IncomingPDF/", "/d/CommonFiles/");
    EXPECT_EQ(common.folder, "/d/CommonFiles/");
    EXPECT_EQ(common.caption, "Общие файлы на локальном компьютере");
    EXPECT_FALSE(common.dated);
}

// A name is withheld from countersigning when its third character is a capital N, whether or not
// it is a PDF: "ain..." has a small n and is offered, and "AB" has no third character and is
// offered. In "ЯЮN..." the N is the third character but the fifth byte of the UTF-8 text, so the
// position has to be counted in characters. "PDF" without a dot still counts as a PDF name, since
// the last three letters decide, in either case.
TEST(LocalDocumentsModel, WhichNamesArePdfAndOfferedForCountersigning) {
    struct Case {
        const char* name;
        bool pdf, offered;
    } cases[] = {{"AIN0000001140325.PDF", true, false}, {"ain0000001140325.pdf", true, true},
                 {"AIX0000001140325.PDF", true, true}, {"abn0000001140325.pdf", true, true},
                 {"report.Pdf", true, true},           {"notes.txt", false, true},
                 {"ЯЮN0000001140325.pdf", true, false}, {"ЯЮЖ0000001140325.пдф", false, true},
                 {"PDF", true, true},                  {"AB", false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsPdfName(c.name), c.pdf) << c.name;
        EXPECT_EQ(OffersCountersign(c.name), c.offered) << c.name;
    }
    // The prefix is matched with its case, so a capital SIGN_ marks an ordinary document. A name
    // shorter than the prefix, such as "sign", must be answered with false as well.
    EXPECT_TRUE(IsSignatureName("sign_1_a.pdf"));
    EXPECT_FALSE(IsSignatureName("SIGN_1_a.pdf"));
    EXPECT_FALSE(IsSignatureName("sign"));
}

TEST(LocalDocumentsModel, TheSignedCopyGoesUnderTheDateOfItsNameCountedInCharacters) {
    // The date is the six characters after the first ten: AIN0000001 is followed by 140325, which
    // gives the folder 14-03-2025. Cyrillic letters take two bytes each in UTF-8, so cutting by
    // byte positions would miss the date in the second name.
    EXPECT_EQ(SignedCopyPath("/d/SignedPDF/", "AIN0000001140325.PDF"), "/d/SignedPDF/14-03-2025/AIN0000001140325.PDF");
    EXPECT_EQ(SignedCopyPath("/d/SignedPDF/", "ЯИН0000001140325.pdf"), "/d/SignedPDF/14-03-2025/ЯИН0000001140325.pdf");
}

TEST(LocalDocumentsModel, TheSignaturePageStandsEachBlockAtItsOwnHeight) {
    // One block of three lines gives six texts: the three lines, the result, then the document
    // name in capitals and the page number at the foot. Heights fall as the text goes down: 800,
    // 785 and 770 for the lines and 800 - 15 x 3 = 755 for the result. The last argument is the
    // page count of the finished copy and is used for both halves of "3/3".
    const std::vector<PageText> one = SignaturePage({{1, {"l0", "l1", "l2"}, true}}, "ain0000001140325.pdf", 3);
    ASSERT_EQ(one.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(one[i].y, 800 - 15 * i);
        EXPECT_EQ(one[i].x, 30);
        EXPECT_TRUE(one[i].mono);
    }
    EXPECT_EQ(one[3].text, "Подпись: ВЕРНА");
    EXPECT_EQ(one[3].y, 755) << "the result right under the last line";
    EXPECT_EQ(one[3].colour, Colour::Green);
    EXPECT_EQ(one[4].text, "AIN0000001140325.PDF");
    EXPECT_EQ(std::make_pair(one[4].x, one[4].y), std::make_pair(25, 38));
    EXPECT_FALSE(one[4].mono);
    EXPECT_EQ(one[5].text, "3/3");
    EXPECT_EQ(std::make_pair(one[5].x, one[5].y), std::make_pair(533, 38));

    // Signature 2 alone stands where signature 2 stands; nothing is read for 1.
    const std::vector<PageText> second = SignaturePage({{2, {"l0"}, false}}, "x.pdf", 2);
    // The starting height comes from the signature's number and not from its place in the list:
    // block 2 begins at 600, 200 below block 1, even when it is the one block passed.
    EXPECT_EQ(second[0].y, 600);
    EXPECT_EQ(second[1].text, "Подпись: НЕ ВЕРНА");
    EXPECT_EQ(second[1].colour, Colour::Red);

    // A long signature file has every line drawn, running on down the page,
    // its result under the last one.
    const std::vector<PageText> longer = SignaturePage({{1, std::vector<std::string>(14, "x"), true}}, "x.pdf", 2);
    // Fourteen lines plus the result, the name and the page number make 17 texts. The last line
    // stands at 800 - 195 = 605 and the result at 590, so a block is not cut off at 600, where
    // signature 2 would begin.
    ASSERT_EQ(longer.size(), 14u + 3);
    EXPECT_EQ(longer[13].y, 800 - 15 * 13);
    EXPECT_EQ(longer[14].text, "Подпись: ВЕРНА");
    EXPECT_EQ(longer[14].y, 800 - 15 * 14);
}

// A folder of received documents in the data folder, emptied before and after.
class LocalFolders : public ::testing::Test {
protected:
    // The folders have to exist before Clear, because a directory iterator throws on a missing
    // folder. The Russian interface is switched on since the expected captions and report lines
    // are in Russian.
    LocalFolders() {
        CreateDataFolders();
        Clear();
        LangRus = 1;
    }
    // The language is a global that outlives the test, so the saved value is put back for the
    // tests that run afterwards.
    ~LocalFolders() override {
        Clear();
        LangRus = lang_;
    }
    // Removes what is inside the three folders but keeps the folders themselves, so the code under
    // test still finds them, and a test can call this again halfway through to start over.
    static void Clear() {
        for (DataFolder f : {DF_IncomingPDF, DF_SignedPDF, DF_CommonFiles})
            for (const auto& e : fs::directory_iterator(DataFolderPath(f))) fs::remove_all(e.path());
    }
    static std::string Day() { return DataFolderPath(DF_IncomingPDF) + "14-03-2025/"; }
    // The folder must be given with its trailing slash: MakeDir gets the path without it, and the
    // name is appended straight after it. The folder is made on demand, so a date's folder exists
    // only once something is put there, and the tests use a date nobody filled as the missing
    // folder.
    static std::string Put(const std::string& folder, const std::string& name, const std::string& bytes = "x") {
        MakeDir(folder.substr(0, folder.size() - 1), 0700);
        EXPECT_TRUE(WriteFileAtomically(folder + name, bytes));
        return folder + name;
    }

    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;

private:
    // Initialised before the constructor's body runs, so it holds the language as it was before
    // that body sets Russian.
    int lang_ = LangRus;
};

// Verdicts by signature number; a number without one cannot be checked.
struct Verdicts {
    // The call is recorded before the verdict is looked up, so a signature that turns out to be
    // missing is still listed in checked, for example as "a.pdf#2". The exception stands for a
    // signature that cannot be checked; a false verdict is a different case, a signature that was
    // checked and is wrong.
    CheckResult operator()(const std::string& path, int n) {
        checked.push_back(path.substr(path.rfind('/') + 1) + "#" + std::to_string(n));
        const auto it = valid.find(n);
        if (it == valid.end()) throw SignException("no signature file");
        return {nick, "14.03.2025 10:00:00", it->second};
    }
    std::map<int, bool> valid;
    // Shorter than the column it is printed in, so the report lines show the padding: four letters
    // and six spaces come before the time, ten characters in all.
    std::string nick = "alic";
    std::vector<std::string> checked;
};

std::vector<std::string> Texts(const CheckRun& run) {
    std::vector<std::string> out;
    for (const ReportLine& l : run.Lines()) out.push_back(l.text);
    return out;
}

// A folder's names as the file system gives them.
std::vector<std::string> FileSystemOrder(const std::string& folder) {
    // The order of a directory iterator is unspecified, so the tests read it from the disk and
    // compare with that instead of assuming sorted names. The comparison holds as long as the
    // folder does not change between the two readings.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// Drives the run until Step returns false. The fake goes in by reference, because a copy would
// collect the checked names and the caller's own list would stay empty.
void RunThrough(CheckRun& run, Verdicts& v) {
    while (run.Step(std::ref(v))) {
    }
}

TEST_F(LocalFolders, ACheckRunReportsEachSignatureAndCounts) {
    Put(Day(), "a.pdf");
    Put(Day(), "sign_1_a.pdf");
    Put(Day(), "sign_2_a.pdf");
    Put(Day(), "b.pdf");
    Verdicts both;
    both.valid = {{1, true}, {2, true}};
    EXPECT_EQ(AllFiles(Day()), FileSystemOrder(Day())) << "the entries in the order the file system gives them";
    // Taking b.pdf away leaves one document with its two signature files, so the run below has a
    // single document to report.
    fs::remove(Day() + "b.pdf");
    CheckRun run(Day(), AllFiles(Day()));
    RunThrough(run, both);
    EXPECT_EQ(both.checked, (std::vector<std::string>{"a.pdf#1", "a.pdf#2"})) << "signature files are not documents";
    // The caption counts the entries handed to the run, signature files included, so it says 3
    // where the statistics below report one checked file.
    EXPECT_EQ(run.Caption(), Day() + ": [3] ");
    const std::vector<std::string> texts = Texts(run);
    // One line for the file, two for its signatures, one between them and the statistics, and four
    // of statistics make eight.
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts[0], "Файл: a.pdf");
    EXPECT_TRUE(run.Lines()[0].bold);
    EXPECT_EQ(texts[1], " -> Подпись 1: Подписано: alic      Время: 14.03.2025 10:00:00: ВЕРНА");
    EXPECT_EQ(run.Lines()[1].colour, Colour::Green);
    EXPECT_EQ(texts[4], "== Статистика: " + std::string(65, '='));
    EXPECT_EQ(texts[5], "== Проверено файлов:\t1");
    EXPECT_EQ(texts[6], "== Верных подписей:    \t2");
    EXPECT_EQ(texts[7], "== Неверных подписей:\t0");
    // A finished run can be stepped again: it answers false and does no more work.
    EXPECT_FALSE(run.Step(std::ref(both)));
}

TEST_F(LocalFolders, ASignatureThatCannotBeCheckedIsMissingAndNotCounted) {
    Put(Day(), "b.txt");
    Put(Day(), "c.pdf");
    Verdicts v;
    v.valid = {{1, true}, {2, false}};
    // The list is given by hand, so b.txt is checked alone although c.pdf lies in the same folder.
    CheckRun run(Day(), {"b.txt"});
    Verdicts none;
    RunThrough(run, none);
    EXPECT_EQ(Texts(run)[1], " -> Подпись 1: Отсутствует");
    EXPECT_EQ(run.Lines()[2].colour, Colour::Red);
    // A missing signature gets a red line but goes into neither total; the document itself still
    // counts as one checked file. In the mixed run below, the wrong signature is also red, yet it
    // is counted: 1 file, 1 valid, 1 not valid.
    EXPECT_EQ(std::make_tuple(run.Files(), run.Verified(), run.NotVerified()), std::make_tuple(1, 0, 0));
    CheckRun mixed(Day(), {"c.pdf"});
    RunThrough(mixed, v);
    EXPECT_EQ(mixed.Lines()[1].colour, Colour::Green);
    EXPECT_EQ(mixed.Lines()[2].colour, Colour::Red);
    // The signer and the time fill the middle of the line, so the test compares its ending. The
    // leading colon and space matter: they keep the match from being satisfied by "ВЕРНА" alone.
    const std::string invalid = ": НЕ ВЕРНА", line = Texts(mixed)[2];
    EXPECT_EQ(line.substr(line.size() - invalid.size()), invalid);
    EXPECT_EQ(std::make_tuple(mixed.Files(), mixed.Verified(), mixed.NotVerified()), std::make_tuple(1, 1, 1));

    // This date's folder was not created. Listing it has to give no names instead of failing, and
    // the run then has nothing to step through but still ends its report with statistics of zero.
    CheckRun empty(DataFolderPath(DF_IncomingPDF) + "01-01-2020/", AllFiles(DataFolderPath(DF_IncomingPDF) + "01-01-2020/"));
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.EmptyText(), "Каталог документов: " + DataFolderPath(DF_IncomingPDF) + "01-01-2020/ пуст!");
    EXPECT_FALSE(empty.Step(std::ref(none)));
    EXPECT_EQ(Texts(empty).back(), "== Неверных подписей:\t0");
}

// The real check: a signature the openssl command line made (the security
// vectors) checks valid against the signer's certificate, and the same
// signature over a changed document does not.
class FixedCertificate : public ICertificateForm {
public:
    // Answers at once with the path of a stored certificate named after the signer, and keeps the
    // nick so that the test can see whose certificate was wanted.
    std::string Request(const std::string& nick, const std::string&) override {
        asked.push_back(nick);
        return testenv::SecurityVectors() + nick + ".cert";
    }
    std::vector<std::string> asked;
};

TEST_F(LocalFolders, AnOpensslSignatureChecksValidAndATamperedDocumentDoesNot) {
    const std::string name = "AB____101225_report.pdf";
    std::string document;
    ASSERT_TRUE(ReadWholeFile(testenv::SecurityVectors() + name, document));
    std::string signature;
    ASSERT_TRUE(ReadWholeFile(testenv::SecurityVectors() + "sign_1_" + name, signature));
    KeyState keys;
    FixedCertificate certificates;
    // Binds the key state and the certificate source to the two-argument form that Step calls.
    // Both objects are declared outside the loop and serve the two passes.
    auto check = [&](const std::string& path, int n) { return CheckDocumentSignature(keys, certificates, path, n); };
    for (bool tampered : {false, true}) {
        // Both passes use the same file names, so the folder is emptied first and the second pass
        // cannot pick up what the first one left.
        Clear();
        std::string bytes = document;
        // Flipping one bit of one byte is enough to break the signature. The change is made to
        // this pass's copy, so the original document stays intact, and the index requires a
        // document longer than 5000 bytes.
        if (tampered) bytes[5000] ^= 1;
        Put(Day(), name, bytes);
        Put(Day(), "sign_1_" + name, signature);
        CheckRun run(Day(), AllFiles(Day()));
        while (run.Step(check)) {
        }
        // The signer and the time read the same in both passes because the signature file is
        // unchanged; the verdict at the end is what differs.
        EXPECT_EQ(Texts(run)[1], std::string(" -> Подпись 1: Подписано: alice     Время: 10.12.2025 14:03:05: ") +
                                     (tampered ? "НЕ ВЕРНА" : "ВЕРНА"));
        EXPECT_EQ(Texts(run)[2], " -> Подпись 2: Отсутствует");
        EXPECT_EQ(run.Verified(), tampered ? 0 : 1);
    }
    EXPECT_EQ(certificates.asked.front(), "alice");
}

// Stands in for the program around the window and records what the window asks of it. Signature
// checks go to the shared verdicts, so a test sets the answers there and reads back which
// signatures were asked about.
class Host final : public ILocalDocumentsHost {
public:
    CheckResult CheckSignature(const std::string& path, int n) override { return verdicts(path, n); }
    void OpenFile(const std::string& path) override { opened.push_back(path); }
    void Countersign(const std::string& path) override {
        // Refuses before recording, so countersigned holds just the documents that went through.
        if (!refusal.empty()) throw SignException(refusal);
        countersigned.push_back(path);
    }
    Verdicts verdicts;
    std::vector<std::string> opened, countersigned;
    //! Countersigning fails with this when it is set.
    std::string refusal;
};

class LocalDocumentsForm : public LocalFolders {
protected:
    // A received PDF of three pages and its signature files, made by the signer.
    std::string SignedDocument(const std::string& name, std::initializer_list<int> numbers) {
        std::string path = Day() + name;
        MakeDir(Day().substr(0, Day().size() - 1), 0700);
        // The document gets two pages, so the signature page added to its copy is page 3, and the
        // tests read it there. The folder is made first, as the file is written into it.
        pdftools::MakeDocument(path, 2);
        Sign signer;
        // The key has to be loaded before the signing loop: do_sign_file_long throws when there is
        // no private key.
        signer.setupPrivateKey(testenv::SecurityVectors() + "alice.key.pem", "");
        signer.setUserInfo("alice", "Ivanov", "ALFA");
        for (int n : numbers) signer.do_sign_file_long(path, n);
        return path;
    }
    // Making an item current in code is not a click, so the click handler is called by hand
    // afterwards, as it is what enables the View button. A failed ASSERT leaves this helper alone,
    // and the calling test goes on.
    void Choose(TFIncomingDocPDF& form, const std::string& name) {
        const auto found = form.ListBoxFilesNames->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        form.ListBoxFilesNames->setCurrentItem(found[0]);
        form.ListBoxFilesNamesClick();
    }
    // Fills the window without showing it. The last argument chooses the listing: false for the
    // documents of the date, true for the common files.
    void Open(TFIncomingDocPDF& form) { form.Prepare(true, kDay, false); }

    Host host;
};

TEST_F(LocalDocumentsForm, ListsTheDocumentsOfTheDateWithoutTheirSignatures) {
    Put(Day(), "AIN0000001140325.PDF");
    Put(Day(), "sign_1_AIN0000001140325.PDF");
    Put(Day(), "SIGN_X.pdf");
    Put(Day(), "notes.txt");
    Put(DataFolderPath(DF_CommonFiles), "rules.pdf");
    Put(Day(), "BIN0000001140325.PDF");
    Put(Day(), "CIN0000001140325.PDF");
    TFIncomingDocPDF form(host);
    Open(form);
    EXPECT_EQ(form.MainGroupBox->title(), QStringLiteral("Документы на локальном компьютере за дату: 14.03.2025"));
    // In the order the file system gives them, the signature files left out.
    std::vector<std::string> listed, given;
    for (int i = 0; i < form.ListBoxFilesNames->count(); ++i)
        listed.push_back(form.ListBoxFilesNames->item(i)->text().toStdString());
    for (const std::string& name : FileSystemOrder(Day()))
        if (name.rfind("sign_", 0) != 0) given.push_back(name);
    EXPECT_EQ(listed, given);
    // Six files were put in the date's folder and one was left out, sign_1_AIN0000001140325.PDF.
    // SIGN_X.pdf stays, because the signature prefix is matched with its case.
    ASSERT_EQ(form.ListBoxFilesNames->count(), 5);
    EXPECT_TRUE(form.BitBtnCheckSigns->isEnabled());
    EXPECT_FALSE(form.BitBtnView->isEnabled());
    Choose(form, "AIN0000001140325.PDF");
    EXPECT_TRUE(form.BitBtnView->isEnabled());
    EXPECT_EQ(form.EditRepName->text(), QStringLiteral("- unknown -"));

    form.RadioType[Common]->click();
    EXPECT_EQ(form.MainGroupBox->title(), QStringLiteral("Общие файлы на локальном компьютере"));
    EXPECT_TRUE(form.BitBtnView->isEnabled()) << "a refresh leaves View as it was";
    EXPECT_EQ(form.EditRepName->text(), QStringLiteral("- unknown -")) << "and the description";
    // The form has not been shown, so isVisible would be false for any of its widgets. isVisibleTo
    // asks whether the calendar would appear if the form did.
    EXPECT_FALSE(form.FileMonthCalendar->isVisibleTo(&form));
    ASSERT_EQ(form.ListBoxFilesNames->count(), 1);
    EXPECT_FALSE(form.BitBtnCheckSigns->isEnabled()) << "the common files are not checked";

    // After a download of the common files the window opens on them; a
    // date without a folder lists nothing.
    form.Prepare(true, kDay, true);
    EXPECT_TRUE(form.RadioType[Common]->isChecked());
    EXPECT_FALSE(form.BitBtnView->isEnabled()) << "a showing starts with View disabled";
    form.Prepare(true, {std::chrono::year(2020), std::chrono::January, std::chrono::day(2)}, false);
    EXPECT_EQ(form.ListBoxFilesNames->count(), 0);
    EXPECT_FALSE(form.BitBtnCheckSigns->isEnabled());
}

// The copy with a signature page needs both a PDF and a signature. notes.txt has a signature but
// is no PDF, and the PDF here has no signature, so the host is given the original paths and the
// folder of signed copies stays empty.
TEST_F(LocalDocumentsForm, WhatHasNoSignaturesOpensAsItIs) {
    Put(Day(), "notes.txt");
    Put(Day(), "sign_1_notes.txt");
    pdftools::MakeDocument(Day() + "AIN0000001140325.PDF", 1);
    TFIncomingDocPDF form(host);
    Open(form);
    Choose(form, "notes.txt");
    form.BitBtnViewClick();
    Choose(form, "AIN0000001140325.PDF");
    form.BitBtnViewClick();
    EXPECT_EQ(host.opened, (std::vector<std::string>{Day() + "notes.txt", Day() + "AIN0000001140325.PDF"}));
    EXPECT_TRUE(fs::is_empty(DataFolderPath(DF_SignedPDF)));
    EXPECT_FALSE(form.CountersignPending());
}

TEST_F(LocalDocumentsForm, ASignedPdfOpensWithItsSignaturePageAndTheQuestionFollows) {
    // The small n in third place keeps this document among those offered for countersigning. The
    // footer of the signature page shows the name in capitals all the same.
    const std::string name = "ain0000001140325.pdf";
    SignedDocument(name, {1});
    host.verdicts.valid = {{1, true}};
    TFIncomingDocPDF form(host);
    Open(form);
    Choose(form, name);
    form.BitBtnViewClick();
    const std::string copy = DataFolderPath(DF_SignedPDF) + "14-03-2025/" + name;
    ASSERT_EQ(host.opened, std::vector<std::string>{copy});
    EXPECT_TRUE(pdftools::Checks(copy));
    ASSERT_EQ(pdftools::Pages(copy), 3);
    EXPECT_TRUE(pdftools::PageText(copy, 2).contains(QStringLiteral("страница 2")));
    const QString page = pdftools::PageText(copy, 3);
    for (const char* line : {"--- Подписано электронной подписью (1)", "--- Has been electronically signed (1)",
                             "User nick: alice", "Подпись: ВЕРНА", "AIN0000001140325.PDF", "3/3"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(line))) << line << "\n" << page.toStdString();

    // The question comes after the pause, the window waiting meanwhile.
    EXPECT_TRUE(form.CountersignPending());
    EXPECT_FALSE(form.isEnabled());
    EXPECT_TRUE(boxes.shown.empty());
    // The answer has to be in place before the question is asked. The question is then called
    // directly, which spares this part of the test the wait for the pause.
    boxes.answers = {IDYES};
    form.AskCountersign();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Подписать файл Вашей подписью и отправить на сервер?");
    EXPECT_EQ(host.countersigned, std::vector<std::string>{Day() + name});
    EXPECT_TRUE(form.isEnabled());

    // Viewed again, the copy is replaced; a "No" sends nothing.
    boxes.answers = {IDNO};
    form.BitBtnViewClick();
    // This time the pause runs out by itself, and the wait allows it up to ten seconds. The count
    // of boxes then shows that the question was asked once more, and the single countersigned
    // entry is still the earlier one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.CountersignPending(); }, 10000));
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(host.countersigned.size(), 1u);
    EXPECT_EQ(pdftools::Pages(copy), 3);
}

// Without a question: a countersigned document and one whose third
// character is N. A close during the pause is refused: the question still
// comes.
TEST_F(LocalDocumentsForm, NoQuestionWhenCountersignedOrNotOfferedAndNoCloseInThePause) {
    // AIY carries both signatures, ABN has the N in third place, AIX meets the conditions for the
    // question, and AIZ has signature 2 without signature 1.
    SignedDocument("AIY0000001140325.PDF", {1, 2});
    SignedDocument("ABN0000001140325.PDF", {1});
    SignedDocument("AIX0000001140325.PDF", {1});
    SignedDocument("AIZ0000001140325.PDF", {2});
    host.verdicts.valid = {{1, true}, {2, false}};
    TFIncomingDocPDF form(host);
    Open(form);
    Choose(form, "AIY0000001140325.PDF");
    form.BitBtnViewClick();
    // The presence of signature 2 settles this, not its validity: the verdict for 2 is false here
    // and the question is still left out.
    EXPECT_FALSE(form.CountersignPending()) << "countersigned already";
    const QString both = pdftools::PageText(host.opened.back(), 3);
    EXPECT_TRUE(both.contains(QStringLiteral("Подпись: ВЕРНА")));
    EXPECT_TRUE(both.contains(QStringLiteral("Подпись: НЕ ВЕРНА")));
    EXPECT_TRUE(both.contains(QStringLiteral("electronically signed (2)")));

    Choose(form, "ABN0000001140325.PDF");
    form.BitBtnViewClick();
    EXPECT_FALSE(form.CountersignPending()) << "an N third is not offered";

    // Signature 2 alone: drawn where it stands, signature 1 not looked for.
    host.verdicts.checked.clear();
    Choose(form, "AIZ0000001140325.PDF");
    form.BitBtnViewClick();
    EXPECT_EQ(host.verdicts.checked, std::vector<std::string>{"AIZ0000001140325.PDF#2"});
    EXPECT_FALSE(form.CountersignPending());

    Choose(form, "AIX0000001140325.PDF");
    form.BitBtnViewClick();
    EXPECT_TRUE(form.CountersignPending());
    // The window must really be shown, since the check after close relies on isVisible, which
    // would be false for a window that was not opened.
    form.show();
    form.close();
    EXPECT_TRUE(form.isVisible()) << "the window stays through the pause";
    EXPECT_TRUE(form.CountersignPending());
    boxes.answers = {IDNO};
    form.AskCountersign();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Подписать файл Вашей подписью и отправить на сервер?");
    EXPECT_TRUE(host.countersigned.empty());
    form.close();
    EXPECT_FALSE(form.isVisible()) << "it closes after the pause";
}

// The errors of a view and of a countersigning are not the window's to
// show: they end the command and reach the program's error display.
TEST_F(LocalDocumentsForm, ErrorsOfTheViewAndTheCountersigningEndTheCommand) {
    Put(Day(), "AIN0000001140325.PDF", "not a pdf");
    // With a signature file beside it, the broken PDF goes the way of the signed copy and has to
    // be loaded. Without one it would be handed to the host as it is, and no error would arise.
    Put(Day(), "sign_1_AIN0000001140325.PDF", "\n\nsignature");
    SignedDocument("AIX0000001140325.PDF", {1});
    host.verdicts.valid = {{1, true}};
    TFIncomingDocPDF form(host);
    Open(form);
    Choose(form, "AIN0000001140325.PDF");
    try {
        form.BitBtnViewClick();
        ADD_FAILURE() << "a PDF that does not load ends the view";
    } catch (const PDFException& e) {
        EXPECT_STREQ(e.what(), "PDF: loadFromFile: !int_ret");
    }
    EXPECT_EQ(host.verdicts.checked, std::vector<std::string>{}) << "no signature is checked before the document loads";
    EXPECT_TRUE(host.opened.empty());
    EXPECT_FALSE(form.CountersignPending());

    Choose(form, "AIX0000001140325.PDF");
    form.BitBtnViewClick();
    // Set after the view, so the view succeeds and the question is pending; the failure then comes
    // from the host once the answer is yes.
    host.refusal = "no signing key";
    boxes.answers = {IDYES};
    try {
        form.AskCountersign();
        ADD_FAILURE() << "a countersigning that fails ends the command";
    } catch (const SignException& e) {
        EXPECT_STREQ(e.what(), "no signing key");
    }
    ASSERT_EQ(boxes.shown.size(), 1u) << "the question only";
    // The window is disabled during the pause, so it has to be enabled again and the pending mark
    // taken off even when the exception leaves AskCountersign. Otherwise the user would be left
    // with a window that takes no input.
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.CountersignPending());
}

// The window and its check window are modal: each showing returns once the
// window is closed; one asked for while the window is up lists what it
// asks for there. The window stays from one showing to the next with its
// kind, which a showing from the menu keeps.
// A showing that waits on the window shown already returns, touching
// nothing of it, when the window is freed under it (the session ends).
TEST_F(LocalDocumentsForm, AShowingWaitingOnTheWindowReturnsWhenTheWindowGoes) {
    // OpenLocalDocuments blocks until its window is gone, so a timer does the work from inside its
    // event loop. It starts a second showing that waits on the same window, and a queued call then
    // drops the host, which frees the window under both.
    TFileWindows windows;
    windows.SetLocalHost(&host);
    bool returned = false;
    int answer = -1;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* form = qobject_cast<TFIncomingDocPDF*>(QApplication::activeModalWidget());
        if (!form) return;
        // Stopped before the nested showing, so the timer does not fire again inside that
        // showing's event loop.
        look.stop();
        QTimer::singleShot(0, [&] { windows.SetLocalHost(nullptr); });
        // The form is gone when this returns, so nothing after it may use the pointer. The answer
        // and the flag live in the test and can still be read.
        answer = form->ShowDocuments(true, kDay, true);
        returned = true;
    });
    look.start();
    windows.OpenLocalDocuments(false);
    look.stop();
    EXPECT_TRUE(returned);
    EXPECT_EQ(answer, QDialog::Rejected);
    EXPECT_FALSE(windows.HasLocalDocuments());
}

TEST_F(LocalDocumentsForm, BothWindowsAreModalAndTheWindowKeepsItsKind) {
    Put(Day(), "a.pdf");
    Put(DataFolderPath(DF_CommonFiles), "rules.pdf");
    TFileWindows windows;
    windows.SetLocalHost(&host);
    // Filled in by the callbacks while a window is up and read after the showing has returned. The
    // form pointer also serves to tell that the second showing uses the same window.
    struct Seen {
        TFIncomingDocPDF* form = nullptr;
        bool common = false;
        QString text;
    };
    // Runs a showing; while it is up, `inside` acts on the modal window
    // of the class asked for, and is done when it says so.
    const auto whileShown = [](const std::function<void()>& show, const std::function<bool(QWidget*)>& inside) {
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && inside(modal)) look.stop();
        });
        look.start();
        show();
        look.stop();
    };
    Seen seen;
    bool shownOnReturn = true;
    int answer = -1;
    whileShown([&] { windows.OpenLocalDocuments(false); },
               [&](QWidget* modal) {
                   auto* form = qobject_cast<TFIncomingDocPDF*>(modal);
                   // The pointer is set before the nested showing starts, so a later tick does not
                   // ask for that showing a second time.
                   if (!form || seen.form) return false;
                   seen.form = form;
                   // A download's showing while the window is up: the
                   // listing it asks for, in the window as it is; like any
                   // showing it returns once the window is closed.
                   QTimer::singleShot(0, form, [&, form] {
                       EXPECT_TRUE(form->RadioType[Common]->isChecked());
                       EXPECT_EQ(form->ListBoxFilesNames->count(), 1);
                       EXPECT_EQ(QApplication::activeModalWidget(), form);
                       form->close();
                   });
                   answer = form->ShowDocuments(true, kDay, true);
                   shownOnReturn = form->isVisible();
                   return true;
               });
    ASSERT_NE(seen.form, nullptr) << "shown modally, and closed before the call returned";
    EXPECT_FALSE(shownOnReturn) << "the second showing returned while the window was up";
    EXPECT_EQ(answer, QDialog::Rejected);
    // Opened with false again, yet the common files are expected: the kind chosen by the nested
    // showing above outlasts the close.
    whileShown([&] { windows.OpenLocalDocuments(false); },
               [&](QWidget* modal) {
                   auto* form = qobject_cast<TFIncomingDocPDF*>(modal);
                   if (!form) return false;
                   EXPECT_EQ(form, seen.form) << "the same window";
                   seen.common = form->RadioType[Common]->isChecked();
                   form->close();
                   return true;
               });
    EXPECT_TRUE(seen.common) << "the menu's showing keeps the kind";

    TFIncomingDocPDF form(host);
    Open(form);
    whileShown([&] { form.BitBtnCheckSignsClick(); },
               [&](QWidget* modal) {
                   auto* check = qobject_cast<TFCheckSignPDF*>(modal);
                   // The run goes step by step, so the text is complete once the last line of the
                   // statistics is there. Until then the callback answers false and the timer
                   // looks again.
                   if (!check || !check->RichEdit1->toPlainText().contains(QStringLiteral("== Неверных подписей:")))
                       return false;
                   seen.text = check->RichEdit1->toPlainText();
                   check->close();
                   return true;
               });
    EXPECT_TRUE(seen.text.startsWith(QStringLiteral("Файл: a.pdf\n"))) << seen.text.toStdString();
    EXPECT_FALSE(form.CheckForm()->isVisible());
}

TEST_F(LocalDocumentsForm, TheCheckWindowRunsOverTheDateAndShowsColours) {
    Put(Day(), "a.pdf");
    Put(Day(), "sign_1_a.pdf");
    host.verdicts.valid = {{1, true}};
    TFIncomingDocPDF form(host);
    Open(form);
    TFCheckSignPDF check([&](const std::string& p, int n) { return host.verdicts(p, n); });
    check.SetFolder(form.Folder());
    check.FormActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check.Running(); }, 10000));
    const QString text = check.RichEdit1->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Файл: a.pdf\n -> Подпись 1: Подписано: alic      Время: ")));
    EXPECT_TRUE(text.contains(QStringLiteral(" -> Подпись 2: Отсутствует")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("== Неверных подписей:\t0")));
    // Two entries, the document and its one signature file. Signature 2 is missing, which is where
    // the red text below comes from, and the green comes from the valid signature 1.
    EXPECT_EQ(check.GroupBox1->title(), QString::fromStdString(Day() + ": [2] "));
    const QString html = check.RichEdit1->toHtml();
    EXPECT_TRUE(html.contains("#008000"));
    EXPECT_TRUE(html.contains("#ff0000"));
    EXPECT_EQ(host.verdicts.checked.size(), 2u) << "one run";

    // Coming back from another window runs the check again from the start;
    // coming back from a run's own box does not start another over it.
    QEvent away(QEvent::WindowDeactivate), back(QEvent::WindowActivate);
    // A new run needs the pair in this order, leaving and then coming back. The events are sent
    // directly, so the result does not depend on how the desktop hands out focus.
    QApplication::sendEvent(&check, &away);
    QApplication::sendEvent(&check, &back);
    EXPECT_TRUE(check.Running());
    EXPECT_TRUE(check.RichEdit1->toPlainText().isEmpty());
    QApplication::sendEvent(&check, &away);
    QApplication::sendEvent(&check, &back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check.Running(); }, 10000));
    // The first run made two checks, one per signature number, and the restart made two more. Had
    // the second pair of events started a run as well, the count would go past 4.
    EXPECT_EQ(host.verdicts.checked.size(), 4u) << "one run more";
    EXPECT_EQ(check.RichEdit1->toPlainText(), text);

    // An empty folder is said once and the statistics are zeros.
    TFCheckSignPDF empty([&](const std::string& p, int n) { return host.verdicts(p, n); });
    // No folder was made for this date. The run tells the user so in one message box and still
    // writes its statistics.
    empty.SetFolder(DataFolderPath(DF_IncomingPDF) + "01-01-2020/");
    empty.FormActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !empty.Running(); }, 10000));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Сообщение");
    EXPECT_TRUE(empty.RichEdit1->toPlainText().contains(QStringLiteral("== Проверено файлов:\t0")));
}

}  // namespace
