// The transit order's report viewer: the file's lines as shown (Cyrillic,
// tabs and stray control characters as they are, empty lines), the page and
// zoom edits' bounds, the whole page fitted each time the window comes to
// the front, and the pages it prints, read back from a PDF with pdftotext
// and qpdf: every line on its page, the page numbers under them, one page
// for an empty report, printed without a dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

#include "documents/FileWindows.h"
#include "documents/TransitReportForm.h"
#include "documents/model/TransitReportModel.h"
#include "tests/support/TestEnv.h"

namespace {

using transitreport::ShownLines;
using transitreport::TypedPage;

TEST(TransitReport, LinesAreShownAsTheFileHasThem) {
    // "Отчет" in Windows-1251; a tab and a stray CR stay as they are; a line
    // feed inside a line is a blank; an empty line stays.
    const std::vector<std::string> lines{"\xCE\xF2\xF7\xE5\xF2", "a\tb", "x\ry", "x\ny", "", "|-=|"};
    EXPECT_EQ(ShownLines(lines), (std::vector<std::string>{"Отчет", "a\tb", "x\ry", "x y", "", "|-=|"}));
}

struct TypedPageCase {
    const char* typed;
    std::optional<int> page;  // of five pages; none: the edit and the page stay
};

class TypedPages : public ::testing::TestWithParam<TypedPageCase> {};

TEST_P(TypedPages, AreBoundedAndWhatIsNoNumberChangesNothing) {
    EXPECT_EQ(TypedPage(GetParam().typed, 5), GetParam().page) << GetParam().typed;
}

INSTANTIATE_TEST_SUITE_P(Table, TypedPages,
                         ::testing::Values(TypedPageCase{"0", 1}, TypedPageCase{"3", 3}, TypedPageCase{"99", 5},
                                           TypedPageCase{"-3", 1}, TypedPageCase{"+4", 4},
                                           TypedPageCase{"2147483647", 5}, TypedPageCase{"-2147483648", 1},
                                           TypedPageCase{"2147483648", std::nullopt},
                                           TypedPageCase{"99999999999", std::nullopt},
                                           TypedPageCase{"abc", std::nullopt}, TypedPageCase{"", std::nullopt},
                                           TypedPageCase{"-", std::nullopt}, TypedPageCase{"3a", std::nullopt}));

TEST(TransitReport, PageCountsAndZoomSteps) {
    EXPECT_EQ(transitreport::PageCount(0, 40), 1);
    EXPECT_EQ(transitreport::PageCount(81, 40), 3);
    EXPECT_EQ(transitreport::SteppedZoom(300, 1), 300);
    EXPECT_EQ(transitreport::SteppedZoom(10, -1), 10);
    EXPECT_EQ(transitreport::SteppedZoom(100, 2), 120);
}

// Each time the window comes to the front the pages are laid out again from
// the first and the whole page is fitted to the window.
TEST(TransitReport, ComingToTheFrontFitsTheWholePage) {
    TFormTransitReport form;
    form.LoadReport({"line 1", "line 2"});
    for (int i = 0; i < 2; ++i) {
        form.QRPreview1->fitToWidth();
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&form, &activate);
        EXPECT_EQ(form.QRPreview1->zoomMode(), QPrintPreviewWidget::FitInView);
        EXPECT_EQ(form.EditPage->text(), "1");
        EXPECT_EQ(form.EditZoom->text().toInt(), form.Zoom());
    }
    form.close();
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

// Print prints the laid-out pages on the preview's printer at once: no
// dialog comes between.
TEST_F(TransitReportPdf, PrintPrintsAtOnce) {
    TFormTransitReport form;
    form.LoadReport({"line 1", "line 2"});
    const QString pdf = QString::fromStdString(dir.path() + "printed.pdf");
    form.Printer().setOutputFormat(QPrinter::PdfFormat);
    form.Printer().setOutputFileName(pdf);
    form.Prepare();
    bool asked = false;
    QTimer dialogs;
    QObject::connect(&dialogs, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            asked = true;
            modal->close();
        }
    });
    dialogs.start(0);
    form.Print->click();
    dialogs.stop();
    EXPECT_FALSE(asked);
    EXPECT_EQ(Run(qpdf, {"--show-npages", pdf}).trimmed(), "1");
    EXPECT_TRUE(Run(pdftotext, {pdf, "-"}).contains("line 2"));
}

TEST_F(TransitReportPdf, AnEmptyReportPrintsOnePage) {
    const QString pdf = QString::fromStdString(Write({}));
    EXPECT_EQ(Run(qpdf, {"--show-npages", pdf}).trimmed(), "1");
}

}  // namespace
