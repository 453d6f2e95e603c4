#include "grids/GridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include "grids/Colors.h"
#include "grids/GridModel.h"
#include "grids/GridRules.h"

// ---------------------------------------------------------------- header

TGridHeader::TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(10);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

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
    const bool button = rect.width() >= 30;
    if (button) label.rect = rect.adjusted(0, 0, -(ButtonRect(rect).width() + 4), 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    if (opt.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeader arrow = opt;
        arrow.rect = style()->subElementRect(QStyle::SE_HeaderArrow, &label, this);
        style()->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, painter, this);
    }
    painter->restore();
    if (!button) return;
    const QRect b = ButtonRect(rect);
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    painter->setBrush(palette().color(logicalIndex == pressedButton_ ? QPalette::Mid : QPalette::Button));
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
        const QRect section(pos, 0, sectionSize(logical), height());
        if (section.width() >= 30 && ButtonRect(section).contains(event->position().toPoint())) {
            pressedButton_ = logical;
            viewport()->update();
            event->accept();
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void TGridHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (pressedButton_ >= 0) {
        const int logical = pressedButton_;
        pressedButton_ = -1;
        viewport()->update();
        event->accept();
        if (logicalIndexAt(event->position().toPoint()) == logical) Q_EMIT ButtonClicked(logical);
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------- delegate

TGridDelegate::TGridDelegate(const TGridPaintState& state, QObject* parent) : QStyledItemDelegate(parent), state_(state) {}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.state &= ~QStyle::State_HasFocus;
    opt.state &= ~QStyle::State_Selected;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const auto* model = qobject_cast<const TGridModel*>(index.model());
    const bool current = view && model && view->currentIndex().isValid() && view->currentIndex().row() == index.row();
    QColor textColour = opt.palette.color(QPalette::Text);
    if (const QVariant fg = index.data(Qt::ForegroundRole); fg.canConvert<QColor>()) textColour = fg.value<QColor>();
    if (current) {
        const bool empty = model->RowCountOfItems() == 0;
        const uint32_t k = InactiveRowColor(model->RowColor(index.row()), state_.windowActive, false, state_.gradationOff);
        const TCurrentRowColors c = CurrentRowColors(k, state_.gradationOff, empty);
        const QColor background = ToQColor(c.background, opt.palette);
        if (c.gradientEnd == ClNone) {
            painter->fillRect(opt.rect, background);
        } else {
            QLinearGradient gradient(opt.rect.topLeft(), opt.rect.bottomLeft());
            gradient.setColorAt(0, background);
            gradient.setColorAt(1, ToQColor(c.gradientEnd, opt.palette));
            painter->fillRect(opt.rect, gradient);
        }
        textColour = ToQColor(c.text, opt.palette);
        opt.backgroundBrush = Qt::NoBrush;
    } else if (!state_.highlight.isEmpty() &&
               opt.text.contains(state_.highlight, state_.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive)) {
        painter->fillRect(opt.rect, QColor(255, 255, 160));
        opt.backgroundBrush = Qt::NoBrush;
    }
    opt.palette.setColor(QPalette::Text, textColour);
    opt.palette.setColor(QPalette::HighlightedText, textColour);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

// ---------------------------------------------------------------- view

TGridView::TGridView(const TGridPaintState& state, QWidget* parent) : QTableView(parent), header_(new TGridHeader(this)) {
    setHorizontalHeader(header_);
    setItemDelegate(new TGridDelegate(state, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(45);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    setIconSize(QSize(verticalHeader()->defaultSectionSize() - 2, verticalHeader()->defaultSectionSize() - 2));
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
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void TGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The whole old and new rows: the current row is painted across.
    if (previous.isValid()) viewport()->update(visualRect(previous).adjusted(-10000, 0, 10000, 0));
    if (current.isValid()) viewport()->update(visualRect(current).adjusted(-10000, 0, 10000, 0));
}
