#pragma once
// The grid window in its plainest form, for the main window's tests and
// pictures that leave the real grids out: the names of the items of one
// group (or of one window type), one per line, refilled when they change. It
// shows what the terminal holds and lets the main window's window
// management work.
#include <QListWidget>

#include "grids/GridWindow.h"

class TWndInfo;

class TPlainChild : public QListWidget, public IGridWindow {
    Q_OBJECT
public:
    TPlainChild(TWndInfo* info, TItemGroup* group, QWidget* parent);

    int WndType() const override { return wndType_; }
    uint32_t GroupKey() const override { return groupKey_; }
    std::string WindowKey() const override { return key_; }
    bool ShowsGroup(const TItemGroup* group) const override;
    void ItemAdded(TItem*) override { Refill(); }
    void ItemChanged(TItem*) override { Refill(); }
    void ItemDeleted(TItem* item) override;
    //! The lines are the items' own names, which no other item's change alters.
    void LinkedChanged(int, uint32_t) override {}
    void Refill() override;
    void CloseChild(bool saveLayout) override;
    void CloseByUser() override { CloseChild(true); }
    bool ClosesByUser() const override { return true; }
    void SetText() override;
    void SetMenuCaption() override {}
    QMenu* ItemMenu() const override { return nullptr; }
    int HelpContext() const override;
    bool RefillPending() const override { return false; }
    void BeforeInvalidate() override {}
    void SaveLayout() override {}
    void RecolorGrid() override {}
    TItem* CurrentItem() const override { return nullptr; }
    void SetCurrentRow(int row) override { setCurrentRow(row); }
    //! The heading and the text in place of the title.
    void SetQuotCaption(const std::string& text, bool fixing) override;

private:
    int wndType_;
    int titleType_;  //!< the group's own type (the favourites' 33), else the list's
    uint32_t groupKey_;
    std::string key_;
};

//! Makes plain windows.
class PlainChildFactory : public IGridWindowFactory {
public:
    IGridWindow* Create(TWndInfo* info, TItemGroup* group, int subIndex, QWidget* parent) override;
};
