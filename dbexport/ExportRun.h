#pragma once
// One run of the database export. The rows are built on the user-interface
// thread, which owns the items: each pass takes the numbers of its items,
// then builds their rows in slices of a few milliseconds from the event
// loop, every item looked up again by its number, so that the terminal
// stays live and keeps handling letters. A thread of the run's own (a Qt
// SQL connection works only in the thread that made it) opens the
// connection and writes the rows a chunk at a time, one transaction a
// chunk. The four order passes come first, then their box; the deal passes
// take their items only after the box has closed, then the deals' box. No
// transaction is open while a box waits.
//
// The passes begin once the database is open. A failure of the connection,
// a schema or a table ends the run with the database's text, and nothing
// else is shown. When the session ends (logout, another login) or the
// program does, the run stops after the chunk being written; what was
// committed stays, and the next run completes it.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QObject>

#include "dbexport/model/ArchiveWriter.h"
#include "dbexport/model/DbAlias.h"
#include "dbexport/model/ExportForm.h"
#include "dbexport/model/ExportSource.h"

namespace dbexport {

class TExportRun : public QObject {
    Q_OBJECT
public:
    //! A slice of the rows takes about this long at most.
    static constexpr int SliceMs = 8;
    //! Items a chunk (one transaction) holds.
    static constexpr std::size_t ChunkItems = 2500;
    //! Lines the run writes to the system log at most.
    static constexpr int MaxLogLines = 100;

    //! The run over the source's items; stillOn answers whether the session
    //! the run began in goes on.
    TExportRun(const IExportSource& source, TExportParams params, std::function<bool()> stillOn);
    //! Stops as Stop does.
    ~TExportRun() override;
    TExportRun(const TExportRun&) = delete;
    TExportRun& operator=(const TExportRun&) = delete;

    //! Opens the connection and starts the first pass.
    void Start();
    //! Ends the run after the chunk being written and waits for that.
    void Stop();

    //! The longest slice so far (ms), the taking of a pass's items among
    //! them, for the benchmarks.
    double LongestSliceMs() const { return longestSliceMs_; }
    //! The slices' time together (ms), for the benchmarks.
    double BuildMs() const { return buildMs_; }
    const std::array<TPassCounts, PassCount>& Counts() const { return counts_; }

Q_SIGNALS:
    //! The run has ended (both boxes shown, or a failure shown, or stopped).
    void Done();

private:
    struct Chunk {
        int pass = 0;
        std::vector<TArchiveRow> rows;
        bool last = false;  //!< the pass's last: its table is touched after it
    };
    struct Result {
        int pass = 0;  //!< -1: the opening of the database
        TPassCounts counts;
        std::vector<std::string> log;
        std::string error;  //!< the run ends with it
    };

    void Work(const TExportParams& params);
    void Post(Result result);
    void OnResult(const Result& result);
    void BeginPass(int pass);
    void Slice();
    //! Counts the time since the timer started as one slice.
    void Took(const QElapsedTimer& timer);
    void Send();
    void Continue();
    //! Ends the run, telling the error.
    void Fail(const std::string& error);
    void Finish();
    void Log(const std::string& line);

    const IExportSource& source_;
    TExportParams params_;
    std::function<bool()> stillOn_;

    // The user-interface side.
    enum class Stage { Idle, Opening, Building, Waiting, Box, Over } stage_ = Stage::Idle;
    int pass_ = 0;
    std::vector<TExportRef> candidates_;
    std::size_t next_ = 0;
    Chunk chunk_;           //!< being built
    bool chunkReady_ = false;
    int inFlight_ = 0;      //!< chunks given to the writer, not answered yet
    std::array<TPassCounts, PassCount> counts_{};
    int logLines_ = 0;
    double longestSliceMs_ = 0;
    double buildMs_ = 0;

    // Shared with the writer thread.
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Chunk> queue_;
    bool closing_ = false;  //!< no more chunks; the writer ends when the queue is done
    bool stopping_ = false; //!< the writer ends after its current chunk
};

}  // namespace dbexport
