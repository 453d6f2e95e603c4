/*
 * Builds the column list from the item prototypes and keeps its offsets true as columns are shown,
 * hidden or reset. An Offset sums the visible widths before it, so a change of visibility goes
 * through SetColVisible, and a change of order or width needs RecalcColOffsets after it. The
 * column code is the identity: ColIndexOf finds entries and keeps duplicates out.
 */
#include "grids/ColInfo.h"

#include <algorithm>

#include "core/Column.h"
#include "core/Item.h"
#include "core/ItemReg.h"

// With the default widths, a fixed value of width 7 takes 7 * 8 + 8 = 64, two blanks add 8 and the
// point 4: 76 pixels.
int ValueWidth(int kind, int width, const TCharWidths& chars) {
    constexpr int padding = 8;  // the cell's margins
    int px = width * chars.digit + padding;
    if (kind == ColKindUnsigned || kind == ColKindSigned || kind == ColKindFixed) {
        px += (std::max(width, 1) - 1) / 3 * chars.blank;
        if (kind == ColKindFixed) px += chars.point;
    }
    return px;
}

TColList BuildColList(int wndType, int userKind, bool groupWindow, const TCharWidths& chars,
                      const std::function<int(int code)>& titleWidth) {
    TColList list;
    for (unsigned code = 1; code < TItemReg::TableSize; ++code) {
        const TItem* proto = TItemReg::Prototype(code);
        if (!proto || proto->WndType() != wndType) continue;
        for (int i = 0; i < proto->ColCount(); ++i) {
            const TColumn1* col = proto->Col(i);
            // The first class to show a code sets its kind and width; later columns with that code
            // are skipped.
            if (!ColumnShown(col->Mask, userKind, groupWindow) || ColIndexOf(list, col->ColId) >= 0) continue;
            TColInfo info;
            info.ColId = col->ColId;
            info.Kind = static_cast<int8_t>(col->Kind);
            info.Index = static_cast<int>(list.size());
            info.Width = std::max(ValueWidth(col->Kind, col->Width, chars), (titleWidth ? titleWidth(col->ColId) : 0) + 5);
            info.CurWidth = std::max(info.Width, MinColWidth);
            if (!list.empty()) info.Offset = list.back().Offset + (list.back().Visible ? list.back().CurWidth : 0);
            list.push_back(info);
        }
    }
    return list;
}

void SetColVisible(TColList& list, size_t i, bool flag) {
    // Leaving on an unchanged flag keeps the width from being counted twice in the later offsets.
    if (i >= list.size() || list[i].Visible == flag) return;
    list[i].Visible = flag;
    const int delta = flag ? list[i].CurWidth : -list[i].CurWidth;
    for (size_t j = i + 1; j < list.size(); ++j) list[j].Offset += delta;
}

void RecalcColOffsets(TColList& list) {
    int offset = 0;
    for (TColInfo& info : list) {
        info.Offset = offset;
        if (info.Visible) offset += info.CurWidth;
    }
}

void RestoreDefaultColumns(TColList& list) {
    std::stable_sort(list.begin(), list.end(), [](const TColInfo& a, const TColInfo& b) { return a.Index < b.Index; });
    for (TColInfo& info : list) {
        info.Visible = true;
        info.CurWidth = std::max(info.Width, MinColWidth);
    }
    // Comes last, since offsets depend on both the order and the widths.
    RecalcColOffsets(list);
}

int ColIndexOf(const TColList& list, int code) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].ColId == code) return static_cast<int>(i);
    return -1;
}
