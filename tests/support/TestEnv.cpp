#include "tests/support/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testenv {

namespace {
std::string MakeTemp(const char* prefix) {
    std::string templ = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ + "/";
}
}  // namespace

std::string UseFreshDataHome() {
    const std::string dir = MakeTemp("zarq-home-");
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    return dir;
}

TempDir::TempDir() : path_(MakeTemp("zarq-test-")) {}
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string DataPath() { return std::string(ZARQ_TEST_DATA_DIR) + "/"; }

FakeMessageBoxes::FakeMessageBoxes() : previous_(SetMessageBoxPresenter(this)) {}
FakeMessageBoxes::~FakeMessageBoxes() { SetMessageBoxPresenter(previous_); }

int FakeMessageBoxes::Show(const std::string& text, const std::string& caption, unsigned flags) {
    shown.push_back({text, caption, flags});
    if (whileOpen) {
        auto work = std::move(whileOpen);
        whileOpen = nullptr;
        work();
    }
    if (answers.empty()) return IDOK;
    const int code = answers.front();
    answers.erase(answers.begin());
    return code;
}

FakeSystemLog::FakeSystemLog() : previous_(SetSystemLog(this)) {}
FakeSystemLog::~FakeSystemLog() { SetSystemLog(previous_); }

}  // namespace testenv
