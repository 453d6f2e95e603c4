#pragma once
// The export's connection to the database of an alias, through Qt SQL. It
// belongs to the thread that made it (a Qt SQL connection works only
// there): the export's worker makes, uses and ends it.
//
// SQLite: an in-memory database with each schema's file attached under the
// schema's name, the main one read-only; a file that is not there is an
// error, never created. PostgreSQL: both schemas must exist.
//
// Every value is bound; the names in the statements are the checked
// schema names and the tables' own.
#include <map>
#include <memory>
#include <string>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "dbexport/model/ArchiveWriter.h"
#include "dbexport/model/DbAlias.h"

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
    void Present(TSchema schema, const char* table, const char* key, std::span<const std::uint32_t> keys,
                 std::unordered_set<std::uint32_t>& found) override;
    void Insert(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                std::vector<std::uint32_t>& inserted) override;

    bool Postgres() const { return postgres_; }
    //! The connection itself (for the tests' look at the rows).
    QSqlDatabase& Database() { return db_; }
    //! The qualified name of a table of a schema.
    std::string Table(TSchema schema, const char* table) const;

    //! Keys asked for in one lookup statement (SQLite; PostgreSQL takes a
    //! chunk's keys as one array).
    static constexpr std::size_t LookupKeys = 500;
    //! Values bound in one insert statement, at most (SQLite; PostgreSQL
    //! takes a chunk's rows as one array a column).
    static constexpr std::size_t InsertValues = 2000;

private:
    void Open(const TDbAlias& alias);
    void AttachSqlite(const std::string& folder);
    void CheckPgSchemas();
    //! A statement prepared once and kept for its text.
    QSqlQuery& Prepared(const QString& text);
    void Exec(const char* text);
    //! The failure of a statement as a TDbError, its text led by what.
    [[noreturn]] void Fail(const QSqlQuery& query, const std::string& what) const;
    QVariant Bound(const TValue& v, TColumnKind kind) const;
    void InsertArrays(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                      std::vector<std::uint32_t>& inserted);

    QString name_;
    QSqlDatabase db_;
    bool postgres_ = false;
    bool open_ = false;  //!< a transaction is open
    std::string main_, archive_;
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared_;
};

}  // namespace dbexport
