#pragma once
// The export's connection to the database of an alias. It belongs to the
// thread that made it (a connection works only there): the export's worker
// makes, uses and ends it.
//
// SQLite, through its own interface: an in-memory database with each
// schema's file attached under the schema's name, the main one read-only; a
// file that is not there is an error, never created.
//
// A failure is told in the database's own words, as it gives them. Each statement is
// prepared once and its values bound by position, row by row.
//
// PostgreSQL, through Qt SQL: both schemas must exist. The rows of a chunk
// go as one COPY on the connection's own libpq handle, under a savepoint;
// when one of them meets a row already there (another exporter was
// quicker) the chunk goes again as one insert that skips such rows.
// Rows that must not be skipped go as one plain insert.
//
// Every value is bound or copied as data; the names in the statements are
// the checked schema names and the tables' own.
#include <map>
#include <memory>
#include <string>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "dbexport/model/ArchiveWriter.h"
#include "dbexport/model/DbAlias.h"

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

namespace dbexport {

class TArchiveDb final : public IArchiveDb {
public:
    //! Opens the connection and finds both schemas (checked names); a
    //! TDbError of kind Stop with the database's text when it cannot.
    TArchiveDb(const TDbAlias& alias, const std::string& mainSchema, const std::string& archiveSchema);
    ~TArchiveDb() override;
    TArchiveDb(const TArchiveDb&) = delete;
    TArchiveDb& operator=(const TArchiveDb&) = delete;

    void Begin() override;
    void Commit() override;
    void Rollback() noexcept override;
    void Present(TSchema schema, const char* table, const char* key, std::span<const std::int64_t> keys,
                 std::unordered_set<std::int64_t>& found) override;
    void Insert(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                std::vector<std::uint32_t>& inserted, TOnConflict conflicts) override;
    void Touch(const TArchiveTable& table) override;

    bool Postgres() const { return postgres_; }
    //! The qualified name of a table of a schema.
    std::string Table(TSchema schema, const char* table) const;

    //! Keys asked for in one lookup statement (SQLite; PostgreSQL takes a
    //! chunk's keys as one array).
    static constexpr std::size_t LookupKeys = 500;

    //! Adds a value as COPY's text format reads it: NULL as \N; a text with
    //! its backslashes, tabs and line ends escaped, so that nothing in it
    //! reads as the format's own; numbers as they are.
    static void AddCopyValue(std::string& out, const TValue& v);

private:
    //! Lets the statements and both connections go (the constructor that
    //! failed, and the destructor).
    void Close() noexcept;
    // SQLite.
    void OpenSqlite();
    void AttachSqlite(const std::string& folder);
    //! A statement prepared once and kept for its text.
    sqlite3_stmt* Statement(const std::string& text);
    void SqliteExec(const char* text);
    //! The failure of the last call as a TDbError, its text led by what.
    [[noreturn]] void SqliteFail(const std::string& what) const;
    void SqliteInsert(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                      std::vector<std::uint32_t>& inserted, TOnConflict conflicts);

    // PostgreSQL.
    void OpenPg(const TDbAlias& alias);
    void CheckPgSchemas();
    QSqlQuery& Prepared(const QString& text);
    void PgExec(const char* text);
    [[noreturn]] void Fail(const QSqlQuery& query, const std::string& what) const;
    //! Copies the rows in; false when one of them conflicts with a row
    //! already there (nothing of them is then in the table).
    bool CopyRows(const TArchiveTable& table, std::span<const TArchiveRow* const> rows);
    void InsertArrays(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                      std::vector<std::uint32_t>& inserted, TOnConflict conflicts);

    bool postgres_ = false;
    bool open_ = false;  //!< a transaction is open
    std::string main_, archive_;

    sqlite3* lite_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;

    QString name_;
    QSqlDatabase db_;
    pg_conn* pg_ = nullptr;  //!< db_'s own libpq connection
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared_;
    std::string copyBuffer_;
};

}  // namespace dbexport
