/*
 * Checks where the program keeps its data and how it reads, replaces, cleans up and deletes files,
 * using real folders and environment variables. The tests that touch the disk work in temporary
 * folders of their own, and the variables they change go through a scoped guard, so one test's
 * settings don't reach the next. Paths are joined by plain concatenation, which relies on the
 * temporary folder's path ending in a slash.
 */
#include "platform/Paths.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

namespace {

// Sets or unsets a variable for one scope, then puts the earlier state back. Only the pointer to
// the name is kept, so the name must outlive the guard, as string literals do.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied before the change, since setenv may invalidate what getenv returned. had_ tells a
        // variable that was empty from one that was not set.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~EnvVar() {
        if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(Paths, DataFolderFollowsXdgDataHome) {
    testenv::TempDir tmp;
    EnvVar xdg("XDG_DATA_HOME", tmp.path().c_str());
    const std::string dir = AppDataDir();
    EXPECT_EQ(dir, tmp.path() + "Zarq Terminal/");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(Paths, RelativeOrMissingXdgFallsBackToHome) {
    testenv::TempDir home;
    EnvVar h("HOME", home.path().c_str());
    // The cast gives the braced list one element type; a bare nullptr beside string literals would
    // not deduce.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        EnvVar xdg("XDG_DATA_HOME", value);
        EXPECT_EQ(AppDataBase(), home.path() + ".local/share") << (value ? value : "(unset)");
    }
}

TEST(Paths, BareFileNameStripsEveryFolderPart) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\docs\\a.txt", "a.txt"},
        {"C:evil.txt", "evil.txt"},
        {"/abs/path/x", "x"},
        {"..", ""},
        {".", ""},
        {"dir/", ""},
        {std::string("a\0b", 3), "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(BareFileName(c.in), c.out) << c.in;
}

TEST(Paths, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    testenv::TempDir tmp;
    const std::string file = tmp.path() + "ZARQ.ini";
    // The longer text goes first: writing over it without truncation would leave "new contents
    // that are longer".
    ASSERT_TRUE(WriteFileAtomically(file, "old contents that are longer"));
    ASSERT_TRUE(WriteFileAtomically(file, "new"));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(file, back));
    EXPECT_EQ(back, "new");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(WriteFileAtomically(tmp.path() + "missing/dir/file", "x"));
    EXPECT_FALSE(ReadWholeFile(tmp.path() + "absent", back));
}

// A process that ended (here a child that has been waited for): its pid
// names nobody.
pid_t DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The first write into a folder removes what writers killed before their
// rename left there, and nothing else.
TEST(Paths, AtomicWriteRemovesTheTemporaryFilesOfDeadWriters) {
    testenv::TempDir tmp;
    const std::string dead = std::to_string(DeadPid()), own = std::to_string(::getpid());
    // Each leftover that stays misses a condition for removal: its pid is alive, the number is
    // absent or starts with a zero, nothing precedes .tmp, or it is a folder.
    struct Leftover {
        std::string name;
        bool folder;
        bool stays;
    } cases[] = {
        {"ZARQ.ini.tmp" + dead, false, false},
        {"trader.p8.tmp" + dead, false, false},
        {"other.ini.tmp" + own, false, true},  // this process is writing it
        {"ZARQ.ini.tmp1", false, true},        // a live process's
        {"notes.tmp", false, true},
        {".tmp" + dead, false, true},
        {"a.tmp0" + dead, false, true},
        {"dir.tmp" + dead, true, true},
    };
    for (const Leftover& c : cases) {
        if (c.folder)
            ASSERT_TRUE(MakeDir(tmp.path() + c.name));
        else
            std::ofstream(tmp.path() + c.name) << "";
    }
    // The sweep covers the folder, not just the file being written: the leftover of trader.p8 goes
    // too.
    ASSERT_TRUE(WriteFileAtomically(tmp.path() + "ZARQ.ini", "x"));
    for (const Leftover& c : cases) EXPECT_EQ(std::filesystem::exists(tmp.path() + c.name), c.stays) << c.name;
}

TEST(Paths, DeleteAllFilesKeepsSubfolders) {
    testenv::TempDir tmp;
    std::ofstream(tmp.path() + "a.p8") << "key";
    std::ofstream(tmp.path() + "b.cert") << "cert";
    ASSERT_TRUE(MakeDir(tmp.path() + "ca"));
    std::ofstream(tmp.path() + "ca/root.cert") << "ca";
    DeleteAllFiles(tmp.path());
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "a.p8"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "b.cert"));
    EXPECT_TRUE(std::filesystem::exists(tmp.path() + "ca/root.cert"));
    DeleteAllFiles(tmp.path() + "no-such-folder");  // nothing to do, no failure
}

}  // namespace
