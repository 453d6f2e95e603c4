// A writer killed after the rows of a chunk were inserted, before their
// commit: the archive holds the earlier chunks whole and nothing of that
// one (SQLite's file stays sound), and a new run completes it with one row
// per order.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "dbexport/ExportRun.h"
#include "dbexport/model/ArchiveTables.h"
#include "tests/dbexport/db/ArchiveFixture.h"

extern char** environ;

namespace {

using dbtest::Archive;
using dbtest::Engine;

class CrashTest : public ::testing::TestWithParam<Engine> {
protected:
    //! Runs the helper over the archive with its output in a file; stopAt
    //! 0 lets it finish. Its output once it said READY (then killed) or ended.
    std::string Helper(int orders, int stopAt) {
        std::vector<std::string> args{ZARQ_CRASH_HELPER};
        if (GetParam() == Engine::SQLite) {
            args.insert(args.end(), {"sqlite", archive.Alias().folder});
        } else {
            args.insert(args.end(), {"pg", std::to_string(archive.Alias().port), archive.Alias().database,
                                     archive.Alias().user});
        }
        args.insert(args.end(), {std::to_string(orders), std::to_string(stopAt)});
        const std::string out = output.path() + "out" + std::to_string(++runs);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (pid <= 0) return {};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::string text;
        int status = 0;
        bool ended = false;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(out);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            if (text.find("READY") != std::string::npos) break;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                std::ifstream again(out);
                std::stringstream rest;
                rest << again.rdbuf();
                text = rest.str();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        return text;
    }
    std::string Count(const std::string& where = "") {
        return archive.Scalar("SELECT count(*) FROM DELLIMITORDER" + where);
    }

    Archive archive{GetParam()};
    testenv::TempDir output{"crash"};
    int runs = 0;
};

TEST_P(CrashTest, AKilledWriterLeavesWholeChunksAndARerunCompletes) {
    ASSERT_TRUE(archive.Ok());
    // Three and a half chunks, the writer killed in the middle of the third.
    const int chunk = static_cast<int>(dbexport::TExportRun::ChunkItems);
    const int orders = 3 * chunk + chunk / 2;
    const std::string all = std::to_string(orders), written = std::to_string(2 * chunk);
    EXPECT_EQ(Helper(orders, 3), "READY\n");
    EXPECT_EQ(Count(), written);
    EXPECT_EQ(Count(" WHERE SERIAL IS NULL OR PRICE IS NULL"), "0");
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(archive.Scalar("PRAGMA integrity_check"), "ok");
    }
    EXPECT_EQ(Helper(orders, 0), "DONE " + std::to_string(orders - 2 * chunk) + " " + written + "\n");
    EXPECT_EQ(Count(), all);
    EXPECT_EQ(Count(" WHERE SERIAL IS NULL OR PRICE IS NULL"), "0");
    EXPECT_EQ(archive.Scalar("SELECT count(DISTINCT SERIAL) FROM DELLIMITORDER"), all);
}

INSTANTIATE_TEST_SUITE_P(Engines, CrashTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         dbtest::EngineName);

}  // namespace
