#include "dbexport/ArchiveDb.h"

#include <atomic>
#include <charconv>
#include <filesystem>

#include <QSqlError>
#include <QUrl>
#include <QVariant>

#include "core/Str.h"
#include "ui/QtText.h"

namespace dbexport {
namespace {

std::atomic<int> connections{0};

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string NotFound(const std::string& schema, const std::string& where) {
    return (LangRus == 1 ? "Схема " + schema + " не найдена: " : "Schema " + schema + " not found: ") + where;
}

// The marks of n values, "(?,?,...)".
QString Marks(std::size_t n) {
    QString s = QStringLiteral("(");
    for (std::size_t i = 0; i < n; ++i) s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s + QStringLiteral(")");
}

}  // namespace

TArchiveDb::TArchiveDb(const TDbAlias& alias, const std::string& mainSchema, const std::string& archiveSchema)
    : name_(QStringLiteral("zarq-dbexport-%1").arg(++connections)), main_(mainSchema), archive_(archiveSchema) {
    postgres_ = alias.postgres;
    try {
        Open(alias);
        if (postgres_)
            CheckPgSchemas();
        else
            AttachSqlite(alias.folder);
    } catch (...) {
        prepared_.clear();
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw;
    }
}

TArchiveDb::~TArchiveDb() {
    Rollback();
    prepared_.clear();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

void TArchiveDb::Open(const TDbAlias& alias) {
    if (postgres_) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(Q(alias.host));
        db_.setPort(alias.port);
        db_.setDatabaseName(Q(alias.database));
        db_.setUserName(Q(alias.user));
        db_.setConnectOptions(Q("connect_timeout=10" + (alias.options.empty() ? "" : ";" + alias.options)));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(QStringLiteral(":memory:"));
        db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db_.isValid()) throw TDbError(TDbError::Stop, "Qt SQL: no driver " + db_.driverName().toStdString());
    if (!db_.open()) {
        const QSqlError e = db_.lastError();
        throw TDbError(TDbError::Stop, alias.name + ": " +
                                           (e.databaseText().isEmpty() ? e.text() : e.databaseText()).toStdString());
    }
}

void TArchiveDb::AttachSqlite(const std::string& folder) {
    for (const std::string* schema : {&main_, &archive_}) {
        const bool archive = schema == &archive_;
        if (!archive && main_ == archive_) continue;  // attached once, writable
        const std::string path = folder + *schema + ".db";
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) throw TDbError(TDbError::Stop, NotFound(*schema, path));
        QSqlQuery q(db_);
        q.prepare(Q("ATTACH DATABASE ? AS " + *schema));
        const QString uri = QUrl::fromLocalFile(Q(path)).toString() + (archive ? QStringLiteral("?mode=rw") : QStringLiteral("?mode=ro"));
        q.addBindValue(uri);
        if (!q.exec()) Fail(q, path);
    }
}

void TArchiveDb::CheckPgSchemas() {
    QSqlQuery q(db_);
    // Each statement is planned for its own arrays: the server's generic
    // plan for the inserts, kept from the first chunks, costs it twice the
    // work of planning them anew.
    if (!q.exec(QStringLiteral("SET plan_cache_mode = force_custom_plan"))) Fail(q, "plan_cache_mode");
    q.prepare(QStringLiteral("SELECT nspname FROM pg_catalog.pg_namespace WHERE nspname IN (?, ?)"));
    q.addBindValue(Q(Lower(main_)));
    q.addBindValue(Q(Lower(archive_)));
    if (!q.exec()) Fail(q, "pg_namespace");
    bool mainFound = false, archiveFound = false;
    while (q.next()) {
        const std::string n = q.value(0).toString().toStdString();
        mainFound |= n == Lower(main_);
        archiveFound |= n == Lower(archive_);
    }
    const std::string where = db_.databaseName().toStdString() + "@" + db_.hostName().toStdString();
    if (!mainFound) throw TDbError(TDbError::Stop, NotFound(main_, where));
    if (!archiveFound) throw TDbError(TDbError::Stop, NotFound(archive_, where));
}

std::string TArchiveDb::Table(TSchema schema, const char* table) const {
    return (schema == TSchema::Main ? main_ : archive_) + "." + table;
}

QSqlQuery& TArchiveDb::Prepared(const QString& text) {
    auto it = prepared_.find(text);
    if (it != prepared_.end()) return *it->second;
    auto q = std::make_unique<QSqlQuery>(db_);
    q->setForwardOnly(true);
    if (!q->prepare(text)) Fail(*q, text.toStdString());
    return *prepared_.emplace(text, std::move(q)).first->second;
}

void TArchiveDb::Exec(const char* text) {
    QSqlQuery q(db_);
    if (!q.exec(QString::fromLatin1(text))) Fail(q, text);
}

void TArchiveDb::Begin() {
    Exec(postgres_ ? "BEGIN" : "BEGIN IMMEDIATE");
    open_ = true;
}

void TArchiveDb::Commit() {
    Exec("COMMIT");
    open_ = false;
}

void TArchiveDb::Rollback() noexcept {
    if (!open_) return;
    open_ = false;
    try {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

void TArchiveDb::Fail(const QSqlQuery& query, const std::string& what) const {
    const QSqlError e = query.lastError();
    TDbError::Kind kind = TDbError::Stop;
    const QString code = e.nativeErrorCode();
    if (postgres_) {
        // SQLSTATE classes 22 (data exception) and 23 (integrity constraint).
        if (e.type() != QSqlError::ConnectionError &&
            (code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23"))))
            kind = TDbError::Data;
    } else {
        // SQLite's primary codes TOOBIG, CONSTRAINT (a STRICT column's type
        // among them) and MISMATCH; Qt files a failed step of any kind as a
        // connection error, so only the code tells.
        const int primary = code.toInt() & 0xff;
        if (primary == 18 || primary == 19 || primary == 20) kind = TDbError::Data;
    }
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    throw TDbError(kind, what + ": " + text.trimmed().toStdString());
}

QVariant TArchiveDb::Bound(const TValue& v, TColumnKind kind) const {
    switch (v.kind) {
    case TValue::Int: return QVariant(static_cast<qlonglong>(v.number));
    case TValue::Text: return QVariant(Q(v.text));
    case TValue::Fix:
        if (postgres_) return QVariant(QString::fromLatin1(v.text.data(), static_cast<int>(v.text.size())));
        {
            // SQLite keeps a REAL: the double nearest the six-decimal text.
            double d = 0;
            std::from_chars(v.text.data(), v.text.data() + v.text.size(), d);
            return QVariant(d);
        }
    case TValue::Null: break;
    }
    return kind == TColumnKind::Text ? QVariant(QMetaType::fromType<QString>()) : QVariant(QMetaType::fromType<qlonglong>());
}

void TArchiveDb::Present(TSchema schema, const char* table, const char* key, std::span<const std::uint32_t> keys,
                         std::unordered_set<std::uint32_t>& found) {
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
        while (q.next()) found.insert(static_cast<std::uint32_t>(q.value(0).toLongLong()));
        return;
    }
    // One statement serves every lookup: the last batch repeats its last key.
    QSqlQuery& q = Prepared(Q("SELECT " + std::string(key) + " FROM " + t + " WHERE " + key + " IN ") +
                            Marks(LookupKeys));
    for (std::size_t at = 0; at < keys.size(); at += LookupKeys) {
        for (std::size_t i = 0; i < LookupKeys; ++i)
            q.bindValue(static_cast<int>(i), static_cast<qlonglong>(keys[std::min(at + i, keys.size() - 1)]));
        if (!q.exec()) Fail(q, t);
        while (q.next()) found.insert(static_cast<std::uint32_t>(q.value(0).toLongLong()));
    }
}

void TArchiveDb::Insert(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                        std::vector<std::uint32_t>& inserted) {
    if (postgres_) {
        InsertArrays(table, rows, inserted);
        return;
    }
    const std::string t = Table(TSchema::Archive, table.name);
    const std::size_t columns = table.columns.size();
    const std::size_t perStatement = std::max<std::size_t>(1, InsertValues / columns);
    QString head = Q("INSERT INTO " + t + " (");
    for (std::size_t c = 0; c < columns; ++c) {
        if (c) head += QStringLiteral(", ");
        head += QLatin1String(table.columns[c].name);
    }
    head += QStringLiteral(") VALUES ");
    const QString row = Marks(columns);
    for (std::size_t at = 0; at < rows.size(); at += perStatement) {
        const std::size_t n = std::min(perStatement, rows.size() - at);
        QString text = head;
        for (std::size_t r = 0; r < n; ++r) {
            if (r) text += QLatin1Char(',');
            text += row;
        }
        text += QStringLiteral(" ON CONFLICT DO NOTHING RETURNING ID");
        QSqlQuery& q = Prepared(text);
        for (std::size_t r = 0; r < n; ++r) {
            const TArchiveRow& values = *rows[at + r];
            for (std::size_t c = 0; c < columns; ++c)
                q.bindValue(static_cast<int>(r * columns + c), Bound(values.values[c], table.columns[c].kind));
        }
        if (!q.exec()) Fail(q, t);
        while (q.next()) inserted.push_back(static_cast<std::uint32_t>(q.value(0).toLongLong()));
    }
}

}  // namespace dbexport

namespace dbexport {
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

// PostgreSQL takes the rows as one array a column, each bound as one value,
// and unnests them into rows: a statement of a few dozen values is parsed
// and planned in no time, where one of thousands of values costs the server
// more than its inserts.
void TArchiveDb::InsertArrays(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                              std::vector<std::uint32_t>& inserted) {
    if (rows.empty()) return;
    const std::string t = Table(TSchema::Archive, table.name);
    const std::size_t columns = table.columns.size();
    std::string names, arrays;
    for (std::size_t c = 0; c < columns; ++c) {
        if (c) {
            names += ", ";
            arrays += ", ";
        }
        names += table.columns[c].name;
        arrays += std::string("?::") + ArrayType(table.columns[c].kind);
    }
    QSqlQuery& q = Prepared(Q("INSERT INTO " + t + " (" + names + ") SELECT * FROM UNNEST(" + arrays +
                              ") ON CONFLICT DO NOTHING RETURNING ID"));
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
}

}  // namespace dbexport
