/*
 * Creates private test folders, points environment variables at them and swaps two program parts
 * for recording fakes. The guard classes change process-wide state in the constructor and put it
 * back in the destructor, so nested objects have to end in reverse order of creation. DataHome
 * builds on FolderVariable, which owns a TempDir: shared memory is cleared while the folder still
 * exists, then the variable is restored, and the folder goes last.
 */
#include "tests/support/TestEnv.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "trade/AreaNames.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testenv {

namespace fs = std::filesystem;

namespace {

fs::path TestsFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / "zarq-tests";
}

// mkdtemp makes the folder 0700. Programs that run side by side share the
// parent, and each one removes it when it is the last to leave, so a parent
// removed between making it and mkdtemp is made again.
std::string MakeTemp(const char* tag) {
    const fs::path parent = TestsFolder();
    std::string templ = (parent / (std::string(program_invocation_short_name) + "-" + tag + "-XXXXXX")).string();
    // Only ENOENT, a vanished parent, is retried, up to 101 tries in all; another error throws at
    // once. Each try copies templ afresh because mkdtemp writes into its argument.
    for (int attempt = 0;; ++attempt) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        std::string name = templ;
        if (mkdtemp(name.data())) return name + "/";
        if (errno != ENOENT || attempt == 100)
            throw std::runtime_error("mkdtemp " + templ + ": " + std::strerror(errno));
    }
}

}  // namespace

bool NeedsFolders() { return !GTEST_FLAG_GET(list_tests) && GTEST_FLAG_GET(internal_run_death_test).empty(); }

TempDir::TempDir(const char* tag) : path_(MakeTemp(tag)), owner_(::getpid()) {}

TempDir::~TempDir() {
    if (::getpid() != owner_) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    fs::remove(TestsFolder(), ec);  // only when it is empty
}

FolderVariable::FolderVariable(const char* variable, const char* tag) : variable_(variable), folder_(tag) {
    // Copied before setenv, which may invalidate the pointer from getenv. An empty optional means
    // the variable was unset, which differs from set but empty.
    if (const char* old = std::getenv(variable)) previous_ = old;
    setenv(variable, path().c_str(), 1);
}

FolderVariable::~FolderVariable() {
    if (previous_)
        setenv(variable_.c_str(), previous_->c_str(), 1);
    else
        unsetenv(variable_.c_str());
}

DataHome::DataHome(Reach reach) : FolderVariable("XDG_DATA_HOME", "home"), home_(path()), owner_(::getpid()) {
    if (reach == Reach::Direct) return;
    std::error_code ec;
    fs::create_directory(path() + "real", ec);
    fs::create_directory_symlink("real", path() + "link", ec);
    if (ec) throw std::runtime_error("symlink " + path() + "link: " + ec.message());
    home_ = path() + "link/";
    // Replaces the value the base class has just set. The caller's own value was saved before
    // that, so what gets restored does not change.
    setenv("XDG_DATA_HOME", home_.c_str(), 1);
}

DataHome::~DataHome() {
    if (path().empty() || ::getpid() != owner_) return;
    // Named as the library names them: after the folder's real path. A
    // folder that was never made has none.
    const std::string folder = trade::CanonicalFolder(home_ + trade::kDataFolderName);
    if (folder.empty()) return;
    const std::string prefix = trade::MemoryAreaPrefix(folder);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/shm", ec)) {
        const std::string name = entry.path().filename().string();
        // The listing shows the objects without the leading slash that shm_unlink takes, so it is
        // put back.
        if (name.rfind(prefix, 0) == 0) ::shm_unlink(("/" + name).c_str());
    }
}

std::string DataPath() { return std::string(ZARQ_TEST_DATA_DIR) + "/"; }

FakeMessageBoxes::FakeMessageBoxes() : previous_(InstallPart(&TProgramParts::MessageBoxes, this)) {}
FakeMessageBoxes::~FakeMessageBoxes() { InstallPart(&TProgramParts::MessageBoxes, previous_); }

int FakeMessageBoxes::Show(const std::string& text, const std::string& caption, unsigned flags) {
    shown.push_back({text, caption, flags});
    if (whileOpen) {
        // Moved out and cleared first, so the callback runs once and a box it opens does not start
        // it again. Such a nested box takes its answer first: with answers {IDNO, IDYES} it gets
        // IDNO and the outer box IDYES.
        auto work = std::move(whileOpen);
        whileOpen = nullptr;
        work();
    }
    if (answers.empty()) return IDOK;
    const int code = answers.front();
    answers.erase(answers.begin());
    return code;
}

FakeSystemLog::FakeSystemLog() : previous_(InstallPart(&TProgramParts::SystemLog, this)) {}
FakeSystemLog::~FakeSystemLog() { InstallPart(&TProgramParts::SystemLog, previous_); }

}  // namespace testenv
