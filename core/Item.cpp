#include "core/Item.h"

#include <charconv>
#include <string>

#include "core/Column.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/Option.h"
#include "core/ProtocolServices.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "core/WndInfo.h"

TItem::TItem(TOpList* options) : options_(options) {}

TItem::TItem(uint32_t objId, TItemGroup* group) {
    if (!group) throw Exception("NULL pGrp in TItem::TItem()");
    ObjID = objId;
    GID = group->GID;
    PutGroup(group);
}

TItem::~TItem() {
    if (IProtocolServices* protocol = ProtocolServices()) protocol->ItemDeleted(*this);
    // Sub-groups before columns: their items' notices may still ask this
    // item for its name. DestroyItem has normally freed them already.
    DeleteSubGroups();
    columns_.clear();
    colCodes_ = {};
    if (columnBlock_) ItemMemoryRelease(columnBlock_, columnBlockSize_);
}

void DestroyItem(TItem* item) {
    if (!item) return;
    item->DeleteSubGroups();
    delete item;
}

bool TItem::IsDeleted() const { return false; }
bool TItem::IsActive() const { return active_; }
bool TItem::IsAvailable() const { return IsActive(); }
uint32_t TItem::RowColor() const { return 0; }

void TItem::DefineOptions() {
    options_->Emplace<TNoOption>();
    options_->Emplace<TNoOption>();
}

void TItem::DefineColumns() {}
TItem* TItem::Firm() const { return nullptr; }
TItem* TItem::Organ() const { return nullptr; }
bool TItem::IsShown() const { return true; }
double TItem::GetDouble1() const { return 0.0; }
uint8_t TItem::GetByte1() const { return 0; }
double TItem::GetDouble2() const { return 0.0; }
uint8_t TItem::GetByte2() const { return 0; }

void TItem::SetGroupId(uint32_t gid) {
    GID = gid;
    PutGroup(FindGroup(gid));
}

void TItem::SetGroup(TItemGroup* group) {
    PutGroup(group);
    GID = group ? group->GID : 0;
}

uint16_t TItem::ObjType() const { return AbstractObjType; }

void TItem::ReadFrom(ILetterFields& letter, int mode) {
    // An owner's name is in its groups' paths, whatever the reading ends
    // with. Groups that the reading itself makes have not looked for their
    // paths yet: an item that arrives with them changes nobody's.
    struct NamesNote {
        TMarketTables* const owner;
        ~NamesNote() {
            if (owner) owner->OwnerNamesMayChange();
        }
    } note{firstSubGroup_ ? &firstSubGroup_->MarketTables() : nullptr};
    try {
        options_->ReadFrom(letter, *this, mode);
    } catch (...) {
        NoteLinkNumbers();  // the fields read before the failure stay
        throw;
    }
    // The sub-groups enter their paths after the reading (AfterRead), under
    // the names just read: no earlier check of them holds any longer.
    if (note.owner) note.owner->OwnerNamesMayChange();
    AfterFieldsRead(mode);
}

namespace {

// The kinds whose items other items show through link columns: their
// arrival or change makes those columns resolve again.
bool ShownByLinkColumns(int wndType) {
    switch (wndType) {
    case wtMarkets:
    case wtSectors:
    case wtGroups:
    case wtInstruments:
    case wtCashAccounts:
    case wtTrdAccounts:
    case wtUsers:
    case wtFirms:
    case wtOrgans:
    case wtTransit:
    case wtGroupParams:
        return true;
    default:
        return false;
    }
}

}  // namespace

void TItem::NoteLinkNumbers() {
    if (hasLinks_) LinkColumnsNoteMoved(*this);
}

void TItem::AfterFieldsRead(int mode) {
    NoteLinkNumbers();
    // A full read is of an item that has not joined its group yet: no list
    // marks it, and its group marks it as it is shown when it joins.
    if (mode != ReadFull) TItemGroup::ShownChanged(*this);
    IMainServices& main = Context().MainServices();
    if (mode == ReadChange) {
        main.DoChildAction(caItemChanged, group_, this);
        // A position account's change shows in its trade account's row too.
        if (group_ && group_->WndType() == wtPosAccounts && group_->Owner()) {
            TItem* owner = group_->Owner();
            main.DoChildAction(caItemChanged, owner->Group(), owner);
        }
    }
    if (group_ && ShownByLinkColumns(group_->WndType())) {
        // An arrival resolves the columns that waited for the item; a change
        // only redraws what shows it (an instrument changes with every trade).
        if (mode == ReadChange)
            main.DoLinkedChange(*this);
        else
            LinkColumnsRelink(ObjID);
    }
    if (!options_) return;
    if ((mode & ReadFull) && main.Started()) options_->OnNewItem(*this);
    options_->AfterRead(*this);
}

void TItem::WriteTo(ILetterFields& letter) { options_->WriteTo(letter); }
void TItem::ChangedMask(TMask& mask) { options_->ChangedMask(mask, *this); }
void TItem::FlagMask(TMask& mask, int mode) { options_->FlagMask(mask, mode); }

void TItem::CopyFrom(const TItem* source) {
    if (source) {
        ObjID = source->ObjID;
        GID = source->GID;
        PutGroup(source->group_);
    }
    options_->CopyFrom(*this, source);
    NoteLinkNumbers();
    if (firstSubGroup_) firstSubGroup_->MarketTables().OwnerNamesMayChange();
}

void TItem::Clear() {
    options_->Clear(*this);
    NoteLinkNumbers();
    if (firstSubGroup_) firstSubGroup_->MarketTables().OwnerNamesMayChange();
}

void TItem::ControlsToItem() {
    options_->ControlsToItem(*this);
    NoteLinkNumbers();
}

void TItem::ItemToControls() { options_->ItemToControls(*this); }
bool TItem::AnyChanged() { return options_->AnyChanged(*this); }
void TItem::OnActionFailed() {}

TItem* TItem::OwnerInstrument() const {
    // Asked for every line and order many times over (their order in the
    // group, their sums): the owner's kind is looked at once per group.
    if (ownerInstrumentKnown_) return ownerInstrument_;
    TItem* owner = group_ ? group_->Owner() : nullptr;
    if (!owner) return nullptr;
    ownerInstrument_ = owner->ObjType() == CurInstrObjType && owner->WndType() == wtInstruments ? owner : nullptr;
    ownerInstrumentKnown_ = true;
    return ownerInstrument_;
}

bool TItem::BelongsTo(uint32_t gid) const { return GID == gid; }

std::string TItem::Name() const {
    const TColumn1* column = FindCol(2);
    if (!column) column = FindCol(3);
    if (column) return column->Text();
    return std::to_string(ObjID);
}

TSessionContext& TItem::Context() const { return group_ ? group_->Context() : SessionContext(); }

void TItem::Arrived() {}

void TItem::SetActive(bool flag) {
    if (flag == active_) return;
    active_ = flag;
    TItemGroup::ShownChanged(*this);
    Context().MainServices().DoChildAction(caItemChanged, group_, this);
}

void TItem::DefaultAction() {}
std::optional<std::string> TItem::DefaultActionCaption() const { return std::nullopt; }
void TItem::DoAction(int) {}
void TItem::AddItem() {}

void TItem::RequestDelete() {
    if (IProtocolServices* protocol = Context().ProtocolServices()) protocol->ProcDelAction(*this);
}

void TItem::Properties() {}

bool TItem::Offers(TItemEntry entry, int n) const {
    switch (entry) {
        case TItemEntry::DefaultAction: return DefaultActionCaption().has_value();
        case TItemEntry::Command: return ActName(n).has_value();
        case TItemEntry::AddItem:
        case TItemEntry::Properties: return false;
    }
    return false;
}

void TItem::RefreshSubGroups() {
    if (IProtocolServices* protocol = Context().ProtocolServices())
        for (TItemGroup* group = firstSubGroup_; group; group = group->NextSibling()) protocol->ScheduleRefresh(*group);
}
std::optional<std::string> TItem::ActName(int) const { return std::nullopt; }
uint32_t TItem::ClassMask() const { return 0; }

int TItem::CompareGroups(const TItem& other) const {
    if (group_ && other.group_ && group_ != other.group_) return group_->Compare(*other.group_);
    return 0;
}

int TItem::Compare(const TItem& other, int colCode) const {
    if (const int r = CompareGroups(other); r != 0) return r;
    int c = colCode;
    if (c == 0 || c > MaxColumnCode) c = sortCol_;
    if (c >= 1 && c <= MaxColumnCode) {
        const TColumn1* mine = FindCol(c);
        const TColumn1* theirs = other.FindCol(c);
        if (mine && theirs) {
            int r = mine->Compare(*theirs);
            if (r < 0) return -1;
            if (r > 0) return 1;
        }
    }
    return ObjID < other.ObjID ? -1 : 1;
}

int TItem::CompareText(const TItem&, int) const { return 0; }
TItemGroup* TItem::PosAccGroup() const { return nullptr; }

void TItem::AddCol(std::unique_ptr<TColumn1> column) {
    EnsureColumns();
    const uint8_t code = column->ColId;
    if (HasColCode(code)) throw Exception("Adding Column already in List");
    // A prototype is the item without number and group; an object that the
    // server happens to number 0 still lives in a group and shows its fields.
    if (ObjID != 0 || group_) {
        if (column->IsLink()) {
            hasLinks_ = true;
            linkCols_ |= columns_.size() < 31 ? uint32_t{1} << columns_.size() : kLinksFar;
        }
        column->inBlock_ = reinterpret_cast<uintptr_t>(column.get()) - reinterpret_cast<uintptr_t>(columnBlock_) <
                           columnBlockSize_;
        columns_.push_back(ColumnPtr(column.release()));
    } else {
        // Prototypes describe columns without values: a bare copy.
        columns_.push_back(ColumnPtr(new TColumn1(static_cast<const TColumn1&>(*column))));
    }
    colCodes_[code >> 6] |= uint64_t{1} << (code & 63);
}

void TItem::ReserveColumns(int n) { columns_.reserve(static_cast<size_t>(n)); }

std::size_t TItem::MakeColumns(std::size_t blockSize) {
    // Sized in steps of 16, as the block hands out its places.
    blockSize = (blockSize + 15) & ~std::size_t{15};
    if (ZARQ_ITEM_MEMORY_BYPASS || columnBlock_ || !(ObjID != 0 || group_)) blockSize = 0;
    if (blockSize) {
        columnBlock_ = ItemMemoryAllocate(blockSize);
        columnBlockSize_ = blockSize;
    }
    const TColumnBlock block(columnBlock_, columnBlockSize_);
    DefineColumns();
    return block.Asked();
}

bool TItem::MakesColumnsWhenAsked() const { return false; }

void TItem::MakeLeftColumns() {
    columnsLeft_ = false;
    TItemReg::MakeColumnsOf(*this);
}

TColumn1* TItem::Col(int index) const {
    if (index < 0 || index >= ColCount()) throw Exception("Column index out of bounds in TItem::Col()");
    return columns_[static_cast<size_t>(index)].get();
}

TColumn1* TItem::FindCol(int colCode) const {
    EnsureColumns();
    if (colCode < 0 || colCode > 255 || !HasColCode(static_cast<uint8_t>(colCode))) return nullptr;
    for (const auto& column : columns_)
        if (column->ColId == colCode) return column.get();
    return nullptr;
}

void TItem::SetSortCol(int colCode) {
    if (colCode <= 0 || colCode > MaxColumnCode) throw EColumnUnknown();
    sortCol_ = static_cast<uint8_t>(colCode);
}

void TItem::RequestUpdate() {
    if (IProtocolServices* protocol = Context().ProtocolServices()) protocol->ProcGetItem(GID, ObjID, version_);
}

std::string TItem::KindName() const { return std::to_string(static_cast<int>(WndType())) + ":" + Name(); }

std::string TItem::Path() const {
    std::string path;
    AppendPath(path);
    return path;
}

void TItem::AppendPath(std::string& out) const {
    if (!group_) {
        out += "???";
        return;
    }
    if (TItem* owner = group_->Owner()) {
        // The owner's path follows the group's type in the group's path,
        // when that is known.
        if (const std::string_view known = group_->KnownPath(); !known.empty())
            out.append(known.substr(known.find('|') + 1));
        else
            owner->AppendPath(out);
        out += '|';
    }
    // The type's digits straight into the text: every new sub-group's path
    // is built through here.
    char type[16];
    out.append(type, std::to_chars(type, type + sizeof type, static_cast<int>(WndType())).ptr);
    out += ':';
    out += Name();
}

TItem* TItem::OwnerOfType(int wndType) const {
    const TItem* item = this;
    while (item) {
        if (item->WndType() == wndType) return const_cast<TItem*>(item);
        if (!item->group_) return nullptr;
        item = item->group_->Owner();
    }
    return nullptr;
}

void TItem::AddSubGroup(TItemGroup* group) {
    if (!firstSubGroup_)
        firstSubGroup_ = group;
    else
        firstSubGroup_->AppendSibling(group);
}

void TItem::DeleteSubGroups() {
    // Unhook the chain first: a group's destructor may look at its owner.
    TItemGroup* group = firstSubGroup_;
    firstSubGroup_ = nullptr;
    while (group) {
        TItemGroup* next = group->NextSibling();
        delete group;
        group = next;
    }
}

TItemGroup* TItem::SubGroup(int n) const {
    TItemGroup* group = firstSubGroup_;
    for (int i = 0; group && i < n; ++i) group = group->NextSibling();
    return n < 0 ? nullptr : group;
}

int TItem::SubGroupCount() const {
    int n = 0;
    for (TItemGroup* group = firstSubGroup_; group; group = group->NextSibling()) ++n;
    return n;
}

int TItem::Resort() {
    TItemGroup* group = group_;
    if (!group) return -1;
    int index = group->IndexOf(this);
    if (index < 0) return -1;
    return group->Reinsert(index);
}

TItem* FindItem(int wndType, uint32_t objId) {
    TWndInfo* list = GetWndInfo(wndType, false);
    return list ? list->FindById(objId) : nullptr;
}
