#pragma once
// The instrument selection: the markets with their sectors, groups and
// instruments on the left, the chosen ones on the right; OK makes exactly
// the chosen instruments active. Nodes carry the window type and number of
// their item, never the item: the market may change while the dialog is
// open, and OK looks every instrument up again.
#include <cstdint>
#include <map>

#include "ui/Dlg.h"

class QLabel;
class TWndInfo;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TSelectDlg : public TDlg {
    Q_OBJECT
public:
    explicit TSelectDlg(QWidget* parent = nullptr);

    //! Texts and trees; 3 when there are no instruments yet, else 0.
    int Prepare();
    //! OK: every instrument inactive, then those of the right tree active.
    void Apply();
    int ShowModal();

    //! The buttons' work, on a node of the left (Add) or right (Remove) tree.
    void Add(QTreeWidgetItem* available);
    void Remove(QTreeWidgetItem* selected);
    void AddAll();
    void RemoveAll();

    QTreeWidget* TreeView1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QLabel* L_Available = nullptr;
    QLabel* L_Selected = nullptr;
    QPushButton* AddAllBtn = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemBtn = nullptr;
    QPushButton* RemAllBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    //! The right tree of the instruments active now.
    void FillChosen(const TWndInfo& instruments);
    //! Places a node (and its parents first) in the right tree; its node there.
    QTreeWidgetItem* Place(QTreeWidgetItem* available);
    void CopyChildren(QTreeWidgetItem* from, QTreeWidgetItem* to);
    void Drop(QTreeWidgetItem* node);
    //! The left tree's node of a key.
    QTreeWidgetItem* AvailableNode(uint64_t key) const;

    //! The right tree's node of each marked item (window type << 32 | number).
    std::map<uint64_t, QTreeWidgetItem*> marked_;
};
