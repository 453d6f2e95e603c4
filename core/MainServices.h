#pragma once
// What items, groups and window-type lists need of the main window and its
// grid windows. The shell implements it over its MDI children; tests record
// the calls. Calls are direct (never posted): a grid window must have let go
// of a row before the item behind it is freed.
#include <cstdint>

class TItem;
class TItemGroup;

//! What happened to a row: added, changed, deleted, or the whole group.
enum TChildAction : int {
    caItemAdded = 0,
    caItemChanged = 1,
    caItemDeleted = 2,
    caGroupReset = 3,  //!< a window of one group closes, a window over a type refills
};

class IMainServices {
public:
    virtual ~IMainServices() = default;
    //! Tells every grid window that shows the group about one of its items
    //! (or, with caGroupReset and no item, about the whole group).
    virtual void DoChildAction(TChildAction action, TItemGroup* group, TItem* item) = 0;
    //! Repaints every grid window of a window type, of one group when gid is not 0.
    virtual void DoChildInvalidate(int wndType, uint32_t gid) = 0;
    //! An item that link columns of other items show was changed by a
    //! letter: the rows that show it are redrawn (a main window that knows
    //! which rows its windows show redraws those alone, however many items
    //! link to it; without windows every column under its number is
    //! resolved again and its row told, LinkColumnsRelink).
    virtual void DoLinkedChange(TItem& item) = 0;
    //! Shows the market-maker quotes window again for the filter key of a
    //! quote that just arrived (ShowChild of type 29, no group, flag 0, the key).
    virtual void ReshowMMQuotes(TItem& quote) = 0;
    //! Opens the grid window of a group; with testSavedList only when the
    //! user's saved window list holds the group's path.
    virtual void OpenWindow(TItemGroup& group, bool testSavedList) = 0;
    //! The main window's start flag: set once the first full update after
    //! start-up has finished, never cleared.
    virtual bool Started() const = 0;
    //! False while the please-wait dialog of a full update is shown.
    virtual bool Hidden() const = 0;
    //! True when some grid window is active; gid is the group it shows (0
    //! for a window over a whole window type).
    virtual bool ActiveChild(uint32_t& gid) const = 0;
    //! Opens or shows again the grid window of a window type and group (none:
    //! the whole type); key filters the market-maker quotes (type 29).
    virtual void ShowChild(int wndType, TItemGroup* group, int flag, int key) = 0;
    //! Sets every open grid window of a window type, whatever group it
    //! shows, to a row (TMDIChild::SetCurrentRow).
    virtual void SetChildrenRow(int wndType, int row) = 0;
};

//! No main window: what the context answers until the shell is up and after
//! it went. Nobody shows anything and no window opens; notices go nowhere,
//! but the link columns still follow a linked item's change.
class TNoMainWindow : public IMainServices {
public:
    void DoChildAction(TChildAction, TItemGroup*, TItem*) override {}
    void DoChildInvalidate(int, uint32_t) override {}
    void DoLinkedChange(TItem& item) override;
    void ReshowMMQuotes(TItem&) override {}
    void OpenWindow(TItemGroup&, bool) override {}
    bool Started() const override { return false; }
    bool Hidden() const override { return true; }
    bool ActiveChild(uint32_t&) const override { return false; }
    void ShowChild(int, TItemGroup*, int, int) override {}
    void SetChildrenRow(int, int) override {}
};

//! The services of the context in force (TSessionContext::MainServices).
IMainServices& MainServices();
