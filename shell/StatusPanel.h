#pragma once
// One panel of the main window's status bar: a fixed-width text, or, while
// it is owner-drawn, whatever its drawer paints.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Drawer drawer_;
};
