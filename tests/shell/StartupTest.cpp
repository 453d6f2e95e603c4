// Start-up: the trade library's failures stop it with their texts; a
// sound start builds the main window with its settings, system log and the
// client version in the library, and gives every feature's dialogs their
// provider for the program's life.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/Common.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "shell/LogWindows.h"
#include "shell/MainForm.h"
#include "shell/Startup.h"
#include "platform/Paths.h"
#include "tests/support/TestEnv.h"

namespace {

class StartupTest : public ::testing::Test {
protected:
    // A data folder of its own: the settings, the day's log and the library's areas.
    testenv::DataHome home;
};

TEST_F(StartupTest, AMissingLibraryStopsTheStartWithItsText) {
    StartupOptions options;
    options.tradeLibrary = "libzarq-missing-trade.so.1";
    options.tokenLibrary = ZARQ_IDLL_LIBRARY;
    try {
        TClientProgram program(options);
        FAIL() << "started";
    } catch (const StartupError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("LoadLibrary #")) << e.what();
        EXPECT_NE(std::string(e.what()).find("libzarq-missing-trade.so.1"), std::string::npos);
    }
}

TEST_F(StartupTest, AMissingTokenLibraryStopsTheStart) {
    StartupOptions options;
    options.tradeLibrary = ZARQ_TRADE_LIBRARY;
    options.tokenLibrary = "libzarq-missing-idll.so";
    try {
        TClientProgram program(options);
        FAIL() << "started";
    } catch (const StartupError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("IKeyDLL: ")) << e.what();
        EXPECT_TRUE(std::string(e.what()).ends_with(": LoadLibrary #")) << e.what();
    }
}

TEST_F(StartupTest, ALibraryWithoutAFunctionStopsTheStartNamingIt) {
    StartupOptions options;
    options.tradeLibrary = ZARQ_TRADE_STUB_NO_SATISFY;
    options.tokenLibrary = ZARQ_IDLL_LIBRARY;
    try {
        TClientProgram program(options);
        FAIL() << "started";
    } catch (const StartupError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("GetProcAddress _putSatisfyOrder #")) << e.what();
    }
}

TEST_F(StartupTest, ASoundStartBuildsTheWindowWithItsLogAndTellsTheLibrary) {
    StartupOptions options;
    options.tradeLibrary = ZARQ_TRADE_LIBRARY;
    options.tokenLibrary = ZARQ_IDLL_LIBRARY;
    TClientProgram program(options);
    TMainForm& main = program.MainForm();
    EXPECT_EQ(main.windowTitle().toStdString(), Str(1));
    const QStringList lines = main.LogWnd()->Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().endsWith("================ System started ================"));
    ASSERT_NE(program.WorkDll(), nullptr);
    EXPECT_EQ(program.WorkDll()->Functions().getClientVersion(), ClientVersion);
    WriteLog("after start");
    EXPECT_TRUE(main.LogWnd()->Lines().back().endsWith("after start"));
    EXPECT_TRUE(main.findChild<QTimer*>("DllTimer")->isActive());
}

TEST_F(StartupTest, ASoundStartGivesEveryFeaturesDialogsTheirProvider) {
    StartupOptions options;
    options.tradeLibrary = ZARQ_TRADE_LIBRARY;
    options.tokenLibrary = ZARQ_IDLL_LIBRARY;
    {
        TClientProgram program(options);
        const TSessionParts& parts = SessionContext().Parts;
        EXPECT_NE(parts.OrderDialogs, nullptr);
        EXPECT_NE(parts.OrderEntryDialogs, nullptr);
        EXPECT_NE(parts.AdminDialogs, nullptr);
        EXPECT_NE(parts.AccountDialogs, nullptr);
        EXPECT_NE(parts.SecurityDialogs, nullptr);
        EXPECT_NE(parts.MessageDialogs, nullptr);
    }
    const TSessionParts& after = SessionContext().Parts;
    EXPECT_EQ(after.OrderEntryDialogs, nullptr);
    EXPECT_EQ(after.AdminDialogs, nullptr);
    EXPECT_EQ(after.AccountDialogs, nullptr);
}

// Answers every message box the start shows, keeping its text and the
// windows of the program that were visible beside it.
class StartBoxes {
public:
    StartBoxes() {
        answer_.setInterval(20);
        QObject::connect(&answer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                shown.push_back(box->text().toStdString());
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (qobject_cast<TMainForm*>(w) || (w->isVisible() && w != box))
                        windowsWhileShown.push_back(w->metaObject()->className());
                box->accept();
            }
        });
        answer_.start();
    }
    std::vector<std::string> shown;
    std::vector<std::string> windowsWhileShown;

private:
    QTimer answer_;
};

// Settings that cannot be read are said so in a box when the program
// starts, before any window of its own is up (nothing can come over the
// box), and the program starts on the defaults once it is answered.
TEST_F(StartupTest, UnreadableSettingsAreToldInABox) {
    LangRus = 1;
    const std::string file = AppDataDir() + "ZARQ.ini";
    ASSERT_TRUE(MakeDir(file));
    StartupOptions options;
    options.tradeLibrary = ZARQ_TRADE_LIBRARY;
    options.tokenLibrary = ZARQ_IDLL_LIBRARY;
    StartBoxes boxes;
    {
        TClientProgram program(options);
        EXPECT_EQ(program.MainForm().windowTitle().toStdString(), Str(1));
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].rfind("Не удалось прочитать файл настроек " + file, 0), 0u) << boxes.shown[0];
    EXPECT_EQ(boxes.windowsWhileShown, std::vector<std::string>{}) << "the box comes before any window";
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// A trade library that could not map its areas (no room for them) is said
// so, with its reason, before any window; the terminal starts without it:
// nothing is published into it and its queues are not served.
TEST_F(StartupTest, ALibraryWithoutRoomForItsAreasIsToldAndLeftOut) {
    LangRus = 1;
    StartupOptions options;
    options.tradeLibrary = ZARQ_TRADE_STUB_NO_ROOM;
    options.tokenLibrary = ZARQ_IDLL_LIBRARY;
    StartBoxes boxes;
    {
        TClientProgram program(options);
        TMainForm& main = program.MainForm();
        EXPECT_EQ(main.windowTitle().toStdString(), Str(1));
        EXPECT_EQ(main.TradeLibrary(), nullptr);
        EXPECT_FALSE(main.findChild<QTimer*>("DllTimer")->isActive());
        const QStringList lines = main.LogWnd()->Lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.endsWith("Trade library: posix_fallocate /data/Zarq Terminal TEST/deal.map: No space left on device");
        }));
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "Торговая библиотека не может разместить свои таблицы: posix_fallocate /data/Zarq Terminal "
                              "TEST/deal.map: No space left on device.\nТерминал работает без нее: внешние программы "
                              "не получат его данных и не смогут подавать через него заявки. Проверьте, что в папку "
                              "данных можно писать и на диске (и в /dev/shm) есть место, и запустите терминал "
                              "снова.");
    EXPECT_EQ(boxes.windowsWhileShown, std::vector<std::string>{}) << "the box comes before any window";
}

}  // namespace
