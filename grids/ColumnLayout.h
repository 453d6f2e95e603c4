#pragma once
// A grid window's column layout as the settings file keeps it, in one
// section per user, window type and owner (or sheet): "Pos<i>" the column
// at grid position i (1 + its entry in the column list, 0 for the row
// numbers), "Col<i>" the width at grid position i (0: the row numbers),
// "Vsb<code>" 1 for a hidden column. The key names are those older
// settings files hold. Reading tolerates anything: positions out of range
// or repeated are ignored (the columns they leave out follow in their
// default order), widths are at least 10, a missing "Vsb" key means shown.
#include <string>
#include <utility>
#include <vector>

#include "grids/ColInfo.h"

//! Where layouts live: the settings file, or a test's map.
class ILayoutStore {
public:
    virtual ~ILayoutStore() = default;
    //! The value of a key, `def` when absent or not a number.
    virtual int ReadInt(const std::string& section, const std::string& key, int def) const = 0;
    //! Writes the keys in one write of the file (values unchanged are not
    //! written); false when the store refused one (a name it cannot hold).
    virtual bool WriteInts(const std::string& section, const std::vector<std::pair<std::string, int>>& values) = 0;
};

//! A layout in the grid's terms: logical columns are column-list entries.
struct TGridLayout {
    //! The entry shown at each grid position after the row numbers.
    std::vector<int> order;
    //! Width of each entry.
    std::vector<int> widths;
    //! Hidden flag of each entry.
    std::vector<bool> hidden;
    //! The row-number column's width.
    int numberWidth = 45;
};

//! The layout of a column list as it stands (default order and widths
//! after RestoreDefaultColumns), entries hidden as the list says.
TGridLayout LayoutOfList(const TColList& list, int numberWidth);
//! The keys a layout is written as.
std::vector<std::pair<std::string, int>> LayoutKeys(const TColList& list, const TGridLayout& layout);
//! Reads a layout for the column list from a section; a section without
//! keys gives the list's own layout.
TGridLayout ReadLayout(const ILayoutStore& store, const std::string& section, const TColList& list, int numberWidth);
