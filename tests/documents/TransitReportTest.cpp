// The transit order's report viewer: the file's lines as shown (Cyrillic,
// tabs, stray control characters, empty lines), the page and zoom edits'
// bounds, and the pages it prints, read back from a PDF with pdftotext and
// qpdf: every line on its page, the page numbers under them, one page for
// an empty report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <string>
#include <vector>

#include "documents/FileWindows.h"
#include "documents/TransitReportForm.h"
#include "documents/model/TransitReportModel.h"
#include "tests/support/TestEnv.h"

namespace {

using transitreport::ShownLines;
using transitreport::TypedPage;

TEST(TransitReport, LinesAreShownAsTheyReadOnAMonospacePage) {
    // "Отчет" in Windows-1251, a tab, a stray CR, an empty line.
    const std::vector<std::string> lines{"\xCE\xF2\xF7\xE5\xF2", "a\tb", "12345678\tc", "x\ry", "", "|-=|"};
    EXPECT_EQ(ShownLines(lines), (std::vector<std::string>{"Отчет", "a       b", "12345678        c", "x y", "", "|-=|"}));
}

TEST(TransitReport, TypedPagesAreBoundedAndLettersChangeNothing) {
    EXPECT_EQ(TypedPage("0", 5), 1);
    EXPECT_EQ(TypedPage("3", 5), 3);
    EXPECT_EQ(TypedPage("99", 5), 5);
    EXPECT_EQ(TypedPage("abc", 5), std::nullopt);
    EXPECT_EQ(TypedPage("", 5), std::nullopt);
    EXPECT_EQ(transitreport::PageCount(0, 40), 1);
    EXPECT_EQ(transitreport::PageCount(81, 40), 3);
    EXPECT_EQ(transitreport::SteppedZoom(300, 1), 300);
    EXPECT_EQ(transitreport::SteppedZoom(10, -1), 10);
    EXPECT_EQ(transitreport::SteppedZoom(100, 2), 120);
}

// A report that arrives is shown modally: the call returns once the user
// has closed it.
TEST(TransitReport, ArrivesAsAModalWindow) {
    TFileWindows windows;
    std::vector<std::vector<std::string>> shown;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
        if (auto* form = qobject_cast<TFormTransitReport*>(QApplication::activeModalWidget())) {
            shown.push_back(form->Lines());
            form->reject();
        }
    });
    close.start(0);
    windows.ShowTransitReport({"line 1", "line 2"});
    close.stop();
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"line 1", "line 2"}}));
}

class TransitReportPdf : public ::testing::Test {
protected:
    void SetUp() override {
        pdftotext = QStandardPaths::findExecutable("pdftotext");
        qpdf = QStandardPaths::findExecutable("qpdf");
        if (pdftotext.isEmpty() || qpdf.isEmpty()) GTEST_SKIP() << "pdftotext or qpdf is not installed";
    }
    std::string Write(const std::vector<std::string>& lines) {
        TFormTransitReport form;
        form.LoadReport(lines);
        std::string path = dir.path() + "report.pdf";
        QPdfWriter pdf(QString::fromStdString(path));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        form.PaintPages(pdf);
        return path;
    }
    static QString Run(const QString& program, const QStringList& args, int* code = nullptr) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (code) *code = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    testenv::TempDir dir{"transit"};
    QString pdftotext, qpdf;
};

TEST_F(TransitReportPdf, EveryLineIsPrintedWithThePageNumbers) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 200; ++i) lines.push_back("\xD1\xF2\xF0\xEE\xEA\xE0 " + std::to_string(i));  // "Строка i"
    const QString pdf = QString::fromStdString(Write(lines));
    int code = -1;
    Run(qpdf, {"--check", pdf}, &code);
    EXPECT_EQ(code, 0);
    const int pages = Run(qpdf, {"--show-npages", pdf}).trimmed().toInt();
    EXPECT_GT(pages, 1);
    for (int page = 1; page <= pages; ++page) {
        const QString text = Run(pdftotext, {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(^|\\n)%1\\s*\\f?$").arg(page)))) << page;
    }
    const QString all = Run(pdftotext, {pdf, "-"});
    for (int i : {1, 100, 200}) EXPECT_TRUE(all.contains(QStringLiteral("Строка %1\n").arg(i))) << i;
}

TEST_F(TransitReportPdf, AnEmptyReportPrintsOnePage) {
    const QString pdf = QString::fromStdString(Write({}));
    EXPECT_EQ(Run(qpdf, {"--show-npages", pdf}).trimmed(), "1");
}

}  // namespace
