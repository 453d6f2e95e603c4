#pragma once
// A throw-away PostgreSQL server for the tests: initdb in a private folder,
// postgres on a free port of 127.0.0.1 (no Unix socket), trust login for
// the user "zarq", fsync off. Neither program runs as root, so under root
// both run as nobody (65534) through `setpriv`, which also gives them the
// death signal: a test program that crashes takes its server with it. The
// server is stopped by the process id it was started with, then its folder
// goes. The binaries are taken from ZARQ_PG_BINDIR, `pg_config --bindir` or
// the newest /usr/lib/postgresql/*/bin, never from PATH.
//
// One server serves a whole test program (PgEnvironment); each case makes a
// database of its own.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

namespace testenv {

class PgTestServer {
public:
    //! Starts the server; Error() says why when none runs.
    PgTestServer();
    ~PgTestServer();
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;

    bool Running() const { return pid_ > 0; }
    const std::string& Error() const { return error_; }
    std::uint16_t Port() const { return port_; }
    //! The server's process (its backends are its children).
    pid_t Pid() const { return pid_; }
    static constexpr const char* User = "zarq";

    //! A new empty database (from template0); its name. Empty on failure,
    //! with a test failure that says why.
    std::string CreateDatabase();
    void DropDatabase(const std::string& name);
    //! Runs statements, ";"-separated, in a database; false with a test failure.
    bool Run(const std::string& database, const std::string& statements);

    //! The folder of the server's programs, empty when none is installed.
    static std::string BinDir();

private:
    bool Start();
    void Stop();

    std::unique_ptr<TempDir> folder_;
    std::string dir_;     //!< the server's folder (in folder_, or under /tmp)
    bool ownDir_ = false; //!< dir_ is a folder of our own under /tmp
    std::string error_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
    int databases_ = 0;
};

//! The server of the test program: started before the first case and
//! stopped after the last (a GoogleTest environment); Server() is nullptr
//! before then. A case that needs it fails with the reason when it is not
//! running (a missing install says to run scripts/deps).
class PgEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    static PgTestServer* Server();
};

//! The running server, or a failed test (with the reason) and nullptr.
PgTestServer* RequirePg();

}  // namespace testenv
