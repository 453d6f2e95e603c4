#pragma once
// The grid windows of the program in the main window: the main window as
// the grid's IGridHost (the session, the settings file, the current
// instrument and the trading keys), and the factory the main window makes
// its grid windows (TMDIChild) with.
#include <memory>

#include "grids/ChildWin.h"
#include "grids/GridWindow.h"

class TMainForm;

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
TMDIChild* ActiveGridChild(TMainForm& main);
