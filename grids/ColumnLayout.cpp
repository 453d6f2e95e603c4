/*
 * Converts between a column list, a grid layout and the stored keys. Widths and hidden flags are
 * indexed by list entry, while order is indexed by grid position; the stored "Pos" and "Col" keys
 * go by position and "Vsb" by column code. ReadLayout starts from LayoutOfList and lays the valid
 * stored values over it.
 */
#include "grids/ColumnLayout.h"

#include <algorithm>

TGridLayout LayoutOfList(const TColList& list, int numberWidth) {
    TGridLayout layout;
    layout.numberWidth = numberWidth;
    for (size_t i = 0; i < list.size(); ++i) {
        layout.order.push_back(static_cast<int>(i));
        // A hidden or zero-width entry gets 60 instead of its own width.
        layout.widths.push_back(list[i].Visible && list[i].CurWidth != 0 ? list[i].CurWidth : 60);
        layout.hidden.push_back(!list[i].Visible);
    }
    return layout;
}

std::vector<std::pair<std::string, int>> LayoutKeys(const TColList& list, const TGridLayout& layout) {
    std::vector<std::pair<std::string, int>> keys;
    for (size_t i = 0; i < list.size() && i < layout.hidden.size(); ++i)
        keys.emplace_back("Vsb" + std::to_string(list[i].ColId), layout.hidden[i] ? 1 : 0);
    keys.emplace_back("Pos0", 0);
    keys.emplace_back("Col0", layout.numberWidth);
    for (size_t p = 0; p < layout.order.size(); ++p) {
        const int entry = layout.order[p];
        // Order {2, 0, 1} is written as Pos1 = 3, Pos2 = 1, Pos3 = 2.
        keys.emplace_back("Pos" + std::to_string(p + 1), entry + 1);
        const int width = entry >= 0 && size_t(entry) < layout.widths.size() ? layout.widths[size_t(entry)] : 60;
        keys.emplace_back("Col" + std::to_string(p + 1), width);
    }
    return keys;
}

TGridLayout ReadLayout(const ILayoutStore& store, const std::string& section, const TColList& list, int numberWidth) {
    TGridLayout layout = LayoutOfList(list, numberWidth);
    const int count = static_cast<int>(list.size());
    const int numbers = store.ReadInt(section, "Col0", -1);
    if (numbers > 0) layout.numberWidth = std::max(numbers, MinColWidth);
    // Positions: each entry at most once, only entries of this list.
    std::vector<bool> placed(size_t(count), false);
    std::vector<int> order;
    for (int p = 1; p <= count; ++p) {
        // A missing key reads as 0 and becomes entry -1, which is skipped together with its width.
        const int entry = store.ReadInt(section, "Pos" + std::to_string(p), 0) - 1;
        if (entry < 0 || entry >= count || placed[size_t(entry)]) continue;
        placed[size_t(entry)] = true;
        order.push_back(entry);
        const int width = store.ReadInt(section, "Col" + std::to_string(p), -1);
        if (width > 0) layout.widths[size_t(entry)] = std::max(width, MinColWidth);
    }
    // With three columns and stored positions 3, 3, 1, the loop above gives {2, 0} and this one
    // appends 1.
    for (int entry = 0; entry < count; ++entry)
        if (!placed[size_t(entry)]) order.push_back(entry);
    layout.order = std::move(order);
    // The default 3 only marks an absent key: any value but 1 clears the flag taken from the list.
    for (int entry = 0; entry < count; ++entry)
        layout.hidden[size_t(entry)] =
            store.ReadInt(section, "Vsb" + std::to_string(list[size_t(entry)].ColId), 3) == 1;
    return layout;
}
