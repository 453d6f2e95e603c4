#include "core/ColumnLink.h"

#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/MainServices.h"
#include "core/Str.h"

TFastList* LinkIndex = nullptr;

void TFastList::Add(uint32_t key, TLinkColumn* column) {
    column->entry_ = map_.emplace(key, column);
    column->indexedKey_ = key;
    column->indexed_ = true;
}

bool TFastList::Remove(TLinkColumn* column) {
    if (!column->indexed_) return false;
    map_.erase(column->entry_);
    column->indexed_ = false;
    return true;
}

void TFastList::Rekey(TLinkColumn* column, uint32_t key) {
    if (!column->indexed_ || column->indexedKey_ == key) return;
    auto node = map_.extract(column->entry_);
    node.key() = key;
    column->entry_ = map_.insert(std::move(node));
    column->indexedKey_ = key;
}

std::vector<TLinkColumn*> TFastList::ColumnsOf(uint32_t key) const {
    std::vector<TLinkColumn*> columns;
    auto range = map_.equal_range(key);
    for (auto i = range.first; i != range.second; ++i) columns.push_back(i->second);
    return columns;
}

void TFastList::Resort() {
    std::vector<TLinkColumn*> moved;
    for (const auto& [key, column] : map_)
        if (column->LinkNumber() != key) moved.push_back(column);
    // Resolving re-keys the column and drops what it linked under the old number.
    for (TLinkColumn* column : moved) column->Resolve();
}

TLinkColumn::TLinkColumn(uint8_t colId, TByteField altFlag, const uint32_t* altKey, uint32_t mask, TItem* owner,
                         uint8_t linkedCode, const uint32_t* key, int wndType, int width)
    : TColumn1(colId, mask, ColKindLetter, width),
      owner_(owner),
      key_(key),
      wndType_(wndType),
      linkedCode_(linkedCode),
      altKey_(altKey),
      altFlag_(altFlag) {
    if (!LinkIndex) LinkIndex = new TFastList;
    LinkIndex->Add(*key_, this);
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

uint32_t TLinkColumn::LinkNumber() const {
    altInUse_ = altFlag_.Get() != 0 && altKey_ != nullptr;
    return altInUse_ ? *altKey_ : *key_;
}

TColumn1* TLinkColumn::Resolve() const {
    resolvedCol_ = nullptr;
    resolvedItem_ = nullptr;
    const uint32_t number = LinkNumber();
    if (LinkIndex) LinkIndex->Rekey(const_cast<TLinkColumn*>(this), number);
    resolvedItem_ = FindItem(wndType_, number);
    if (resolvedItem_) resolvedCol_ = resolvedItem_->FindCol(linkedCode_);
    return resolvedCol_;
}

TColumn1* TLinkColumn::StayUnresolved(uint32_t number) const {
    if (indexed_ && indexedKey_ != number) {
        Unlink();
        LinkIndex->Rekey(const_cast<TLinkColumn*>(this), number);
    }
    return resolvedCol_;
}

void TLinkColumn::Unlink() const {
    resolvedItem_ = nullptr;
    resolvedCol_ = nullptr;
}

std::string TLinkColumn::Text() const {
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
    const auto* o = dynamic_cast<const TLinkColumn*>(&other);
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
    Resolve();
}

TColumn1* TRtObjColumn::Resolve() const {
    const uint32_t number = *key_;
    if (number == 0) return StayUnresolved(number);
    if (number > 5) {
        // The base constructor resolves before this class is made.
        if (!right_) return ResolvedColumn();
        if (wndType_ == 0) wndType_ = right_->ObjectWndType();
        const TItem* object = right_->Object();
        if (!object) return StayUnresolved(number);
        if (wndType_ == 0) wndType_ = object->WndType();
    }
    return TLinkColumn::Resolve();
}

std::string TRtObjColumn::Text() const {
    switch (*key_) {
    case 1: return Str(46);
    case 3: return Str(47);
    case 4: return Str(48);
    case 5: return Str(49);
    default: break;
    }
    std::string text = TLinkColumn::Text();
    if (right_->OwnerType() == 6) return text;
    switch (wndType_) {
    case 1: return "M> " + text;
    case 2: return "S> " + text;
    case 4: return "I> " + text;
    case 6: return "C> " + text;
    case 7: return "T> " + text;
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

void LinkColumnsUnlink(uint32_t objId) {
    if (!LinkIndex) return;
    // Every column lets go before the first redraw, so that a failing notice
    // cannot leave a column holding the item that is about to be freed.
    const std::vector<TLinkColumn*> columns = LinkIndex->ColumnsOf(objId);
    for (TLinkColumn* column : columns) column->Unlink();
    for (TLinkColumn* column : columns) RowChanged(*column);
}

void LinkColumnsRelink(uint32_t objId) {
    if (objId == 0 || !LinkIndex) return;
    for (TLinkColumn* column : LinkIndex->ColumnsOf(objId)) {
        column->Resolve();
        RowChanged(*column);
    }
}

void LinkColumnsResort() {
    if (LinkIndex) LinkIndex->Resort();
}
