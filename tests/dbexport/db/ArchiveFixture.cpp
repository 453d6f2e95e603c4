#include "tests/dbexport/db/ArchiveFixture.h"

#include <fstream>
#include <sstream>

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "core/Numbers.h"
#include "dbexport/ExportRun.h"

namespace dbtest {
namespace {

// A connection of its own to one SQLite file or to the PostgreSQL database,
// with the schema as the search path; removed when it goes.
class Direct {
public:
    Direct(Engine engine, const std::string& folder, const std::string& database, const std::string& schema) {
        static int count = 0;
        name_ = QStringLiteral("zarq-archive-test-%1").arg(++count);
        if (engine == Engine::SQLite) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
            db.setDatabaseName(QString::fromStdString(folder + schema + ".db"));
            ok_ = db.open();
        } else {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(testenv::PgEnvironment::Server()->Port());
            db.setDatabaseName(QString::fromStdString(database));
            db.setUserName(QString::fromLatin1(testenv::PgTestServer::User));
            ok_ = db.open() && Exec("SET search_path TO " + schema).empty();
        }
    }
    ~Direct() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool Ok() const { return ok_; }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }
    std::string Exec(const std::string& statement) const {
        QSqlQuery q(Db());
        return q.exec(QString::fromStdString(statement)) ? std::string() : q.lastError().text().toStdString();
    }
    //! Runs a script: comment lines dropped, statements ending with ";".
    bool Script(const std::string& text) const {
        std::string body;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("--", 0) != 0) body += line + "\n";
        std::istringstream statements(body);
        for (std::string s; std::getline(statements, s, ';');) {
            if (s.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            const std::string error = Exec(s);
            if (!error.empty()) {
                ADD_FAILURE() << s << ": " << error;
                return false;
            }
        }
        return true;
    }

private:
    QString name_;
    bool ok_ = false;
};

std::string Escaped(const QString& s) {
    std::string out;
    for (char c : s.toStdString()) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '|': out += "\\|"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

std::vector<std::string> RunExport(const dbexport::IExportSource& source, const Archive& archive,
                                   testenv::FakeMessageBoxes& boxes, const std::string& archiveSchema,
                                   std::function<bool()> stillOn, const std::string& mainSchema) {
    dbexport::TExportRun run(source, {archive.Alias(), mainSchema, archiveSchema}, std::move(stillOn));
    QSignalSpy done(&run, &dbexport::TExportRun::Done);
    const std::size_t before = boxes.shown.size();
    run.Start();
    EXPECT_TRUE(done.wait(60000));
    std::vector<std::string> shown;
    for (std::size_t i = before; i < boxes.shown.size(); ++i) shown.push_back(boxes.shown[i].text);
    return shown;
}

std::string ShippedDdl(const std::string& name) {
    std::ifstream in(std::string(ZARQ_SOURCE_DIR) + "/dbexport/sql/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Archive::Archive(Engine engine, const std::string& mainSchema, const std::string& archiveSchema) : engine_(engine) {
    if (engine == Engine::SQLite) {
        folder_ = std::make_unique<testenv::TempDir>("archive");
        for (auto [schema, ddl] : {std::pair{mainSchema, "sqlite-main.sql"}, {archiveSchema, "sqlite-archive.sql"}}) {
            Direct d(engine, folder_->path(), {}, schema);
            if (!d.Ok() || !d.Script(ShippedDdl(ddl))) return;
        }
        alias_.folder = folder_->path();
    } else {
        testenv::PgTestServer* server = testenv::RequirePg();
        if (!server) return;
        database_ = server->CreateDatabase();
        if (database_.empty()) return;
        if (!server->Run(database_, "CREATE SCHEMA " + mainSchema + "; CREATE SCHEMA " + archiveSchema +
                                        "; SET search_path TO " + archiveSchema + ";\n" +
                                        ShippedDdl("postgresql-archive.sql") + "\nSET search_path TO " +
                                        mainSchema + ";\n" + ShippedDdl("postgresql-main.sql")))
            return;
        alias_.postgres = true;
        alias_.host = "127.0.0.1";
        alias_.port = server->Port();
        alias_.database = database_;
        alias_.user = testenv::PgTestServer::User;
    }
    alias_.name = "TEST";
    ok_ = true;
}

Archive::~Archive() {
    if (!database_.empty())
        if (testenv::PgTestServer* server = testenv::PgEnvironment::Server()) server->DropDatabase(database_);
}

std::unique_ptr<dbexport::TArchiveDb> Archive::Connect(const std::string& mainSchema,
                                                       const std::string& archiveSchema) const {
    return std::make_unique<dbexport::TArchiveDb>(alias_, mainSchema, archiveSchema);
}

std::string Archive::Exec(const std::string& statement, const std::string& schema) const {
    Direct d(engine_, alias_.folder, database_, schema);
    if (!d.Ok()) return "no connection";
    return d.Exec(statement);
}

std::string Archive::Scalar(const std::string& query, const std::string& schema) const {
    Direct d(engine_, alias_.folder, database_, schema);
    QSqlQuery q(d.Db());
    if (!d.Ok() || !q.exec(QString::fromStdString(query)) || !q.next()) return {};
    return q.value(0).toString().toStdString();
}

void Archive::FileInMain(const char* table, const char* key, std::uint32_t value) {
    EXPECT_EQ(Exec(std::string("INSERT INTO ") + table + " (" + key + ") VALUES (" + std::to_string(value) + ")",
                   "TS"),
              "");
}

std::vector<std::string> Archive::Dump(const dbexport::TArchiveTable& table, const std::string& schema) const {
    std::vector<std::string> rows;
    Direct d(engine_, alias_.folder, database_, schema);
    if (!d.Ok()) {
        ADD_FAILURE() << "no connection";
        return rows;
    }
    std::string columns;
    for (const dbexport::TColumn& c : table.columns) columns += (columns.empty() ? "" : ", ") + std::string(c.name);
    QSqlQuery q(d.Db());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(QString::fromStdString("SELECT " + columns + " FROM " + table.name + " ORDER BY ID"))) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return rows;
    }
    while (q.next()) {
        std::string line;
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const QVariant v = q.value(static_cast<int>(i));
            if (i) line += "|";
            if (v.isNull())
                line += "NULL";
            else if (table.columns[i].kind == dbexport::TColumnKind::Fix)
                line += v.typeId() == QMetaType::QString ? v.toString().toStdString() : FixedText(v.toDouble(), 6);
            else if (table.columns[i].kind == dbexport::TColumnKind::Int)
                line += std::to_string(v.toLongLong());
            else
                line += Escaped(v.toString());
        }
        rows.push_back(line);
    }
    return rows;
}

}  // namespace dbtest
