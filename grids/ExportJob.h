#pragma once
// The export of a grid window to a file. The texts are taken on the
// user-interface thread, which owns the items and their columns (a link
// column's text may resolve it anew): first the numbers of the window's
// items, then their texts in slices of a few milliseconds from the event
// loop, each item looked up again by its number, so that the window stays
// live meanwhile. A worker thread then only encodes the texts and writes
// the file (a temporary one, renamed). The result comes back to the
// user-interface thread; a failure is shown there. The window closing
// before the texts are taken ends the export with a message and no file.
#include <cstdint>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "grids/ColInfo.h"
#include "grids/GridCells.h"
#include "grids/GridExport.h"

class TMDIChild;

class TExportJob : public QObject {
    Q_OBJECT
public:
    //! A slice of the texts takes about this long at most.
    static constexpr int SliceMs = 8;

    TExportJob(TMDIChild& window, std::string fileName, int filter);
    //! Takes what it needs of the window and starts the slices.
    void Start();

    //! The longest slice so far (ms), for the benchmarks.
    double LongestSliceMs() const { return longestSliceMs_; }

Q_SIGNALS:
    //! The file is written (ok) or the export failed (error); then the job goes.
    void Done(bool ok, const QString& error);

private:
    void Step();
    void Write();
    void Report(bool ok, const std::string& error);
    void Fail(const std::string& error);

    QPointer<TMDIChild> window_;
    std::string file_;
    int filter_;
    int wndType_ = 0;
    TCellContext ctx_;
    //! The columns in their default order (text export) or as the list has them.
    TColList columns_;
    std::vector<uint32_t> ids_;
    size_t next_ = 0;
    bool scratch_ = false;
    TTextExport text_;
    TTableExport table_;
    double longestSliceMs_ = 0;
};
