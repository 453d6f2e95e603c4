#pragma once
// A grid window as the main window sees it: the MDI child that shows one
// item group, or all items of one window type, in a grid. The main window
// reaches it through this interface and makes new ones through the factory,
// so that window management can be built and tested apart from the grid
// (with plain windows or stubs). The grid's widget (TMDIChild) implements the
// interface itself and lives inside a sub-window of the MDI area; the
// item notices reach it in one call.
#include <cstdint>
#include <string>

class QMenu;
class QWidget;
class TItem;
class TItemGroup;
class TWndInfo;

class IGridWindow {
public:
    virtual ~IGridWindow() = default;
    virtual int WndType() const = 0;
    //! The id of the group shown, 0 for all items of the window type.
    virtual uint32_t GroupKey() const = 0;
    //! The group's key text, or the window type as text: what placements key on.
    virtual std::string WindowKey() const = 0;
    virtual bool ShowsGroup(const TItemGroup* group) const = 0;
    virtual void ItemAdded(TItem* item) = 0;
    virtual void ItemChanged(TItem* item) = 0;
    virtual void ItemDeleted(TItem* item) = 0;
    //! An item of another window type that rows may show through their link
    //! columns changed: the rows that show it are redrawn.
    virtual void LinkedChanged(int wndType, uint32_t objId) = 0;
    virtual void Refill() = 0;
    //! Closes the window, saving its layout only when asked.
    virtual void CloseChild(bool saveLayout) = 0;
    //! The user's close (Esc): the window decides what it saves.
    virtual void CloseByUser() = 0;
    //! Whether CloseByUser closes the window (the main lists stay).
    virtual bool ClosesByUser() const = 0;
    //! Texts in the chosen language.
    virtual void SetText() = 0;
    virtual void SetMenuCaption() = 0;
    //! The item menu that joins the menu bar while the window is active; may be null.
    virtual QMenu* ItemMenu() const = 0;
    virtual int HelpContext() const = 0;
    //! Row work was held back during a full update; a refill is due.
    virtual bool RefillPending() const = 0;
    virtual void BeforeInvalidate() = 0;
    virtual void SaveLayout() = 0;
    virtual void RecolorGrid() = 0;
    //! The item of the current row, or null.
    virtual TItem* CurrentItem() const = 0;
    //! Makes a row the current one; a window whose rows are not there yet
    //! (emptied, or held back until a refill) takes it when they come.
    virtual void SetCurrentRow(int row) = 0;
    //! A quotation window's caption of the fixing (under the fixing
    //! heading) or of the auction (under the auction heading); an empty
    //! text: its own title again.
    virtual void SetQuotCaption(const std::string& text, bool fixing) = 0;
};

//! Makes grid windows; the grid unit installs its own.
class IGridWindowFactory {
public:
    virtual ~IGridWindowFactory() = default;
    //! A new grid window over the list (and group) given, its widget made
    //! with the parent given (none: the main window puts it into its
    //! sub-window). Null when it cannot be made.
    virtual IGridWindow* Create(TWndInfo* info, TItemGroup* group, int subIndex, QWidget* parent) = 0;
};
