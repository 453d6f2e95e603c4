/*
 * Fills the list box from the model before the modal run and writes the selected row back to the
 * model after it.
 */
#include "documents/SectorDlg.h"

#include <QFrame>
#include <QListWidget>
#include <QPushButton>

TSectorDlg::TSectorDlg(QWidget* parent) : TDlg(parent) {
    setObjectName("SectorDlg");
    setWindowTitle(QString::fromUtf8("Выбор сектора"));
    SListBox = new QListWidget(Panel2);
    SListBox->setObjectName("SListBox");
    SListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    SListBox->setGeometry(8, 8, 377, 193);
    setTabOrder(SListBox, Button1);
    model_.SetView(this);
}

TSectorDlg::~TSectorDlg() = default;

void TSectorDlg::ShowList() {
    SListBox->clear();
    for (const std::string& name : model_.Sectors().names) SListBox->addItem(QString::fromStdString(name));
    SListBox->setCurrentRow(model_.Sectors().selected);
}

void TSectorDlg::ReadList() {
    // Reads the selected rows, not the current one, because a row can be current without being
    // selected; no selection is stored as -1.
    const QList<QListWidgetItem*> rows = SListBox->selectedItems();
    model_.Sectors().selected = rows.isEmpty() ? -1 : SListBox->row(rows.front());
}

int TSectorDlg::Exec() {
    ShowList();
    const int result = exec();
    // The selection is read back whatever the result, so callers have to check the returned code.
    ReadList();
    return result;
}

void TSectorDlg::FocusList() { SListBox->setFocus(); }
