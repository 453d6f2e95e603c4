/*
 * Runs small modal forms over a grid window's columns or a sheet name. The two column dialogs
 * share one path: Run makes the dialog and sets Window, Prepare fills the controls from the
 * window's column list, and after OK Apply edits a copy of the list and hands it back. The window
 * is then told of the change, its grid repainted and the column visibility applied. The sheet-name
 * form returns text instead and touches no window.
 */
#include "grids/ColumnDialogs.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/Column.h"
#include "core/Str.h"
#include "grids/ChildWin.h"
#include "ui/QtText.h"

namespace {

// Falls back to the bare code when ColumnTitle throws, so a column without a title cannot stop a
// dialog from opening.
QString TitleOf(int code) {
    try {
        return Q(ColumnTitle(code));
    } catch (...) {
        return QString::number(code);
    }
}

}  // namespace

// ---------------------------------------------------------------- columns

TColumnDlg::TColumnDlg(QWidget* parent) : TDlg(parent, Frame::Resizable) {
    setObjectName("ColumnDlg");
    auto* layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(Panel2);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->viewport()->installEventFilter(this);
    layout->addWidget(ScrollBox1);
    resize(260, 380);
}

int TColumnDlg::Prepare() {
    if (!Window) return mrAbort;
    list_ = Window->GetColList();
    if (list_.empty()) return mrAbort;
    // Boxes of an earlier Prepare must go before setWidget below, which deletes their old holder
    // and its children; deleting them after that would free them twice.
    for (QCheckBox* box : boxes_) delete box;
    boxes_.clear();
    auto* holder = new QWidget;
    // Box i sits at y = 10 + 20 * i, so ten columns need 220 pixels and the last box ends at 208.
    holder->setFixedSize(205, 20 + 20 * int(list_.size()));
    for (size_t i = 0; i < list_.size(); ++i) {
        auto* box = new QCheckBox(TitleOf(list_[i].ColId), holder);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(i));
        box->setGeometry(10, 10 + 20 * int(i), 185, 18);
        const int column = Window->GridColumnOf(int(i) + 1, list_[i].ColId);
        // Box i stands for list entry i and the grid's logical column i; Apply relies on the same
        // match.
        box->setChecked(column > 0 && !Window->Grid()->isColumnHidden(int(i)));
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(this);
        connect(box, &QCheckBox::clicked, this, [this, i] { CheckBoxClick(int(i)); });
        boxes_.push_back(box);
    }
    ScrollBox1->setWidget(holder);
    setWindowTitle(Q(Str(188)));
    // Forgets the active box of an earlier fill, so the first click on a box is again the one that
    // CheckBoxClick undoes.
    activeBox_ = -1;
    clickTaken_ = false;
    return 0;
}

void TColumnDlg::CheckBoxEnter(int index) {
    // Focus coming back to the active box keeps clickTaken_, so a first click already spent there
    // is not asked for again.
    if (index == activeBox_) return;
    activeBox_ = index;
    clickTaken_ = false;
}

void TColumnDlg::CheckBoxClick(int index) {
    // The first click after a box was entered only makes it the active one:
    // the box gets its state back. Later clicks toggle it.
    if (index != activeBox_) CheckBoxEnter(index);
    if (clickTaken_) return;
    clickTaken_ = true;
    QCheckBox* box = boxes_[size_t(index)];
    const QSignalBlocker quiet(box);
    // Qt has already switched the box when it emits clicked, so inverting it once more restores
    // the earlier state.
    box->setChecked(!box->isChecked());
}

bool TColumnDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        // Five pixels a notch, never above the top.
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        const int step = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? -5 : 5;
        bar->setValue(std::max(0, bar->value() + step));
        return true;
    }
    if (event->type() == QEvent::FocusIn)
        for (size_t i = 0; i < boxes_.size(); ++i)
            if (boxes_[i] == watched) CheckBoxEnter(int(i));
    return TDlg::eventFilter(watched, event);
}

void TColumnDlg::Apply() {
    if (!Window) return;
    // Works on the copy taken by Prepare. SetColVisible skips boxes that agree with the list and
    // shifts the later offsets for the others, so the list handed over needs no recalculation.
    for (size_t i = 0; i < list_.size() && i < boxes_.size(); ++i) SetColVisible(list_, i, boxes_[i]->isChecked());
    Window->SetColList(list_);
    Window->ColumnsChanged();
    Window->Grid()->viewport()->update();
    Window->ApplyColumnVisibility();
}

namespace {

// Prepare, the loop, Apply on OK: the modal result.
template <class Dlg>
int ShowOver(Dlg& dlg) {
    // A non-zero result from Prepare becomes the modal result and the loop never starts; any
    // result but mrOk leaves the window's columns as they were.
    if (const int r = dlg.Prepare()) return r;
    const int result = dlg.exec();
    if (result == TDlg::mrOk) dlg.Apply();
    return result;
}

template <class Dlg>
int RunOver(TMDIChild* window) {
    Dlg dlg(window);
    // Must be set before ShowOver, because Prepare aborts while Window is null.
    dlg.Window = window;
    return ShowOver(dlg);
}

}  // namespace

int TColumnDlg::ShowModal() { return ShowOver(*this); }
int TColumnDlg::Run(TMDIChild* window) { return RunOver<TColumnDlg>(window); }

// ---------------------------------------------------------------- hidden columns

TColShowDlg::TColShowDlg(QWidget* parent) : TDlg(parent, Frame::Resizable) {
    setObjectName("ColShowDlg");
    setWindowTitle("ColShowDlg");
    auto* layout = new QVBoxLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    L_ShowColimns = new QLabel("Show columns:", Panel2);
    L_ShowColimns->setObjectName("L_ShowColimns");
    ColNameList = new QListWidget(Panel2);
    ColNameList->setObjectName("ColNameList");
    ColNameList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ColNameList->setUniformItemSizes(true);
    layout->addWidget(L_ShowColimns);
    layout->addWidget(ColNameList, 1);
    resize(260, 320);
}

int TColShowDlg::Prepare() {
    if (!Window) return mrAbort;
    ColNameList->clear();
    entries_.clear();
    const TColList list = Window->GetColList();
    if (list.empty()) return mrAbort;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].Visible) continue;
        auto* line = new QListWidgetItem(TitleOf(list[i].ColId), ColNameList);
        line->setSizeHint(QSize(0, 20));
        // Rows hold hidden columns only, so each row's list position is kept here: with entries 1
        // and 4 hidden, rows 0 and 1 map to 1 and 4.
        entries_.push_back(int(i));
    }
    return 0;
}

bool TColShowDlg::Apply() {
    if (!Window) return false;
    // The list is read afresh after the loop, so the positions noted by Prepare are checked
    // against its present size before use.
    TColList list = Window->GetColList();
    bool any = false;
    for (int row = 0; row < ColNameList->count() && size_t(row) < entries_.size(); ++row)
        if (ColNameList->item(row)->isSelected() && size_t(entries_[size_t(row)]) < list.size()) {
            SetColVisible(list, size_t(entries_[size_t(row)]), true);
            any = true;
        }
    if (!any) return false;
    Window->SetColList(list);
    Window->ColumnsChanged();
    Window->Grid()->viewport()->update();
    Window->ApplyColumnVisibility();
    return true;
}

int TColShowDlg::ShowModal() { return ShowOver(*this); }
int TColShowDlg::Run(TMDIChild* window) { return RunOver<TColShowDlg>(window); }

// ---------------------------------------------------------------- sheet name

TChangeTab::TChangeTab(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("ChangeTab");
    setFixedSize(384, 79);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 8, 368, 16);
    tab_name = new QLineEdit(this);
    tab_name->setObjectName("tab_name");
    tab_name->setGeometry(8, 28, 220, 22);
    tab_name->installEventFilter(this);
    OK = ResultButton("OK", "OK", mrOk);
    OK->setGeometry(236, 26, 68, 26);
    Cancel = ResultButton("Cancel", "Cancel", mrCancel);
    Cancel->setGeometry(308, 26, 68, 26);
}

void TChangeTab::Prepare(const std::string& name) {
    setWindowTitle(Q(Str(800)));
    Label1->setText(Q(Str(799)));
    tab_name->setText(Q(name));
    tab_name->selectAll();
}

// The filter sees the key before the edit does, so OK is already the default when the very first
// key is Enter.
bool TChangeTab::eventFilter(QObject* watched, QEvent* event) {
    // Any key in the edit makes OK the default button: Enter confirms.
    if (watched == tab_name && event->type() == QEvent::KeyPress) OK->setDefault(true);
    return TDlg::eventFilter(watched, event);
}

std::string TChangeTab::Result(int code) const {
    const std::string name = tab_name->text().toStdString();
    return code == mrOk && !name.empty() ? name : std::string("0");
}

std::string TChangeTab::ShowDlg(const std::string& name, QWidget* parent) {
    TChangeTab dlg(parent);
    dlg.Prepare(name);
    // The dialog outlives its loop here, so Result can still read the edit after exec has
    // returned.
    return dlg.Result(dlg.exec());
}
