#pragma once
// The item menu of a grid window and its context menu: the same 31 entries,
// rebuilt from the current item before either opens. This unit decides
// which entries show, which are enabled and what they read; the window
// turns that into its actions. Plain C++.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TItem;
class TItemGroup;

//! The entries in menu order.
enum TMenuPos : int {
    mpDef = 0,
    mpBrk0 = 1,
    mpSubWin = 2,
    mpBrk1 = 3,
    mpOther1 = 4,  // Other1 .. Other10 at 4 .. 13
    mpOther11 = 14,
    mpOther12 = 15,
    mpOther19 = 16,
    mpOther13 = 17,  // Other13 .. Other18 at 17 .. 22
    mpOther18 = 22,
    mpOther20 = 23,
    mpOther21 = 24,
    mpBrk2 = 25,
    mpAdd = 26,
    mpDel = 27,
    mpHelp = 28,
    mpBrk9 = 29,
    mpOpt = 30,
};
constexpr int MenuEntryCount = 31;

//! The entry's name after "MM1"/"PM1": "Def", "Brk0", "SubWin", "Other7", ...
std::string MenuEntryName(int pos);
//! The command number of an Other entry (1 .. 21), 0 for the others.
int MenuCommandOf(int pos);
//! The position of command n's entry, -1 when no entry carries it.
int MenuPosOfCommand(int n);
bool MenuIsSeparator(int pos);

//! The window and session facts the menu depends on.
struct TMenuInputs {
    int wndType = 0;
    bool favouritesWindow = false;
    //! The window shows items (ItemCount > 0).
    bool any = false;
    //! The grid's first row holds an item.
    bool firstRowHasItem = false;
    int userKind = 0;
    bool isOperMakler = false;
    bool isBrokAdmin = false;
    int sessionKind = 0;
    bool firstUpdatePending = false;
    //! The logged-in user's firm (brokers).
    uint32_t userFirmId = 0;
    bool canAdd = false;
    //! The users window's item that would make a new user refuses it to
    //! the logged-in user (TItem::Offers): "Создать..." is disabled then.
    bool addRefused = false;
    bool canDelete = false;
    //! The user sheets of the favourites window.
    std::vector<std::string> sheets;
};

struct TMenuEntryState {
    bool visible = false;
    bool enabled = true;
    std::string caption;
};

struct TItemMenuState {
    std::array<TMenuEntryState, MenuEntryCount> entries;
    //! The sub-windows offered (at most ten): caption and group, in sub-group order.
    std::vector<std::pair<std::string, TItemGroup*>> subWindows;
    //! The context menu's sub-entries of Other1 (commands 101 and 102 of
    //! position accounts): command and caption.
    std::vector<std::pair<int, std::string>> other1Subs;
    //! The context menu's sub-entries of Other18: the sheets to put the
    //! instrument on.
    std::vector<std::string> other18Subs;
};

//! The menu for the current item (none) and the facts. Never throws.
TItemMenuState BuildItemMenuState(const TMenuInputs& in, const TItem* item);
