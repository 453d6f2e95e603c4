#pragma once
// What every test program shares: private folders that go when the program
// (or the fixture) that made them ends, fakes of the UI seams, and the golden
// data. Every folder lies under $TMPDIR/zarq-tests/ (/tmp when TMPDIR is
// unset; CTest points TMPDIR into the build folder), named after the program.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Common.h"

namespace testenv {

//! False while the program only lists its tests (test discovery) or runs as
//! a death test's child: then the process makes no folders of its own.
bool NeedsFolders();

//! A new private folder (mode 0700) under $TMPDIR/zarq-tests/, removed with
//! everything in it when the object goes (only by the process that made it,
//! never by a forked child).
class TempDir {
public:
    explicit TempDir(const char* tag = "tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }  // ends in "/"

private:
    std::string path_;
    int owner_;
};

//! A TempDir that an environment variable points at while the object lives;
//! the variable is put back as it was before the folder goes.
class FolderVariable {
public:
    FolderVariable(const char* variable, const char* tag);
    ~FolderVariable();
    FolderVariable(const FolderVariable&) = delete;
    FolderVariable& operator=(const FolderVariable&) = delete;
    const std::string& path() const { return folder_.path(); }  // ends in "/"

private:
    std::string variable_;
    std::optional<std::string> previous_;
    TempDir folder_;
};

//! XDG_DATA_HOME for a whole test program (held in main around the run) or
//! for one fixture (held as a member), so that no test touches a real user's
//! settings, logs, keys or trade-library areas.
//! The trade library's memory objects named after the folder go with it: a
//! library still loaded when the folder is removed can no longer take its
//! lock there, so it would leave them in /dev/shm at exit.
class DataHome : public FolderVariable {
public:
    //! How the variable reaches the folder: as it is, or through a symbolic
    //! link to it (as a checkout reached through a link does).
    enum class Reach { Direct, ThroughLink };
    explicit DataHome(Reach reach = Reach::Direct);
    ~DataHome();
    //! What XDG_DATA_HOME holds while the object lives, ending in "/".
    const std::string& home() const { return home_; }

private:
    std::string home_;
    int owner_;
};

//! XDG_RUNTIME_DIR for a Qt test program, which Qt would otherwise make as
//! runtime-<user> in the temporary folder and leave there.
class RuntimeDir : public FolderVariable {
public:
    RuntimeDir() : FolderVariable("XDG_RUNTIME_DIR", "run") {}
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
