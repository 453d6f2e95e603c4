/*
 * Gives each test its own data folder, a library attached to it, and child processes to play other
 * programs. The fixture attaches a library to the folder and makes it current, so that the exports
 * bound by DirectApi work on it; at the end it clears the current pointer before freeing the
 * library, and the folder goes last. Workers are started with fork and execve, spoken to line by
 * line over two pipes, and reaped once, their status being kept for later calls.
 */
#include "tests/trade/TradeTestSupport.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tradetest {

namespace {

// The result goes back to nftw, which stops the walk at the first nonzero value, here a failed
// removal.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

TempFolder::TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarq-trade-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
    // closing zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) std::abort();
    char real[PATH_MAX];
    if (!::realpath(buf.data(), real)) std::abort();
    root_ = real;
    // Only the name is made here; the constructor creates no directory below root_.
    folder_ = root_ + "/Zarq Terminal TEST/";
}

// FTW_DEPTH visits a directory after its contents, so it is empty when removed; FTW_PHYS removes a
// symbolic link itself and leaves its target alone.
TempFolder::~TempFolder() {
    trade::UnlinkMemoryAreas(folder_);
    ::nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

TradeApi DirectApi() {
    TradeApi api;
#define X(name) api.name = &::name;
    TRADE_EXPORTS(X)
#undef X
    return api;
}

int FileByte0(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    unsigned char b = 0;
    ssize_t n = ::pread(fd, &b, 1, 0);
    ::close(fd);
    // An unopenable or empty file gives -1, which no byte (0 to 255) can equal.
    return n == 1 ? b : -1;
}

void SetFileByte0(const std::string& path, unsigned char value) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::pwrite(fd, &value, 1, 0), 1);
    ::close(fd);
}

void ReindexTables(trade::Library& lib) {
    lib.orders().Reindex();
    lib.instruments().Reindex();
    lib.deals().Reindex();
    lib.repoInfo().Reindex();
    lib.transits().Reindex();
    lib.quotSystems().Reindex();
}

void LibraryTest::SetUp() {
    lib = AttachAgain();
    ASSERT_TRUE(lib && lib->areas().attached());
    ASSERT_TRUE(lib->areas().first());
    trade::SetCurrent(lib.get());
}

void LibraryTest::TearDown() {
    trade::SetCurrent(nullptr);
    lib.reset();
}

std::unique_ptr<trade::Library> LibraryTest::AttachAgain() {
    trade::Waits waits;
    // The hook holds this fixture, so the library must not outlive it. onSleep is read at each
    // call, so a test may replace it after attaching.
    waits.sleep = [this](int ms) {
        ++sleeps;
        onSleep(ms);
    };
    auto other = std::make_unique<trade::Library>(std::move(waits));
    EXPECT_TRUE(other->Attach(tmp.folder())) << other->areas().error();
    return other;
}

Worker::Worker(const std::string& dataHome, const std::vector<std::string>& args) {
    Start(TRADE_WORKER_PATH, dataHome, args);
}

std::unique_ptr<Worker> Worker::Program(const std::string& path, const std::string& dataHome,
                                        const std::vector<std::string>& args) {
    // The default constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Worker> w(new Worker());
    w->Start(path, dataHome, args);
    return w;
}

void Worker::Start(const std::string& path, const std::string& dataHome, const std::vector<std::string>& args) {
    // Otherwise writing to a worker that has died would kill the test program; ignored, the write
    // fails and Ask returns "<eof>".
    std::signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    // Without O_CLOEXEC the worker would keep a copy of its own input's write end and never see it
    // close.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) std::abort();

    // Everything the child needs is built before the fork.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0 && std::strncmp(*e, "ZARQ_TRADE_SHORT_WAITS=", 23) != 0)
            env.emplace_back(*e);
    }
    env.push_back("XDG_DATA_HOME=" + dataHome);
    env.push_back("ZARQ_TRADE_SHORT_WAITS=1");
    std::vector<char*> envp, argv;
    // These pointers go into the strings of env, which must not grow or change from here on.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = path;
    argv.push_back(program.data());
    std::vector<std::string> argsCopy = args;
    for (auto& s : argsCopy) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
}

Worker::~Worker() {
    if (!reaped_) {
        Kill();
        Wait();
    }
    CloseInput();
    if (out_ >= 0) ::close(out_);
}

std::string Worker::ReadLine() {
    // A read may bring part of a line or several; what follows the newline stays in buffered_ for
    // the next call.
    for (;;) {
        std::size_t nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        char buf[4096];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return "<eof>";
        buffered_.append(buf, static_cast<std::size_t>(n));
    }
}

std::string Worker::Ask(const std::string& command) {
    std::string line = command + "\n";
    if (::write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "<eof>";
    return ReadLine();
}

void Worker::CloseInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

void Worker::Kill() {
    // Once reaped, the pid may belong to another process.
    if (!reaped_) ::kill(pid_, SIGKILL);
}

int Worker::Wait() {
    if (!reaped_) {
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    // A worker ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
}

}  // namespace tradetest
