#pragma once
// TDirQuotDlg: the direct quotes dialog's form, a grid of one row per
// instrument of a sector over its model (TDirQuotDlgModel). Enter in the
// grid commits the cell and moves on to the next; it never presses OK,
// while an editor is open or not. One form for the run.
#include <deque>
#include <memory>

#include "orders/model/DirQuotDlgModel.h"
#include "ui/Dlg.h"
#include "ui/QtControls.h"

class QTableWidget;
class TQuoteGrid;

class TDirQuotDlg final : public TDlg, public IDirQuotDlgView {
    Q_OBJECT
public:
    TDirQuotDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent = nullptr);
    ~TDirQuotDlg() override;

    TDirQuotDlgModel& Model() { return *model_; }
    QTableWidget& Grid();

    // IDirQuotDlgView
    int Exec() override;
    void SelectCell(int row, int column) override;
    //! The model's grid into the table, and back.
    void ShowGrid();
    void ReadGrid();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    //! The cell after the current one: the next editable column, then the
    //! next row's first.
    void NextCell();

    std::unique_ptr<TDirQuotDlgModel> model_;
    TQuoteGrid* grid_ = nullptr;
    std::deque<QtEditCtl> edits_;
    std::deque<QtCheckCtl> checks_;
};
