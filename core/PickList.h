#pragma once
// A picker's list box without its widget: the items of a window type's list
// by number and name, row by row, and the selected row. The rows keep the
// items by number, so a picker's modal loop may see one go.
#include <cstdint>
#include <string>
#include <vector>

struct TPickList {
    std::vector<std::uint32_t> items;
    std::vector<std::string> names;
    //! -1: no row selected.
    int selected = -1;
};

//! Every item of the window type's list in its order, the preselected one
//! (0 none) selected; a preselection not in the list selects no row.
void FillPickList(TPickList& list, int wndType, std::uint32_t preselected);
//! The item of the selected row; raises Exception(error) without one.
std::uint32_t PickedItem(const TPickList& list, const char* error);
