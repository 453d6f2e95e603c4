// The grid window's column list and its layout in the settings file.
#include <QHeaderView>
#include <QTabBar>

#include "core/Item.h"
#include "core/ItemGroup.h"
#include "grids/ChildWin.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"

const TColInfo& TMDIChild::ColInfo(int i) const {
    const TColList& list = model_->Columns();
    if (i < 0 || size_t(i) >= list.size()) throw Exception("Wrong ACol in TMDIChild::ColInfo()");
    return list[size_t(i)];
}

int TMDIChild::ColumnIdAt(int i) const {
    const TColList& list = model_->Columns();
    if (i < 0 || size_t(i) >= list.size()) throw EMDIChildWrongCol();
    return list[size_t(i)].ColId;
}

int TMDIChild::GridColumnOf(int start, int code) const {
    const int entry = ColIndexOf(model_->Columns(), code);
    if (entry < 0) return -1;
    const int column = grid_->horizontalHeader()->visualIndex(entry) + 1;
    (void)start;  // the column holding the code is found wherever it was moved
    return column;
}

TColList TMDIChild::GetColList() const { return model_->Columns(); }

void TMDIChild::SetColList(const TColList& list) {
    TColList& mine = model_->EditColumns();
    // Entries are matched by code: the list keeps its order and its size.
    for (const TColInfo& info : list) {
        const int entry = ColIndexOf(mine, info.ColId);
        if (entry >= 0) mine[size_t(entry)] = info;
    }
    RecalcColOffsets(mine);
    layoutDirty_ = true;
}

int TMDIChild::ApplyColumnVisibility() {
    const TColList& list = model_->Columns();
    int shown = 0;
    applyingLayout_ = true;
    for (size_t i = 0; i < list.size(); ++i) {
        grid_->setColumnHidden(int(i), !list[i].Visible);
        if (list[i].Visible) {
            ++shown;
            if (grid_->columnWidth(int(i)) <= 0) grid_->setColumnWidth(int(i), list[i].CurWidth);
        }
    }
    applyingLayout_ = false;
    return shown;
}

std::string TMDIChild::SectionNow() const {
    std::string owner;
    if (TItemGroup* g = Group(); g && g->Owner()) {
        try {
            owner = g->Owner()->Name();
        } catch (...) {
        }
    } else if (favourites_) {
        owner = sheet_;
    }
    return ColumnSectionName(host_.User(), wndType_, owner);
}

TGridLayout TMDIChild::LayoutNow() const {
    const TColList& list = model_->Columns();
    TGridLayout layout;
    layout.numberWidth = grid_->verticalHeader()->width();
    const QHeaderView* header = grid_->horizontalHeader();
    for (int p = 0; p < int(list.size()); ++p) layout.order.push_back(header->logicalIndex(p));
    for (const TColInfo& info : list) {
        layout.widths.push_back(info.CurWidth);
        layout.hidden.push_back(!info.Visible);
    }
    return layout;
}

void TMDIChild::ApplyLayout(const TGridLayout& layout) {
    applyingLayout_ = true;
    QHeaderView* header = grid_->horizontalHeader();
    for (int p = 0; p < int(layout.order.size()); ++p) {
        const int from = header->visualIndex(layout.order[size_t(p)]);
        if (from >= 0 && from != p) header->moveSection(from, p);
    }
    TColList& list = model_->EditColumns();
    for (size_t i = 0; i < list.size() && i < layout.widths.size(); ++i) {
        list[i].CurWidth = std::max(layout.widths[i], MinColWidth);
        grid_->setColumnWidth(int(i), list[i].CurWidth);
    }
    grid_->verticalHeader()->setFixedWidth(layout.numberWidth);
    applyingLayout_ = false;
}

void TMDIChild::LoadLayout() {
    const TGridLayout layout = ReadLayout(host_.Layout(), section_, model_->Columns(), NumColWidth);
    TColList& list = model_->EditColumns();
    for (size_t i = 0; i < list.size() && i < layout.hidden.size(); ++i) SetColVisible(list, i, !layout.hidden[i]);
    ApplyLayout(layout);
    ApplyColumnVisibility();
    layoutDirty_ = false;
}

void TMDIChild::WriteLayout() {
    layoutDirty_ = false;
    if (section_.empty()) return;
    // Values the file already holds are not written again; the rest go in
    // one write of the file.
    host_.Layout().WriteInts(section_, LayoutKeys(model_->Columns(), LayoutNow()));
}

void TMDIChild::SaveLayout() {
    WriteLayout();
    if (!favourites_) return;
    std::vector<std::string> tabs;
    for (int i = 0; i < tabPanel_->count(); ++i) tabs.push_back(tabPanel_->tabText(i).toStdString());
    if (tabs != host_.LoadTabs()) SaveTabPositions();
}
