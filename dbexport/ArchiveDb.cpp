#include "dbexport/ArchiveDb.h"

#include <atomic>
#include <charconv>
#include <optional>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QVariant>

#include "ui/QtText.h"

namespace dbexport {
namespace {

std::atomic<int> connections{0};

// The marks of n values, "(?,?,...)".
std::string Marks(std::size_t n) {
    std::string s = "(";
    for (std::size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s + ")";
}

std::string ColumnNames(const TArchiveTable& table) {
    std::string names;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (c) names += ", ";
        names += table.columns[c].name;
    }
    return names;
}

// SQLite's primary codes TOOBIG, CONSTRAINT (a STRICT column's type among
// them) and MISMATCH are the data's fault.
bool SqliteDataError(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_TOOBIG || primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH;
}

// SQLSTATE classes 22 (data exception) and 23 (integrity constraint).
bool PgDataError(const QString& code) {
    return code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23"));
}

}  // namespace

TArchiveDb::TArchiveDb(const TDbAlias& alias, const std::string& mainSchema, const std::string& archiveSchema)
    : postgres_(alias.postgres), main_(mainSchema), archive_(archiveSchema),
      name_(QStringLiteral("zarq-dbexport-%1").arg(++connections)) {
    try {
        if (postgres_) {
            OpenPg(alias);
            CheckPgSchemas();
        } else {
            OpenSqlite();
            AttachSqlite(alias.folder);
        }
    } catch (...) {
        Close();
        throw;
    }
}

TArchiveDb::~TArchiveDb() {
    Rollback();
    Close();
}

void TArchiveDb::Close() noexcept {
    for (auto& [text, statement] : statements_) sqlite3_finalize(statement);
    statements_.clear();
    sqlite3_close(lite_);
    lite_ = nullptr;
    prepared_.clear();
    if (!postgres_) return;
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

std::string TArchiveDb::Table(TSchema schema, const char* table) const {
    return (schema == TSchema::Main ? main_ : archive_) + "." + table;
}

void TArchiveDb::Begin() {
    if (postgres_)
        PgExec("BEGIN");
    else
        SqliteExec("BEGIN IMMEDIATE");
    open_ = true;
}

void TArchiveDb::Commit() {
    if (postgres_)
        PgExec("COMMIT");
    else
        SqliteExec("COMMIT");
    open_ = false;
}

void TArchiveDb::Rollback() noexcept {
    if (!open_) return;
    open_ = false;
    if (!postgres_) {
        sqlite3_exec(lite_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    try {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

void TArchiveDb::Present(TSchema schema, const char* table, const char* key, std::span<const std::int64_t> keys,
                         std::unordered_set<std::int64_t>& found) {
    if (keys.empty()) return;
    const std::string t = Table(schema, table);
    if (postgres_) {
        // The keys as one array value, each looked up by the table's index:
        // "IN (...)" or "= ANY(...)" leave the server a choice, and a plan
        // chosen while the archive is young (or has no statistics yet)
        // scans the whole table for every chunk.
        const std::string k(key);
        QSqlQuery& q = Prepared(Q("SELECT x." + k + " FROM UNNEST(?::BIGINT[]) AS wanted(v), LATERAL (SELECT " + k +
                                  " FROM " + t + " WHERE " + k + " = wanted.v LIMIT 1) AS x"));
        std::string array = "{";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i) array += ',';
            array += std::to_string(keys[i]);
        }
        array += '}';
        q.bindValue(0, QString::fromLatin1(array.data(), static_cast<qsizetype>(array.size())));
        if (!q.exec()) Fail(q, t);
        while (q.next()) found.insert(q.value(0).toLongLong());
        // The connection is free again for the copy that may follow.
        q.finish();
        return;
    }
    // One statement serves every lookup: the last batch repeats its last key.
    sqlite3_stmt* q =
        Statement("SELECT " + std::string(key) + " FROM " + t + " WHERE " + key + " IN " + Marks(LookupKeys));
    for (std::size_t at = 0; at < keys.size(); at += LookupKeys) {
        for (std::size_t i = 0; i < LookupKeys; ++i)
            sqlite3_bind_int64(q, static_cast<int>(i) + 1, keys[std::min(at + i, keys.size() - 1)]);
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) found.insert(sqlite3_column_int64(q, 0));
        sqlite3_reset(q);
        if (rc != SQLITE_DONE) SqliteFail(t);
    }
}

void TArchiveDb::Insert(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                        std::vector<std::uint32_t>& inserted, TOnConflict conflicts) {
    if (rows.empty()) return;
    if (!postgres_) return SqliteInsert(table, rows, inserted, conflicts);
    // Rows that must not be skipped go as one plain insert, so that a
    // conflict is told in the server's own words.
    if (conflicts == TOnConflict::Raise) return InsertArrays(table, rows, inserted, conflicts);
    if (CopyRows(table, rows)) {
        for (const TArchiveRow* row : rows) inserted.push_back(row->id);
        return;
    }
    InsertArrays(table, rows, inserted, conflicts);
}

void TArchiveDb::Touch(const TArchiveTable& table) {
    std::string text = "UPDATE " + Table(TSchema::Archive, table.name) + " SET ";
    for (std::size_t i = 0; i < table.bytes.size(); ++i)
        text += std::string(i ? ", " : "") + table.bytes[i] + " = " + table.bytes[i];
    text += " WHERE 1 = 0";
    if (postgres_)
        PgExec(text.c_str());
    else
        SqliteExec(text.c_str());
}

// ---- SQLite

void TArchiveDb::OpenSqlite() {
    const int rc = sqlite3_open_v2(":memory:", &lite_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                                   nullptr);
    if (rc != SQLITE_OK)
        throw TDbError(TDbError::Stop, lite_ ? sqlite3_errmsg(lite_) : sqlite3_errstr(rc));
    sqlite3_extended_result_codes(lite_, 1);
    sqlite3_busy_timeout(lite_, 10000);
}

void TArchiveDb::AttachSqlite(const std::string& folder) {
    for (const std::string* schema : {&main_, &archive_}) {
        const bool archive = schema == &archive_;
        if (!archive && main_ == archive_) continue;  // attached once, writable
        // A file that is not there is not made: SQLite says it cannot open it.
        const std::string path = folder + *schema + ".db";
        const std::string uri = QUrl::fromLocalFile(Q(path)).toString().toStdString() +
                                (archive ? "?mode=rw" : "?mode=ro");
        sqlite3_stmt* attach = nullptr;
        if (sqlite3_prepare_v2(lite_, ("ATTACH DATABASE ? AS " + *schema).c_str(), -1, &attach, nullptr) != SQLITE_OK)
            SqliteFail(path);
        sqlite3_bind_text(attach, 1, uri.data(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(attach);
        sqlite3_finalize(attach);
        if (rc != SQLITE_DONE) SqliteFail(path);
    }
}

sqlite3_stmt* TArchiveDb::Statement(const std::string& text) {
    auto it = statements_.find(text);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(lite_, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK)
        SqliteFail(text);
    return statements_.emplace(text, statement).first->second;
}

void TArchiveDb::SqliteExec(const char* text) {
    if (sqlite3_exec(lite_, text, nullptr, nullptr, nullptr) != SQLITE_OK) SqliteFail(text);
}

void TArchiveDb::SqliteFail(const std::string& what) const {
    const int code = sqlite3_extended_errcode(lite_);
    const char* text = sqlite3_errmsg(lite_);
    throw TDbError(SqliteDataError(code) ? TDbError::Data : TDbError::Stop, text && *text ? text : what);
}

// One statement a table, a row at a time: the values bound by position
// straight from the row; a row that an existing one conflicts with changes
// nothing and is not counted, or is refused, as conflicts says.
void TArchiveDb::SqliteInsert(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                              std::vector<std::uint32_t>& inserted, TOnConflict conflicts) {
    const std::string t = Table(TSchema::Archive, table.name);
    sqlite3_stmt* q = Statement("INSERT INTO " + t + " (" + ColumnNames(table) + ") VALUES " +
                                Marks(table.columns.size()) +
                                (conflicts == TOnConflict::Skip ? " ON CONFLICT DO NOTHING" : ""));
    for (const TArchiveRow* row : rows) {
        for (std::size_t c = 0; c < row->values.size(); ++c) {
            const TValue& v = row->values[c];
            const int at = static_cast<int>(c) + 1;
            switch (v.kind) {
            case TValue::Int: sqlite3_bind_int64(q, at, v.number); break;
            case TValue::Text:
                sqlite3_bind_text(q, at, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
                break;
            case TValue::Fix: {
                // SQLite keeps a REAL: the double nearest the six-decimal text.
                double d = 0;
                std::from_chars(v.text.data(), v.text.data() + v.text.size(), d);
                sqlite3_bind_double(q, at, d);
                break;
            }
            case TValue::Null: sqlite3_bind_null(q, at); break;
            }
        }
        const int rc = sqlite3_step(q);
        if (rc != SQLITE_DONE) {
            const std::string text = sqlite3_errmsg(lite_);
            const int code = sqlite3_extended_errcode(lite_);
            sqlite3_reset(q);
            throw TDbError(SqliteDataError(code) ? TDbError::Data : TDbError::Stop, text.empty() ? t : text);
        }
        if (sqlite3_changes(lite_) > 0) inserted.push_back(row->id);
        sqlite3_reset(q);
    }
    sqlite3_clear_bindings(q);
}

// ---- PostgreSQL

void TArchiveDb::OpenPg(const TDbAlias& alias) {
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    db_.setHostName(Q(alias.host));
    db_.setPort(alias.port);
    db_.setDatabaseName(Q(alias.database));
    db_.setUserName(Q(alias.user));
    db_.setConnectOptions(Q("connect_timeout=10" + (alias.options.empty() ? "" : ";" + alias.options)));
    if (!db_.isValid()) throw TDbError(TDbError::Stop, "Qt SQL: no driver " + db_.driverName().toStdString());
    if (!db_.open()) {
        const QSqlError e = db_.lastError();
        throw TDbError(TDbError::Stop,
                       (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed().toStdString());
    }
    // The driver's handle is libpq's connection; its type is named after
    // the struct or after libpq's typedef of it, as the Qt build has it.
    const QVariant handle = db_.driver()->handle();
    if (handle.isValid() && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        pg_ = *static_cast<PGconn* const*>(handle.constData());
    if (!pg_) throw TDbError(TDbError::Stop, "Qt SQL: no libpq connection");
}

void TArchiveDb::CheckPgSchemas() {
    QSqlQuery q(db_);
    // Each statement is planned for its own arrays: the server's generic
    // plan for the inserts, kept from the first chunks, costs it twice the
    // work of planning them anew.
    if (!q.exec(QStringLiteral("SET plan_cache_mode = force_custom_plan"))) Fail(q, "plan_cache_mode");
    // The server reads each name as it reads it in a statement (folding
    // its Latin letters, keeping the others), and says itself when no
    // schema has it.
    for (const std::string* schema : {&main_, &archive_}) {
        q.prepare(QStringLiteral("SELECT CAST(CAST(? AS TEXT) AS REGNAMESPACE)"));
        q.addBindValue(Q(*schema));
        if (!q.exec()) Fail(q, *schema);
    }
}

QSqlQuery& TArchiveDb::Prepared(const QString& text) {
    auto it = prepared_.find(text);
    if (it != prepared_.end()) return *it->second;
    auto q = std::make_unique<QSqlQuery>(db_);
    q->setForwardOnly(true);
    if (!q->prepare(text)) Fail(*q, text.toStdString());
    return *prepared_.emplace(text, std::move(q)).first->second;
}

void TArchiveDb::PgExec(const char* text) {
    QSqlQuery q(db_);
    if (!q.exec(Q(text))) Fail(q, text);
}

void TArchiveDb::Fail(const QSqlQuery& query, const std::string& what) const {
    const QSqlError e = query.lastError();
    const TDbError::Kind kind =
        e.type() != QSqlError::ConnectionError && PgDataError(e.nativeErrorCode()) ? TDbError::Data : TDbError::Stop;
    const QString text = (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed();
    throw TDbError(kind, text.isEmpty() ? what : text.toStdString());
}

namespace {

// The result of a COPY: true when it stored the rows; false when a row
// conflicted with one already there; a TDbError for anything else.
// The server's words and SQLSTATE of a result that failed.
struct TPgFailure {
    std::string text;
    QString state;
};

TPgFailure FailureOf(PGresult* result) {
    const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return {PQresultErrorMessage(result), QString::fromLatin1(code ? code : "")};
}

[[noreturn]] void ThrowFailure(PGconn* conn, TPgFailure failure, const std::string& what) {
    if (failure.text.empty()) failure.text = PQerrorMessage(conn);
    while (!failure.text.empty() && (failure.text.back() == '\n' || failure.text.back() == ' ')) failure.text.pop_back();
    throw TDbError(PgDataError(failure.state) ? TDbError::Data : TDbError::Stop,
                   failure.text.empty() ? what : failure.text);
}

bool CopyResult(PGconn* conn, const std::string& what) {
    std::optional<TPgFailure> failure;
    while (PGresult* result = PQgetResult(conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failure) failure = FailureOf(result);
        PQclear(result);
    }
    if (!failure) return true;
    if (failure->state == QLatin1String("23505")) return false;  // unique_violation
    ThrowFailure(conn, *failure, what);
}

}  // namespace

void TArchiveDb::AddCopyValue(std::string& out, const TValue& v) {
    switch (v.kind) {
    case TValue::Null: out += "\\N"; return;
    case TValue::Int: out += std::to_string(v.number); return;
    case TValue::Fix: out += v.text; return;
    case TValue::Text:
        for (char c : v.text) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
            }
        }
        return;
    }
}

// COPY reads the rows as the server reads its own dumps: no statement to
// parse or plan per row, no array to take apart. It stops at a row that
// conflicts with one already there; the savepoint takes the chunk back to
// before it, whole.
bool TArchiveDb::CopyRows(const TArchiveTable& table, std::span<const TArchiveRow* const> rows) {
    const std::string t = Table(TSchema::Archive, table.name);
    PgExec("SAVEPOINT zarq_copy");
    const std::string copy = "COPY " + t + " (" + ColumnNames(table) + ") FROM STDIN";
    PGresult* started = PQexec(pg_, copy.c_str());
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    // A COPY the server refuses at once (a column the table lacks, no right
    // to write) says why here, not in the savepoint's release that follows.
    const std::optional<TPgFailure> refused = copying ? std::nullopt : std::optional(FailureOf(started));
    PQclear(started);
    if (refused) {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT zarq_copy"));
        ThrowFailure(pg_, *refused, t);
    }
    bool stored = false;
    {
        copyBuffer_.clear();
        bool sent = true;
        for (std::size_t r = 0; r < rows.size() && sent; ++r) {
            const std::vector<TValue>& values = rows[r]->values;
            for (std::size_t c = 0; c < values.size(); ++c) {
                if (c) copyBuffer_ += '\t';
                AddCopyValue(copyBuffer_, values[c]);
            }
            copyBuffer_ += '\n';
            if (copyBuffer_.size() >= 256 * 1024 || r + 1 == rows.size()) {
                sent = PQputCopyData(pg_, copyBuffer_.data(), static_cast<int>(copyBuffer_.size())) == 1;
                copyBuffer_.clear();
            }
        }
        PQputCopyEnd(pg_, sent ? nullptr : "the rows could not be sent");
    }
    try {
        stored = CopyResult(pg_, t);
    } catch (...) {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT zarq_copy"));
        throw;
    }
    PgExec(stored ? "RELEASE SAVEPOINT zarq_copy" : "ROLLBACK TO SAVEPOINT zarq_copy");
    return stored;
}

namespace {

// Adds a value to the text of an array (PostgreSQL's array input): NULL
// bare; a text always in double quotes, its '"' and '\\' escaped, so that
// nothing in it (a comma, a brace, the word NULL, blanks at either end)
// reads as the array's own; numbers as they are.
void AddElement(std::string& array, const TValue& v) {
    switch (v.kind) {
    case TValue::Null: array += "NULL"; return;
    case TValue::Int: array += std::to_string(v.number); return;
    case TValue::Fix: array += v.text; return;
    case TValue::Text:
        array += '"';
        for (char c : v.text) {
            if (c == '"' || c == '\\') array += '\\';
            array += c;
        }
        array += '"';
        return;
    }
}

const char* ArrayType(TColumnKind kind) {
    switch (kind) {
    case TColumnKind::Int: return "BIGINT[]";
    case TColumnKind::Fix: return "NUMERIC[]";
    case TColumnKind::Text: return "TEXT[]";
    }
    return "TEXT[]";
}

}  // namespace

// The rows as one array a column, each bound as one value, unnested into
// rows, each skipped when it conflicts with a row already there (what a
// chunk does when another exporter has written some of its rows meanwhile)
// or, when conflicts says so, refused.
void TArchiveDb::InsertArrays(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                              std::vector<std::uint32_t>& inserted, TOnConflict conflicts) {
    const std::string t = Table(TSchema::Archive, table.name);
    const std::size_t columns = table.columns.size();
    std::string arrays;
    for (std::size_t c = 0; c < columns; ++c) {
        if (c) arrays += ", ";
        arrays += std::string("?::") + ArrayType(table.columns[c].kind);
    }
    QSqlQuery& q = Prepared(Q("INSERT INTO " + t + " (" + ColumnNames(table) + ") SELECT * FROM UNNEST(" + arrays + ")" +
                              (conflicts == TOnConflict::Skip ? " ON CONFLICT DO NOTHING" : "") + " RETURNING ID"));
    std::string array;
    for (std::size_t c = 0; c < columns; ++c) {
        array.assign(1, '{');
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r) array += ',';
            AddElement(array, rows[r]->values[c]);
        }
        array += '}';
        q.bindValue(static_cast<int>(c), QString::fromUtf8(array.data(), static_cast<qsizetype>(array.size())));
    }
    if (!q.exec()) Fail(q, t);
    while (q.next()) inserted.push_back(static_cast<std::uint32_t>(q.value(0).toLongLong()));
    q.finish();
}

}  // namespace dbexport
