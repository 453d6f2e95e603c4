/*
 * Copies a window type's list into picker rows and turns the selected row back into an item
 * number.
 */
#include "core/PickList.h"

#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/WndInfo.h"

void FillPickList(TPickList& list, int wndType, std::uint32_t preselected) {
    list = {};
    const TWndInfo* info = GetWndInfo(wndType, false);
    if (!info) return;
    for (int i = 0; i < info->Count(); ++i) {
        const TItem* item = info->Item(i);
        // The size before the push is the row this item is about to take: the third item gives row
        // 2.
        if (item->ObjID == preselected) list.selected = static_cast<int>(list.items.size());
        list.items.push_back(item->ObjID);
        list.names.push_back(item->Name());
    }
}

std::uint32_t PickedItem(const TPickList& list, const char* error) {
    if (list.selected < 0 || list.selected >= static_cast<int>(list.items.size())) throw Exception(error);
    return list.items[static_cast<std::size_t>(list.selected)];
}
