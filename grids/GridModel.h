#pragma once
// The model of a grid window: the rows of the page shown (at most a page of
// items, each row an item and its object number), the window's column list
// as its columns, and every cell read live from the item through the cell
// rules. It is never a view of all items: the window fills it page by page
// and tells it of single rows.
//
// Changes are cheap and bounded: a changed row is only marked, and the
// marked rows go out as one dataChanged per run of adjacent rows when the
// flush timer fires (about one paint frame later), however many changes
// came meanwhile. Inserts and removals are signalled at once; a removal
// must be, since the item is freed right after its deletion is told.
//
// A row shows other items too, through its link columns (an order its
// instrument's name): the model knows which rows show which item, so that
// the change of an instrument redraws the rows of the page that show it and
// nothing has to look at every order and deal linked to it.
//
// A row never reaches a freed item: before anything reads a row's item the
// model checks that the window type's list still holds that very item
// under its number; a row that fails shows "-". An empty page shows one
// row of blanks (as the window always has a first row).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <QVarLengthArray>

#include "grids/ColInfo.h"
#include "grids/GridCells.h"

class TItem;
class TLinkColumn;
class TWndInfo;

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    //! Flush interval: one paint frame.
    static constexpr int FlushMs = 16;
    //! The role that gives a row's object number (quint32, 0 for none).
    static constexpr int IdRole = Qt::UserRole + 1;
    //! The role that gives a header's column code.
    static constexpr int CodeRole = Qt::UserRole + 2;

    explicit TGridModel(int wndType, QObject* parent = nullptr);

    // ---- columns
    const TColList& Columns() const { return columns_; }
    //! Replaces the column list (the columns' count may change: a reset).
    void SetColumns(TColList columns);
    //! The list edited in place (visibility, widths): no signal.
    TColList& EditColumns() { return columns_; }
    //! Titles read again (a change of language): the header hears of them
    //! only when one of them reads otherwise now.
    void TitlesChanged();

    // ---- what cells depend on
    TCellContext& Context() { return ctx_; }
    const TCellContext& Context() const { return ctx_; }
    //! The number shown in the row header of an item.
    void SetRowNumbers(std::function<int(const TItem*)> numberOf) { numberOf_ = std::move(numberOf); }
    void SetFonts(const QFont& plain);

    // ---- rows
    //! Rows that hold an item (the blank row of an empty page not counted).
    int RowCountOfItems() const { return static_cast<int>(items_.size()); }
    //! The item of a row as stored, null for none; only for comparison.
    TItem* StoredItem(int row) const;
    //! The item of a row when the window type's list still holds it; else null.
    TItem* LiveItem(int row) const;
    uint32_t IdOfRow(int row) const;
    //! The row of an item, -1 when none.
    int RowOf(const TItem* item) const;
    int RowOfId(uint32_t id) const;
    //! The page's items, all at once (a reset).
    void ResetRows(const std::vector<TItem*>& items);
    //! Inserts a row (0 .. RowCountOfItems()).
    void InsertRow(int row, TItem* item);
    //! Removes a row; the last row left becomes the blank one.
    void RemoveRow(int row);
    //! The row changed: repainted at the next flush.
    void MarkDirty(int row);
    //! The rows whose link columns show the item of a window type and
    //! number, into `rows` (emptied first).
    void RowsShowing(int wndType, uint32_t objId, QVarLengthArray<int, 16>& rows) const;
    //! The row's item changed and is whole: its link columns may show other
    //! items now.
    void RowLinksChanged(int row);
    //! Every row of one column changed (the count-down).
    void MarkColumnDirty(int column);
    //! Sends the marked rows now.
    void Flush();
    bool FlushPending() const { return flushTimer_.isActive(); }
    //! The text colour the row was last drawn or refilled with (0x00BBGGRR).
    uint32_t ShownColor(int row) const;
    //! The text colour of the row now.
    uint32_t RowColor(int row) const;
    //! Where a new item goes in rows sorted by a column: after the rows
    //! whose texts compare equal (the header sort's comparison).
    int SortedPlace(const TItem* item, int column, Qt::SortOrder order) const;
    //! What a cell shows, read in one go for the painter: the text,
    //! alignment, font, colour and picture its roles give one by one.
    struct TCellLook {
        QString text;
        Qt::Alignment align;
        bool bold = false;
        QColor colour;  //!< invalid: the palette's text colour
        int picture = -1;
    };
    TCellLook CellLook(int row, int column) const;
    const QFont& CellFont(bool bold) const { return bold ? bold_ : plain_; }
    //! Visits every row holding an item that is still whole.
    void ForEachLive(const std::function<void(int row, TItem* item)>& visit) const;

    // ---- QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    //! A stable sort of the page's rows by the column's texts.
    void sort(int column, Qt::SortOrder order) override;

Q_SIGNALS:
    //! The marked rows went out (the window redraws its caption then).
    void Flushed();

private:
    QString CellString(int row, int column) const;
    static QString TitleOf(int code);
    std::vector<QString> Titles() const;
    std::string CellTextOf(const TItem& item, int column) const;
    const QPixmap& Picture(int n) const;

    int wndType_;
    TWndInfo* owner_ = nullptr;  //!< the window type's list, found on first use
    TColList columns_;
    //! The titles the header was last told of.
    std::vector<QString> titles_;
    TCellContext ctx_;
    std::function<int(const TItem*)> numberOf_;
    void RowsMovedFrom(size_t row);
    void IndexAll();
    //! What a row's link columns show, and the rows by what they show.
    struct RowLink {
        const TLinkColumn* column;
        uint64_t shown;
    };
    //! Qt 6.4's QVarLengthArray loses its own heap buffer when another is
    //! moved into it, and the page's vector moves rows on every insert and
    //! removal in its middle: a row showing more than two links leaked at
    //! each. Moving into a row here ends what it held first.
    struct RowLinks : QVarLengthArray<RowLink, 2> {
        RowLinks() = default;
        RowLinks(std::initializer_list<RowLink> links) : QVarLengthArray<RowLink, 2>(links) {}
        RowLinks(const RowLinks&) = default;
        RowLinks(RowLinks&&) noexcept = default;
        RowLinks& operator=(const RowLinks&) = default;
        RowLinks& operator=(RowLinks&& other) noexcept {
            if (this != &other) {
                std::destroy_at(this);
                std::construct_at(this, std::move(other));
            }
            return *this;
        }
        ~RowLinks() = default;
    };
    static uint64_t Shown(int wndType, uint32_t objId);
    RowLinks LinksOf(TItem* item) const;
    void ShowLinks(const TItem* item, const RowLinks& links);
    void HideLinks(const TItem* item, const RowLinks& links);

    // The page: parallel vectors, and the row of each item. A notice finds
    // its row, or that its item is not on the page, in a step whatever the
    // page's size; rows that inserts and removals moved are put right in the
    // index only when one of them is asked for.
    std::vector<TItem*> items_;
    mutable std::unordered_map<const TItem*, uint32_t> rowOf_;
    mutable size_t staleFrom_ = 0;
    std::vector<uint32_t> ids_;
    std::vector<RowLinks> links_;
    std::unordered_multimap<uint64_t, const TItem*> showing_;
    //! Entries of columns that do not know the window type they show yet.
    int untyped_ = 0;
    //! The painter draws a row in the colour it has then: mutable.
    mutable std::vector<uint32_t> shownColors_;
    std::vector<uint8_t> dirty_;
    QTimer flushTimer_;
    QFont plain_, bold_;
    mutable std::vector<QPixmap> pictures_;
};
