#pragma once
// The grid of a grid window: a table view over the window's model with the
// row numbers as its vertical header ("№" in the corner), a header whose
// sections carry a small hide button, and a delegate that paints the
// current row in the colours the row's text colour gives it (a gradient to
// white while colour gradation is on) and marks the cells the search
// footer highlights.
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

//! How the grid paints now: the window's state, read at every paint.
struct TGridPaintState {
    bool windowActive = true;
    bool gradationOff = false;
    //! The search footer's text to highlight ("": none).
    QString highlight;
    bool matchCase = false;
};

class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(QWidget* parent = nullptr);
    //! The hide button's rectangle inside a section's rectangle.
    static QRect ButtonRect(const QRect& section);

Q_SIGNALS:
    //! The hide button of a section was clicked (logical index).
    void ButtonClicked(int logical);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int pressedButton_ = -1;
};

//! The row numbers. Held at a fixed width, it is never measured: the table
//! gives it that width whatever its numbers' texts would ask for.
class TRowNumbers : public QHeaderView {
    Q_OBJECT
public:
    explicit TRowNumbers(QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TGridDelegate(const TGridPaintState& state, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    //! A cell's line of text in its area less the style's margins.
    static void DrawText(QPainter* painter, const QStyleOptionViewItem& option, const QFont& font, const QString& text,
                         Qt::Alignment align, const QColor& colour, int margin);

    const TGridPaintState& state_;
};

class TGridView : public QTableView {
    Q_OBJECT
public:
    TGridView(const TGridPaintState& state, QWidget* parent = nullptr);
    TGridHeader* Header() const { return header_; }
    //! The text of the corner above the row numbers.
    void SetCornerText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    //! A grid without a current row gains the focus without one: the user
    //! picks the row.
    void focusInEvent(QFocusEvent* event) override;

private:
    TGridHeader* header_;
    QString corner_ = QStringLiteral("№");
};
