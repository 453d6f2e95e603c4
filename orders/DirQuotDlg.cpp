/*
 * Lets the user type quotes for many instruments in one table and carries the text between that
 * table and the model's grid of strings. Exec copies the model's grid in, runs the form and copies
 * the cells back, whatever button closed it. Row 0 of the model's grid holds the headings, so
 * model row r is table row r - 1 throughout. The model also works on single-value controls, which
 * exist here as hidden edits and check boxes.
 */
#include "orders/DirQuotDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "orders/HelpTopics.h"
#include "ui/FormLooks.h"
#include "ui/Help.h"
#include "ui/QtText.h"

//! The grid, telling whether a cell's editor is open.
class TQuoteGrid final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // The view's state is protected in Qt, so only a subclass can report it.
    bool Editing() const { return state() == EditingState; }
};

TDirQuotDlg::TDirQuotDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("DirQuotDlg");
    setWindowTitle("Прямые котировки");
    auto* outer = new QVBoxLayout(this);
    auto* headings = new QHBoxLayout;
    // The spacings stand for the first and last columns, about 102 and 55 wide, so that each
    // heading is centred over its own pair of columns.
    headings->addSpacing(100);
    for (const auto& [name, text] : {std::pair{"Label1", "Покупка"}, std::pair{"Label2", "Продажа"}}) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        headings->addWidget(label, 1);
    }
    headings->addSpacing(50);
    outer->addLayout(headings);
    grid_ = new TQuoteGrid(this);
    grid_->setObjectName("StringGrid1");
    grid_->setColumnCount(TDirQuotDlgModel::colCount);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(22);
    // One width per column: a new column needs an entry here, or the loop below reads past the
    // array.
    const int widths[] = {94, 63, 126, 64, 126, 47};
    for (int i = 0; i < TDirQuotDlgModel::colCount; ++i) grid_->setColumnWidth(i, widths[i] + 8);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setMinimumSize(600, 200);
    outer->addWidget(grid_);

    TDirQuotDlgBinding c;
    // Makes an unseen edit and returns a pointer to its adapter in edits_. The container must stay
    // a deque: adding at its end leaves earlier elements in place, while a vector could move them
    // and break the pointers already in the binding.
    auto hidden = [&](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->hide();
        return &edits_.emplace_back(edit);
    };
    c.BuyPrice = hidden("BuyPrice");
    c.SellPrice = hidden("SellPrice");
    c.BuyQty = hidden("BuyQty");
    c.SellQty = hidden("SellQty");
    c.Note = hidden("Note");
    auto* dirSav = new QCheckBox("Сохранение", this);
    dirSav->setObjectName("DirSav");
    c.DirSav = &checks_.emplace_back(dirSav);
    auto* active = new QCheckBox("Active", this);
    active->setObjectName("Active");
    active->hide();
    c.Active = &checks_.emplace_back(active);

    QHBoxLayout* buttons = ButtonRow({{"Button1", "OK", 1}, {"Button2", "Cancel", 2}, {"Button3", "Help", 0}});
    // Help has result 0 and gets its action here.
    HelpButton(*findChild<QPushButton*>("Button3", Qt::FindDirectChildrenOnly), DirectHelp);
    buttons->insertWidget(0, dirSav);
    outer->addLayout(buttons);

    // The model comes last, when every pointer in the binding is set.
    model_ = std::make_unique<TDirQuotDlgModel>(c, host, busy);
    model_->SetView(this);
}

TDirQuotDlg::~TDirQuotDlg() = default;

QTableWidget& TDirQuotDlg::Grid() { return *grid_; }

// The model's grid must have at least its heading row, since front() is read unchecked.
void TDirQuotDlg::ShowGrid() {
    ApplyFormState(*this, model_->State());
    const auto& rows = model_->Grid();
    QStringList headings;
    for (const std::string& h : rows.front()) headings << Q(h);
    grid_->setHorizontalHeaderLabels(headings);
    // Headings are not counted: a grid of 4 rows makes 3 table rows.
    grid_->setRowCount(static_cast<int>(rows.size()) - 1);
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (int col = 0; col < TDirQuotDlgModel::colCount; ++col) {
            auto* item = new QTableWidgetItem(Q(rows[r][static_cast<std::size_t>(col)]));
            // The instrument is the row's, not an input.
            if (col == TDirQuotDlgModel::colInstrument) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            else item->setTextAlignment(col == TDirQuotDlgModel::colNote ? Qt::AlignLeft | Qt::AlignVCenter
                                                                         : Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one it replaces, so repeated shows do not
            // pile up.
            grid_->setItem(static_cast<int>(r) - 1, col, item);
        }
    if (grid_->rowCount() > 0) grid_->setCurrentCell(0, TDirQuotDlgModel::colBuyPrice);
}

// Starts at column 1, so column 0 keeps the model's own text. A cell without an item is stored as
// empty, so the table must still match the model's rows, as ShowGrid left them.
void TDirQuotDlg::ReadGrid() {
    auto& rows = model_->Grid();
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (int col = 1; col < TDirQuotDlgModel::colCount; ++col) {
            const QTableWidgetItem* item = grid_->item(static_cast<int>(r) - 1, col);
            rows[r][static_cast<std::size_t>(col)] = item ? item->text().trimmed().toStdString() : std::string();
        }
}

int TDirQuotDlg::Exec() {
    // The grid shows what the model holds: the rows read, or what the user
    // typed before a check sent the form back.
    ShowGrid();
    const int result = exec();
    ReadGrid();
    return result;
}

// Takes the model's row number: row 1 selects the table's first row.
void TDirQuotDlg::SelectCell(int row, int column) {
    grid_->setCurrentCell(row - 1, column);
    grid_->setFocus();
}

void TDirQuotDlg::NextCell() {
    const int row = grid_->currentRow(), col = grid_->currentColumn();
    // With no current cell there is nowhere to move from. On the last cell of the last row neither
    // branch below applies and the selection stays.
    if (row < 0) return;
    if (col + 1 < TDirQuotDlgModel::colCount) grid_->setCurrentCell(row, std::max(col + 1, 1));
    else if (row + 1 < grid_->rowCount()) grid_->setCurrentCell(row + 1, TDirQuotDlgModel::colBuyPrice);
}

void TDirQuotDlg::keyPressEvent(QKeyEvent* event) {
    // Return and the keypad's Enter are different keys in Qt.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* focus = QApplication::focusWidget();
    // An open editor is a child of the grid, so the ancestor test covers focus inside a cell.
    // Enter elsewhere on the form goes on to TDlg.
    if (enter && (grid_->Editing() || (focus && (focus == grid_ || grid_->isAncestorOf(focus))))) {
        // The editor commits its cell itself (a queued call); the move to
        // the next cell follows it.
        event->accept();
        // A zero timer runs after the events already queued. Moving at once would leave the cell
        // before its text is committed.
        QTimer::singleShot(0, this, [this] { NextCell(); });
        return;
    }
    TDlg::keyPressEvent(event);
}
