// The grid window's column list and its layout in the settings file.
#include <QHeaderView>
#include <QStyle>
#include <QTabBar>

#include "core/Column.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/UserKind.h"
#include "grids/ChildWin.h"
#include "grids/GridCells.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"
#include "grids/GridView.h"
#include "ui/QtText.h"

void TMDIChild::BuildColumns() {
    // A title is as wide as its text and the header's hide button beside it.
    const QHeaderView* header = grid_->horizontalHeader();
    const QFontMetrics metrics = header->fontMetrics();
    // Before the first columns the header has no sections: its height is that of its text.
    const int headerHeight = std::max(header->sizeHint().height(), metrics.height() + 8);
    const int button = TGridHeader::ButtonRect(QRect(0, 0, 100, headerHeight)).width() + 4 +
                       2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Values are measured in the widest digit of the grid's font.
    const QFontMetrics cells(font());
    TCharWidths chars;
    chars.digit = 0;
    for (char d = '0'; d <= '9'; ++d) chars.digit = std::max(chars.digit, cells.horizontalAdvance(QChar(d)));
    chars.blank = cells.horizontalAdvance(QChar(' '));
    chars.point = cells.horizontalAdvance(QChar('.'));
    columnsKind_ = ::UserType();
    model_->SetColumns(BuildColList(wndType_, columnsKind_, groupId_ != 0, chars, [&metrics, button](int code) {
        try {
            return metrics.horizontalAdvance(Q(ColumnTitle(code))) + button;
        } catch (...) {
            return button;
        }
    }));
}

void TMDIChild::ColumnsForUser() {
    if (columnsKind_ != 0 || ::UserType() == 0) return;
    BuildColumns();
    // Nothing of the empty list is written over the user's saved layout:
    // the fill reads it as for a new window.
    section_.clear();
    layoutDirty_ = false;
}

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
