// The export of grid windows to files: the writers' rules, golden files of
// every form compared byte for byte, and the job around them (the file
// written whole or not at all, failures shown, the window closing while its
// texts are taken, two exports to one name).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "grids/ExportJob.h"
#include "grids/GridExport.h"
#include "grids/GridModel.h"
#include "platform/Paths.h"
#include "tests/grids/GridFakes.h"
#include "tests/support/SessionState.h"

namespace {

using gridtest::GridFixture;
using gridtest::GridItem;

// Bytes as hex pairs, so that a failed comparison can be read even where the text is not UTF-8.
// The loop variable is unsigned because a byte such as D6 could otherwise be negative and index
// before the digits; as it is, D6 gives 13 and 6.
std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The names are sorted because readdir promises no order. A folder that can't be opened gives the
// same empty list as an empty one.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The result of the read is dropped, so tests that must know whether a file exists ask access()
// instead.
std::string ReadFile(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// The golden file of a name; with ZARQ_GRID_GOLDEN_OUT set, the bytes made
// are also written into that folder (to look at them, or to pin a change).
void ExpectGolden(const std::string& name, const std::string& bytes) {
    // Written before the comparison, so the new bytes can be had even when the golden file is
    // absent or differs.
    if (const char* out = std::getenv("ZARQ_GRID_GOLDEN_OUT")) WriteFileAtomically(std::string(out) + "/" + name, bytes);
    const std::string golden = ReadFile(testenv::DataPath() + "vectors/grids/" + name);
    // Checked on its own, since an empty golden file would otherwise match an export that wrote
    // nothing.
    EXPECT_FALSE(golden.empty()) << name;
    EXPECT_EQ(Hex(bytes), Hex(golden)) << name;
}

// ---------------------------------------------------------------- the writers

TEST(GridExportWriters, TheHeaderLineReplacesPunctuation) {
    const std::string line = TextHeaderLine({"Цена", "B/S"});
    // The text form is in Windows-1251, one byte for each Cyrillic letter: four bytes for the
    // first title, 09 for the tab, 5F for the replaced slash, and 0D 0A to end the line.
    EXPECT_EQ(Hex(TextExportBytes({{"Цена", "B/S"}, {}})), "D6 E5 ED E0 09 42 5F 53 0D 0A");
    // All 28 punctuation characters become underscores one for one, without runs being merged,
    // while the blank inside a title stays.
    EXPECT_EQ(TextHeaderLine({".,:;!?-+*/()[]{}<>&^%$#@~`'\"", "a b"}), std::string(28, '_') + "\ta b");
    EXPECT_EQ(line, "Цена\tB_S");
}

// Blanks go only if the whole text is a number in proper groups: one to three digits first, then
// groups of exactly three. "1234 567" fails by its first group, "1 23" by its last, and "1 234."
// by a point with no digits after it. Names, dates and fractions come back unchanged.
TEST(GridExportWriters, OnlyWholeGroupedNumbersLoseTheirBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"1 234 567.89", "1234567.89"}, {"-1 234.5", "-1234.5"}, {"+12 345", "+12345"}, {"999.00", "999.00"},
        {"ТОО Альфа Капитал", "ТОО Альфа Капитал"}, {"14.03.2025  10:15:00", "14.03.2025  10:15:00"},
        {"1 234/2 000", "1 234/2 000"}, {"1234 567", "1234 567"}, {"1 23", "1 23"}, {"1 234.", "1 234."},
        {"", ""}, {"12 345 678 901", "12345678901"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(UngroupNumber(in), out) << in;
}

TEST(GridExportWriters, CellsAreEscapedSoServerTextIsNeverMarkup) {
    EXPECT_EQ(HtmlEscape("<b>\"A&B\"</b>"), "&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;");
    TTableExport table;
    table.header = {"<x>"};
    table.numbers = {"1"};
    table.rows = {{{"<script>", ColAlignLeft}}};
    const std::string html = TableHtml(table, false);
    // Both halves are needed: the raw tag must be absent and its escaped form present, otherwise a
    // writer that dropped the cell would pass.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
}

TEST(GridExportWriters, SpreadsheetsBeginWithTheirHead) {
    // Even a table with no columns and no rows gets the complete head of 90 bytes.
    const std::string bytes = SpreadsheetBytes({});
    EXPECT_EQ(std::string(SpreadsheetHead).size(), 90u);
    EXPECT_EQ(bytes.substr(0, 90), SpreadsheetHead);
    EXPECT_NE(bytes.substr(bytes.size() - 2), "\r\n") << "the table's last line break is left out";
}

TEST(GridExportWriters, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
    testenv::TempDir dir;
    const std::string file = dir.path() + "out.txt";
    ASSERT_TRUE(WriteFileAtomically(file, "old"));
    std::string error;
    // The folder in this path doesn't exist, so the write has to fail and say why in the error
    // text.
    EXPECT_FALSE(WriteExportFile(dir.path() + "missing/out.txt", "new", &error));
    EXPECT_FALSE(error.empty());
    // A folder we may not write to: the rename never happens.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    // Mode 0500 takes away the right to create files in the folder, but root may write regardless
    // of it. The refusal is therefore tested only where access() confirms it.
    const bool refused = ::access(dir.path().c_str(), W_OK) != 0;
    if (refused) {
        EXPECT_FALSE(WriteExportFile(file, "new", &error));
        EXPECT_EQ(ReadFile(file), "old");
    }
    // The right to write is given back before the next write, which needs it, and so that the
    // folder can be emptied afterwards.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
    EXPECT_TRUE(WriteExportFile(file, "new", &error));
    EXPECT_EQ(ReadFile(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // A renamed file keeps the mode it was created with, so the mode is checked on the finished
    // file. The mask drops the bits for the file type.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.txt"});
}

// ---------------------------------------------------------------- the windows

class GridExport : public GridFixture {
protected:
    //! Commands with the golden columns: a price, B/S, a quantity and a name.
    TItemGroup* Commands() {
        // The two items carry what is awkward for the writers: quotes and angle brackets in the
        // first; a tab, a line break and a check mark that Windows-1251 lacks in the second. The
        // prices and quantities come with and without grouping blanks, and the second item has
        // column 43 hidden.
        TItemGroup* g = MakeGroup(7, wtCommands);
        Add(*g, 1, 1, "ТОО \"Альфа\" <Капитал>", [](GridItem& i) {
            i.cells[44] = "1 234.50";
            i.cells[43] = "B";
            i.cells[45] = "10";
        });
        Add(*g, 2, 2, "Текст\tс табуляцией\r\nи строкой ✓", [](GridItem& i) {
            i.hidden = {43};
            i.cells[44] = "999.00";
            i.cells[45] = "1 000 000";
        });
        return g;
    }
    //! Exports and waits for the result.
    bool Export(TMDIChild& w, const std::string& file, int filter) {
        // The spy is set up before the export starts, so that the signal can't be missed.
        QSignalSpy done(&w, &TMDIChild::ExportFinished);
        w.ExportToFile(file, filter);
        // wait() counts only signals that arrive while it runs, so this relies on the export
        // finishing from the event loop and not inside ExportToFile. A timeout also answers false,
        // which is why the failure test looks at the message box as well.
        if (!done.wait(10000)) return false;
        return done.front().front().toBool();
    }

    testenv::TempDir dir;
};

TEST_F(GridExport, TheTextFormHasEveryColumnAndItem) {
    auto w = Open(wtCommands, Commands());
    // The layout is changed before the export, one column hidden and another moved, so the golden
    // file pins what the text form makes of a grid that differs from its plain state.
    w->HideColumn(2);
    w->Grid()->horizontalHeader()->moveSection(0, 3);
    const std::string file = dir.path() + "commands.txt";
    ASSERT_TRUE(Export(*w, file, efText));
    ExpectGolden("commands.txt", ReadFile(file));
}

TEST_F(GridExport, TheSpreadsheetAndTheWebPageAreTheGridAsShown) {
    auto w = Open(wtCommands, Commands());
    // Hidden once for both forms. Each export is waited for before the next begins, so the two
    // golden files come from the same state of the window.
    w->HideColumn(2);
    ASSERT_TRUE(Export(*w, dir.path() + "commands.xls", efSpreadsheet));
    ExpectGolden("commands.xls", ReadFile(dir.path() + "commands.xls"));
    ASSERT_TRUE(Export(*w, dir.path() + "commands.htm", efWebPage));
    ExpectGolden("commands.htm", ReadFile(dir.path() + "commands.htm"));
}

TEST_F(GridExport, PositionAccountsGoAsTheWindowShowsEveryAccount) {
    TItemGroup* accounts = MakeGroup(8, wtPosAccounts);
    // One account more than the 1000 rows the window shows, so A1001 exists in the group but not
    // on the page. Its presence in a file tells which source the form was made from.
    for (uint32_t id = 1; id <= 1001; ++id)
        Add(*accounts, id, int(id), "A" + std::to_string(id), [](GridItem& i) { i.cells[64] = "5.00"; });
    auto w = Open(wtPosAccounts, accounts);
    ASSERT_EQ(w->Model()->RowCountOfItems(), 1000);
    const std::string file = dir.path() + "accounts.xls";
    ASSERT_TRUE(Export(*w, file, efSpreadsheet));
    const std::string bytes = ReadFile(file);
    EXPECT_NE(bytes.find("A1001"), std::string::npos) << "every account, not the page";
    EXPECT_EQ(bytes.find("class=\"c2\""), std::string::npos) << "no row numbers";
    // The web page is the grid as shown: its page, with the row numbers.
    const std::string page = dir.path() + "accounts.htm";
    ASSERT_TRUE(Export(*w, page, efWebPage));
    const std::string web = ReadFile(page);
    // The file must equal the writer's output for the grid's table byte for byte, so the job
    // around it may add or change nothing.
    EXPECT_EQ(web, WebPageBytes(w->GridTable()));
    EXPECT_NE(web.find("A1000"), std::string::npos);
    EXPECT_EQ(web.find("A1001"), std::string::npos) << "the page alone";
}

// An operator's screen shows other firms' accounts as "-": the text form
// writes the columns' own texts, the two grid forms what the grid shows.
TEST_F(GridExport, OnlyTheTextFormWritesTheAccountsTheScreenMasks) {
    // The user type is set before the orders are made and the window is opened, so that nothing in
    // them stems from another type of user.
    testenv::SetUserType(utOperator);
    TItemGroup* orders = MakeGroup(100, wtOrders);
    Add(*orders, 1, 1, "x", [](GridItem& i) { i.cells[24] = "ACC-77"; });
    auto w = Open(wtOrders, orders);
    // Each form is paired with whether the real account may appear in its file.
    const std::pair<int, bool> forms[] = {{efText, true}, {efSpreadsheet, false}, {efWebPage, false}};
    for (const auto& [filter, written] : forms) {
        // The name has no extension and ends in the filter's number. The form therefore follows
        // from the filter passed in, and no export overwrites the file of another.
        const std::string file = dir.path() + "orders" + std::to_string(filter);
        ASSERT_TRUE(Export(*w, file, filter)) << filter;
        EXPECT_EQ(ReadFile(file).find("ACC-77") != std::string::npos, written) << filter;
    }
}

TEST_F(GridExport, TheFourthFormWritesNothingAndKeepsTheFile) {
    auto w = Open(wtCommands, Commands());
    const std::string file = dir.path() + "kept.txt";
    ASSERT_TRUE(WriteFileAtomically(file, "kept"));
    // The file exists beforehand with known text, so both a deletion and an emptying would show.
    // The plain call is used instead of the Export helper, which would wait for a result.
    w->ExportToFile(file, efNothing);
    Settle();
    EXPECT_EQ(ReadFile(file), "kept");
}

// The save dialog: a name typed without an extension takes the extension
// of the file type chosen, and the end of the export is told; the type
// that names no form says that nothing is written.
struct DialogCase {
    const char* name;
    int downs;  //!< how far down the type list the user goes
    const char* written;  //!< the file that comes; none for no file
};

class ExportDialog : public GridExport, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(ExportDialog, ANameWithoutAnExtensionTakesTheChosenTypes) {
    auto w = Open(wtCommands, Commands());
    QSignalSpy done(w.get(), &TMDIChild::ExportFinished);
    bool answered = false;
    // ExportToFile() runs the dialog in an event loop of its own and returns after it closes, so
    // the user's part is queued first and runs inside that loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just this lambda, not the test. The flag set near its end tells
        // the test body that every step before it was reached.
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QString::fromStdString(dir.path()));
        // These object names belong to the file dialog that Qt draws itself, so the test depends
        // on that one being used and not the platform's own.
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        // The type is changed by key presses, as a user would do it: setCurrentIndex would not
        // emit the combo box's activated signal.
        for (int i = 0; i < GetParam().downs; ++i) QTest::keyClick(types, Qt::Key_Down);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("deals2");
        answered = true;
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    w->ExportToFile();
    ASSERT_TRUE(answered);
    // For the type without a form, one box tells the user that no file was written, and the folder
    // must stay empty.
    if (!GetParam().written) {
        Settle();
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{});
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find("файл не записан"), std::string::npos) << boxes.shown[0].text;
        return;
    }
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{GetParam().written});
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The box names the full path with the extension added, for example deals2.xls after one press
    // of Down, not the name as typed.
    EXPECT_NE(boxes.shown[0].text.find(dir.path() + GetParam().written), std::string::npos) << boxes.shown[0].text;
    // The mask keeps the bits of the flags that choose the icon, so the buttons may change without
    // failing the test.
    EXPECT_EQ(boxes.shown[0].flags & 0xF0u, unsigned(MB_ICONINFORMATION));
}

// The last argument turns each case's name into the end of the test's name, so names here must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Types, ExportDialog,
                         ::testing::Values(DialogCase{"Text", 0, "deals2.txt"}, DialogCase{"Spreadsheet", 1, "deals2.xls"},
                                           DialogCase{"WebPage", 2, "deals2.htm"}, DialogCase{"AllFiles", 3, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridExport, AFailureIsShownAndLeavesNoFile) {
    auto w = Open(wtCommands, Commands());
    // Neither folder in the path exists. The export must not create them, and its message has to
    // name the path that failed.
    const std::string file = dir.path() + "no/such/folder.txt";
    EXPECT_FALSE(Export(*w, file, efText));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(file), std::string::npos);
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
}

TEST_F(GridExport, AWindowClosedBeforeItsTextsAreTakenEndsTheExport) {
    auto w = Open(wtCommands, Commands());
    const std::string file = dir.path() + "gone.txt";
    w->ExportToFile(file, efText);
    // The window is destroyed before the event loop has run again, so the export has not yet taken
    // its texts. It must end without touching the window, leave no file, and still show one box
    // although its window is gone.
    w.reset();
    Settle();
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
}

TEST_F(GridExport, TwoExportsToOneNameNeverTearTheFile) {
    auto w = Open(wtCommands, Commands());
    const std::string file = dir.path() + "twice.htm";
    QSignalSpy done(w.get(), &TMDIChild::ExportFinished);
    w->ExportToFile(file, efWebPage);
    // Started without returning to the event loop in between, so both exports are under way
    // together. The two forms differ so that a mixture of them could be recognised.
    w->ExportToFile(file, efText);
    // The count is polled because QSignalSpy::wait would already return after the first of the two
    // results.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 2; }, 10000));
    const std::string bytes = ReadFile(file);
    // Either export may finish last, so two beginnings are accepted: the head, which the web page
    // shares with the spreadsheet, or the first column title in Windows-1251 from the text form.
    EXPECT_TRUE(bytes.starts_with(SpreadsheetHead) || bytes.starts_with("\xD6\xE5\xED\xE0")) << bytes.substr(0, 20);
    // No temporary file is left by either export, and the given name is kept although the text
    // form went into an .htm file.
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"twice.htm"});
    // Both of these forms end with a line break, so a file cut short would fail here.
    EXPECT_TRUE(bytes.ends_with("\r\n"));
}

}  // namespace
