#include "dbexport/ExportRun.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "core/ApplicationTitle.h"
#include "core/Common.h"
#include "core/Str.h"
#include "dbexport/ArchiveDb.h"

namespace dbexport {

TExportRun::TExportRun(const IExportSource& source, TExportParams params, std::function<bool()> stillOn)
    : source_(source), params_(std::move(params)), stillOn_(std::move(stillOn)) {}

TExportRun::~TExportRun() { Stop(); }

void TExportRun::Start() {
    // The rows are built once the database is open: a run that cannot
    // begin shows only why, never a summary of nothing.
    stage_ = Stage::Opening;
    writer_ = std::thread([this, params = params_] { Work(params); });
}

void TExportRun::Stop() {
    if (stage_ != Stage::Over && stage_ != Stage::Idle)
        Log(Lang("Экспорт в БД прерван", "Database export stopped"));
    stage_ = Stage::Over;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

// ---- the writer thread

void TExportRun::Work(const TExportParams& params) {
    std::unique_ptr<TArchiveDb> db;
    try {
        db = std::make_unique<TArchiveDb>(params.alias, params.mainSchema, params.archiveSchema);
    } catch (const std::exception& e) {
        Post({-1, {}, {}, e.what()});
        return;
    }
    Post({-1, {}, {}, {}});
    for (;;) {
        Chunk chunk;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || closing_ || !queue_.empty(); });
            if (stopping_ || queue_.empty()) break;
            chunk = std::move(queue_.front());
            queue_.pop_front();
        }
        Result result;
        result.pass = chunk.pass;
        try {
            const TPass& pass = Passes()[static_cast<std::size_t>(chunk.pass)];
            result.counts = WriteChunk(*db, pass, chunk.rows, result.log);
            // A pass ends by naming its table's one-byte columns, so that a
            // table the archive lacks ends the export even when the pass had
            // nothing to write to it.
            if (chunk.last) db->Touch(*pass.table);
        } catch (const std::exception& e) {
            result.error = e.what();
            Post(std::move(result));
            break;
        }
        Post(std::move(result));
    }
}

void TExportRun::Post(Result result) {
    QMetaObject::invokeMethod(
        this, [this, result = std::move(result)] { OnResult(result); }, Qt::QueuedConnection);
}

// ---- the user-interface thread

void TExportRun::BeginPass(int pass) {
    pass_ = pass;
    QElapsedTimer timer;
    timer.start();
    candidates_ = source_.Candidates(Passes()[static_cast<std::size_t>(pass)]);
    Took(timer);
    next_ = 0;
    chunk_ = {pass, {}, false};
    stage_ = Stage::Building;
    QTimer::singleShot(0, this, &TExportRun::Slice);
}

void TExportRun::Slice() {
    if (stage_ != Stage::Building) return;
    if (!stillOn_()) {
        Stop();
        Q_EMIT Done();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    std::vector<std::string> notes;
    // The chunk's items are counted by the candidates it took, gone ones included.
    const std::size_t end = std::min(candidates_.size(), (next_ / ChunkItems + 1) * ChunkItems);
    while (next_ < end) {
        if (auto row = source_.Row(candidates_[next_], notes)) chunk_.rows.push_back(std::move(*row));
        ++next_;
        if ((next_ & 63) == 0 && timer.elapsed() >= SliceMs) break;
    }
    Took(timer);
    for (const std::string& note : notes) Log(note);
    if (next_ < end) {
        QTimer::singleShot(0, this, &TExportRun::Slice);
        return;
    }
    chunkReady_ = true;
    chunk_.last = next_ == candidates_.size();
    // While the writer has a chunk, the next one waits here, built: the rows
    // of two chunks at most are held (the rows are built faster than they
    // are written, so the writer never waits for them).
    if (inFlight_ >= 1) {
        stage_ = Stage::Waiting;
        return;
    }
    Send();
    Continue();
}

void TExportRun::Took(const QElapsedTimer& timer) {
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    longestSliceMs_ = std::max(longestSliceMs_, ms);
    buildMs_ += ms;
}

void TExportRun::Send() {
    chunkReady_ = false;
    if (chunk_.rows.empty() && !chunk_.last) return;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(chunk_));
    }
    wake_.notify_one();
    ++inFlight_;
    chunk_ = {pass_, {}, false};
}

void TExportRun::Continue() {
    stage_ = Stage::Building;
    if (next_ < candidates_.size()) {
        QTimer::singleShot(0, this, &TExportRun::Slice);
        return;
    }
    if (pass_ + 1 != OrderPassCount && pass_ + 1 != PassCount) {
        BeginPass(pass_ + 1);
        return;
    }
    // The last pass of a box: its box once every chunk is written.
    stage_ = Stage::Waiting;
    if (inFlight_ > 0) return;
    stage_ = Stage::Box;
    if (!stillOn_()) {
        Stop();
        Q_EMIT Done();
        return;
    }
    const bool orders = pass_ < OrderPassCount;
    QPointer<TExportRun> self(this);
    MsgBox(SummaryText(orders, counts_), {}, MB_OK);
    if (!self || stage_ == Stage::Over) return;
    if (orders)
        BeginPass(OrderPassCount);
    else
        Finish();
}

void TExportRun::OnResult(const Result& result) {
    if (result.pass >= 0) --inFlight_;
    if (stage_ == Stage::Over) return;
    if (!result.error.empty()) {
        Fail(result.error);
        return;
    }
    if (result.pass < 0) {
        // The database is open.
        BeginPass(0);
        return;
    }
    counts_[static_cast<std::size_t>(result.pass)] += result.counts;
    for (const std::string& line : result.log) Log(line);
    if (stage_ != Stage::Waiting) return;
    if (chunkReady_) Send();
    Continue();
}

void TExportRun::Fail(const std::string& error) {
    stage_ = Stage::Over;
    Stop();
    // A failure outside an item's own handling ends the run and is told as
    // the framework tells an error that escapes a command: the line in the
    // system log, and the platform's box with the error's words alone under
    // the application's title.
    QPointer<TExportRun> self(this);
    WriteLog(error);
    AppMsgBox(error, ApplicationTitle, MB_ICONERROR);
    if (self) Q_EMIT Done();
}

void TExportRun::Finish() {
    stage_ = Stage::Over;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
    if (logLines_ > MaxLogLines)
        WriteLog(Lang("Экспорт в БД: ещё ", "Database export: ") + std::to_string(logLines_ - MaxLogLines) +
                 Lang(" строк не записано в журнал", " more lines not logged"));
    Q_EMIT Done();
}

void TExportRun::Log(const std::string& line) {
    if (++logLines_ <= MaxLogLines) WriteLog(Lang("Экспорт в БД: ", "Database export: ") + line);
}

}  // namespace dbexport
