/*
 * Paints one framed cell: the setters store what to show and ask for a repaint, and paintEvent
 * draws the frame, then hands the inside to the drawer or fits the stored text into it.
 */
#include "shell/StatusPanel.h"

#include <QPainter>
#include <QStyleOptionFrame>

TStatusPanel::TStatusPanel(int width, QWidget* parent) : QWidget(parent) {
    setFixedWidth(width);
    setAutoFillBackground(false);
    setMinimumHeight(fontMetrics().height() + 6);
}

void TStatusPanel::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void TStatusPanel::SetDrawer(Drawer drawer) {
    drawer_ = std::move(drawer);
    update();
}

void TStatusPanel::DrawFitted(QPainter& p, const QRect& room, const QString& text) {
    shown_ = p.fontMetrics().elidedText(text, Qt::ElideRight, room.width());
    // An empty tip clears the one an earlier, longer text left behind; the comparison below spares
    // a change on each repaint.
    const QString tip = shown_ == text ? QString() : text;
    if (toolTip() != tip) setToolTip(tip);
    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown_);
}

void TStatusPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (drawer_) {
        drawer_(p, r);
        return;
    }
    p.setPen(palette().color(QPalette::WindowText));
    DrawFitted(p, r.adjusted(3, 0, -2, 0), text_);
}
