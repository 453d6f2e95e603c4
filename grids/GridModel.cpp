/*
 * Serves one page of items to Qt's views from parallel vectors, in which index r means the same
 * row in each, so inserting, removing and sorting must change them together. Two indexes lie
 * beside them: rowOf_ leads from an item to its row and is repaired lazily, showing_ leads from a
 * linked object to the items that show it. Notices enter through MarkDirty and leave through Flush
 * as dataChanged; the views then read back through data or CellLook, which reach an item only by
 * LiveItem.
 */
#include "grids/GridModel.h"

#include <algorithm>
#include <numeric>

#include <QPainter>
#include <QPolygon>

#include "core/Column.h"
#include "core/ColumnLink.h"
#include "core/Item.h"
#include "core/WndInfo.h"
#include "grids/Colors.h"
#include "grids/GridRules.h"
#include "ui/QtText.h"

namespace {

Qt::Alignment AlignOf(int align) {
    switch (align) {
        case ColAlignRight: return Qt::AlignRight | Qt::AlignVCenter;
        case ColAlignCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The colour and the font of an item's row; what cannot be read is black
// and plain.
uint32_t TextColourOf(const TItem& item) {
    try {
        return RowTextColor(item.RowColor());
    } catch (...) {
        return ClBlack;
    }
}

bool Available(const TItem& item) {
    try {
        return item.IsAvailable();
    } catch (...) {
        return false;
    }
}

}  // namespace

TGridModel::TGridModel(int wndType, QObject* parent) : QAbstractTableModel(parent), wndType_(wndType) {
    ctx_.wndType = wndType;
    flushTimer_.setObjectName("FlushTimer");
    // Single shot, and started by the first mark only, so a row waits about one interval however
    // many marks follow.
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(FlushMs);
    connect(&flushTimer_, &QTimer::timeout, this, &TGridModel::Flush);
}

void TGridModel::SetColumns(TColList columns) {
    beginResetModel();
    columns_ = std::move(columns);
    // Kept as the titles the header knows, for TitlesChanged to compare with.
    titles_ = Titles();
    endResetModel();
}

QString TGridModel::TitleOf(int code) {
    try {
        return Q(ColumnTitle(code));
    } catch (...) {
        // A column whose title cannot be read is headed by its code in digits.
        return QString::number(code);
    }
}

std::vector<QString> TGridModel::Titles() const {
    std::vector<QString> titles;
    titles.reserve(columns_.size());
    for (const TColInfo& info : columns_) titles.push_back(TitleOf(info.ColId));
    return titles;
}

void TGridModel::TitlesChanged() {
    // The header measures every section again at the news: texts that read
    // the same are no news.
    std::vector<QString> titles = Titles();
    if (titles == titles_) return;
    titles_ = std::move(titles);
    // With no columns the last section would be -1, so nothing is sent.
    if (!columns_.empty()) Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

// Derives both fonts from one, so they differ in weight alone, whatever weight was passed in. It
// sends no signal.
void TGridModel::SetFonts(const QFont& plain) {
    plain_ = plain;
    plain_.setBold(false);
    bold_ = plain;
    bold_.setBold(true);
}

// ---------------------------------------------------------------- rows

TItem* TGridModel::StoredItem(int row) const {
    return row >= 0 && size_t(row) < items_.size() ? items_[size_t(row)] : nullptr;
}

TItem* TGridModel::LiveItem(int row) const {
    TItem* item = StoredItem(row);
    if (!item) return nullptr;
    const TWndInfo* list = TableWndInfo(wndType_, false);
    // Looks the number up in the list and compares addresses, without touching the stored item,
    // which may be freed. This is why ids_ keeps the numbers apart from the items. Another object
    // now under the same number fails the comparison too.
    return list && list->FindById(ids_[size_t(row)]) == item ? item : nullptr;
}

uint32_t TGridModel::IdOfRow(int row) const {
    return row >= 0 && size_t(row) < ids_.size() ? ids_[size_t(row)] : 0;
}

// Trusts the index only if the row it names holds this item. With rows A B C, inserting X at 1
// stores X as 1 and sets staleFrom_ to 2; B still reads 1, where X is now, so the loop rewrites
// rows 2 and 3 and B is found at 2. The item is compared by address alone, never read.
int TGridModel::RowOf(const TItem* item) const {
    if (!item) return -1;
    auto it = rowOf_.find(item);
    if (it == rowOf_.end()) return -1;
    if (it->second < items_.size() && items_[it->second] == item) return int(it->second);
    // Rows moved since the index was right: it is put right from the first
    // row that moved, once, when a row there is asked for.
    for (size_t r = staleFrom_; r < items_.size(); ++r) rowOf_[items_[r]] = uint32_t(r);
    staleFrom_ = items_.size();
    it = rowOf_.find(item);
    if (it != rowOf_.end() && it->second < items_.size() && items_[it->second] == item) return int(it->second);
    // The last resort for an item whose index entry still names another row after the repair.
    const auto row = std::find(items_.begin(), items_.end(), item);
    return row == items_.end() ? -1 : int(row - items_.begin());
}

// Keeps the lowest row moved since the last repair: moves from 7 and then from 3 leave 3, and one
// pass from there mends both.
void TGridModel::RowsMovedFrom(size_t row) { staleFrom_ = std::min(staleFrom_, row); }

void TGridModel::IndexAll() {
    rowOf_.clear();
    rowOf_.reserve(items_.size());
    // An item held twice keeps its first row, since emplace does not overwrite.
    for (size_t r = 0; r < items_.size(); ++r) rowOf_.emplace(items_[r], uint32_t(r));
    staleFrom_ = items_.size();
}

int TGridModel::RowOfId(uint32_t id) const {
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? -1 : int(it - ids_.begin());
}

// Reads every item directly, without LiveItem, so the caller must pass whole items and no nulls.
void TGridModel::ResetRows(const std::vector<TItem*>& items) {
    beginResetModel();
    items_ = items;
    IndexAll();
    ids_.resize(items.size());
    shownColors_.resize(items.size());
    // Marks of the old page are dropped. A timer still running then finds nothing to send, and
    // Flush only emits Flushed.
    dirty_.assign(items.size(), 0);
    links_.clear();
    links_.reserve(items.size());
    showing_.clear();
    untyped_ = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        ids_[i] = items[i]->ObjID;
        shownColors_[i] = RowTextColor(items[i]->RowColor());
        links_.push_back(LinksOf(items[i]));
        ShowLinks(items[i], links_.back());
    }
    endResetModel();
}

// ---------------------------------------------------------------- what rows show of other items

uint64_t TGridModel::Shown(int wndType, uint32_t objId) { return uint64_t(uint32_t(wndType)) << 32 | objId; }

// Keeps the column, to be asked again by RowLinksChanged, and the key as a plain number, so that a
// row can be taken out of showing_ without asking its item.
TGridModel::RowLinks TGridModel::LinksOf(TItem* item) const {
    RowLinks links;
    for (int i = 0; i < item->ColCount(); ++i)
        if (const TLinkColumn* link = item->Col(i)->AsLink())
            links.append({link, Shown(link->WndType(), link->LinkNumber())});
    return links;
}

void TGridModel::ShowLinks(const TItem* item, const RowLinks& links) {
    for (const RowLink& link : links) {
        // An item showing the same object in two columns is entered twice; HideLinks takes out one
        // entry per link, so the two stay in balance.
        showing_.emplace(link.shown, item);
        untyped_ += link.shown >> 32 == 0;
    }
}

// Removes just the pair of this key and this item, as other rows may show the same object. The
// item is only compared, and untyped_ falls only when a pair was really erased.
void TGridModel::HideLinks(const TItem* item, const RowLinks& links) {
    for (const RowLink& link : links) {
        auto [it, end] = showing_.equal_range(link.shown);
        while (it != end && it->second != item) ++it;
        if (it == end) continue;
        showing_.erase(it);
        untyped_ -= link.shown >> 32 == 0;
    }
}

void TGridModel::RowsShowing(int wndType, uint32_t objId, QVarLengthArray<int, 16>& rows) const {
    rows.clear();
    if (showing_.empty()) return;
    auto collect = [&](uint64_t shown) {
        auto [it, end] = showing_.equal_range(shown);
        for (; it != end; ++it) {
            const int row = RowOf(it->second);
            // A row with two links to the same object is listed once.
            if (row >= 0 && !rows.contains(row)) rows.append(row);
        }
    };
    collect(Shown(wndType, objId));
    // A column that has not yet found out the window type of what it shows.
    if (wndType != 0 && untyped_ > 0) collect(Shown(0, objId));
}

void TGridModel::RowLinksChanged(int row) {
    if (row < 0 || size_t(row) >= links_.size()) return;
    const TItem* item = items_[size_t(row)];
    for (RowLink& link : links_[size_t(row)]) {
        const uint64_t now = Shown(link.column->WndType(), link.column->LinkNumber());
        if (now == link.shown) continue;
        // The old pair must go before link.shown is overwritten, because HideLinks finds it by the
        // old key. A link that has learned its type, say from 0 to 5, leaves the untyped count on
        // this way.
        HideLinks(item, RowLinks{link});
        link.shown = now;
        ShowLinks(item, RowLinks{link});
    }
}

void TGridModel::InsertRow(int row, TItem* item) {
    row = std::clamp(row, 0, int(items_.size()));
    const size_t at = size_t(row);
    // An empty page already reports one row, so its first item changes that row instead of adding
    // one; announcing an insert would make the views count two.
    if (items_.empty()) {
        // The blank row takes the item.
        items_.push_back(item);
        IndexAll();
        links_.push_back(LinksOf(item));
        ShowLinks(item, links_.back());
        ids_.push_back(item->ObjID);
        shownColors_.push_back(RowTextColor(item->RowColor()));
        dirty_.push_back(0);
        Q_EMIT dataChanged(index(0, 0), index(0, std::max(0, columnCount() - 1)));
        Q_EMIT headerDataChanged(Qt::Vertical, 0, 0);
        return;
    }
    // Must come before the vectors grow, since rowCount reads items_ and Qt expects the old count
    // until now.
    beginInsertRows({}, row, row);
    items_.insert(items_.begin() + long(at), item);
    rowOf_[item] = uint32_t(at);
    // Only the new row is indexed at once; those below it wait for RowOf, which keeps an insert
    // from rewriting the whole index.
    RowsMovedFrom(at + 1);
    links_.insert(links_.begin() + long(at), LinksOf(item));
    ShowLinks(item, links_[at]);
    ids_.insert(ids_.begin() + long(at), item->ObjID);
    shownColors_.insert(shownColors_.begin() + long(at), RowTextColor(item->RowColor()));
    dirty_.insert(dirty_.begin() + long(at), 0);
    endInsertRows();
}

void TGridModel::RemoveRow(int row) {
    if (row < 0 || size_t(row) >= items_.size()) return;
    // The counterpart of the first insert: the row count stays at 1, so the cells are announced as
    // changed and no row as removed.
    if (items_.size() == 1) {
        items_.clear();
        IndexAll();
        links_.clear();
        showing_.clear();
        untyped_ = 0;
        ids_.clear();
        shownColors_.clear();
        dirty_.clear();
        Q_EMIT dataChanged(index(0, 0), index(0, std::max(0, columnCount() - 1)));
        Q_EMIT headerDataChanged(Qt::Vertical, 0, 0);
        return;
    }
    const long at = row;
    beginRemoveRows({}, row, row);
    // Uses the address as a key only, and must come before items_ loses it.
    rowOf_.erase(items_[size_t(at)]);
    // The item may be freed already: what its row showed was kept aside.
    HideLinks(items_[size_t(at)], links_[size_t(at)]);
    links_.erase(links_.begin() + at);
    items_.erase(items_.begin() + at);
    RowsMovedFrom(size_t(at));
    ids_.erase(ids_.begin() + at);
    shownColors_.erase(shownColors_.begin() + at);
    // Marks move up with their rows: 0 1 1 without its first row becomes 1 1, so a pending flush
    // still reaches the right ones.
    dirty_.erase(dirty_.begin() + at);
    endRemoveRows();
}

void TGridModel::MarkDirty(int row) {
    if (row < 0 || size_t(row) >= dirty_.size()) return;
    dirty_[size_t(row)] = 1;
    // A running timer is not restarted, as a steady stream of changes would then put the flush off
    // again and again.
    if (!flushTimer_.isActive()) flushTimer_.start();
}

void TGridModel::MarkColumnDirty(int column) {
    if (column < 0 || column >= columnCount() || items_.empty()) return;
    // Goes out at once as one range, without marks or timer.
    Q_EMIT dataChanged(index(0, column), index(int(items_.size()) - 1, column));
}

void TGridModel::Flush() {
    // Stopped first, so that a row marked by a listener during the signals below can start it
    // again.
    flushTimer_.stop();
    const int last = std::max(0, columnCount() - 1);
    size_t r = 0;
    while (r < dirty_.size()) {
        if (!dirty_[r]) {
            ++r;
            continue;
        }
        const size_t first = r;
        // Gathers one run of adjacent marks. Marks 0 1 1 0 1 give two signals, for rows 1 to 2 and
        // for row 4.
        while (r < dirty_.size() && dirty_[r]) {
            dirty_[r] = 0;
            // A row whose item is gone keeps its last colour.
            if (TItem* item = LiveItem(int(r))) shownColors_[r] = RowTextColor(item->RowColor());
            ++r;
        }
        Q_EMIT dataChanged(index(int(first), 0), index(int(r) - 1, last));
    }
    Q_EMIT Flushed();
}

uint32_t TGridModel::ShownColor(int row) const {
    return row >= 0 && size_t(row) < shownColors_.size() ? shownColors_[size_t(row)] : ClBlack;
}

// Leaves shownColors_ alone, so a caller can compare it with ShownColor to see whether the row's
// colour has changed since.
uint32_t TGridModel::RowColor(int row) const {
    const TItem* item = LiveItem(row);
    return item ? TextColourOf(*item) : ClBlack;
}

std::string TGridModel::CellTextOf(const TItem& item, int column) const {
    return CellText(ctx_, item, columns_[size_t(column)].ColId);
}

// A binary search, so the rows must already be sorted by this column and order. For key b among a,
// b, b, c it tries row 2 (equal, go right), then row 3 (greater), and gives 3. Without an item or
// a valid column the place is the end.
int TGridModel::SortedPlace(const TItem* item, int column, Qt::SortOrder order) const {
    if (!item || column < 0 || size_t(column) >= columns_.size()) return int(items_.size());
    const int kind = columns_[size_t(column)].Kind;
    const std::string key = CellTextOf(*item, column);
    // Upper bound: after every row whose text sorts equal to the new one.
    int lo = 0, hi = int(items_.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const TItem* other = LiveItem(mid);
        const std::string text = other ? CellTextOf(*other, column) : std::string("-");
        int c = CompareCellTexts(kind, text, key);
        if (order == Qt::DescendingOrder) c = -c;
        if (c <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TGridModel::ForEachLive(const std::function<void(int, TItem*)>& visit) const {
    for (int r = 0; r < int(items_.size()); ++r)
        if (TItem* item = LiveItem(r)) visit(r, item);
}

// ---------------------------------------------------------------- the model

int TGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return items_.empty() ? 1 : int(items_.size());
}

int TGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString TGridModel::CellString(int row, int column) const {
    const TItem* item = LiveItem(row);
    // A stored item that is no longer live shows "-", the blank row of an empty page a space.
    if (!item) return StoredItem(row) ? QStringLiteral("-") : QStringLiteral(" ");
    return Q(CellTextOf(*item, column));
}

const QPixmap& TGridModel::Picture(int n) const {
    // Drawn on first use and kept, because a QPixmap needs the running GUI application. A number
    // outside 0 to 3 is clamped, so 7 gives the last picture.
    if (pictures_.empty()) {
        // Rise, fall, no change, no value.
        const QColor colours[4] = {QColor(0, 150, 0), QColor(200, 0, 0), QColor(120, 120, 120), QColor(170, 170, 170)};
        for (int i = 0; i < 4; ++i) {
            QPixmap pixmap(12, 12);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colours[i]);
            if (i == 0)
                p.drawPolygon(QPolygon({QPoint(6, 1), QPoint(11, 10), QPoint(1, 10)}));
            else if (i == 1)
                p.drawPolygon(QPolygon({QPoint(1, 2), QPoint(11, 2), QPoint(6, 11)}));
            else if (i == 2)
                p.drawRect(2, 5, 8, 3);
            else
                p.drawEllipse(3, 3, 6, 6);
            pictures_.push_back(pixmap);
        }
    }
    return pictures_[size_t(std::clamp(n, 0, 3))];
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    // Painting never throws: every reading below is guarded by the cell rules.
    if (!index.isValid() || index.column() >= int(columns_.size())) return {};
    const int row = index.row(), column = index.column();
    switch (role) {
        case Qt::DisplayRole: return CellString(row, column);
        case IdRole: return QVariant::fromValue<quint32>(LiveItem(row) ? IdOfRow(row) : 0);
        case Qt::TextAlignmentRole: {
            const TItem* item = LiveItem(row);
            return QVariant::fromValue(AlignOf(item ? CellAlign(*item, columns_[size_t(column)].ColId) : ColAlignCenter));
        }
        case Qt::FontRole: {
            const TItem* item = LiveItem(row);
            return item && Available(*item) ? bold_ : plain_;
        }
        case Qt::ForegroundRole: {
            if (!LiveItem(row)) return {};
            const uint32_t colour = RowColor(row);
            // Black is given as no colour, which lets the view use its palette's text colour.
            return colour == ClBlack ? QVariant() : QVariant(ToQColor(colour));
        }
        case Qt::DecorationRole: {
            const TItem* item = LiveItem(row);
            const int picture = item ? CellPicture(*item, columns_[size_t(column)].ColId) : -1;
            return picture < 0 ? QVariant() : QVariant(Picture(picture));
        }
        default: return {};
    }
}

// Finds the live item once for the whole cell, where data looks it up anew for each role. Text,
// alignment, font, colour and picture must stay in step with the roles there.
TGridModel::TCellLook TGridModel::CellLook(int row, int column) const {
    TCellLook look;
    const TItem* item = column >= 0 && column < int(columns_.size()) ? LiveItem(row) : nullptr;
    if (!item) {
        look.text = StoredItem(row) ? QStringLiteral("-") : QStringLiteral(" ");
        look.align = AlignOf(ColAlignCenter);
        return look;
    }
    const int code = columns_[size_t(column)].ColId;
    look.text = Q(CellTextOf(*item, column));
    look.align = AlignOf(CellAlign(*item, code));
    look.bold = Available(*item);
    const uint32_t colour = TextColourOf(*item);
    // The row is drawn in the colour it has now.
    shownColors_[size_t(row)] = colour;
    if (colour != ClBlack) look.colour = ToQColor(colour);
    look.picture = CellPicture(*item, code);
    return look;
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount()) return {};
        switch (role) {
            case Qt::DisplayRole: {
                const TItem* item = LiveItem(section);
                if (!item) return QString();
                // Without a numbering function the rows count from 1 on the page.
                return QString::number(numberOf_ ? numberOf_(item) : section + 1);
            }
            case Qt::FontRole: return bold_;
            case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            default: return {};
        }
    }
    if (section < 0 || section >= int(columns_.size())) return {};
    const int code = columns_[size_t(section)].ColId;
    switch (role) {
        case Qt::DisplayRole: return TitleOf(code);
        case Qt::ToolTipRole: {
            if (wndType_ != wtPosAccounts) return {};
            const std::string hint = ColumnHint(code);
            return hint.empty() ? QVariant() : QVariant(Q(hint));
        }
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        case CodeRole: return code;
        default: return {};
    }
}

void TGridModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || size_t(column) >= columns_.size() || items_.size() < 2) return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const int kind = columns_[size_t(column)].Kind;
    // Texts are read once per row before sorting, so that the comparisons need not build them
    // again and see the same values throughout.
    std::vector<std::string> texts(items_.size());
    for (size_t r = 0; r < items_.size(); ++r) {
        const TItem* item = LiveItem(int(r));
        texts[r] = item ? CellTextOf(*item, column) : std::string("-");
    }
    std::vector<size_t> perm(items_.size());
    std::iota(perm.begin(), perm.end(), size_t(0));
    // perm[i] is the old row that comes to row i: texts c, a, b ascending give 1, 2, 0. Descending
    // order tests c > 0 instead of reversing the result, so equal rows keep their order both ways.
    std::stable_sort(perm.begin(), perm.end(), [&](size_t a, size_t b) {
        const int c = CompareCellTexts(kind, texts[a], texts[b]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    auto permute = [&](auto& v) {
        auto copy = v;
        for (size_t i = 0; i < perm.size(); ++i) v[i] = copy[perm[i]];
    };
    permute(items_);
    // The index is rebuilt in full, as any row may have moved. showing_ needs no change, since it
    // names items and not rows.
    IndexAll();
    permute(ids_);
    permute(links_);
    permute(shownColors_);
    permute(dirty_);
    // Persistent indexes (the current row) follow their items.
    std::vector<int> newRow(perm.size());
    for (size_t i = 0; i < perm.size(); ++i) newRow[perm[i]] = int(i);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& idx : from)
        to.append(idx.row() < int(newRow.size()) ? index(newRow[size_t(idx.row())], idx.column()) : idx);
    // Must happen between the two layout signals, or selections and the current cell would stay on
    // the row number and not on the item.
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
