#pragma once
// An archive to export into, on either engine, made from the shipped DDL:
// SQLite files TS.db and RODIV.db in a private folder, or a database of
// its own on the test program's PostgreSQL server with the schemas TS and
// RODIV. And the rows of a table as text, rendered alike on both engines.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbexport/ArchiveDb.h"
#include "dbexport/model/DbAlias.h"
#include "dbexport/model/ExportSource.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TestEnv.h"

namespace dbtest {

enum class Engine { SQLite, PostgreSQL };
std::string EngineName(const ::testing::TestParamInfo<Engine>& info);

class Archive {
public:
    //! Makes the archive (a test failure when it cannot: Ok() is false).
    explicit Archive(Engine engine, const std::string& mainSchema = "TS", const std::string& archiveSchema = "RODIV");
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool Ok() const { return ok_; }
    const dbexport::TDbAlias& Alias() const { return alias_; }
    //! A new connection to it, the schemas TS and RODIV.
    std::unique_ptr<dbexport::TArchiveDb> Connect(const std::string& mainSchema = "TS",
                                                  const std::string& archiveSchema = "RODIV") const;
    //! Puts keys into a table of the main schema (what another system filed).
    void FileInMain(const char* table, const char* key, std::uint32_t value);
    //! The rows of a table of a schema ordered by ID, each cell rendered:
    //! NULL, whole numbers in decimal, six-decimal columns with six decimals,
    //! texts with "\\", "|", CR and LF escaped; cells joined by "|".
    std::vector<std::string> Dump(const dbexport::TArchiveTable& table, const std::string& schema = "RODIV") const;
    //! The first value a query answers, as text ("" when none or it failed).
    std::string Scalar(const std::string& query, const std::string& schema = "RODIV") const;
    //! The PostgreSQL database's name (empty on SQLite).
    const std::string& DatabaseName() const { return database_; }
    //! Runs one statement; its error text, empty when it ran.
    std::string Exec(const std::string& statement, const std::string& schema = "RODIV") const;

private:
    Engine engine_;
    bool ok_ = false;
    std::unique_ptr<testenv::TempDir> folder_;
    std::string database_;
    dbexport::TDbAlias alias_;
};

//! Runs an export of the source into the archive to its end; the texts of
//! the boxes it showed.
std::vector<std::string> RunExport(const dbexport::IExportSource& source, const Archive& archive,
                                   testenv::FakeMessageBoxes& boxes, const std::string& archiveSchema = "RODIV",
                                   std::function<bool()> stillOn = [] { return true; },
                                   const std::string& mainSchema = "TS");

//! The text of a shipped DDL file (dbexport/sql/<name>).
std::string ShippedDdl(const std::string& name);

}  // namespace dbtest
