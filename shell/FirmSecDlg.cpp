/*
 * Puts the model's two pick lists into list boxes and copies the chosen rows back. Exec fills the
 * boxes, blocks while the dialog is open, then stores each selection in the model as a row index
 * or -1. AskFirmAndSector works on the model alone and changes the caller's ids only when both
 * were picked.
 */
#include "shell/FirmSecDlg.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

QListWidget* ListBox(QWidget* parent, const char* name, int left) {
    auto* box = new QListWidget(parent);
    box->setObjectName(name);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->setGeometry(left, 28, 181, 173);
    return box;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text, int left, QListWidget* buddy) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setGeometry(left, 8, 181, 17);
    label->setBuddy(buddy);
    return label;
}

void Show(QListWidget* box, const TFirmSecDlgModel::TPickList& list) {
    box->clear();
    for (const std::string& name : list.names) box->addItem(QString::fromStdString(name));
    if (list.selected >= 0) box->setCurrentRow(list.selected);
    else box->setCurrentRow(-1);
}

int Selected(const QListWidget* box) {
    const QList<QListWidgetItem*> rows = box->selectedItems();
    return rows.isEmpty() ? -1 : box->row(rows.front());
}

}  // namespace

TFirmSecDlg::TFirmSecDlg(QWidget* parent) : TDlg(parent) {
    setObjectName("FirmSecDlg");
    setWindowTitle(QString::fromUtf8("Выбор фирмы и сектора"));
    FListBox = ListBox(Panel2, "FListBox", 8);
    SListBox = ListBox(Panel2, "SListBox", 204);
    Label1 = Caption(Panel2, "Label1", "Фирма:", 8, FListBox);
    Label2 = Caption(Panel2, "Label2", "Сектор:", 204, SListBox);
    setTabOrder(FListBox, SListBox);
    setTabOrder(SListBox, Button1);
    model_.SetView(this);
}

TFirmSecDlg::~TFirmSecDlg() = default;

void TFirmSecDlg::ShowLists() {
    Show(FListBox, model_.Firms());
    Show(SListBox, model_.Sectors());
}

void TFirmSecDlg::ReadLists() {
    model_.Firms().selected = Selected(FListBox);
    model_.Sectors().selected = Selected(SListBox);
}

int TFirmSecDlg::Exec() {
    ShowLists();
    const int result = exec();
    // The rows are read back whatever the result, so a cancelled dialog also updates the model's
    // selections.
    ReadLists();
    return result;
}

void TFirmSecDlg::Focus(const std::string& name) {
    (name == "SListBox" ? SListBox : FListBox)->setFocus();
}

// With firm 7 and sector 0 the picker runs: cancelling returns true and leaves 7 and 0, while
// picking 3 and 4 sets both and returns false.
bool AskFirmAndSector(TFirmSecDlgModel& picker, std::uint32_t& firm, std::uint32_t& sector) {
    if (firm && sector) return false;
    if (picker.ShowModal(firm, sector) != 1) return true;
    // Zero is no id, so an accepted dialog with one list unpicked counts as abandoned too.
    if (!picker.Firm() || !picker.Sector()) return true;
    firm = picker.Firm();
    sector = picker.Sector();
    return false;
}
