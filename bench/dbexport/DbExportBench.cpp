// The database export at market scale: 100 000 orders of the eight kinds
// and 100 000 deals of the three kinds into an empty archive, then the same
// run again with everything present, on SQLite and on a throw-away
// PostgreSQL server. Besides the times: the user-interface thread's work per
// 1 000 items and its longest slice, how far the peak memory grew, the CPU
// time of this process and of the server (the machine may be shared: the
// load average is given too).
//
// Beside them, the engines' own fastest paths for the same 200 000 rows
// (built before the clock starts) into a fresh archive of the same DDL:
//   Reference/SQLitePrepared   one prepared INSERT a table, positional
//                              binding, in one transaction (sqlite3 C API);
//   Reference/PostgreSQLCopy   COPY ... FROM STDIN a table through libpq,
//                              as psql's \copy sends it.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "dbexport/ArchiveDb.h"
#include "dbexport/ExportRun.h"
#include "dbexport/model/ArchiveRows.h"
#include "tests/dbexport/SampleItems.h"
#include "tests/dbexport/db/ArchiveFixture.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace dbexport;

// Times the export by running TExportRun twice over an in-memory market, and times hand-written
// loads of the same rows beside it. MarketSource is built once and shared: RunOnce hands it to the
// export, while AllRows turns it into rows ahead of time for SqlitePrepared and PostgresCopy. Each
// iteration gets its own archive from FreshArchive, and the results leave through the benchmark's
// counters. The CPU figures are differences between running totals, so each needs a reading before
// and after the work. main must create the Qt application and start the PostgreSQL environment
// before the benchmarks run.
constexpr std::uint32_t Orders = 100000, Deals = 100000;

// The items in memory, found again by number as the session's are.
class MarketSource : public IExportSource {
public:
    MarketSource() {
        // One counter runs on through both loops, so orders take 1 to 100000 and deals 100001 to
        // 200000. byId_ is keyed by the number alone, so a deal that reused an order's number
        // would replace it there.
        std::uint32_t id = 1;
        auto order = [&](auto made) {
            made->Number = id;
            // The remainder is taken first, so prices cycle from 100.00 to 109.99: item 1234 gets
            // 100 + 234 / 100.0 = 102.34.
            made->Price = 100 + id % 1000 / 100.0;
            made->Quantity = 10;
            made->RestQuantity = 5;
            // Every tenth order carries a non-ASCII text, so the export also has to write
            // multi-byte strings; the others have an empty one.
            made->Text = id % 10 ? "" : "комментарий";
            Keep(std::move(made));
        };
        for (std::uint32_t i = 0; i < Orders; ++i, ++id) {
            switch (i % 8) {
            case 0: order(sample::Make<TLimOrder>(id, 12)); break;
            case 1: order(sample::Make<TDelLimOrder>(id, 16)); break;
            case 2: order(sample::Make<TRepoOrder>(id, 12)); break;
            case 3: order(sample::Make<TDelRepoOrder>(id, 16)); break;
            case 4: order(sample::Make<TDirOrder>(id, 12)); break;
            case 5: order(sample::Make<TDelDirOrder>(id, 16)); break;
            case 6: order(sample::Make<TTrdOrder>(id, 12)); break;
            default: order(sample::Make<TDelTrdOrder>(id, 16)); break;
            }
        }
        auto deal = [&](auto made) {
            // Integer division gives neighbouring deals one serial: 100002 and 100003 both get
            // 50001.
            made->Serial = id / 2;
            made->Price = 101.5;
            made->Quantity = 10;
            made->UserNick = "trader";
            Keep(std::move(made));
        };
        for (std::uint32_t i = 0; i < Deals; ++i, ++id) {
            switch (i % 3) {
            case 0: deal(sample::Make<TDeal>(id, 2001)); break;
            case 1: deal(sample::Make<TDirDeal>(id, 2001)); break;
            default: deal(sample::Make<TRepoDeal>(id, 2001)); break;
            }
        }
    }
    // Scans all 200 000 items for each pass and keeps their order of creation. The pass is
    // compared by address, so the caller must hand in the very object that PassForType returns,
    // not a copy of it.
    std::vector<TExportRef> Candidates(const TPass& pass) const override {
        std::vector<TExportRef> refs;
        for (const auto& item : items_)
            if (PassForType(item->ObjType()) == &pass) refs.push_back({item->WndType(), item->ObjID});
        return refs;
    }
    std::optional<TArchiveRow> Row(const TExportRef& ref, std::vector<std::string>& notes) const override {
        auto it = byId_.find(ref.id);
        // A reference matches only when both number and window type agree; otherwise there is no
        // row, and AllRows leaves that item out.
        if (it == byId_.end() || it->second->WndType() != ref.wndType) return std::nullopt;
        return BuildRow(*it->second, &notes);
    }

private:
    template <class T>
    void Keep(std::unique_ptr<T, sample::ItemDeleter> item) {
        // The index entry is made before release(), after which the pointer would be null. byId_
        // only borrows: items_ owns the objects, and they stay where they are when the vector
        // grows.
        byId_[item->ObjID] = item.get();
        items_.emplace_back(item.release());
    }
    std::vector<sample::ItemPtr> items_;
    std::unordered_map<std::uint32_t, const TItem*> byId_;
};

const MarketSource& Market() {
    static const MarketSource market;
    return market;
}

// A line of /proc/self/status in MB ("VmHWM:", the peak, or "VmRSS:").
double StatusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) / 1024;
    return 0;
}

// Makes the peak resident size start again from the present one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Counts user and system time of all the threads in this process, so work done off the main thread
// is included.
double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The fields utime..cstime of /proc/<pid>/stat (after the command's ")").
double StatCpuSeconds(const std::string& path, bool withChildren) {
    std::ifstream in(path);
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may itself hold blanks or parentheses, so the last ")" is the one that ends
    // it. A process that has gone leaves an empty text and counts as 0.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    // The text after ") " begins with field 3, hence the start of i. Fields 14 and 15 are the
    // process's own user and system ticks, 16 and 17 those of children it has waited for. At 100
    // ticks a second, 250 ticks become 2.5 s.
    for (int i = 3; fields >> field && i <= 17; ++i)
        if (i == 14 || i == 15 || (withChildren && (i == 16 || i == 17))) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The CPU time of the PostgreSQL server so far: the postmaster, the
// backends it has reaped and those still running.
double ServerCpuSeconds() {
    const testenv::PgTestServer* server = testenv::PgEnvironment::Server();
    if (!server || !server->Running()) return 0;
    const std::string pid = std::to_string(server->Pid());
    // A backend's time moves into the postmaster's child fields once it is reaped. Adding those
    // fields to the times of the children still listed keeps the total from dropping when a
    // connection ends.
    double seconds = StatCpuSeconds("/proc/" + pid + "/stat", true);
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    for (std::string child; children >> child;) seconds += StatCpuSeconds("/proc/" + child + "/stat", false);
    return seconds;
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

struct Timed {
    double seconds = 0;
    double cpuSeconds = 0;
    double serverCpuSeconds = 0;
    double buildMsPer1000 = 0;
    double longestSliceMs = 0;
    bool ok = false;
};

// Makes one export of the whole market into the archive. Passing the same archive again gives the
// rerun, which finds the rows of the first run in place.
Timed RunOnce(const dbtest::Archive& archive) {
    TExportRun run(Market(), {archive.Alias(), "TS", "RODIV"}, [] { return true; });
    // The spy must be connected before Start. wait() runs the event loop the export needs and
    // counts only a signal that arrives while it waits; after ten minutes without one, ok is
    // false.
    QSignalSpy done(&run, &TExportRun::Done);
    const double cpu = ProcessCpuSeconds(), serverCpu = ServerCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    run.Start();
    Timed t;
    t.ok = done.wait(600000);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    t.cpuSeconds = ProcessCpuSeconds() - cpu;
    // The backend of the run's connection has ended; let the server reap it.
    QTest::qWait(200);
    t.serverCpuSeconds = ServerCpuSeconds() - serverCpu;
    // 200 000 items make the divisor 200, so 900 ms of building is reported as 4.5 ms per 1 000.
    t.buildMsPer1000 = run.BuildMs() / ((Orders + Deals) / 1000.0);
    t.longestSliceMs = run.LongestSliceMs();
    return t;
}

// A new empty archive, the load average noted; none (the benchmark skipped)
// when it cannot be made.
std::unique_ptr<dbtest::Archive> FreshArchive(benchmark::State& state, dbtest::Engine engine) {
    auto archive = std::make_unique<dbtest::Archive>(engine);
    if (!archive->Ok()) {
        state.SkipWithError("no archive");
        return nullptr;
    }
    state.counters["load_avg"] = LoadAverage();
    return archive;
}

void Export(benchmark::State& state, dbtest::Engine engine) {
    // Builds the items before the loop, so that their cost falls neither into the first
    // iteration's time nor into its memory growth.
    Market();
    testenv::FakeMessageBoxes boxes;
    testenv::FakeSystemLog log;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<dbtest::Archive> fresh = FreshArchive(state, engine);
        if (!fresh) return;
        const dbtest::Archive& archive = *fresh;
        // The peak is reset after the market and the archive exist, and the resident size read
        // next is the baseline. With 300 MB here and a later peak of 420 MB, peak_growth_mb is
        // 120.
        ResetPeak();
        const double before = StatusMb("VmRSS:");
        state.ResumeTiming();
        const Timed full = RunOnce(archive);
        const Timed again = RunOnce(archive);
        state.counters["full_s"] = full.seconds;
        state.counters["full_cpu_s"] = full.cpuSeconds;
        state.counters["rerun_s"] = again.seconds;
        state.counters["rerun_cpu_s"] = again.cpuSeconds;
        if (engine == dbtest::Engine::PostgreSQL) {
            state.counters["full_server_cpu_s"] = full.serverCpuSeconds;
            state.counters["rerun_server_cpu_s"] = again.serverCpuSeconds;
        }
        // The worse of the two runs is reported, so a slow rerun is not hidden by a quick first
        // run.
        state.counters["ui_ms_per_1000"] = std::max(full.buildMsPer1000, again.buildMsPer1000);
        state.counters["longest_slice_ms"] = std::max(full.longestSliceMs, again.longestSliceMs);
        state.counters["peak_growth_mb"] = StatusMb("VmHWM:") - before;
        // Both runs must signal their end and together show at least four message boxes. The list
        // is cleared afterwards so that another iteration counts from zero.
        if (!full.ok || !again.ok || boxes.shown.size() < 4) state.SkipWithError("the export did not end");
        boxes.shown.clear();
    }
}
// The rows of every pass, built once.
struct PassRows {
    const TPass* pass;
    std::vector<TArchiveRow> rows;
};

const std::vector<PassRows>& AllRows() {
    // Both engines' reference loads share these rows, and the text they hold stays valid until the
    // program ends, which SqlitePrepared relies on when it binds without copying.
    static const std::vector<PassRows> all = [] {
        std::vector<PassRows> out;
        std::vector<std::string> notes;
        for (const TPass& pass : Passes()) {
            PassRows p{&pass, {}};
            for (const TExportRef& ref : Market().Candidates(pass))
                if (auto row = Market().Row(ref, notes)) p.rows.push_back(std::move(*row));
            out.push_back(std::move(p));
        }
        return out;
    }();
    return all;
}

// Gives the names in table order, as "a, b, c". Both loaders write values by position, so
// values[c] of a row has to belong to columns[c].
std::string ColumnList(const TArchiveTable& table) {
    std::string names;
    for (const TColumn& c : table.columns) names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

// Every row by one prepared statement a table, in one transaction; false
// with the engine's text when a step fails.
bool SqlitePrepared(const std::string& file, std::string& error) {
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, not a new empty database. A failed open
    // can still yield a handle, which carries the error text and must be closed.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : "sqlite3_open_v2";
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const PassRows& p : AllRows()) {
        if (!ok || p.rows.empty()) continue;
        const TArchiveTable& table = *p.pass->table;
        std::string text = "INSERT INTO " + std::string(table.name) + " (" + ColumnList(table) + ") VALUES (";
        // Writes one placeholder a column: three columns give "?,?,?".
        for (std::size_t c = 0; c < table.columns.size(); ++c) text += c ? ",?" : "?";
        text += ")";
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) == SQLITE_OK;
        for (std::size_t r = 0; ok && r < p.rows.size(); ++r) {
            const std::vector<TValue>& values = p.rows[r].values;
            for (std::size_t c = 0; c < values.size(); ++c) {
                // SQLite numbers parameters from 1, the values here from 0.
                const int at = static_cast<int>(c) + 1;
                const TValue& v = values[c];
                switch (v.kind) {
                case TValue::Null: sqlite3_bind_null(st, at); break;
                case TValue::Int: sqlite3_bind_int64(st, at, v.number); break;
                // Fixed-point values are held as text, so they are converted for binding: "101.5"
                // becomes 101.5.
                case TValue::Fix: sqlite3_bind_double(st, at, std::stod(v.text)); break;
                case TValue::Text:
                    // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the text
                    // must outlive the step.
                    sqlite3_bind_text(st, at, v.text.data(), static_cast<int>(v.text.size()), SQLITE_STATIC);
                    break;
                }
            }
            // The reset readies the statement for the next row but keeps its bindings. Each column
            // must therefore be bound again, nulls included, or the previous row's value would be
            // inserted.
            ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    // After a failure there is no COMMIT, and closing the connection rolls the open transaction
    // back. The error text must be read before that close.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return ok;
}

// Every row by COPY FROM STDIN a table; false with the server's text.
bool PostgresCopy(const std::string& database, std::string& error) {
    const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(testenv::PgEnvironment::Server()->Port()) +
                                 " dbname=" + database + " user=" + testenv::PgTestServer::User;
    PGconn* conn = PQconnectdb(conninfo.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    std::string buffer;
    for (const PassRows& p : AllRows()) {
        if (!ok || p.rows.empty()) continue;
        const TArchiveTable& table = *p.pass->table;
        const std::string copy = "COPY RODIV." + std::string(table.name) + " (" + ColumnList(table) + ") FROM STDIN";
        PGresult* started = PQexec(conn, copy.c_str());
        ok = PQresultStatus(started) == PGRES_COPY_IN;
        PQclear(started);
        for (std::size_t r = 0; ok && r < p.rows.size(); ++r) {
            const std::vector<TValue>& values = p.rows[r].values;
            for (std::size_t c = 0; c < values.size(); ++c) {
                if (c) buffer += '\t';
                TArchiveDb::AddCopyValue(buffer, values[c]);
            }
            buffer += '\n';
            // Rows are gathered into pieces of about 256 KB to save calls. The last row forces a
            // send whatever the size, so the buffer is empty when the next table starts.
            if (buffer.size() >= 256 * 1024 || r + 1 == p.rows.size()) {
                ok = PQputCopyData(conn, buffer.data(), static_cast<int>(buffer.size())) == 1;
                buffer.clear();
            }
        }
        // A message in place of null makes the server abandon this COPY, so a table whose sending
        // broke off is not kept in part.
        if (PQputCopyEnd(conn, ok ? nullptr : "failed") != 1) ok = false;
        // Rows the server rejects show up only in these results. They must be read until null, or
        // the connection would not accept the next table's command.
        while (PGresult* result = PQgetResult(conn)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK) ok = false;
            PQclear(result);
        }
    }
    if (!ok) error = PQerrorMessage(conn);
    PQfinish(conn);
    return ok;
}

void Reference(benchmark::State& state, dbtest::Engine engine) {
    // Converts the items to rows ahead of the loop, so that only the loading is timed.
    AllRows();
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<dbtest::Archive> archive = FreshArchive(state, engine);
        if (!archive) return;
        const double cpu = ProcessCpuSeconds(), serverCpu = ServerCpuSeconds();
        std::string error;
        state.ResumeTiming();
        const bool ok = engine == dbtest::Engine::SQLite ? SqlitePrepared(archive->Alias().folder + "RODIV.db", error)
                                                         : PostgresCopy(archive->DatabaseName(), error);
        state.PauseTiming();
        state.counters["cpu_s"] = ProcessCpuSeconds() - cpu;
        if (engine == dbtest::Engine::PostgreSQL) {
            // Gives the server time to end and reap the load's backend before its CPU time is
            // read; the clock is stopped meanwhile.
            QTest::qWait(200);
            state.counters["server_cpu_s"] = ServerCpuSeconds() - serverCpu;
        }
        if (!ok) state.SkipWithError(error.c_str());
        state.ResumeTiming();
    }
}

// The counters are assigned, not summed, so a second iteration would overwrite the first one's
// figures. Real time is used because much of the work may be waiting, or run in the server's
// process, which this thread's CPU time would not show.
BENCHMARK_CAPTURE(Export, SQLite, dbtest::Engine::SQLite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(Reference, SQLitePrepared, dbtest::Engine::SQLite)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Export, PostgreSQL, dbtest::Engine::PostgreSQL)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Reference, PostgreSQLCopy, dbtest::Engine::PostgreSQL)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

// Initialize takes the benchmark's own flags out of argv, so what is left is refused before a
// server is started. The application object must exist before the benchmarks, since the export and
// the waits run on its event loop, and the server stays up until the last of them is done.
int main(int argc, char** argv) {
    testenv::RuntimeDir runtime;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    testenv::PgEnvironment pg;
    pg.SetUp();
    benchmark::RunSpecifiedBenchmarks();
    pg.TearDown();
    benchmark::Shutdown();
    return 0;
}
