// The PDF wrapper: a page appended to a document that QPdfWriter made, with
// lines in an embedded face, read back by qpdf and pdftotext (Cyrillic
// included, the earlier pages unchanged, the colour of a line); and the
// files it refuses to load or cannot save, each failing with its message
// and 0 in LastResult, nothing left behind and nothing written to the log
// (the caller shows the message).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "documents/Pdf.h"
#include "tests/documents/PdfTools.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

using pdftools::PageText;
using pdftools::Tool;

// A one-page document of exactly `size` bytes, most of them a stream of
// zeros left as a hole in the file (no disk space taken).
void PaddedDocument(const std::string& path, long long size) {
    // Settles the sizes by repetition, because the numbers written into the file count towards its
    // own length: the digits of /Length lengthen head and those of startxref lengthen tail. Each
    // round lays out the text with the last stream length, then gives the stream whatever is left
    // of size. Once the digit counts stop changing, the length written in head and the stream
    // agree.
    const std::string objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"};
    long long stream = size;
    std::string head, tail;
    for (int round = 0; round < 4; ++round) {
        head = "%PDF-1.4\n";
        std::vector<long long> offsets;
        for (int i = 0; i < 3; ++i) {
            // An offset is taken just before its object is added, so it points at the object's
            // number. Object 1 begins at 9, after the header line, and object 2 at 58, since
            // object 1 takes 8 + 33 + 8 = 49 bytes.
            offsets.push_back(static_cast<long long>(head.size()));
            head += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        offsets.push_back(static_cast<long long>(head.size()));
        head += "4 0 obj\n<< /Length " + std::to_string(stream) + " >>\nstream\n";
        // The table starts after the stream and the 18 bytes that close its object: endstream and
        // endobj (15 letters) with three line ends.
        const long long xref = static_cast<long long>(head.size()) + stream + 18;
        tail = "\nendstream\nendobj\nxref\n0 5\n0000000000 65535 f \n";
        for (long long o : offsets) {
            const std::string n = std::to_string(o);
            // A table entry is 20 bytes wide, so the offset is padded to ten digits: 9 becomes
            // 0000000009. The offsets all lie before the stream and stay short, which keeps the
            // subtraction from going below zero.
            tail += std::string(10 - n.size(), '0') + n + " 00000 n \n";
        }
        tail += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        stream = size - static_cast<long long>(head.size() + tail.size());
    }
    std::ofstream out(path, std::ios::binary);
    out << head;
    // Seeking past the end writes nothing; the tail written after it extends the file, and the gap
    // reads as zeros.
    out.seekp(stream, std::ios::cur);
    out << tail;
}

// gtest builds this fixture anew for each test, so the lines a test finds in log_ are those of its
// own run.
class Pdf : public ::testing::Test {
protected:
    // A two-page A4 document with a Cyrillic line on each page.
    std::string Document(const char* name) {
        std::string path = dir_.path() + name;
        // The writer and the painter are locals of MakeDocument, so the PDF is finished and closed
        // by the time the path is returned.
        pdftools::MakeDocument(path, 2);
        return path;
    }
    std::string Write(const char* name, const std::string& bytes) {
        std::string path = dir_.path() + name;
        // The unnamed stream closes at the end of this statement, so the bytes are written out
        // before a test opens the path.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    testenv::TempDir dir_{"pdf"};
    testenv::FakeSystemLog log_;
};

TEST_F(Pdf, APageAppendedWithCyrillicLinesReadsBack) {
    const std::string source = Document("AIN0000001140325.PDF");
    const std::string signedCopy = dir_.path() + "signed.pdf";
    {
        PDF pdf;
        pdf.loadFromFile(source);
        EXPECT_NE(pdf.LastResult, 0);
        // The source has two pages, so the appended one is number 3, and the lines drawn below are
        // looked for on that page.
        EXPECT_EQ(pdf.newPage(), 3);
        EXPECT_NE(pdf.addTrueTypeFont("Courier New [Bold]{1251}", 1), 0);
        pdf.setTextColor(0, 0, 0);
        pdf.drawText(30, 800, "--- Подписано электронной подписью (1)");
        pdf.drawText(30, 785, "User nick: Zarq");
        pdf.setTextColor(0, 1, 0);
        pdf.drawText(30, 770, "Подпись: ВЕРНА");
        EXPECT_NE(pdf.addTrueTypeFont("Arial {1251}", 1), 0);
        EXPECT_NE(pdf.setTextSize(10), 0);
        // Back to black after the result line, so that green belongs to that line alone.
        pdf.setTextColor(0, 0, 0);
        pdf.drawText(25, 38, "AIN0000001140325.PDF");
        pdf.drawText(533, 38, "3/3");
        pdf.saveToFile(signedCopy);
        EXPECT_NE(pdf.LastResult, 0);
    }
    const QString copy = QString::fromStdString(signedCopy);
    EXPECT_EQ(Tool("qpdf", {"--check", copy}).code, 0);
    EXPECT_EQ(Tool("qpdf", {"--show-npages", copy}).out.trimmed(), "3");
    EXPECT_TRUE(PageText(signedCopy, 1).contains("Отчет об итогах торгов, страница 1"));
    EXPECT_TRUE(PageText(signedCopy, 2).contains("Отчет об итогах торгов, страница 2"));
    const QString page = PageText(signedCopy, 3);
    for (const char* line : {"--- Подписано электронной подписью (1)", "User nick: Zarq", "Подпись: ВЕРНА",
                             "AIN0000001140325.PDF", "3/3"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(line))) << line << "\n" << page.toStdString();
    // The result line is drawn in green.
    const std::string plain = dir_.path() + "plain.pdf";
    // qpdf rewrites the copy with its content streams uncompressed, so the drawing operators can
    // be searched for as plain bytes.
    ASSERT_EQ(Tool("qpdf", {"--qdf", "--object-streams=disable", copy, QString::fromStdString(plain)}).code, 0);
    std::ifstream in(plain, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The operator rg sets the fill colour from red, green and blue; setTextColor(0, 1, 0) must
    // come out as these numbers with three decimals.
    EXPECT_NE(bytes.find("0.000 1.000 0.000 rg"), std::string::npos);
    // A finished save must leave no file under the target's name with .tmp added.
    EXPECT_FALSE(fs::exists(signedCopy + ".tmp"));
}

TEST_F(Pdf, ANewDocumentGetsItsFirstPage) {
    const std::string path = dir_.path() + "new.pdf";
    PDF pdf;
    EXPECT_EQ(pdf.newPage(), 1);
    // No face is added and no size set first: the text must come out, Cyrillic included, with what
    // a new document starts with.
    pdf.drawText(30, 800, "Документ");
    pdf.saveToFile(path);
    EXPECT_EQ(Tool("qpdf", {"--check", QString::fromStdString(path)}).code, 0);
    EXPECT_TRUE(PageText(path, 1).contains("Документ"));
}

TEST_F(Pdf, WhatDoesNotLoadSaysSoAndLeavesNoResult) {
    const std::string good = Document("good.pdf");
    std::ifstream in(good, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string encrypted = dir_.path() + "encrypted.pdf";
    // With a user password set the file cannot be opened without one, and loadFromFile is given
    // none.
    ASSERT_EQ(Tool("qpdf", {"--encrypt", "user", "owner", "256", "--", QString::fromStdString(good),
                            QString::fromStdString(encrypted)})
                  .code,
              0);
    fs::create_directory(dir_.path() + "folder.pdf");
    // A pipe would hold the load up until a writer came.
    ASSERT_EQ(::mkfifo((dir_.path() + "pipe.pdf").c_str(), 0600), 0);
    // The largest document loads; one byte more is not read at all.
    const std::string largest = dir_.path() + "largest.pdf", over = dir_.path() + "over.pdf";
    PaddedDocument(largest, PDF::MaxFileSize);
    PaddedDocument(over, PDF::MaxFileSize + 1);
    // Confirms that the padding came out to the byte, so that this case is over the limit by one
    // byte and no more.
    ASSERT_EQ(fs::file_size(over), static_cast<std::uintmax_t>(PDF::MaxFileSize + 1));
    {
        PDF pdf;
        pdf.loadFromFile(largest);
        EXPECT_NE(pdf.LastResult, 0);
    }
    // The first half of a good file lacks the cross-reference table and trailer that stand at its
    // end; missing.pdf is never created.
    const std::string cases[] = {Write("truncated.pdf", bytes.substr(0, bytes.size() / 2)),
                                 Write("text.pdf", "not a PDF at all\n"), Write("empty.pdf", ""), encrypted,
                                 dir_.path() + "missing.pdf", dir_.path() + "folder.pdf", dir_.path() + "pipe.pdf", over};
    for (const std::string& path : cases) {
        PDF pdf;
        // A nonzero start value shows that the failed load itself sets 0, rather than leaving a 0
        // that was there already.
        pdf.LastResult = 7;
        try {
            pdf.loadFromFile(path);
            // Reached only when the load does not throw; the failure is recorded and the loop goes
            // on to the other paths.
            ADD_FAILURE() << path;
        } catch (const PDFException& e) {
            EXPECT_EQ(e.Message(), "PDF: loadFromFile: !int_ret") << path;
        }
        EXPECT_EQ(pdf.LastResult, 0) << path;
    }
    EXPECT_EQ(log_.lines, std::vector<std::string>{});
}

TEST_F(Pdf, SizesFacesAndSavesThatFail) {
    PDF pdf;
    pdf.newPage();
    const int before = pdf.LastResult;
    try {
        pdf.setTextSize(0);
        ADD_FAILURE();
    } catch (const PDFException& e) {
        EXPECT_EQ(e.Message(), "PDF: setTextSize: !int_ret");
    }
    // A refused size leaves LastResult as it was, unlike a failed load or save, after which it is
    // 0.
    EXPECT_EQ(pdf.LastResult, before);
    EXPECT_EQ(pdf.addTrueTypeFont("Times New Roman {1251}", 1), 0) << "an unknown face is no error";
    EXPECT_EQ(pdf.LastResult, 0);
    // The folders on this path do not exist, so the output file cannot be created there.
    const std::string nowhere = dir_.path() + "no/such/folder/x.pdf";
    try {
        pdf.saveToFile(nowhere);
        ADD_FAILURE();
    } catch (const PDFException& e) {
        EXPECT_EQ(e.Message(), "PDF: saveToFile: !int_ret");
    }
    EXPECT_EQ(pdf.LastResult, 0);
    EXPECT_EQ(log_.lines, std::vector<std::string>{});
    try {
        // Caught through its base type, the exception must still give its own class name and
        // message.
        PDFException("PDF: saveToFile: !int_ret").Throw();
    } catch (const Qov_Exception& e) {
        EXPECT_STREQ(e.Name(), "PDFException");
        EXPECT_EQ(e.Message(), "PDF: saveToFile: !int_ret");
    }
}

}  // namespace
