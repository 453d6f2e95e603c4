#pragma once
// The grid windows of the program in the main window: TMDIChild as the main
// window's IGridWindow, the main window as the grid's IGridHost (the
// session, the settings file, the current instrument and the trading keys),
// and the factory the main window makes its grid windows with.
#include <memory>

#include "grids/ChildWin.h"
#include "shell/GridWindow.h"

class TMainForm;

class TGridChild final : public TMDIChild, public IGridWindow {
    Q_OBJECT
public:
    TGridChild(IGridHost& host, TWndInfo* info, TItemGroup* group, int subIndex, QWidget* parent);

    int WndType() const override { return TMDIChild::WndType(); }
    uint32_t GroupKey() const override { return TMDIChild::GroupKey(); }
    std::string WindowKey() const override { return TMDIChild::WindowKey(); }
    bool ShowsGroup(const TItemGroup* group) const override { return TMDIChild::ShowsGroup(group); }
    void ItemAdded(TItem* item) override { TMDIChild::ItemAdded(item); }
    void ItemChanged(TItem* item) override { TMDIChild::ItemChanged(item); }
    void ItemDeleted(TItem* item) override { TMDIChild::ItemDeleted(item); }
    void LinkedChanged(int wndType, uint32_t objId) override { TMDIChild::LinkedChanged(wndType, objId); }
    void Refill() override { TMDIChild::Refill(); }
    void CloseChild(bool saveLayout) override { TMDIChild::CloseChild(saveLayout); }
    void CloseByUser() override { TMDIChild::CloseByUser(); }
    void SetText() override { TMDIChild::SetText(); }
    void SetMenuCaption() override { TMDIChild::SetMenuCaption(); }
    QMenu* ItemMenu() override { return TMDIChild::ItemMenu(); }
    int HelpContext() const override { return TMDIChild::HelpContext(); }
    bool RefillPending() const override { return TMDIChild::RefillPending(); }
    void BeforeInvalidate() override { TMDIChild::BeforeInvalidate(); }
    void SaveLayout() override { TMDIChild::SaveLayout(); }
    void RecolorGrid() override { TMDIChild::RecolorGrid(); }
    TItem* CurrentItem() const override { return TMDIChild::CurrentItem(); }
    void SetQuotCaption(const std::string& text, bool fixing) override {
        TMDIChild::SetQuotCaption(text, fixing, text.empty());
    }
};

//! Makes the grid windows of a main window (attached once it exists).
class GridChildFactory final : public IGridWindowFactory {
public:
    GridChildFactory();
    ~GridChildFactory() override;
    void Attach(TMainForm& main);
    //! Null when the window cannot be made (no list, no main window).
    IGridWindow* Create(TWndInfo* info, TItemGroup* group, int subIndex, QWidget* parent) override;
    IGridHost* GridHost() const;

private:
    class MainHost;
    std::unique_ptr<MainHost> host_;
};

//! The active grid window of a main window when it is one of ours.
TGridChild* ActiveGridChild(TMainForm& main);
