// A writer of the export that can be killed in the middle of a chunk: it
// writes limit orders in chunks of the export's size into an archive and,
// when told to, stops once the rows of one chunk are inserted but not yet
// committed, says so on its output ("READY") and waits to be killed.
//
//   dbexport_crash_helper sqlite <folder> <orders> [<stop at chunk>]
//   dbexport_crash_helper pg <port> <database> <user> <orders> [<stop at chunk>]
//
// At the end it prints "DONE <loaded> <present>".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QCoreApplication>

#include "dbexport/ArchiveDb.h"
#include "dbexport/ExportRun.h"
#include "dbexport/model/ArchiveRows.h"
#include "market/Orders.h"

namespace {

using namespace dbexport;

// The archive, with a stop before the commit of one chunk.
class StoppingDb : public IArchiveDb {
public:
    StoppingDb(IArchiveDb& db, int stopAt) : db_(db), stopAt_(stopAt) {}
    void Begin() override { db_.Begin(); }
    void Commit() override {
        if (++commits_ == stopAt_) {
            std::printf("READY\n");
            std::fflush(stdout);
            for (;;) ::pause();
        }
        db_.Commit();
    }
    void Rollback() noexcept override { db_.Rollback(); }
    void Present(TSchema schema, const char* table, const char* key, std::span<const std::int64_t> keys,
                 std::unordered_set<std::int64_t>& found) override {
        db_.Present(schema, table, key, keys, found);
    }
    void Insert(const TArchiveTable& table, std::span<const TArchiveRow* const> rows,
                std::vector<std::uint32_t>& inserted, TOnConflict conflicts) override {
        db_.Insert(table, rows, inserted, conflicts);
    }
    void Touch(const TArchiveTable& table) override { db_.Touch(table); }

private:
    IArchiveDb& db_;
    int stopAt_;
    int commits_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string engine = argc > 1 ? argv[1] : "";
    TDbAlias alias;
    alias.name = "CRASH";
    int at = 2;
    if (engine == "sqlite" && argc >= 4) {
        alias.folder = argv[at++];
    } else if (engine == "pg" && argc >= 6) {
        alias.postgres = true;
        alias.host = "127.0.0.1";
        alias.port = std::atoi(argv[at++]);
        alias.database = argv[at++];
        alias.user = argv[at++];
    } else {
        std::fprintf(stderr, "usage: %s sqlite <folder> <orders> [<stop>] | pg <port> <db> <user> <orders> [<stop>]\n",
                     argv[0]);
        return 2;
    }
    const int orders = std::atoi(argv[at++]);
    const int stopAt = at < argc ? std::atoi(argv[at]) : 0;
    try {
        TArchiveDb archive(alias, "TS", "RODIV");
        StoppingDb db(archive, stopAt);
        const TPass& pass = PassOf(TPassKind::LimitOrders);
        TPassCounts counts;
        std::vector<std::string> log;
        std::unique_ptr<TLimOrder> order(new TLimOrder(static_cast<TOpList*>(nullptr)));
        order->GID = 12;
        for (int from = 1; from <= orders; from += static_cast<int>(TExportRun::ChunkItems)) {
            std::vector<TArchiveRow> rows;
            for (int i = from; i < from + static_cast<int>(TExportRun::ChunkItems) && i <= orders; ++i) {
                order->ObjID = static_cast<std::uint32_t>(i);
                order->Number = static_cast<std::uint32_t>(i);
                order->Price = i / 100.0;
                rows.push_back(*BuildRow(*order));
            }
            counts += WriteChunk(db, pass, rows, log);
        }
        std::printf("DONE %d %d\n", counts.loaded, counts.present);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
