#pragma once
// The MDI sub-window that holds a grid window, and the placement of a
// sub-window as the settings file keeps it: the 44-byte Windows placement
// (normal rectangle in MDI-area coordinates, minimized/maximized state, the
// icon position). Qt does not keep a child's normal geometry while it is
// minimized or maximized, so the frame tracks it itself.
#include <QMdiSubWindow>
#include <QPointer>

#include "grids/GridWindow.h"
#include "shell/Settings.h"

//! The state a placement asks for.
enum class ChildShow { Normal, Minimized, Maximized };

//! The placement of a sub-window with this normal rectangle and state;
//! `restoreMaximized`: minimized from maximized (restores to maximized).
WindowPlacement PlacementOf(const QRect& normal, ChildShow show, bool restoreMaximized, const QPoint& iconPos);

//! The normal rectangle of a placement, moved so that its title bar lies
//! inside an area of the given size (a file from another screen would put
//! it out of reach otherwise).
QRect NormalRectOf(const WindowPlacement& placement, const QSize& area);
//! The state of a placement: 2, 6, 7 minimized, 3 maximized, anything else normal.
ChildShow ShowOf(const WindowPlacement& placement);

class TChildFrame : public QMdiSubWindow, public ISettingsChild {
    Q_OBJECT
public:
    //! Takes the grid window's widget as its own; deletes itself when closed.
    TChildFrame(IGridWindow* grid, QWidget* gridWidget, QWidget* parent = nullptr);
    IGridWindow* Grid() const { return grid_; }

    //! The rectangle of the frame while it was last shown normally.
    QRect NormalGeometry() const { return normal_; }
    void SetNormalGeometry(const QRect& rect);

    // ISettingsChild.
    std::string WindowKey() const override;
    int WndType() const override;
    WindowPlacement Placement() const override;
    void SetPlacement(const WindowPlacement& placement) override;
    void SaveLayout() override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Track();

    IGridWindow* grid_;
    QRect normal_;
    bool wasMaximized_ = false;
    bool restoreMaximized_ = false;
};
