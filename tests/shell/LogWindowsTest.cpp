// The log windows: the system log's window (clear, save, print, on top or a
// child of the MDI area) and the protocol-log viewer behind its codes.
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <sys/stat.h>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "core/Common.h"
#include "core/DateTime.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "shell/LogWindows.h"
#include "shell/ProtocolLog.h"
#include "shell/Settings.h"
#include "shell/ShellSeams.h"
#include "shell/SysLog.h"
#include "tests/support/TestEnv.h"

namespace {

// Drives the system log window and the protocol-log viewer through their button handlers and key
// presses, and looks at the lines, files and window states that result. Choosing a file or a
// printer goes through Seams(), which a test fills before it presses the button, and message boxes
// take their answers from the boxes member. The seams are shared by the whole program, so they are
// reset both before and after each test. Log2WndTest adds a fixed clock, because the viewer picks
// a day's log by its date.
class LogWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSeams(); }
    void TearDown() override { ResetSeams(); }
    testenv::TempDir dir;
    testenv::FakeMessageBoxes boxes;
    QWidget owner;
    QMdiArea area;
};

// Answers are used in order: the first click gets No and must keep both lines, the second gets Yes
// and empties the window. The second button has to be the default, so that a hasty Enter does not
// confirm.
TEST_F(LogWindowTest, ClearAsksAndEmptiesTheScreenOnly) {
    TLogWnd wnd(&owner, &area);
    wnd.AddLine("10:00:00 0001 one");
    wnd.AddLine("10:00:01 0002 two");
    boxes.answers = {IDNO, IDYES};
    wnd.BtnClearClick();
    EXPECT_EQ(wnd.Lines().size(), 2);
    wnd.BtnClearClick();
    EXPECT_TRUE(wnd.Lines().isEmpty());
    EXPECT_EQ(boxes.shown[0].text, "Delete all messages?");
    EXPECT_EQ(boxes.shown[0].caption, "System log");
    EXPECT_EQ(boxes.shown[0].flags & MB_DEFBUTTON2, unsigned(MB_DEFBUTTON2));
}

// The chosen name has no extension, and the window adds ".txt" itself. Each line, the last
// included, ends in CR LF, and the text is written as UTF-8.
TEST_F(LogWindowTest, SaveWritesTheScreenLinesAsText) {
    TLogWnd wnd(&owner, &area);
    wnd.AddLine("10:00:00 0001 one");
    wnd.AddLine("10:00:01 0002 два");
    Seams().saveFile = [this](QWidget*, const QString&, const QString&, const QString& filter) {
        EXPECT_EQ(filter, "Text files (*.txt);;All files (*.*)");
        return QString::fromStdString(dir.path() + "saved");
    };
    wnd.BtnSaveClick();
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(dir.path() + "saved.txt", bytes));
    EXPECT_EQ(bytes, "10:00:00 0001 one\r\n10:00:01 0002 два\r\n");
}

TEST_F(LogWindowTest, ASaveThatCannotWriteIsTold) {
    TLogWnd wnd(&owner, &area);
    wnd.AddLine("10:00:00 0001 one");
    // The parent folder does not exist, so opening the file fails. The box must name the full path
    // with the added extension, since that is the file that was tried.
    const std::string target = dir.path() + "no-such-folder/saved";
    Seams().saveFile = [&target](QWidget*, const QString&, const QString&, const QString&) {
        return QString::fromStdString(target);
    };
    wnd.BtnSaveClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(target + ".txt"), std::string::npos);
}

TEST_F(LogWindowTest, PrintAsksFirstAndHeadsEveryPage) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    TLogWnd wnd(&owner, &area);
    // Enough lines to run over one page, which the check for "Page 2" relies on.
    for (int i = 1; i <= 150; ++i) wnd.AddLine("line " + std::to_string(i));
    const std::string pdf = dir.path() + "log.pdf";
    // Stands in for the print dialog: it turns the printer to a PDF file, and true means that the
    // user accepted.
    Seams().print = [&pdf](QWidget*, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    boxes.answers = {IDNO};
    wnd.BtnPrintClick();
    EXPECT_EQ(boxes.shown.back().text, "Print message log (150 lines)?");
    struct stat st {};
    // After No there must be no file at all; stat fails when the path does not exist.
    EXPECT_NE(::stat(pdf.c_str(), &st), 0);
    boxes.answers = {IDYES};
    wnd.BtnPrintClick();
    QProcess text;
    // The "-" sends the extracted text to standard output, where it is read below.
    text.start(pdftotext, {QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Page 1"));
    EXPECT_TRUE(out.contains("Page 2"));
    EXPECT_TRUE(out.contains("line 1\n"));
    EXPECT_TRUE(out.contains("line 150"));
}

// Goes through both forms and back. On top, the window is a top-level one and closing hides it.
// The first click on the box unticks it and moves the window into a frame in the MDI area, where
// closing only minimises and the frame stays. The second click removes the frame and makes the
// window top-level again.
TEST_F(LogWindowTest, UntickedOnTopItBecomesAChildThatMinimisesOnClose) {
    TLogWnd wnd(&owner, &area);
    area.resize(600, 400);
    area.show();
    wnd.ShowWindow();
    EXPECT_TRUE(wnd.isWindow());
    EXPECT_TRUE(wnd.windowFlags() & Qt::WindowStaysOnTopHint);
    wnd.close();
    EXPECT_FALSE(wnd.isVisible());
    wnd.ShowWindow();
    wnd.AlwaysOnTop->click();
    ASSERT_NE(wnd.ChildFrame(), nullptr);
    EXPECT_EQ(area.subWindowList().size(), 1);
    wnd.ChildFrame()->close();
    ASSERT_NE(wnd.ChildFrame(), nullptr);
    EXPECT_TRUE(wnd.ChildFrame()->isMinimized());
    wnd.AlwaysOnTop->click();
    EXPECT_EQ(wnd.ChildFrame(), nullptr);
    EXPECT_TRUE(wnd.isWindow());
}

// Esc is the Close button's key: the system log hides, or as a child
// minimises.
TEST_F(LogWindowTest, EscClosesAsTheCloseButtonDoes) {
    area.resize(600, 400);
    area.show();
    TLogWnd wnd(&owner, &area);
    wnd.ShowWindow();
    // The key is sent to the text area, where the focus usually is, so it must not be swallowed
    // there.
    QTest::keyClick(wnd.Log, Qt::Key_Escape);
    EXPECT_FALSE(wnd.isVisible());
    wnd.ShowWindow();
    wnd.AlwaysOnTop->click();
    ASSERT_NE(wnd.ChildFrame(), nullptr);
    QTest::keyClick(wnd.Log, Qt::Key_Escape);
    EXPECT_TRUE(wnd.ChildFrame()->isMinimized());
    // Another chord leaves the window as it is.
    wnd.ShowWindow();
    QTest::keyClick(wnd.Log, Qt::Key_Escape, Qt::ShiftModifier);
    // The plain Esc had minimised the frame, so this also relies on ShowWindow having restored it.
    EXPECT_FALSE(wnd.ChildFrame()->isMinimized());
}

class Log2WndTest : public LogWindowTest {
protected:
    void SetUp() override {
        LogWindowTest::SetUp();
        // The slot holds a bare pointer to the clock member, so TearDown must put the former clock
        // back before the fixture is destroyed.
        previous_ = InstallPart(&TProgramParts::Clock, &clock);
        clock.Set({2025, 12, 10, 9, 30, 0, 0});
    }
    void TearDown() override {
        InstallPart(&TProgramParts::Clock, previous_);
        LogWindowTest::TearDown();
    }
    FakeClock clock;

private:
    IClock* previous_ = nullptr;
};

TEST_F(Log2WndTest, TheCodesChooseTheLogAndAWrongOneShowsNothing) {
    {
        // The inner block ends the system log before the viewer opens the same day's file.
        TSettings settings(dir.path() + "ZARQ.ini");
        TSysLog sys(settings, {}, dir.path());
        sys.AddLine("two");
    }
    // The three callbacks give the date, the time and the record number. The time is packed as
    // hour, minute and second, a byte each for the lower two, so this one reads 14:05:09.
    TProtocolLog protocol({[] { return MakeDate1(10, 12, 2025); }, [] { return (14 << 16) | (5 << 8) | 9; },
                           [] { return int64_t(2); }},
                          dir.path() + ProtocolLogFileName);
    protocol.AddRecord(":21::hello");
    TLog2Wnd wnd(&owner, dir.path(), dir.path() + ProtocolLogFileName);
    EXPECT_EQ(wnd.Date->text(), "10/12/25");
    wnd.Text->setText("wrong");
    wnd.BtnLoadClick();
    EXPECT_TRUE(wnd.Lines().isEmpty());
    wnd.Text->setText(SystemLogCode);
    wnd.BtnLoadClick();
    // One line was added but two are expected: the log writes a line of its own first, which is
    // why "two" carries number 0002.
    ASSERT_EQ(wnd.Lines().size(), 2);
    EXPECT_TRUE(wnd.Lines()[1].startsWith("09:30:00 0002 two :"));
    wnd.Text->setText(ProtocolLogCode);
    wnd.BtnLoadClick();
    // The file holds the coded record; the viewer parses it and shows the sentence.
    EXPECT_EQ(wnd.Lines(), QStringList{"14:05:09 0002 User  receives system msg (hello)"});
    // A day without a log file: the lines shown before are cleared, and the box names the file
    // looked for, built from the date as year, month and day.
    wnd.Date->setText("11/12/25");
    wnd.Text->setText(SystemLogCode);
    wnd.BtnLoadClick();
    EXPECT_TRUE(wnd.Lines().isEmpty());
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_NE(boxes.shown.back().text.find("20251211.tsl"), std::string::npos);
}

// Esc is the viewer's Close button's key too: it hides the viewer.
TEST_F(Log2WndTest, EscHidesTheViewer) {
    // No log has been written here; the viewer opens without one, as files are read on Load.
    TLog2Wnd wnd(&owner, dir.path(), dir.path() + ProtocolLogFileName);
    wnd.show();
    QTest::keyClick(wnd.Text, Qt::Key_Escape);
    EXPECT_FALSE(wnd.isVisible());
}

}  // namespace
