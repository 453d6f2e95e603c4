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

//! Widths of the grid font's characters that values are made of, in pixels.
struct TCharWidths {
    int digit = 8;  //!< the widest digit
    int blank = 4;
    int point = 4;
};

//! The columns of a window type for a user kind in a window of one group
//! (groupWindow) or over the whole type: the union of the prototypes'
//! columns, in code order of the classes and each class's column order.
//! A column is as wide as its width in characters of the grid's font
//! (ValueWidth), or its title's width + 5 when that is more (titleWidth(code)
//! gives the title's width).
TColList BuildColList(int wndType, int userKind, bool groupWindow, const TCharWidths& chars,
                      const std::function<int(int code)>& titleWidth);

//! The pixels that a value of a column kind and a width in characters
//! takes: each character as wide as the font's widest digit, and a number
//! besides its blanks between groups of three digits and its point, so that
//! every value the width allows is shown whole.
int ValueWidth(int kind, int width, const TCharWidths& chars);

//! Shows or hides entry i; the later entries' offsets follow.
void SetColVisible(TColList& list, size_t i, bool flag);
//! Offsets recomputed from the visible entries.
void RecalcColOffsets(TColList& list);
//! The default order (by Index), every entry shown at its default width.
void RestoreDefaultColumns(TColList& list);
//! The entry of a column code, -1 when absent.
int ColIndexOf(const TColList& list, int code);
