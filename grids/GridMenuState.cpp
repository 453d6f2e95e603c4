/*
 * Builds the state of the item menu as a plain value from the window's facts and the current item.
 * BuildItemMenuState passes one TItemMenuState through a chain of helpers, and each works on what
 * the earlier ones left there, so their order counts. Captions and defaults come first, then what
 * the item offers, then the rules that narrow this by window and user, and last adding, deleting
 * and the separators around them. The item's commands and the window rules need an item; the other
 * steps also run without one.
 */
#include "grids/GridMenuState.h"

#include <algorithm>

#include "core/DateTime.h"
#include "core/Item.h"
#include "core/ItemDeletion.h"
#include "core/ItemGroup.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "core/WndInfo.h"
#include "market/Users.h"

std::string MenuEntryName(int pos) {
    switch (pos) {
        case mpDef: return "Def";
        case mpBrk0: return "Brk0";
        case mpSubWin: return "SubWin";
        case mpBrk1: return "Brk1";
        case mpBrk2: return "Brk2";
        case mpAdd: return "Add";
        case mpDel: return "Del";
        case mpHelp: return "Help";
        case mpBrk9: return "Brk9";
        case mpOpt: return "Opt";
        default: break;
    }
    // The remaining positions are named by command, not by place: position 17 gives "Other13". A
    // position with no command, such as 31, gives an empty string.
    const int n = MenuCommandOf(pos);
    return n ? "Other" + std::to_string(n) : std::string();
}

// Commands do not follow menu order throughout: 19 stands between 12 and 13. Positions 4 to 13
// give 1 to 10, and 17 to 22 give 13 to 18, so position 19 is command 15.
int MenuCommandOf(int pos) {
    if (pos >= mpOther1 && pos < mpOther1 + 10) return pos - mpOther1 + 1;
    switch (pos) {
        case mpOther11: return 11;
        case mpOther12: return 12;
        case mpOther19: return 19;
        case mpOther20: return 20;
        case mpOther21: return 21;
        default: break;
    }
    if (pos >= mpOther13 && pos <= mpOther18) return pos - mpOther13 + 13;
    return 0;
}

// Searches by MenuCommandOf, so the numbering is kept in one place. Pass 1 to 21: a 0 would match
// the first entry that has no command, and 101 gives -1, which must not be used as an index.
int MenuPosOfCommand(int n) {
    for (int pos = 0; pos < MenuEntryCount; ++pos)
        if (MenuCommandOf(pos) == n) return pos;
    return -1;
}

bool MenuIsSeparator(int pos) { return pos == mpBrk0 || pos == mpBrk1 || pos == mpBrk2 || pos == mpBrk9; }

namespace {

bool IsStaff(int kind) { return kind == utRoot || kind == utOperator; }

// The users window's own rules for its commands 7 to 9; and a user's
// properties are not offered to an internet trader but for its own.
void UserRules(const TMenuInputs& in, const TUser& user, TItemMenuState& s) {
    // Every rule here is joined by && to the present flag, so it can disable an entry but not
    // enable one again.
    TMenuEntryState& o7 = s.entries[size_t(MenuPosOfCommand(7))];
    TMenuEntryState& o8 = s.entries[size_t(MenuPosOfCommand(8))];
    TMenuEntryState& o9 = s.entries[size_t(MenuPosOfCommand(9))];
    if (IsStaff(in.userKind) || in.userKind == utAdmin)
        o8.enabled = o8.enabled && in.sessionKind == 1;
    else if (in.userKind == utBroker)
        o8.enabled = o8.enabled && user.FirmId() == in.userFirmId && in.isBrokAdmin;
    else
        o8.enabled = false;
    o9.enabled = o9.enabled && user.SSLOnly == 0;
    bool old = false;
    // A zero date, or one whose age cannot be worked out, counts as not old and leaves command 7
    // disabled; a password 31 days old enables it, one of 30 does not.
    if (user.PwdDate != 0) {
        try {
            old = DaysToServerDate(user.PwdDate) > 30;
        } catch (...) {
            old = false;
        }
    }
    o7.enabled = o7.enabled && old;
    s.entries[mpOpt].enabled = s.entries[mpOpt].enabled && user.Offers(TItemEntry::Properties);
}

// The fixed entries' own texts and looks.
void FixedEntries(TItemMenuState& s) {
    auto& e = s.entries;
    // Each entry first gets its name as caption, so one that nothing renames below still has a
    // text.
    for (int pos = 0; pos < MenuEntryCount; ++pos) e[size_t(pos)].caption = MenuEntryName(pos);
    e[mpSubWin].caption = Str(152);
    e[mpOther20].caption = "Показать торговый счет";
    e[mpAdd].caption = Str(153);
    e[mpDel].caption = Str(154);
    e[mpHelp].caption = Str(145);
    e[mpOpt].caption = Str(155);
    e[mpHelp].visible = true;
    e[mpOpt].visible = true;
    // Stays disabled unless WindowRules, which runs only with an item, turns it on.
    e[mpOpt].enabled = false;
}

void DefaultEntry(const TMenuInputs& in, const TItem* item, TItemMenuState& s) {
    auto& e = s.entries;
    if (in.any && item)
        if (const auto caption = item->DefaultActionCaption()) {
            e[mpDef].visible = true;
            e[mpDef].caption = *caption;
        }
    e[mpDef].enabled = e[mpDef].visible;
    e[mpBrk0].visible = e[mpDef].visible;
}

// The item's sub-windows, ten at most, by their titles.
void SubWindowEntries(const TItem* item, TItemMenuState& s) {
    // No item counts as no sub-windows, which hides both the entry and its separator.
    const int k = item ? std::min(item->SubGroupCount(), 10) : 0;
    s.entries[mpSubWin].visible = s.entries[mpSubWin].enabled = k > 0;
    s.entries[mpBrk1].visible = k > 0;
    for (int i = 0; i < k; ++i) {
        TItemGroup* group = item->SubGroup(i);
        if (!group) continue;
        std::string title;
        try {
            title = Title(group->WndType());
        } catch (...) {
            // A group whose title cannot be read is still offered, under its window type's number.
            title = std::to_string(group->WndType());
        }
        s.subWindows.emplace_back(title, group);
    }
}

// The item's own commands, by the texts it gives them.
void CommandEntries(const TItem& item, TItemMenuState& s) {
    auto& e = s.entries;
    for (int pos = 0; pos < MenuEntryCount; ++pos) {
        const int n = MenuCommandOf(pos);
        // Command 20 is left out because WindowRules alone decides whether it shows.
        if (n == 0 || n == 20) continue;
        if (const auto caption = item.ActName(n)) {
            e[size_t(pos)].visible = true;
            e[size_t(pos)].caption = *caption;
        }
    }
    // Looked at after the loop, since Other1 gets its sub-entries only if it became visible there.
    if (item.WndType() == wtPosAccounts && e[mpOther1].visible)
        for (int n : {101, 102})
            if (const auto caption = item.ActName(n)) s.other1Subs.emplace_back(n, *caption);
}

// What the window the item shows in, and who looks, change.
void WindowRules(const TMenuInputs& in, const TItem& item, TItemMenuState& s) {
    auto& e = s.entries;
    static constexpr int kAccountTypes[] = {wtDeals,   wtOrders,          wtInactiveOrders, wtRepoInfo,
                                            wtTransit, wtInactiveTransit, wtPrelimOrders};
    e[mpOther20].visible =
        IsStaff(in.userKind) && !in.isOperMakler &&
        std::find(std::begin(kAccountTypes), std::end(kAccountTypes), item.WndType()) != std::end(kAccountTypes);
    if (item.WndType() == wtDeals) {
        const bool reports = in.sessionKind != 0 && !in.firstUpdatePending && !IsStaff(in.userKind);
        e[size_t(MenuPosOfCommand(3))].enabled = reports;
        e[size_t(MenuPosOfCommand(4))].enabled = reports;
    }
    // Must come before UserRules, which narrows this flag; set afterwards, it would undo that.
    e[mpOpt].enabled = in.any;
    if (item.WndType() == wtUsers)
        if (const auto* user = dynamic_cast<const TUser*>(&item)) UserRules(in, *user, s);
    // Needs the visibility CommandEntries set. Without sheets the entry goes; in the favourites
    // window, or for an item already a favourite, it stays but gets no sub-entries.
    if (e[mpOther18].visible) {
        if (in.sheets.empty())
            e[mpOther18].visible = false;
        else if (!in.favouritesWindow && !item.IsFavourite())
            s.other18Subs = in.sheets;
    }
}

// Adding and deleting, and the separators between the groups of entries.
void ListEntries(const TMenuInputs& in, const TItem* item, TItemMenuState& s) {
    auto& e = s.entries;
    bool anyOther = false;
    // Only commands 1 to 11 count for this separator; a visible command 12 alone does not bring it
    // up.
    for (int n = 1; n <= 11; ++n) anyOther = anyOther || e[size_t(MenuPosOfCommand(n))].visible;
    e[mpBrk2].visible = anyOther;
    e[mpAdd].visible = in.canAdd;
    e[mpAdd].enabled = in.canAdd && !in.addRefused;
    e[mpDel].visible = in.canDelete && in.any;
    // The item may narrow it: an order of another firm is not the user's
    // to withdraw. Without a current row there is nothing to delete.
    bool deletes = false;
    try {
        deletes = item && MayDelete(*item);
    } catch (...) {
    }
    e[mpDel].enabled = e[mpDel].visible && deletes;
    e[mpBrk9].visible = e[mpAdd].visible || e[mpDel].visible;
}

}  // namespace

TItemMenuState BuildItemMenuState(const TMenuInputs& in, const TItem* item) {
    TItemMenuState s;
    FixedEntries(s);
    // From here on a null item also stands for a first row without one, so the helpers need to
    // test only the pointer.
    if (!in.firstRowHasItem) item = nullptr;
    try {
        DefaultEntry(in, item, s);
        SubWindowEntries(item, s);
        if (item) {
            CommandEntries(*item, s);
            WindowRules(in, *item, s);
        }
    } catch (...) {
        // An item that cannot answer leaves its entries hidden.
    }
    // Runs outside the try block, so that adding and deleting are decided even when the item
    // failed above. It comes last because it reads which commands became visible.
    ListEntries(in, item, s);
    return s;
}
