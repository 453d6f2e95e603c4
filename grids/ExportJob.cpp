/*
 * Carries one grid export from the chosen file name to the finished file, and gives the window the
 * methods that feed it. Start picks the source by filter and window type: text exports and
 * position-account spreadsheets are collected item by item in Step, while the other cases take the
 * grid's table at once. Both ways meet in Write, whose worker posts the outcome back to Report
 * through the application's event loop. The job belongs to the application object and ends itself:
 * Fail and Report show a message, emit Done and call deleteLater.
 */
#include "grids/ExportJob.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QThreadPool>
#include <QTimer>

#include "core/Column.h"
#include "core/Common.h"
#include "core/Item.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "grids/ChildWin.h"
#include "grids/GridModel.h"

namespace {

std::string FailureText(const std::string& file, const std::string& why) {
    return Lang("Ошибка записи файла ", "Cannot write the file ") + file + ": " + why;
}

// A code whose title lookup throws is headed by its number, so code 229 gives "229" and the export
// goes on.
std::string TitleOf(int code) {
    try {
        return ColumnTitle(code);
    } catch (...) {
        return std::to_string(code);
    }
}

}  // namespace

// The parent is the application, not the window, so the job outlives a window that closes; window_
// then turns null by itself.
TExportJob::TExportJob(TMDIChild& window, std::string fileName, int filter)
    : QObject(QCoreApplication::instance()), window_(&window), file_(std::move(fileName)), filter_(filter) {}

void TExportJob::Start() {
    TMDIChild& w = *window_;
    wndType_ = w.WndType();
    ctx_ = w.Model()->Context();
    ctx_.instrumentNames = nullptr;
    if (filter_ == efText) {
        // Every column of the list in its default order, hidden ones too.
        columns_ = w.GetColList();
        // A stable sort, so columns with an equal Index keep the order the list gave them. The
        // titles below and the fields in Step both follow this order.
        std::stable_sort(columns_.begin(), columns_.end(),
                         [](const TColInfo& a, const TColInfo& b) { return a.Index < b.Index; });
        for (const TColInfo& c : columns_) text_.titles.push_back(TitleOf(c.ColId));
        // Numbers are kept rather than pointers, because an item may disappear while the event
        // loop runs between slices.
        ids_ = w.ItemIds();
    } else if (wndType_ == wtPosAccounts && filter_ == efSpreadsheet) {
        // Position accounts to a spreadsheet: every item, with the cells as
        // the window shows them. Their web page is the grid, as elsewhere.
        scratch_ = true;
        columns_ = w.GetColList();
        // The context is taken again because instrumentNames was cleared above; without it the
        // cells of code 9 would be empty for securities.
        ctx_ = w.Model()->Context();
        ids_ = w.ItemIds();
        // Step fills no row numbers on this path, so the number column is left out.
        table_.rowNumbers = false;
        // The first item stands for all: a column it lacks gets an empty title. With no items, or
        // the first one not found, each column keeps its title.
        const TItem* first = ids_.empty() ? nullptr : FindItem(wndType_, ids_.front());
        for (const TColInfo& c : columns_)
            table_.header.push_back(!first || first->FindCol(c.ColId) ? TitleOf(c.ColId) : std::string());
    } else {
        // What the grid holds: one page, taken at once.
        table_ = w.GridTable();
        // The table is complete here, so Write does not look at the window, and closing it from
        // now on does not stop the export.
        QTimer::singleShot(0, this, &TExportJob::Write);
        return;
    }
    QTimer::singleShot(0, this, &TExportJob::Step);
}

// Handles one slice, going on from next_, and queues itself again until the numbers run out. An
// empty list goes straight on to Write and gives a file with just the header.
void TExportJob::Step() {
    if (!window_) {
        Fail(Lang("Экспорт прерван: окно закрыто", "The export stopped: the window was closed"));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const TWndInfo* list = TableWndInfo(wndType_, false);
    while (next_ < ids_.size()) {
        // A number whose item is no longer found is passed over without leaving a row.
        const TItem* item = list ? list->FindById(ids_[next_]) : nullptr;
        ++next_;
        if (item) {
            if (scratch_) {
                std::vector<TTableCell> row;
                // A missing column gives an empty cell here, where CellText alone would answer
                // "-". The cell is still added, so each row stays as wide as the header.
                for (const TColInfo& c : columns_)
                    row.push_back({item->FindCol(c.ColId) ? CellText(ctx_, *item, c.ColId, CellUse::Export) : std::string(),
                                   CellAlign(*item, c.ColId)});
                table_.rows.push_back(std::move(row));
            } else {
                std::vector<std::string> fields;
                fields.reserve(columns_.size());
                for (const TColInfo& c : columns_) fields.push_back(ExportFieldText(*item, c.ColId));
                text_.rows.push_back(std::move(fields));
            }
        }
        // The clock is read only after every 16th number, so a slice covers at least 16 of them
        // unless the list ends. With 40 slow items the slices are 16, 16 and 8.
        if ((next_ & 15) == 0 && clock.elapsed() >= SliceMs) break;
    }
    longestSliceMs_ = std::max(longestSliceMs_, clock.nsecsElapsed() / 1e6);
    if (next_ < ids_.size()) {
        QTimer::singleShot(0, this, &TExportJob::Step);
        return;
    }
    Write();
}

void TExportJob::Write() {
    // Made on the user-interface thread and tested there again in the queued call; the worker just
    // carries it along.
    QPointer<TExportJob> self(this);
    const int filter = filter_;
    const std::string file = file_;
    // The texts are moved out of the job, so Write can run only once per job.
    const bool scratch = scratch_;
    // The worker gets its own copies: nothing of the window reaches it.
    QThreadPool::globalInstance()->start([self, filter, file, scratch, text = std::move(text_), table = std::move(table_)] {
        std::string bytes;
        if (filter == efText)
            bytes = TextExportBytes(text);
        else if (filter == efSpreadsheet || scratch)
            bytes = SpreadsheetBytes(table);
        else
            bytes = WebPageBytes(table);
        std::string error;
        const bool ok = WriteExportFile(file, bytes, &error);
        // Posted to the application object, which lives on the user-interface thread and does not
        // depend on the job still being there.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, ok, error] {
            if (self) self->Report(ok, error);
        }, Qt::QueuedConnection);
    });
}

void TExportJob::Fail(const std::string& error) {
    MsgBox(error, "", MB_OK | MB_ICONERROR);
    Q_EMIT Done(false, QString::fromStdString(error));
    deleteLater();
}

// On success the text stays empty, and both signals carry that empty string; on failure they carry
// the same text as the message box.
void TExportJob::Report(bool ok, const std::string& error) {
    const std::string text = ok ? std::string() : FailureText(file_, error);
    // The export runs behind the user's back: its end is told either way.
    if (ok)
        MsgBox(Lang("Экспорт закончен, файл записан: ", "The export is over, the file is written: ") + file_, "",
               MB_OK | MB_ICONINFORMATION);
    else
        MsgBox(text, "", MB_OK | MB_ICONERROR);
    // The window may have closed while the worker was writing; the file is finished all the same
    // and Done is still emitted.
    if (window_) Q_EMIT window_->ExportFinished(ok, QString::fromStdString(text));
    Q_EMIT Done(ok, QString::fromStdString(text));
    deleteLater();
}

// ---------------------------------------------------------------- the window's side

std::vector<uint32_t> TMDIChild::ItemIds() const {
    // Rows without an item add nothing, so the result can be shorter than ItemCount.
    std::vector<uint32_t> ids;
    const int count = ItemCount();
    ids.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        if (const TItem* item = ItemAt(i)) ids.push_back(item->ObjID);
    return ids;
}

TTableExport TMDIChild::GridTable() const {
    TTableExport table;
    const QHeaderView* header = grid_->horizontalHeader();
    std::vector<int> shown;
    for (int p = 0; p < header->count(); ++p) {
        // p is the position on the screen, logical the model's column. With columns shown in the
        // order 2, 0, 1 and column 0 hidden, shown becomes 2, 1.
        const int logical = header->logicalIndex(p);
        if (!header->isSectionHidden(logical)) shown.push_back(logical);
    }
    for (int logical : shown) table.header.push_back(model_->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    for (int row = 0; row < model_->RowCountOfItems(); ++row) {
        const TItem* item = model_->LiveItem(row);
        // Skipped before its number is added, because TableHtml pairs numbers and rows by index.
        if (!item) continue;
        table.numbers.push_back(model_->headerData(row, Qt::Vertical, Qt::DisplayRole).toString().toStdString());
        std::vector<TTableCell> cells;
        for (int logical : shown) {
            const int code = model_->Columns()[size_t(logical)].ColId;
            cells.push_back({model_->index(row, logical).data().toString().toStdString(), CellAlign(*item, code)});
        }
        table.rows.push_back(std::move(cells));
    }
    return table;
}

void TMDIChild::ExportToFile(const std::string& fileName, int filter) {
    // The fourth filter writes nothing, and an existing file stays as it is.
    if (filter < efText || filter > efWebPage || fileName.empty()) return;
    // Nothing is kept here: the job deletes itself once it has reported.
    auto* job = new TExportJob(*this, fileName, filter);
    job->Start();
}

void TMDIChild::ExportToFile() {
    const QPointer<TMDIChild> self(this);
    QFileDialog dialog(this, QString::fromUtf8(Str(136).c_str()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = {"Text files (*.txt)", "Excell files (*.xls)", "Internet File (*.htm)", "All files (*)"};
    // Matches filters entry by entry; the two lists must keep the same order.
    const QStringList suffixes = {"txt", "xls", "htm", ""};
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffixes.front());
    // A name typed without an extension takes the one of the type chosen:
    // a spreadsheet is never saved as "name.txt".
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, suffixes](const QString& chosen) {
        dialog.setDefaultSuffix(suffixes.value(filters.indexOf(chosen)));
    });
    if (dialog.exec() != QDialog::Accepted || !self || dialog.selectedFiles().isEmpty()) return;
    // The list counts from 0 and TExportFilter from 1: "Internet File (*.htm)" at index 2 becomes
    // 3, efWebPage. A filter not found gives 0, which the other ExportToFile turns away.
    const int filter = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (filter == efNothing) {
        MsgBox(Lang("Тип файла не выбран: файл не записан.", "No file type was chosen: no file is written."), "",
               MB_OK | MB_ICONWARNING);
        return;
    }
    ExportToFile(dialog.selectedFiles().front().toStdString(), filter);
}
