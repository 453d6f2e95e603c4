#include "dbexport/model/ArchiveWriter.h"

namespace dbexport {
namespace {

// Inserts the rows neither schema held and answers how many went in.
std::int32_t InsertMissing(IArchiveDb& db, const TArchiveTable& table, const std::vector<const TArchiveRow*>& missing) {
    std::vector<std::uint32_t> inserted;
    db.Insert(table, missing, inserted, TOnConflict::Skip);
    if (inserted.size() == missing.size()) return static_cast<std::int32_t>(inserted.size());
    // A skipped row is held only when the archive has it by the pass's key
    // now (another exporter wrote it meanwhile, or it stood twice in the
    // rows). One that conflicted on anything else (an order's ID stored
    // under another serial number) is not stored: inserting it again
    // without skipping makes the database refuse it in its own words.
    std::vector<std::int64_t> keys;
    keys.reserve(missing.size());
    for (const TArchiveRow* r : missing) keys.push_back(r->archiveKey);
    std::unordered_set<std::int64_t> stored;
    db.Present(TSchema::Archive, table.name, table.key, keys, stored);
    std::vector<const TArchiveRow*> lost;
    for (const TArchiveRow* r : missing)
        if (!stored.count(r->archiveKey)) lost.push_back(r);
    if (!lost.empty()) db.Insert(table, lost, inserted, TOnConflict::Raise);
    return static_cast<std::int32_t>(inserted.size());
}

// Looks the rows up in both schemas and inserts those neither holds; the
// caller owns the transaction. Answers how many were inserted.
std::int32_t LoadRows(IArchiveDb& db, const TPass& pass, std::span<const TArchiveRow> rows) {
    const TArchiveTable& table = *pass.table;
    // The main schema files each kind in its own table: an active order is
    // looked up among the active ones only.
    std::unordered_set<std::int64_t> inMain[2], inArchive;
    std::vector<std::int64_t> keys;
    keys.reserve(rows.size());
    const auto held = [&](const TArchiveRow& r) {
        return inMain[r.type == pass.types[1] ? 1 : 0].count(r.mainKey) || inArchive.count(r.archiveKey);
    };
    for (int kind = 0; kind < 2; ++kind) {
        if (pass.types[kind] == 0) continue;
        keys.clear();
        for (const TArchiveRow& r : rows)
            if (r.type == pass.types[kind]) keys.push_back(r.mainKey);
        if (!keys.empty()) db.Present(TSchema::Main, pass.mainTables[kind], table.key, keys, inMain[kind]);
    }
    keys.clear();
    for (const TArchiveRow& r : rows)
        if (!held(r)) keys.push_back(r.archiveKey);
    if (!keys.empty()) db.Present(TSchema::Archive, table.name, table.key, keys, inArchive);
    std::vector<const TArchiveRow*> missing;
    for (const TArchiveRow& r : rows)
        if (!held(r)) missing.push_back(&r);
    if (missing.empty()) return 0;
    return InsertMissing(db, table, missing);
}

// Two rows of one chunk with the same key or the same ID: inserted
// together, the later one would decide how the earlier one counts.
bool SharesAKeyOrAnId(std::span<const TArchiveRow> rows) {
    std::unordered_set<std::int64_t> keys;
    std::unordered_set<std::uint32_t> ids;
    for (const TArchiveRow& r : rows)
        if (!keys.insert(r.archiveKey).second || !ids.insert(r.id).second) return true;
    return false;
}

}  // namespace

TPassCounts WriteChunk(IArchiveDb& db, const TPass& pass, std::span<const TArchiveRow> rows,
                       std::vector<std::string>& log) {
    TPassCounts counts;
    if (rows.empty()) return counts;
    // Rows that share a key or an ID go one at a time, in the list's order,
    // as each item is written after the one before it.
    if (!SharesAKeyOrAnId(rows)) try {
        db.Begin();
        counts.loaded = LoadRows(db, pass, rows);
        db.Commit();
        counts.present = static_cast<std::int32_t>(rows.size()) - counts.loaded;
        return counts;
    } catch (const TDbError& e) {
        db.Rollback();
        if (e.kind() != TDbError::Data) throw;
    }
    // Some row was refused, or rows share a key: each alone, so that only
    // the refused ones fail.
    counts = {};
    for (const TArchiveRow& row : rows) {
        try {
            db.Begin();
            const std::int32_t loaded = LoadRows(db, pass, std::span(&row, 1));
            db.Commit();
            (loaded ? counts.loaded : counts.present) += 1;
        } catch (const TDbError& e) {
            db.Rollback();
            if (e.kind() != TDbError::Data) throw;
            ++counts.failed;
            log.push_back(std::string(pass.table->name) + " ID " + std::to_string(row.id) + ": " + e.what());
        }
    }
    return counts;
}

}  // namespace dbexport
