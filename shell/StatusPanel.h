#pragma once
// One panel of the main window's status bar: a fixed-width text, or, while
// it is owner-drawn, whatever its drawer paints. A text longer than the
// panel never ends unseen: it is shortened with "…" and the whole of it is
// the panel's tool tip.
#include <functional>

#include <QWidget>

class TStatusPanel : public QWidget {
    Q_OBJECT
public:
    using Drawer = std::function<void(QPainter&, const QRect&)>;
    TStatusPanel(int width, QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    //! Owner-drawn while a drawer is set; plain text otherwise.
    void SetDrawer(Drawer drawer);
    bool OwnerDrawn() const { return bool(drawer_); }
    //! Draws `text` on one line in `room`, with the painter's font and pen:
    //! whole when it fits, else shortened with "…" and given whole as the
    //! tool tip.
    void DrawFitted(QPainter& p, const QRect& room, const QString& text);
    //! The text as it was last drawn (shortened or whole).
    const QString& Shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString shown_;
    Drawer drawer_;
};
