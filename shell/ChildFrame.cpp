/*
 * Wraps a grid window in an MDI frame and converts between the frame's state and the saved window
 * placement. Move, resize and state events keep normal_ and the two maximized flags current;
 * Placement reads them to build the record, and SetPlacement replays a record through the same
 * events. PlacementOf, NormalRectOf and ShowOf do the conversion without touching a window.
 */
#include "shell/ChildFrame.h"

#include <QEvent>
#include <QMdiArea>

namespace {

// What must stay inside the area so that the user can still take the window.
constexpr int kGrip = 40;
constexpr int kTitle = 24;

}  // namespace

WindowPlacement PlacementOf(const QRect& normal, ChildShow show, bool restoreMaximized, const QPoint& iconPos) {
    WindowPlacement p;
    p.showCmd = show == ChildShow::Minimized ? 2 : show == ChildShow::Maximized ? 3 : 1;
    p.flags = show == ChildShow::Minimized && restoreMaximized ? 2 : 0;
    p.ptMinPosition = show == ChildShow::Minimized ? WindowPlacement::Point{iconPos.x(), iconPos.y()}
                                                   : WindowPlacement::Point{-1, -1};
    p.ptMaxPosition = {-1, -1};
    // Right and bottom are exclusive: left 10 and width 100 give 110, where QRect::right() would
    // give 109, so NormalRectOf gets the same width back.
    p.rcNormalPosition = {normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    return p;
}

QRect NormalRectOf(const WindowPlacement& p, const QSize& area) {
    const auto& r = p.rcNormalPosition;
    const int width = std::max(r.right - r.left, kGrip * 2);
    const int height = std::max(r.bottom - r.top, kTitle * 2);
    // Leaves 40 pixels in reach at either side where the area has them: a width of 300 in an area
    // 800 wide allows left from -260 to 760.
    const int left = std::clamp(r.left, kGrip - width, std::max(area.width() - kGrip, 0));
    const int top = std::clamp(r.top, 0, std::max(area.height() - kTitle, 0));
    return QRect(left, top, width, height);
}

ChildShow ShowOf(const WindowPlacement& p) {
    switch (p.showCmd) {
        case 2:
        case 6:
        case 7: return ChildShow::Minimized;
        case 3: return ChildShow::Maximized;
        default: return ChildShow::Normal;
    }
}

TChildFrame::TChildFrame(IGridWindow* grid, QWidget* gridWidget, QWidget* parent) : QMdiSubWindow(parent), grid_(grid) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(gridWidget);
    setObjectName(QStringLiteral("Child%1").arg(grid->WndType()));
}

void TChildFrame::SetNormalGeometry(const QRect& rect) {
    normal_ = rect;
    if (!isMinimized() && !isMaximized()) setGeometry(rect);
}

std::string TChildFrame::WindowKey() const { return grid_->WindowKey(); }
int TChildFrame::WndType() const { return grid_->WndType(); }
void TChildFrame::SaveLayout() { grid_->SaveLayout(); }

WindowPlacement TChildFrame::Placement() const {
    const ChildShow show = isMinimized() ? ChildShow::Minimized : isMaximized() ? ChildShow::Maximized : ChildShow::Normal;
    return PlacementOf(normal_.isValid() ? normal_ : geometry(), show, restoreMaximized_, pos());
}

void TChildFrame::SetPlacement(const WindowPlacement& placement) {
    const QSize area = mdiArea() ? mdiArea()->viewport()->size() : QSize(1024, 768);
    const QRect normal = NormalRectOf(placement, area);
    // Back to normal first, so that the geometry set next is the normal one.
    showNormal();
    setGeometry(normal);
    normal_ = normal;
    switch (ShowOf(placement)) {
        case ChildShow::Minimized:
            // Maximizing before minimizing lets changeEvent set restoreMaximized_, so the next
            // Placement carries flag 2 again.
            if (placement.flags & 2) showMaximized();
            showMinimized();
            break;
        case ChildShow::Maximized: showMaximized(); break;
        case ChildShow::Normal: break;
    }
}

// Geometry reached while minimized, maximized or hidden is not the normal one and must not
// overwrite it.
void TChildFrame::Track() {
    if (!isMinimized() && !isMaximized() && isVisible()) normal_ = geometry();
}

void TChildFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    Track();
}

void TChildFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    Track();
}

void TChildFrame::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized())
        restoreMaximized_ = wasMaximized_;
    else
        restoreMaximized_ = false;
    // Updated last: when the frame is minimized, the test above still needs the state before it.
    wasMaximized_ = isMaximized();
}
