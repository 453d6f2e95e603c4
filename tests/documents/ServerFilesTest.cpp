// The server's documents as their dialog lists them: the folder and
// caption of each kind of listing, the names of a list answer, who may
// receive which file, a file's report description and the download's
// progress; and the dialog over a recording file transfer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "documents/FileWindows.h"
#include "documents/ServerFilesForm.h"
#include "documents/model/ServerFiles.h"
#include "market/ReportDescs.h"
#include "tests/market/MarketModel.h"

namespace {

using namespace serverfiles;
using markettest::MarketModel;
using markettest::ObjectFrame;

TEST(ServerFiles, EachKindOfListingHasItsFolderAndCaption) {
    const std::chrono::year_month_day day{std::chrono::year(2024), std::chrono::March, std::chrono::day(5)};
    struct Case {
        int type;
        const char *folder, *caption;
        bool dated;
    } cases[] = {
        {Actual, "docs_pdf/actual/ABC__/24-03-05/", "Неполученные документы на сервере за дату: 05.03.2024", true},
        {Archive, "docs_pdf/arhive/ABC__/24-03-05/", "Архивные документы на сервере за дату: 05.03.2024", true},
        {Common, "docs_pdf/common/", "Общие файлы на сервере", false},
        {Invoice, "docs_pdf/invoice/ABC__/", "Важные документы на сервере", false},
        {Version, "docs_pdf/dist/", "Версия клиентского места участников торгов", false}};
    for (const Case& c : cases) {
        const Listing l = ListingOf(c.type, "ABC__", day);
        EXPECT_EQ(l.folder, c.folder);
        EXPECT_EQ(l.caption, c.caption);
        EXPECT_EQ(l.dated, c.dated) << c.type;
    }
}

TEST(ServerFiles, AListShowsTheNamesAndKeepsTheLastFolder) {
    const Names two = ListedNames({"a/b/x1.pdf", "a/c/x2.pdf"}, "old/");
    EXPECT_EQ(two.names, (std::vector<std::string>{"x1.pdf", "x2.pdf"}));
    EXPECT_EQ(two.folder, "a/c/");
    const Names tails = ListedNames({"a/b/x1.pdf", "docs_pdf/actual/ABC__/24-03-05/"}, "old/");
    EXPECT_EQ(tails.names, (std::vector<std::string>{"x1.pdf", ""})) << "an entry with no name lists an empty name";
    EXPECT_EQ(tails.folder, "docs_pdf/actual/ABC__/24-03-05/");
    EXPECT_EQ(ListedNames({}, "old/").folder, "old/");
}

TEST(ServerFiles, WhoMayReceiveWhichFile) {
    auto markets = [](const std::string& code) { return code == "S" || code == "Я"; };
    struct Case {
        const char* name;
        int type;
        bool may;
    } cases[] = {{"QZZ0000001050324.txt", Actual, true}, {"ain0000001050324.pdf", Actual, true},
                 {"XiN0000001050324.PDF", Actual, true}, {"QZZ0000001050324.PDF", Common, true},
                 {"sZZ0000001050324.pdf", Actual, true}, {"QZZ0000001050324.PDF", Actual, false},
                 {"яZZ0000001050324.pdf", Archive, true}, {"юZZ0000001050324.pdf", Archive, false},
                 {"PDF", Actual, false},                  {"x", Invoice, true}};
    for (const Case& c : cases) EXPECT_EQ(HasRights(c.name, c.type, markets), c.may) << c.name;
}

TEST(ServerFiles, ProgressFollowsTheSections) {
    EXPECT_EQ(Progress(1, 4), 25);
    EXPECT_EQ(Progress(3, 4), 75);
    EXPECT_EQ(Progress(0, 0), 0);
}

class Transfer final : public IServerFilesHost {
public:
    void ListFolder(const std::string& path) override { calls.push_back("list " + path); }
    void StartDownload(const std::string& path) override { calls.push_back("get " + path); }
    void NewVersionListShown(bool shown) override { calls.push_back(shown ? "versions" : "not versions"); }
    std::string PaddedFirm() const override { return "ALFA_"; }
    bool MarketCode(const std::string& code) const override { return code == "S"; }
    std::vector<std::string> calls;
};

class ServerFilesForm : public MarketModel {
protected:
    void SetUp() override {
        MarketModel::SetUp();
        group_ = new TItemGroup(14, wtReportDescs, nullptr);
        Apply(ObjectFrame::Create(14, 4001, TRepdesc::Type).Text("ain").Text("Итоги торгов"));
    }
    void TearDown() override {
        delete group_;
        MarketModel::TearDown();
    }
    void Choose(TFServerFilesPDF& form, int row) {
        form.ListBoxFilesNames->setCurrentRow(row);
        form.ListBoxFilesNamesClick();
    }
    TItemGroup* group_ = nullptr;
    Transfer transfer;
};

// The showing lists today's folder twice, the second answer replacing the
// first.
TEST_F(ServerFilesForm, ListsChoosesAndDownloadsWithProgress) {
    TFServerFilesPDF form(transfer);
    form.Prepare(false);
    ASSERT_EQ(transfer.calls.size(), 4u);
    EXPECT_EQ(transfer.calls[0], "not versions");
    EXPECT_EQ(transfer.calls[1].rfind("list docs_pdf/actual/ALFA_/", 0), 0u);
    EXPECT_EQ(transfer.calls[2], "not versions");
    EXPECT_EQ(transfer.calls[3], transfer.calls[1]);
    form.ShowFileList({"docs_pdf/actual/ALFA_/25-03-14/OLD0000001140325.PDF"});
    EXPECT_TRUE(form.FileMonthCalendar->isVisibleTo(&form));
    form.ShowFileList({"docs_pdf/actual/ALFA_/25-03-14/AIN0000001140325.PDF",
                       "docs_pdf/actual/ALFA_/25-03-14/QZZ0000001140325.PDF"});
    ASSERT_EQ(form.ListBoxFilesNames->count(), 2);
    // An entry made current without being selected (a Tab into the list)
    // is no choice: Get stays off and gets nothing.
    form.ListBoxFilesNames->selectionModel()->setCurrentIndex(form.ListBoxFilesNames->model()->index(0, 0),
                                                             QItemSelectionModel::NoUpdate);
    form.ListBoxFilesNamesClick();
    EXPECT_FALSE(form.BitBtnGet->isEnabled());
    const std::size_t asked = transfer.calls.size();
    form.BitBtnGetClick();
    EXPECT_EQ(transfer.calls.size(), asked);
    Choose(form, 0);
    EXPECT_EQ(form.EditRepName->text(), QStringLiteral("Итоги торгов"));
    EXPECT_TRUE(form.BitBtnGet->isEnabled());
    Choose(form, 1);
    EXPECT_EQ(form.EditRepName->text(), QStringLiteral("- unknown - (нет прав)"));
    Choose(form, 0);
    form.BitBtnGetClick();
    EXPECT_EQ(transfer.calls.back(), "get docs_pdf/actual/ALFA_/25-03-14/AIN0000001140325.PDF");
    EXPECT_FALSE(form.BitBtnGet->isEnabled());
    EXPECT_FALSE(form.BitBtnRefresh->isEnabled());
    form.SectionArrived(1, 4);
    EXPECT_EQ(form.ProgressBarFileRecieved->value(), 25);
    // While it runs no other download starts: a second one would mix its
    // sections into the file being received.
    const std::vector<std::string> sent = transfer.calls;
    Choose(form, 0);
    EXPECT_FALSE(form.BitBtnGet->isEnabled());
    form.BitBtnGetClick();
    Q_EMIT form.ListBoxFilesNames->itemDoubleClicked(form.ListBoxFilesNames->item(0));
    EXPECT_EQ(transfer.calls, sent);
    form.SectionArrived(3, 4);
    EXPECT_EQ(form.ProgressBarFileRecieved->value(), 75);
    form.DownloadEnded("/data/IncomingPDF/14-03-2025/AIN0000001140325.PDF");
    EXPECT_EQ(form.ProgressBarFileRecieved->value(), 0);
    EXPECT_TRUE(form.BitBtnRefresh->isEnabled());
    EXPECT_TRUE(form.BitBtnGet->isEnabled()) << "enabled after the list is asked again";
    EXPECT_EQ(form.EditRepName->text(), QStringLiteral("Итоги торгов")) << "the refresh leaves the description";
    EXPECT_EQ(transfer.calls.back().rfind("list docs_pdf/actual/ALFA_/", 0), 0u) << "the list is asked again";
}

// A download that stops short (a broken connection) leaves both buttons
// disabled; choosing an entry offers Get again.
TEST_F(ServerFilesForm, ADownloadCutShortLeavesTheButtonsDisabled) {
    TFServerFilesPDF form(transfer);
    form.Prepare(false);
    form.ShowFileList({"d/AIN0000001140325.PDF"});
    Choose(form, 0);
    form.BitBtnGetClick();
    form.SectionArrived(1, 4);
    form.DownloadEnded({});
    EXPECT_FALSE(form.Downloading());
    EXPECT_FALSE(form.BitBtnGet->isEnabled());
    EXPECT_FALSE(form.BitBtnRefresh->isEnabled());
    EXPECT_EQ(form.ProgressBarFileRecieved->value(), 25);
    // A click on the entry still selected gives Get back.
    Q_EMIT form.ListBoxFilesNames->itemClicked(form.ListBoxFilesNames->item(0));
    EXPECT_TRUE(form.BitBtnGet->isEnabled());
    // The next download leaves the bar where the last one stopped until
    // its first section comes.
    form.BitBtnGetClick();
    ASSERT_TRUE(form.Downloading());
    EXPECT_EQ(form.ProgressBarFileRecieved->value(), 25);
    form.SectionArrived(1, 2);
    EXPECT_EQ(form.ProgressBarFileRecieved->value(), 50);
}

// An entry without a name (a folder's own path in the list) is an entry
// like any other: chosen, it offers Get, shows "- unknown -" and is asked
// for by its folder.
TEST_F(ServerFilesForm, AnEntryWithoutANameIsChosenLikeAnyOther) {
    TFServerFilesPDF form(transfer);
    form.Prepare(false);
    form.ShowFileList({"d/AIN0000001140325.PDF", "d/"});
    ASSERT_EQ(form.ListBoxFilesNames->count(), 2);
    Choose(form, 0);
    Choose(form, 1);
    EXPECT_TRUE(form.BitBtnGet->isEnabled());
    EXPECT_EQ(form.EditRepName->text(), QStringLiteral("- unknown -"));
    form.BitBtnGetClick();
    EXPECT_EQ(transfer.calls.back(), "get d/");
    EXPECT_TRUE(form.Downloading());
}

// The version folder's listing also tells the transfer that a file
// received from it is only reported; any other listing takes that back.
// The new-version question lists that folder once before the showing's
// own two listings.
TEST_F(ServerFilesForm, TheVersionsAndCommonListingsHideTheCalendar) {
    TFServerFilesPDF form(transfer);
    form.Prepare(true);
    EXPECT_EQ(transfer.calls, (std::vector<std::string>{"versions", "list docs_pdf/dist/", "versions",
                                                        "list docs_pdf/dist/", "versions", "list docs_pdf/dist/"}));
    EXPECT_FALSE(form.FileMonthCalendar->isVisibleTo(&form));
    EXPECT_EQ(form.MainGroupBox->title(), QStringLiteral("Версия клиентского места участников торгов"));
    transfer.calls.clear();
    form.RadioType[Common]->click();
    EXPECT_EQ(transfer.calls, (std::vector<std::string>{"not versions", "list docs_pdf/common/"}));
}

// Closing the window leaves the download to run to its end: the bar goes
// on, and its end frees the buttons and asks for the list again.
TEST_F(ServerFilesForm, ClosingTheWindowLeavesTheDownloadRunning) {
    TFServerFilesPDF form(transfer);
    form.Prepare(false);
    form.ShowFileList({"d/AIN0000001140325.PDF"});
    Choose(form, 0);
    form.BitBtnGetClick();
    EXPECT_EQ(transfer.calls.back(), "get d/AIN0000001140325.PDF");
    ASSERT_TRUE(form.Downloading());
    EXPECT_EQ(form.ProgressBarFileRecieved->text(), QStringLiteral("0%")) << "nothing but the progress on the bar";
    form.show();
    form.close();
    EXPECT_EQ(transfer.calls.back(), "get d/AIN0000001140325.PDF");
    ASSERT_TRUE(form.Downloading());
    form.SectionArrived(1, 4);
    EXPECT_EQ(form.ProgressBarFileRecieved->text(), QStringLiteral("25%"));
    form.DownloadEnded("/data/IncomingPDF/14-03-2025/AIN0000001140325.PDF");
    EXPECT_FALSE(form.Downloading());
    EXPECT_TRUE(form.BitBtnRefresh->isEnabled());
    EXPECT_EQ(transfer.calls.back().rfind("list docs_pdf/actual/ALFA_/", 0), 0u);
}

// The questions of unread documents and of a new version, and the menu
// command, show the dialog modally: the call returns once it is closed.
// The window then stays, hidden, with its kind of listing.
TEST_F(ServerFilesForm, EveryShowingIsModal) {
    TFileWindows windows;
    for (const bool question : {true, false}) {
        bool modal = false, versions = false;
        QTimer look;
        look.setSingleShot(true);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<TFServerFilesPDF*>(QApplication::activeModalWidget());
            if (!shown) return;
            modal = true;
            versions = shown->RadioType[Version]->isChecked();
            shown->close();
        });
        look.start(0);
        if (question) windows.ShowServerFiles(true);
        else windows.OpenServerFiles(false);
        EXPECT_TRUE(modal) << question << ": shown modally, and closed before the call returned";
        EXPECT_TRUE(versions) << question;
        const QWidgetList left = QApplication::topLevelWidgets();
        const auto it =
            std::find_if(left.begin(), left.end(), [](QWidget* w) { return qobject_cast<TFServerFilesPDF*>(w); });
        ASSERT_NE(it, left.end()) << "the window outlives its showing";
        EXPECT_FALSE((*it)->isVisible());
    }
}

// A showing asked for while the window is up (a question answered
// meanwhile) prepares the window once more, on the listing asked for, and
// like any showing returns only once the window is closed.
TEST_F(ServerFilesForm, AShowingWhileShownPreparesAgainAndWaitsForTheClose) {
    TFServerFilesPDF form(transfer);
    bool returned = false, shownOnReturn = true;
    QTimer::singleShot(0, &form, [&] {
        ASSERT_TRUE(form.isVisible());
        transfer.calls.clear();
        form.BitBtnGet->setEnabled(true);
        QTimer::singleShot(0, &form, [&] {
            EXPECT_FALSE(form.BitBtnGet->isEnabled());
            form.close();
        });
        form.Open(true);
        returned = true;
        shownOnReturn = form.isVisible();
    });
    form.Open(false);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(shownOnReturn) << "the second showing returned while the window was up";
    EXPECT_EQ(transfer.calls, (std::vector<std::string>{"versions", "list docs_pdf/dist/", "versions",
                                                        "list docs_pdf/dist/", "versions", "list docs_pdf/dist/"}));
    EXPECT_TRUE(form.RadioType[Version]->isChecked());
}

}  // namespace
