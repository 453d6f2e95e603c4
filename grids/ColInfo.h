#pragma once
// The column list of a grid window: one entry per column code that any item
// class of the window type shows to the logged-in user in this kind of
// window, in the order they were first seen, with its format kind, its
// default and current width, its place among the visible columns and
// whether it is shown. The grid's logical columns are the entries of this
// list; the user moves and hides them, the list keeps their defaults.
#include <cstdint>
#include <functional>
#include <vector>

struct TColInfo {
    uint8_t ColId = 0;
    int8_t Kind = 0;
    //! Position in the list when it was built: the default order.
    int Index = 0;
    //! Default width in pixels.
    int Width = 0;
    //! Width, but at least 10.
    int CurWidth = 0;
    //! The sum of CurWidth of the visible entries before it.
    int Offset = 0;
    bool Visible = true;
};

using TColList = std::vector<TColInfo>;

//! Entries narrower than this are widened to it.
constexpr int MinColWidth = 10;

//! The columns of a window type for a user kind in a window of one group
//! (groupWindow) or over the whole type: the union of the prototypes'
//! columns, in code order of the classes and each class's column order.
//! A column is fontSize × its width in characters wide, or its title's
//! width + 5 when that is more (titleWidth(code) gives the title's width).
TColList BuildColList(int wndType, int userKind, bool groupWindow, int fontSize,
                      const std::function<int(int code)>& titleWidth);

//! Shows or hides entry i; the later entries' offsets follow.
void SetColVisible(TColList& list, size_t i, bool flag);
//! Offsets recomputed from the visible entries.
void RecalcColOffsets(TColList& list);
//! The default order (by Index), every entry shown at its default width.
void RestoreDefaultColumns(TColList& list);
//! The entry of a column code, -1 when absent.
int ColIndexOf(const TColList& list, int code);
