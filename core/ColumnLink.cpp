/*
 * Keeps link columns chained under the number they link by, and finds the item behind that number
 * so that one of its columns can be shown. A column enters the index and resolves in its
 * constructor; Text resolves again later, and Resolve moves the column to its present number
 * before the lookup. Other code comes in by item number through LinkColumnsUnlink and
 * LinkColumnsRelink, while LinkColumnsNoteMoved collects columns whose number has changed for
 * LinkColumnsResort to work through. All of this shares LinkIndex, which is null while no column
 * exists.
 */
#include "core/ColumnLink.h"

#include <array>
#include <bit>

#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/MainServices.h"
#include "core/Str.h"

TFastList* LinkIndex = nullptr;

// Leaves count_ and indexed_ alone, so Rekey can move a column with Unlink and Link without
// upsetting either. The column must be out of its former chain, as its neighbour pointers are
// overwritten.
void TFastList::Link(uint32_t key, TLinkColumn* column) {
    Chain& chain = chains_[key];
    column->prevInKey_ = chain.last;
    column->nextInKey_ = nullptr;
    if (chain.last)
        chain.last->nextInKey_ = column;
    else
        chain.first = column;
    chain.last = column;
    column->indexedKey_ = key;
}

void TFastList::Unlink(TLinkColumn* column) {
    TLinkColumn* prev = column->prevInKey_;
    TLinkColumn* next = column->nextInKey_;
    if (prev) prev->nextInKey_ = next;
    if (next) next->prevInKey_ = prev;
    // Only a column at an end needs the chain itself. From A, B, C, taking out B joins A and C
    // directly, and taking out C makes B the last. A sole column clears both ends, and its key is
    // erased so that no empty chain stays.
    if (!prev || !next) {
        Chain& chain = *chains_.Find(column->indexedKey_);
        if (!prev) chain.first = next;
        if (!next) chain.last = prev;
        if (!chain.first) chains_.Erase(column->indexedKey_);
    }
    column->prevInKey_ = column->nextInKey_ = nullptr;
}

void TFastList::Add(uint32_t key, TLinkColumn* column) {
    Link(key, column);
    column->indexed_ = true;
    ++count_;
}

bool TFastList::Remove(TLinkColumn* column) {
    if (!column->indexed_) return false;
    Unlink(column);
    column->indexed_ = false;
    --count_;
    // With A, B, C noted, removing A puts C in slot 0 and leaves C, B. A column that is itself the
    // last is written over itself and popped.
    if (column->noted_) {
        // The last noted column takes the leaving one's place.
        TLinkColumn* last = noted_.back();
        noted_[column->notedSlot_] = last;
        last->notedSlot_ = column->notedSlot_;
        noted_.pop_back();
        column->noted_ = false;
    }
    return true;
}

void TFastList::Rekey(TLinkColumn* column, uint32_t key) {
    if (!column->indexed_ || column->indexedKey_ == key) return;
    Unlink(column);
    Link(key, column);
}

std::vector<TLinkColumn*> TFastList::ColumnsOf(uint32_t key) const {
    std::vector<TLinkColumn*> columns;
    if (const Chain* chain = chains_.Find(key))
        for (TLinkColumn* column = chain->first; column; column = column->nextInKey_) columns.push_back(column);
    return columns;
}

std::size_t TFastList::ColumnsOf(uint32_t key, std::span<TLinkColumn*> out) const {
    std::size_t n = 0;
    if (const Chain* chain = chains_.Find(key))
        for (TLinkColumn* column = chain->first; column; column = column->nextInKey_, ++n)
            if (n < out.size()) out[n] = column;
    // The count runs on past the buffer: 20 columns with room for 16 fill 16 places and answer 20,
    // so the caller can tell that some are left out.
    return n;
}

void TFastList::Note(TLinkColumn* column) {
    if (!column->indexed_ || column->noted_ || column->LinkNumber() == column->indexedKey_) return;
    column->noted_ = true;
    column->notedSlot_ = noted_.size();
    noted_.push_back(column);
}

void TFastList::Resort() {
    // Gathered apart, and noted_ emptied, before the first Resolve, so that no loop walks noted_
    // while the index changes. A column whose number went from 7 to 9 and back to 7 is dropped
    // here without a lookup.
    std::vector<TLinkColumn*> moved;
    moved.reserve(noted_.size());
    for (TLinkColumn* column : noted_) {
        column->noted_ = false;
        if (column->LinkNumber() != column->indexedKey_) moved.push_back(column);
    }
    noted_.clear();
    // Resolving re-keys the column and drops what it linked under the old number.
    for (TLinkColumn* column : moved) column->Resolve();
}

TLinkColumn::TLinkColumn(uint8_t colId, TLinkCondition altFlag, const uint32_t* altKey, uint32_t mask, TItem* owner,
                         uint8_t linkedCode, const uint32_t* key, int wndType, int width)
    : TColumn1(colId, mask, ColKindLetter, width),
      owner_(owner),
      key_(key),
      wndType_(wndType),
      linkedCode_(linkedCode),
      altKey_(altKey),
      altFlag_(altFlag) {
    MarkLink();
    if (!LinkIndex) LinkIndex = new TFastList;
    // Goes in under the main number even when the alternative is in force; Resolve then re-keys
    // it. Adding comes first because Rekey ignores a column that is not indexed.
    LinkIndex->Add(*key_, this);
    // During this constructor the call runs TLinkColumn's own Resolve, never an override.
    Resolve();
}

TLinkColumn::~TLinkColumn() {
    if (!LinkIndex) return;
    LinkIndex->Remove(this);
    if (LinkIndex->Count() == 0) {
        delete LinkIndex;
        LinkIndex = nullptr;
    }
}

uint32_t TLinkColumn::LinkNumber() const { return altFlag_.IsSet() && altKey_ ? *altKey_ : *key_; }

TColumn1* TLinkColumn::Resolve() const {
    resolvedCol_ = nullptr;
    resolvedItem_ = nullptr;
    const uint32_t number = LinkNumber();
    // Done even if the lookup then finds nothing, so that LinkColumnsRelink reaches the column
    // once the item arrives.
    if (LinkIndex) LinkIndex->Rekey(const_cast<TLinkColumn*>(this), number);
    resolvedItem_ = FindItem(wndType_, number);
    if (resolvedItem_) resolvedCol_ = resolvedItem_->FindCol(linkedCode_);
    return resolvedCol_;
}

TColumn1* TLinkColumn::StayUnresolved(uint32_t number) const {
    // A column indexed under 7 whose field now reads 3 drops item 7, moves to key 3 and answers
    // null.
    if (indexed_ && indexedKey_ != number) {
        Unlink();
        LinkIndex->Rekey(const_cast<TLinkColumn*>(this), number);
    }
    return resolvedCol_;
}

// The column stays indexed under its number, so a later Relink or Text can resolve it again.
void TLinkColumn::Unlink() const {
    resolvedItem_ = nullptr;
    resolvedCol_ = nullptr;
}

std::string TLinkColumn::Text() const {
    // This test takes the number in force, the next two the main field: a main number of 500 shows
    // KZT even while an alternative of 12 is in force.
    if (LinkNumber() == 0) return "";
    if (*key_ == 500) return "KZT";
    if (*key_ == 501) return "KZT (клиентский счет)";
    if (TColumn1* col = Resolve()) return col->Text();
    return Str(0);
}

int TLinkColumn::Align() const {
    if (!resolvedCol_) Resolve();
    return resolvedCol_ ? resolvedCol_->Align() : ColAlignCenter;
}

int TLinkColumn::Compare(const TColumn1& other) const {
    const auto* o = ColumnAs<TLinkColumn>(*this, other);
    if (!o) return 1;
    if (!resolvedCol_) return -1;
    if (!o->resolvedCol_) return 1;
    const int r = resolvedCol_->Compare(*o->resolvedCol_);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {

// Checked before the column enters the index, so a refused owner leaves no entry.
TItem* CheckedRight(TItem* owner) {
    if (!dynamic_cast<const IRightObject*>(owner)) throw Exception("Wrong Owner type in TRtObjColumn ructor");
    return owner;
}

}  // namespace

TRtObjColumn::TRtObjColumn(const uint32_t* number, uint32_t mask, TItem* owner)
    : TLinkColumn(27, nullptr, nullptr, mask, CheckedRight(owner), 0, number, 0, 20),
      right_(dynamic_cast<const IRightObject*>(owner)) {
    linkedCode_ = 2;
    // The base constructor has looked up with window type 0 and linked code 0. This call reaches
    // the override, which takes the window type from the right.
    Resolve();
}

bool TRtObjColumn::OnSystemArea() const {
    // A right names a system area by window type 0 and the area's number;
    // any other right names an object, whatever its number (a market may
    // well be number 2 or 3).
    if (right_ && right_->ObjectWndType() != 0) return false;
    const uint32_t number = *key_;
    return number == 1 || number == 3 || number == 4 || number == 5;
}

TColumn1* TRtObjColumn::Resolve() const {
    const uint32_t number = *key_;
    if (number == 0) return StayUnresolved(number);
    // The base constructor resolves before this class is made.
    if (!right_) return ResolvedColumn();
    if (OnSystemArea()) return StayUnresolved(number);
    // Once it is other than 0 the window type is kept and not asked for again. The right is asked
    // first, then the object itself.
    if (wndType_ == 0) wndType_ = right_->ObjectWndType();
    const TItem* object = right_->Object();
    if (!object) return StayUnresolved(number);
    if (wndType_ == 0) wndType_ = object->WndType();
    return TLinkColumn::Resolve();
}

std::string TRtObjColumn::Text() const {
    if (OnSystemArea()) {
        switch (*key_) {
        case 1: return Str(46);
        case 3: return Str(47);
        case 4: return Str(48);
        // Only 5 gets here, since OnSystemArea lets through just 1, 3, 4 and 5.
        default: return Str(49);
        }
    }
    // Comes before the switch below because the base Text calls this class's Resolve, which may
    // still set wndType_.
    std::string text = TLinkColumn::Text();
    // An operator's rights (object type 6, TOperUser) show the bare name.
    constexpr uint16_t operUserObjType = 6;
    if (right_->OwnerType() == operUserObjType) return text;
    switch (wndType_) {
    case wtMarkets: return "M> " + text;
    case wtSectors: return "S> " + text;
    case wtInstruments: return "I> " + text;
    case wtCashAccounts: return "C> " + text;
    case wtTrdAccounts: return "T> " + text;
    default: return text;
    }
}

int TRtObjColumn::Align() const { return ColAlignLeft; }

namespace {

void RowChanged(const TLinkColumn& column) {
    TItem* owner = column.Owner();
    if (owner) MainServices().DoChildAction(caItemChanged, owner->Group(), owner);
}

}  // namespace

namespace {

// The columns under a number, gathered before any of them is resolved or
// its row redrawn (either may change the index); the usual few without an
// allocation.
class ColumnsUnder {
public:
    explicit ColumnsUnder(uint32_t key) {
        const std::size_t n = LinkIndex->ColumnsOf(key, local_);
        if (n <= local_.size()) {
            columns_ = std::span<TLinkColumn*>(local_).first(n);
        } else {
            more_ = LinkIndex->ColumnsOf(key);
            columns_ = more_;
        }
    }
    auto begin() const { return columns_.begin(); }
    auto end() const { return columns_.end(); }

private:
    std::array<TLinkColumn*, 16> local_;
    std::vector<TLinkColumn*> more_;
    // Points into local_ or more_ of this same object, so a copy would refer to the storage of the
    // original.
    std::span<TLinkColumn*> columns_;
};

}  // namespace

void LinkColumnsUnlink(uint32_t objId) {
    if (!LinkIndex) return;
    // Every column lets go before the first redraw, so that a failing notice
    // cannot leave a column holding the item that is about to be freed.
    const ColumnsUnder columns(objId);
    // The index knows numbers, not window types, so columns showing another kind of item with the
    // same number let go too and find theirs again at the next Text.
    for (TLinkColumn* column : columns) column->Unlink();
    for (TLinkColumn* column : columns) RowChanged(*column);
}

void LinkColumnsRelink(uint32_t objId) {
    if (objId == 0 || !LinkIndex) return;
    for (TLinkColumn* column : ColumnsUnder(objId)) {
        column->Resolve();
        RowChanged(*column);
    }
}

void LinkColumnsResort() {
    if (LinkIndex) LinkIndex->Resort();
}

void LinkColumnsNoteMoved(TItem& owner) {
    if (!LinkIndex) return;
    // Otherwise a 32-bit mask names the positions: 20, binary 10100, notes column 2, clears that
    // bit, then notes column 4. Each set bit must stand on a link column, as Note reads through
    // the pointer unchecked.
    if (owner.LinksFar()) {
        for (int i = 0; i < owner.ColCount(); ++i)
            if (TLinkColumn* column = owner.Col(i)->AsLink()) LinkIndex->Note(column);
        return;
    }
    // The link columns' positions are known: the others are not asked.
    for (uint32_t bits = owner.LinkColPositions(); bits != 0; bits &= bits - 1)
        LinkIndex->Note(owner.Col(std::countr_zero(bits))->AsLink());
}
