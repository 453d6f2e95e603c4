#pragma once
// What every test program shares: a private data folder for the whole run
// (XDG_DATA_HOME points into a fresh temporary folder, so no test ever
// touches a real user's files), fakes of the UI seams, and the golden data.
#include <string>
#include <vector>

#include "core/Common.h"

namespace testenv {

//! Points XDG_DATA_HOME at a new temporary folder and returns it.
std::string UseFreshDataHome();

//! A temporary folder removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }  // ends in "/"

private:
    std::string path_;
};

//! The folder of shared test data (golden frames and the like), ending in "/".
std::string DataPath();

//! Records what would be shown and answers with scripted codes (IDOK when
//! the script is empty). Installs itself while alive.
class FakeMessageBoxes : public IMessageBoxPresenter {
public:
    FakeMessageBoxes();
    ~FakeMessageBoxes() override;
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;

    struct Shown {
        std::string text, caption;
        unsigned flags;
    };
    std::vector<Shown> shown;
    std::vector<int> answers;  // consumed front to back
    //! Called while a box is "open", to model work done in its nested loop.
    std::function<void()> whileOpen;

private:
    IMessageBoxPresenter* previous_;
};

//! Collects system-log lines. Installs itself while alive.
class FakeSystemLog : public ISystemLog {
public:
    FakeSystemLog();
    ~FakeSystemLog() override;
    void AddLine(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;

private:
    ISystemLog* previous_;
};

}  // namespace testenv
