/*
 * Lets the user pick the active instruments by moving nodes between two trees. ShowModal has
 * Prepare fill both trees from the live items, runs the dialog and calls Apply after OK; until
 * then edits touch only the right tree and marked_, so cancelling leaves every item as it was.
 * Nodes and items are tied by a 64-bit key, and marked_ leads from a key to its right-hand node.
 * Code that adds or deletes right-hand nodes must therefore update marked_ in the same step, or a
 * later lookup returns a deleted node.
 */
#include "grids/SelectDlg.h"

#include <cstddef>
#include <vector>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/RootGroups.h"
#include "core/Str.h"
#include "core/WndInfo.h"
#include "market/InstrOwner.h"
#include "ui/QtText.h"

namespace {

// The window type fills the upper 32 bits and the item number the lower: type 5 with number 7
// gives 0x0000000500000007. Numbers may repeat between window types, the keys still differ.
uint64_t KeyOf(const TItem& item) { return uint64_t(uint32_t(item.WndType())) << 32 | item.ObjID; }
uint64_t KeyOf(const QTreeWidgetItem* node) { return node->data(0, Qt::UserRole).toULongLong(); }
// Undoes the packing. The result is null when the item is gone by now, so callers test it.
TItem* ItemOf(uint64_t key) { return FindItem(int(key >> 32), uint32_t(key)); }

// A top-level node has depth 0, so with markets, sectors and groups above it an instrument is at
// depth 3.
int Depth(const QTreeWidgetItem* node) {
    int depth = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++depth;
    return depth;
}

QTreeWidgetItem* NodeFor(const TItem& item) {
    auto* node = new QTreeWidgetItem(QStringList(Q(item.Name())));
    node->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(KeyOf(item)));
    return node;
}

// The owners of an item up to the market, outermost first.
std::vector<TItem*> ChainOf(TItem* instrument) {
    // The walk runs from the instrument outwards, hence the insertion at the front; the instrument
    // itself ends up last. An item that is no TInstrOwner gives an empty chain, and FillChosen
    // then adds no node for it.
    std::vector<TItem*> chain;
    for (auto* owner = dynamic_cast<TInstrOwner*>(instrument); owner; owner = owner->Parent())
        chain.insert(chain.begin(), owner);
    return chain;
}

}  // namespace

TSelectDlg::TSelectDlg(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("SelectDlg");
    resize(593, 377);
    auto* grid = new QGridLayout(this);
    L_Available = new QLabel(this);
    L_Available->setObjectName("L_Available");
    L_Available->setAlignment(Qt::AlignCenter);
    L_Selected = new QLabel(this);
    L_Selected->setObjectName("L_Selected");
    L_Selected->setAlignment(Qt::AlignCenter);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView2 = new QTreeWidget(this);
    TreeView2->setObjectName("TreeView2");
    for (QTreeWidget* tree : {TreeView1, TreeView2}) {
        tree->setHeaderHidden(true);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    auto button = [&](QPushButton*& b, const char* name) {
        b = new QPushButton(this);
        b->setObjectName(name);
        buttons->addWidget(b);
    };
    button(AddAllBtn, "AddAllBtn");
    button(AddBtn, "AddBtn");
    button(RemBtn, "RemBtn");
    button(RemAllBtn, "RemAllBtn");
    buttons->addStretch(1);
    AddAllBtn->setDefault(true);
    grid->addWidget(L_Available, 0, 0);
    grid->addWidget(L_Selected, 0, 2);
    grid->addWidget(TreeView1, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(TreeView2, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKBtn = ResultButton("OKBtn", "OK", mrOk);
    CancelBtn = ResultButton("CancelBtn", "Cancel", mrCancel);
    HelpBtn = ResultButton("HelpBtn", "Help", 0);
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) bottom->addWidget(b);
    grid->addLayout(bottom, 2, 0, 1, 3);

    // Wraps a button's work so that the focus goes to OK afterwards. The step is captured by value
    // because the wrapper outlives this constructor. Double clicks are connected without it and
    // leave the focus in the tree.
    auto then = [this](auto step) {
        return [this, step] {
            step();
            OKBtn->setFocus();
        };
    };
    connect(AddBtn, &QPushButton::clicked, this, then([this] { Add(TreeView1->currentItem()); }));
    connect(RemBtn, &QPushButton::clicked, this, then([this] { Remove(TreeView2->currentItem()); }));
    connect(AddAllBtn, &QPushButton::clicked, this, then([this] { AddAll(); }));
    connect(RemAllBtn, &QPushButton::clicked, this, then([this] { RemoveAll(); }));
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) { Add(node); });
    connect(TreeView2, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) { Remove(node); });
}

int TSelectDlg::Prepare() {
    const TWndInfo* instruments = TableWndInfo(wtInstruments, false);
    if (!instruments || instruments->Count() == 0) return mrAbort;
    setWindowTitle(Q(Str(592)));
    L_Available->setText(Q(Str(474)));
    L_Selected->setText(Q(Str(475)));
    AddAllBtn->setText(Q(Str(593)));
    AddBtn->setText(Q(Str(594)));
    RemBtn->setText(Q(Str(595)));
    RemAllBtn->setText(Q(Str(596)));
    TreeView1->clear();
    TreeView2->clear();
    // The map points at nodes that the clearing of TreeView2 has just deleted, so it must be
    // emptied along with that tree.
    marked_.clear();
    // Markets › sectors › groups › instruments, each in its group's order.
    auto fill = [](auto& self, TItemGroup* group, QTreeWidgetItem* parent, QTreeWidget* tree, int depth) -> void {
        if (!group || depth > 3) return;
        for (TItem* item : group->Items()) {
            QTreeWidgetItem* node = NodeFor(*item);
            if (parent)
                parent->addChild(node);
            else
                tree->addTopLevelItem(node);
            // Depth 3 is the instrument level: the descent stops there even though instruments are
            // TInstrOwner objects too.
            if (auto* owner = dynamic_cast<TInstrOwner*>(item); owner && depth < 3)
                self(self, owner->ChildGroup, node, tree, depth + 1);
        }
    };
    fill(fill, FindGroup(gidMarkets), nullptr, TreeView1, 0);
    TreeView1->collapseAll();
    if (TreeView1->topLevelItemCount() > 0) TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    FillChosen(*instruments);
    TreeView2->expandAll();
    return 0;
}

// Compares each chain with the previous one level by level. After market M, sector S, group G,
// instrument A, the chain M, S, H, B reuses the nodes of M and S and makes new ones for H and B.
void TSelectDlg::FillChosen(const TWndInfo& instruments) {
    // Every active instrument under its owners, in the list's order. An
    // owner gets a node when it differs from the previous instrument's: one
    // met again after another gets a node of its own again.
    std::vector<TItem*> previous;
    std::vector<QTreeWidgetItem*> previousNodes;
    for (int i = 0; i < instruments.Count(); ++i) {
        TItem* instrument = instruments.Item(i);
        // Skipped before previous is touched, so an inactive instrument between two active ones of
        // the same group doesn't split the group's node.
        if (!instrument->IsActive()) continue;
        const std::vector<TItem*> chain = ChainOf(instrument);
        std::vector<QTreeWidgetItem*> nodes;
        bool fresh = false;  // a node was added on the way down: all below are new
        for (std::size_t level = 0; level < chain.size(); ++level) {
            if (!fresh && level < previous.size() && previous[level] == chain[level]) {
                nodes.push_back(previousNodes[level]);
                continue;
            }
            fresh = true;
            QTreeWidgetItem* node = NodeFor(*chain[level]);
            if (level > 0)
                nodes.back()->addChild(node);
            else
                TreeView2->addTopLevelItem(node);
            // emplace leaves an existing entry alone: for an owner that gets several nodes, the
            // key keeps leading to the first.
            marked_.emplace(KeyOf(*chain[level]), node);
            nodes.push_back(node);
        }
        previous = chain;
        // Holds one node per level of previous, which is what lets the level index serve both
        // vectors.
        previousNodes = std::move(nodes);
    }
}

QTreeWidgetItem* TSelectDlg::AvailableNode(uint64_t key) const {
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (KeyOf(*it) == key) return *it;
    return nullptr;
}

// Returns the node already marked for the key, or else makes one without children, its owners
// first by recursion. The left tree's order is kept: with left siblings A, B, C, D and only A and
// B chosen, placing D passes over C, finds B at index 1 and inserts at 2.
QTreeWidgetItem* TSelectDlg::Place(QTreeWidgetItem* available) {
    const uint64_t key = KeyOf(available);
    if (const auto it = marked_.find(key); it != marked_.end()) return it->second;
    QTreeWidgetItem* parent = available->parent() ? Place(available->parent()) : nullptr;
    // After the nearest earlier sibling that is chosen, else first.
    const QTreeWidgetItem* up = available->parent();
    const int at = up ? up->indexOfChild(available) : TreeView1->indexOfTopLevelItem(available);
    int place = 0;
    for (int i = at - 1; i >= 0; --i) {
        const QTreeWidgetItem* sibling = up ? up->child(i) : TreeView1->topLevelItem(i);
        if (const auto it = marked_.find(KeyOf(sibling)); it != marked_.end()) {
            // The index is -1 when the sibling's node hangs under another parent; the place is
            // then 0, the front.
            place = (parent ? parent->indexOfChild(it->second) : TreeView2->indexOfTopLevelItem(it->second)) + 1;
            break;
        }
    }
    auto* node = new QTreeWidgetItem(QStringList(available->text(0)));
    node->setData(0, Qt::UserRole, available->data(0, Qt::UserRole));
    if (parent)
        parent->insertChild(place, node);
    else
        TreeView2->insertTopLevelItem(place, node);
    marked_[key] = node;
    return node;
}

// Appends the whole subtree in the left tree's order. The target must have no children yet, or
// they would appear twice; Add sees to that by removing a marked node first.
void TSelectDlg::CopyChildren(QTreeWidgetItem* from, QTreeWidgetItem* to) {
    for (int i = 0; i < from->childCount(); ++i) {
        QTreeWidgetItem* child = from->child(i);
        auto* node = new QTreeWidgetItem(QStringList(child->text(0)));
        node->setData(0, Qt::UserRole, child->data(0, Qt::UserRole));
        to->addChild(node);
        marked_[KeyOf(child)] = node;
        CopyChildren(child, node);
    }
}

void TSelectDlg::Add(QTreeWidgetItem* available) {
    if (!available) return;
    // A partly chosen owner is taken out and copied anew, so adding a group with one of its three
    // instruments chosen gives all three. Owners that Remove prunes on the way are made again by
    // Place.
    if (const auto it = marked_.find(KeyOf(available)); it != marked_.end()) Remove(it->second);
    QTreeWidgetItem* node = Place(available);
    CopyChildren(available, node);
    TreeView2->expandItem(node);
    TreeView2->setCurrentItem(node);
}

// Forgets the keys of a subtree but deletes no node. It reads the keys from the nodes, so it has
// to run before Remove deletes them.
void TSelectDlg::Drop(QTreeWidgetItem* node) {
    for (int i = node->childCount() - 1; i >= 0; --i) Drop(node->child(i));
    marked_.erase(KeyOf(node));
}

void TSelectDlg::Remove(QTreeWidgetItem* selected) {
    if (!selected) return;
    // Read before the deletion, after which the node can't be asked. Deleting a node also deletes
    // its children and detaches it from its parent, so the child count below is already the new
    // one.
    QTreeWidgetItem* parent = selected->parent();
    Drop(selected);
    delete selected;
    // Owners left without children go too.
    while (parent && parent->childCount() == 0) {
        QTreeWidgetItem* up = parent->parent();
        marked_.erase(KeyOf(parent));
        delete parent;
        parent = up;
    }
}

void TSelectDlg::AddAll() {
    // With nothing on the left the present choice stays, since RemoveAll is not reached.
    if (TreeView1->topLevelItemCount() == 0) return;
    RemoveAll();
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) Add(TreeView1->topLevelItem(i));
}

void TSelectDlg::RemoveAll() {
    while (TreeView2->topLevelItemCount() > 0) Remove(TreeView2->topLevelItem(0));
}

// Keys and numbers are collected before the first SetActive, so no item pointer or list position
// is held across those calls. Items that are no longer found are passed over.
void TSelectDlg::Apply() {
    // Every instrument inactive, then the instrument of every instrument
    // node of the right tree active. Each is looked up again by its number:
    // the market may have changed while the dialog was open.
    std::vector<uint32_t> ids;
    if (const TWndInfo* instruments = TableWndInfo(wtInstruments, false))
        for (int i = 0; i < instruments->Count(); ++i) ids.push_back(instruments->Item(i)->ObjID);
    std::vector<uint64_t> chosen;
    // Owner nodes only give the tree its shape; the depth and type test keeps them from being
    // activated.
    for (QTreeWidgetItemIterator it(TreeView2); *it; ++it)
        if (Depth(*it) == 3 && int(KeyOf(*it) >> 32) == wtInstruments) chosen.push_back(KeyOf(*it));
    // Must come before the activation: the chosen instruments are normally among these numbers and
    // would otherwise be switched off again.
    for (uint32_t id : ids)
        if (TItem* item = FindItem(wtInstruments, id)) item->SetActive(false);
    for (uint64_t key : chosen)
        if (TItem* item = ItemOf(key)) item->SetActive(true);
}

int TSelectDlg::ShowModal() {
    // Any result but 0 means there is nothing to choose from, and the dialog isn't opened.
    if (const int r = Prepare()) return r;
    const int result = exec();
    if (result == mrOk) Apply();
    return result;
}
