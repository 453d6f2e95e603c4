#pragma once
// What the trade library's tests share: a private folder per test (so that
// no two tests, and no test and a real terminal, ever meet), a library
// attached to it in this process, and helper processes that load
// libtrade.so with dlopen and play scripted roles.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include <gtest/gtest.h>

#include "tests/trade/TradeApi.h"
#include "trade/TradeLibrary.h"

namespace tradetest {

//! A fresh data home (what XDG_DATA_HOME points at), removed with its memory
//! objects when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& dataHome() const { return root_; }
    //! The library's folder under it, canonical, ending in "/".
    const std::string& folder() const { return folder_; }
    std::string file(const char* name) const { return folder_ + name; }

private:
    std::string root_;
    std::string folder_;
};

//! The exports as linked into this test program (they work on the library
//! that trade::SetCurrent names).
TradeApi DirectApi();

//! Byte 0 of a backing file, read straight from the file.
int FileByte0(const std::string& path);
void SetFileByte0(const std::string& path, unsigned char value);

//! After rows were written straight into the slots (as an earlier run or
//! another program would leave them): brings the tables' indexes up to date.
void ReindexTables(trade::Library& lib);

//! A library of this process over its own folder, made current. Its waits
//! never really sleep: each sleep calls onSleep, which tests use to play the
//! terminal's side in between.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    //! Another attachment to the same folder, as a second process would make.
    std::unique_ptr<trade::Library> AttachAgain();

    TempFolder tmp;
    std::unique_ptr<trade::Library> lib;
    TradeApi api = DirectApi();
    std::function<void(int ms)> onSleep = [](int) {};
    int sleeps = 0;
};

//! A helper process (trade_worker) with a role; it loads libtrade.so with
//! dlopen under XDG_DATA_HOME=dataHome and short waits. Its stdin and
//! stdout are pipes: a role ends when its input closes.
class Worker {
public:
    Worker(const std::string& dataHome, const std::vector<std::string>& args);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    //! Runs a program other than the worker, under the same environment.
    static std::unique_ptr<Worker> Program(const std::string& path, const std::string& dataHome,
                                           const std::vector<std::string>& args);

    //! One line of output without its newline; "<eof>" at the end.
    std::string ReadLine();
    //! Sends one command line and returns the answer line.
    std::string Ask(const std::string& command);
    void CloseInput();
    void Kill();
    //! Waits for the end: the exit code, or 128 + signal.
    int Wait();
    pid_t pid() const { return pid_; }

private:
    Worker() = default;
    void Start(const std::string& path, const std::string& dataHome, const std::vector<std::string>& args);

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace tradetest
