#pragma once
// The work of a pass on one chunk of rows, over a database interface: both
// schemas are asked which keys they hold, the rest is inserted whole, and
// the chunk commits as one transaction. When an insert is refused the chunk
// is rolled back and its rows go one at a time, so that a row the database
// refuses for its data is counted (and logged) alone while the others load.
// Any other failure (the connection, a schema or table that is not there)
// ends the export.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "dbexport/model/ArchiveTables.h"

namespace dbexport {

enum class TSchema { Main, Archive };

//! What an insert does with a row that an existing row conflicts with.
enum class TOnConflict {
    Skip,  //!< the row changes nothing and is not counted as inserted
    Raise  //!< the insert fails with the database's words
};

//! A failure of the database, with its own text.
class TDbError : public std::runtime_error {
public:
    //! Data: the values of the rows were refused (a constraint, a value out
    //! of range); Stop: anything else.
    enum Kind { Data, Stop };
    TDbError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

//! The database as the export uses it; every failure is a TDbError.
class IArchiveDb {
public:
    virtual ~IArchiveDb() = default;
    //! Begins the transaction of one chunk.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    //! Ends the open transaction, if any, undoing it; never fails.
    virtual void Rollback() noexcept = 0;
    //! Adds to found the keys among keys that the table of the schema holds
    //! in its column key.
    virtual void Present(TSchema schema, const char* table, const char* key, std::span<const std::int64_t> keys,
                         std::unordered_set<std::int64_t>& found) = 0;
    //! Inserts the rows into the archive table; a row that an existing row
    //! (same ID or serial) conflicts with is skipped or refused as conflicts
    //! says. Adds the ids of the rows it inserted to inserted.
    virtual void Insert(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                        std::vector<std::uint32_t>& inserted, TOnConflict conflicts) = 0;
    //! Sends, outside a chunk's transaction, an update of the archive
    //! table's one-byte columns that changes no row: it fails when the
    //! table, a column of them or the right to write it is not there.
    virtual void Touch(const TArchiveTable& table) = 0;
};

//! Writes one chunk of a pass (rows of its kinds) in one transaction and
//! answers its counts: loaded, the rows inserted; present, those either
//! schema held by the pass's key (or that lost a race with another exporter
//! on that key); failed, those refused for their data, each with one line in
//! log. A row that conflicts with a stored row on anything but the key (an
//! order's ID stored under another serial number) is refused, not present. A TDbError of kind
//! Stop leaves with nothing of the chunk written.
TPassCounts WriteChunk(IArchiveDb& db, const TPass& pass, std::span<const TArchiveRow> rows,
                       std::vector<std::string>& log);

}  // namespace dbexport
