/*
 * Draws the grid's table and handles the mouse and focus behaviour that differs from Qt's.
 * TGridView builds the header, the row numbers and the delegate and installs them on itself. For
 * each cell the delegate asks TGridModel for its look, and for the current row it passes the row's
 * colour through InactiveRowColor and CurrentRowColors. The current row is marked by the view's
 * current index alone, as selection is switched off, so the view repaints whole rows when that
 * index moves. The header reports clicks on its section buttons by a signal and changes no column
 * itself.
 */
#include "grids/GridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTextLayout>

#include <cmath>

#include "grids/Colors.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"

// ---------------------------------------------------------------- header

TGridHeader::TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // A header built by hand starts with moving and clicking switched off, unlike the one a table
    // makes for itself, so both are enabled here.
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(10);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// Painting and the press test both take the rectangle from here, so the drawn button is the one
// that reacts. The side is at most 12 and leaves 2 pixels above and below in low headers: height
// 14 gives 10.
QRect TGridHeader::ButtonRect(const QRect& section) {
    const int side = std::min(12, section.height() - 4);
    return QRect(section.right() - side - 2, section.top() + (section.height() - side) / 2, side, side);
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The section as the style draws it, its title beside the hide button.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QStyleOptionHeader label = opt;
    // Narrower sections get no button, so that the title keeps some room. mousePressEvent tests
    // the same width and must change along with this.
    const bool button = rect.width() >= 30;
    if (button) label.rect = rect.adjusted(0, 0, -(ButtonRect(rect).width() + 4), 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    if (opt.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeader arrow = opt;
        // Placed from the narrowed label and not from the full section, which keeps the arrow
        // clear of the button.
        arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &label, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }
    painter->restore();
    if (!button) return;
    const QRect b = ButtonRect(rect);
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    painter->setBrush(palette().color(logicalIndex == pressedButton_ ? QPalette::Mid : QPalette::Button));
    // An outline drawn with a pen covers one pixel more than the rectangle's width and height,
    // hence the reduction.
    painter->drawRect(b.adjusted(0, 0, -1, -1));
    painter->setPen(palette().color(QPalette::ButtonText));
    const QRect x = b.adjusted(3, 3, -4, -4);
    painter->drawLine(x.topLeft(), x.bottomRight());
    painter->drawLine(x.topRight(), x.bottomLeft());
    painter->restore();
}

void TGridHeader::mousePressEvent(QMouseEvent* event) {
    const int logical = logicalIndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && logical >= 0) {
        const int pos = sectionViewportPosition(logical);
        // Rebuilds the rectangle that paintSection was given, in viewport coordinates, so scrolled
        // and moved sections are hit correctly.
        const QRect section(pos, 0, sectionSize(logical), height());
        if (section.width() >= 30 && ButtonRect(section).contains(event->position().toPoint())) {
            pressedButton_ = logical;
            viewport()->update();
            // The base class does not see this press, so a click on the button starts no sort,
            // move or resize.
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void TGridHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (pressedButton_ >= 0) {
        const int logical = pressedButton_;
        // Cleared before the signal goes out, so a slot that hides or rebuilds columns finds no
        // button still pressed.
        pressedButton_ = -1;
        viewport()->update();
        event->accept();
        // Releasing over another section cancels the click; within the same section it need not be
        // on the button itself.
        if (logicalIndexAt(event->position().toPoint()) == logical) Q_EMIT ButtonClicked(logical);
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------- row numbers

TRowNumbers::TRowNumbers(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    // As the table's own row header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize TRowNumbers::sizeHint() const {
    // Equal limits mean that a fixed width was set, as TGridView does with 45. That width is then
    // the hint, without the base class measuring row numbers.
    if (minimumWidth() != maximumWidth()) return QHeaderView::sizeHint();
    return QSize(maximumWidth(), defaultSectionSize());
}

// ---------------------------------------------------------------- delegate

TGridDelegate::TGridDelegate(const TGridPaintState& state, QObject* parent) : QStyledItemDelegate(parent), state_(state) {}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const TGridModel*>(index.model());
    // The look comes from TGridModel, so an index of any other model is left to the standard
    // painting.
    if (!model) return QStyledItemDelegate::paint(painter, option, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const TGridModel::TCellLook look = model->CellLook(index.row(), index.column());
    // Compares rows and not cells, so the whole row of the current index is painted as current.
    const bool current = view && view->currentIndex().isValid() && view->currentIndex().row() == index.row();
    QColor textColour = look.colour.isValid() ? look.colour : option.palette.color(QPalette::Text);
    bool filled = current;
    if (current) {
        const bool empty = model->RowCountOfItems() == 0;
        const uint32_t k = InactiveRowColor(model->RowColor(index.row()), state_.windowActive, false, state_.gradationOff);
        const TCurrentRowColors c = CurrentRowColors(k, state_.gradationOff, empty);
        const QColor background = ToQColor(c.background, option.palette);
        if (c.gradientEnd == ClNone) {
            painter->fillRect(option.rect, background);
        } else {
            // Runs from the top to the bottom of the cell. Cells of one row share both edges, so
            // the shading continues across the row without a seam.
            QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
            gradient.setColorAt(0, background);
            gradient.setColorAt(1, ToQColor(c.gradientEnd, option.palette));
            painter->fillRect(option.rect, gradient);
        }
        textColour = ToQColor(c.text, option.palette);
    } else if (!state_.highlight.isEmpty() &&
               look.text.contains(state_.highlight, state_.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
        painter->fillRect(option.rect, QColor(255, 255, 160));
        filled = true;
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (look.picture < 0 && !look.text.contains(QLatin1Char('\n'))) {
        // A line of text, laid out once: where the style would put it, cut
        // with an ellipsis when it does not fit.
        DrawText(painter, option, model->CellFont(look.bold), look.text, look.align, textColour,
                 style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1);
        return;
    }
    // A cell with a picture, as the style lays it out.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With focus or selection left in the state, the style would paint its own marking over the
    // row colours.
    opt.state &= ~QStyle::State_HasFocus;
    opt.state &= ~QStyle::State_Selected;
    // The background is already on the painter; a brush from the model would cover it.
    if (filled) opt.backgroundBrush = Qt::NoBrush;
    opt.palette.setColor(QPalette::Text, textColour);
    opt.palette.setColor(QPalette::HighlightedText, textColour);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

void TGridDelegate::DrawText(QPainter* painter, const QStyleOptionViewItem& option, const QFont& font,
                             const QString& text, Qt::Alignment align, const QColor& colour, int margin) {
    if (text.isEmpty()) return;
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    // Shapes the text once, measures it, and then either draws that same line or falls back to an
    // elided string.
    QTextLayout layout(text, font);
    QTextOption textOption(QStyle::visualAlignment(option.direction, align));
    // Breaks only at explicit line separators, so the one line created holds the full text and its
    // natural width shows whether it fits.
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    layout.setTextOption(textOption);
    // The glyphs shaped for the layout are drawn, not shaped again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // The line needs the cell's width to align its text horizontally within it.
    line.setLineWidth(area.width());
    layout.endLayout();
    const QPen pen = painter->pen();
    painter->setPen(colour);
    const qreal width = line.naturalTextWidth();
    if (width > area.width()) {
        // Too long for the cell: cut to fit, with an ellipsis.
        const QString elided = QFontMetrics(font).elidedText(text, option.textElideMode, area.width());
        const QFont before = painter->font();
        // The layout carried its own font, but drawText uses the painter's, so it is set for this
        // call and put back.
        painter->setFont(font);
        painter->drawText(area, int(align) | Qt::TextSingleLine, elided);
        painter->setFont(before);
    } else {
        // The line places itself across the area; the area places it down.
        const QSize size(area.width(), int(std::ceil(line.height())));
        // The box is as wide as the area, so the alignment moves it just up or down. The height is
        // rounded up so that a fractional line height is not cut.
        const QRect at = QStyle::alignedRect(option.direction, align, size, area);
        line.draw(painter, QPointF(at.left(), at.top()));
    }
    // The painter goes on to other cells, so the pen is returned as it was found.
    painter->setPen(pen);
}

// ---------------------------------------------------------------- view

TGridView::TGridView(const TGridPaintState& state, QWidget* parent) : QTableView(parent), header_(new TGridHeader(this)) {
    setHorizontalHeader(header_);
    setVerticalHeader(new TRowNumbers(this));
    setItemDelegate(new TGridDelegate(state, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing is ever selected; the delegate recognises the current row by the current index.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height follows the font with 4 pixels to spare, and the icon size below is derived from
    // it. A later change of the font does not update either one here.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(45);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setIconSize(QSize(verticalHeader()->defaultSectionSize() - 2, verticalHeader()->defaultSectionSize() - 2));
    // The corner button is a private class of Qt, reachable just as a child, so its painting is
    // taken over by a filter. The search returns the first button found, so other buttons should
    // not be made children of the view before this.
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
}

void TGridView::SetCornerText(const QString& text) {
    corner_ = text;
    if (auto* corner = findChild<QAbstractButton*>()) corner->update();
}

bool TGridView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && qobject_cast<QAbstractButton*>(watched)) {
        auto* corner = static_cast<QWidget*>(watched);
        QPainter p(corner);
        p.fillRect(corner->rect(), corner->palette().color(QPalette::Button));
        p.setPen(corner->palette().color(QPalette::Mid));
        p.drawRect(corner->rect().adjusted(0, 0, -1, -1));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(corner->palette().color(QPalette::ButtonText));
        p.drawText(corner->rect(), Qt::AlignCenter, corner_);
        // Reports the paint as handled, so the button does not draw itself over the text.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void TGridView::focusInEvent(QFocusEvent* event) {
    // With a current row already set, the base handler has nothing to choose and may run as usual.
    if (currentIndex().isValid()) return QTableView::focusInEvent(event);
    // The item view would make the first row current, so its handler is
    // passed over on purpose.
    QAbstractScrollArea::focusInEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    viewport()->update();
}

// visualRect covers a single cell, while the delegate paints the full row as current. Widening it
// by 10000 pixels on both sides reaches past the viewport's edges, and the update is clipped to
// what is visible.
void TGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The whole old and new rows: the current row is painted across.
    if (previous.isValid()) viewport()->update(visualRect(previous).adjusted(-10000, 0, 10000, 0));
    if (current.isValid()) viewport()->update(visualRect(current).adjusted(-10000, 0, 10000, 0));
}
