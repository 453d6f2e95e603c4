/*
 * Runs a private PostgreSQL server for the tests and gives them databases on it. PgEnvironment
 * makes one shared PgTestServer, whose constructor finds the programs, prepares a folder, runs
 * initdb and starts postgres on a free loopback port. Tests reach it through RequirePg() and then
 * create, fill and drop databases, each call over a short connection of its own through Qt's QPSQL
 * driver. A failed start does not throw: the reason is kept and RequirePg() reports it. Stopping
 * ends the process before its folder is removed.
 */
#include "tests/support/PgTestServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "tests/support/Microsocks.h"

namespace testenv {
namespace {

// The same number is written out in setpriv's arguments in AsServer(); change them together, or
// the server will not own its folder.
constexpr uid_t Nobody = 65534;

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

bool HasServer(const std::string& dir) { return Executable(dir + "/initdb") && Executable(dir + "/postgres"); }

// A file that cannot be opened gives an empty text, so an error message built on it merely ends
// early.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Spawns argv with stdout and stderr into log (when given); the pid or -1.
pid_t Spawn(std::vector<std::string> args, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!log.empty()) {
        // Opened for appending, so later attempts add to the log; descriptor 2 then becomes a copy
        // of 1, which is why the open must come first.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // Input is empty, so a program that asks something cannot hang the tests.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The pointers lead into the strings of `args`, which must stay unchanged until the spawn.
    // argv[0] has to be a full path: posix_spawn does not search PATH.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status, or -1 when a signal ended the process. A wait interrupted by a signal is taken
// up again.
int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The server's programs run through setpriv: as nobody under root, and
// always with the death signal, so that they end with the test program.
std::vector<std::string> AsServer(std::vector<std::string> command) {
    // setpriv replaces itself with the command, so the pid from Spawn() is the server's own and
    // signals reach it directly.
    std::vector<std::string> args{"/usr/bin/setpriv", "--pdeathsig", "KILL"};
    // PostgreSQL's server programs refuse to run as root.
    if (::geteuid() == 0) args.insert(args.end(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
    // Ends setpriv's own options, so that "-D" and the like go to the command.
    args.push_back("--");
    args.insert(args.end(), command.begin(), command.end());
    return args;
}

// An open connection to a database of the server, under a name of its own.
class Connection {
public:
    Connection(std::uint16_t port, const std::string& database) {
        static int count = 0;
        // Qt keeps connections by name, and opening a second one under the same name would replace
        // the first.
        name_ = QStringLiteral("zarq-pg-test-%1").arg(++count);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setDatabaseName(QString::fromStdString(database));
        db.setUserName(QString::fromLatin1(PgTestServer::User));
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        ok_ = db.open();
        if (!ok_) error_ = db.lastError().text().toStdString();
    }
    ~Connection() {
        // The class keeps the name, not a QSqlDatabase: Qt wants no handle left when a connection
        // is removed. This temporary one is gone by the next line; false keeps it from reopening
        // the connection.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    //! Runs one statement; the error text, empty when it ran.
    std::string Exec(const std::string& statement) {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        if (q.exec(QString::fromStdString(statement))) return {};
        return q.lastError().text().toStdString();
    }

private:
    QString name_;
    bool ok_ = false;
    std::string error_;
};

// Empty before SetUp() and after TearDown().
std::unique_ptr<PgTestServer>& Shared() {
    static std::unique_ptr<PgTestServer> server;
    return server;
}

}  // namespace

// Looks in three places, in order: the environment variable, pg_config, then the folders under
// /usr/lib/postgresql. A variable that is set decides alone: if its folder lacks the programs the
// result is empty, with no further search.
std::string PgTestServer::BinDir() {
    if (const char* dir = std::getenv("ZARQ_PG_BINDIR")) return HasServer(dir) ? dir : std::string();
    if (FILE* p = ::popen("pg_config --bindir 2>/dev/null", "r")) {
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, p) != nullptr;
        ::pclose(p);
        std::string dir = read ? line : "";
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
        if (!dir.empty() && HasServer(dir)) return dir;
    }
    std::string best;
    int bestVersion = -1;
    std::error_code ec;
    // With the error code given, a missing folder makes an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string version = entry.path().filename().string();
        // Compared as numbers, since as text "9" would come after "15". A version without both
        // programs is passed over: with 16 lacking initdb and 13 complete, 13 is chosen.
        const int v = std::atoi(version.c_str());
        const std::string dir = entry.path().string() + "/bin";
        if (v > bestVersion && HasServer(dir)) {
            best = dir;
            bestVersion = v;
        }
    }
    return best;
}

// Stop() clears away whatever a failed start left behind, a running process included.
PgTestServer::PgTestServer() {
    if (!Start()) Stop();
}

PgTestServer::~PgTestServer() { Stop(); }

bool PgTestServer::Start() {
    const std::string bin = BinDir();
    if (bin.empty()) {
        error_ = "PostgreSQL's server programs (initdb, postgres) are not installed: run scripts/deps";
        return false;
    }
    if (!Executable("/usr/bin/setpriv")) {
        error_ = "/usr/bin/setpriv (util-linux) is missing: run scripts/deps";
        return false;
    }
    folder_ = std::make_unique<TempDir>("pg");
    dir_ = folder_->path();
    if (::geteuid() == 0) {
        // nobody must reach the folder: a checkout under /root cannot be
        // searched, and then a folder of our own under /tmp serves.
        bool reached = ::chown(dir_.c_str(), Nobody, Nobody) == 0;
        if (reached) {
            // Changing the owner can succeed although a parent folder stays closed to nobody, so a
            // probe under that user decides.
            const pid_t probe = Spawn(AsServer({"/usr/bin/test", "-x", dir_}), {});
            reached = probe > 0 && Wait(probe) == 0;
        }
        if (!reached) {
            char tmpl[] = "/tmp/zarq-pg-XXXXXX";
            if (!::mkdtemp(tmpl)) {
                error_ = "cannot make a folder under /tmp";
                return false;
            }
            dir_ = std::string(tmpl) + "/";
            // Set before the change of owner, so that Stop() removes the folder even if that
            // fails.
            ownDir_ = true;
            if (::chown(dir_.c_str(), Nobody, Nobody) != 0) {
                error_ = "cannot give " + dir_ + " to nobody";
                return false;
            }
        }
    }
    const std::string data = dir_ + "data", log = dir_ + "log";
    // "trust" lets Connection log in without a password, and -U creates the user it logs in as. -N
    // skips waiting for the disk, which a throwaway cluster can do without.
    const pid_t initdb = Spawn(AsServer({bin + "/initdb", "-D", data, "-A", "trust", "-U", User, "-E", "UTF8",
                                         "--locale=C", "-N", "--no-instructions"}),
                               dir_ + "initdb.log");
    if (initdb < 0 || Wait(initdb) != 0) {
        error_ = "initdb failed: " + ReadFile(dir_ + "initdb.log");
        return false;
    }
    // The free port is released before postgres takes it, so another program may get it first;
    // each attempt picks a new one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = RefusedPort();
        // Listens on loopback alone, with no Unix socket, and gives up durability for speed
        // because the data is thrown away.
        pid_ = Spawn(AsServer({bin + "/postgres", "-D", data, "-p", std::to_string(port_), "-c",
                               "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=", "-c", "fsync=off",
                               "-c", "synchronous_commit=off", "-c", "full_page_writes=off", "-c",
                               "shared_buffers=16MB", "-c", "max_connections=20", "-c",
                               "dynamic_shared_memory_type=mmap"}),
                     log);
        if (pid_ < 0) break;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // gone: the port was taken, or worse
                // The process has been reaped, so its pid must not be signalled again; -1 also
                // sends the outer loop on to the next attempt.
                pid_ = -1;
                break;
            }
            // A full login is the test, since a port can be open before the server accepts
            // sessions.
            if (Connection(port_, "postgres").Ok()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A new port would not help here. The pid is kept so that Stop() can end the process.
        if (pid_ > 0) break;  // running but never ready
    }
    error_ = "postgres did not start: " + ReadFile(log);
    return false;
}

// May be called more than once: each step checks or resets what it has ended.
void PgTestServer::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGINT);  // fast shutdown
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        // 0 means still running. After 10 seconds the process is killed and then waited for, so
        // that none is left as a zombie.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
    }
    if (ownDir_) {
        // The error code keeps a failed removal from throwing, as this also runs in the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ownDir_ = false;
    }
    folder_.reset();
}

// Stops at the first failing statement, reporting it as a test failure; what ran before it stays
// in effect. Statements are cut at each ";", even within quotes or a function body, so scripts
// must avoid it there.
bool PgTestServer::Run(const std::string& database, const std::string& statements) {
    Connection c(port_, database);
    if (!c.Ok()) {
        ADD_FAILURE() << "no connection to " << database << ": " << c.Error();
        return false;
    }
    // Comment lines go; statements end with ";".
    std::string text;
    std::istringstream in(statements);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("--", 0) != 0) text += line + "\n";
    // For "A;\nB\n" the first cut is "A" and `at` becomes 2; no further ";" is found, so "\nB\n"
    // runs up to the end and `at` passes it.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        const std::string statement = text.substr(at, end - at);
        at = end + 1;
        if (statement.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        const std::string error = c.Exec(statement);
        if (!error.empty()) {
            ADD_FAILURE() << statement << ": " << error;
            return false;
        }
    }
    return true;
}

// Names run t1, t2 and so on; a failed creation uses up its number too and returns an empty name.
std::string PgTestServer::CreateDatabase() {
    std::string name = "t" + std::to_string(++databases_);
    if (!Run("postgres", "CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'")) return {};
    return name;
}

// FORCE ends sessions still open on the database, which would otherwise make the drop fail.
void PgTestServer::DropDatabase(const std::string& name) { Run("postgres", "DROP DATABASE " + name + " WITH (FORCE)"); }

void PgEnvironment::SetUp() { Shared() = std::make_unique<PgTestServer>(); }

void PgEnvironment::TearDown() { Shared().reset(); }

// The pointer stays owned by the environment and is not valid after TearDown().
PgTestServer* PgEnvironment::Server() { return Shared().get(); }

// A missing server fails the test rather than skipping it. The caller must still return on null.
PgTestServer* RequirePg() {
    PgTestServer* server = PgEnvironment::Server();
    if (!server) {
        ADD_FAILURE() << "the PostgreSQL test environment is not installed in this program";
        return nullptr;
    }
    if (!server->Running()) {
        ADD_FAILURE() << server->Error();
        return nullptr;
    }
    return server;
}

}  // namespace testenv
