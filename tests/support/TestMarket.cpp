/*
 * Builds item updates as bytes and applies them to a small model of markets, instruments and
 * orders. Frame writes the group id, object number, version and update code, then the payload;
 * ApplyUpdate reads them back in that order, finds the group and creates, changes or deletes the
 * item. The payload has to follow the order in which DefineOptions adds the fields, so the two
 * change together. RegisterClasses comes before the first create letter. A process-wide register
 * tracks which model items are alive.
 */
#include "tests/support/TestMarket.h"

#include <memory>

#include "core/ColumnLink.h"
#include "core/Exceptions.h"
#include "core/FlatMap.h"
#include "core/ItemReg.h"
#include "core/LetterFields.h"
#include "core/Option.h"
#include "core/ScalarOptions.h"

namespace testmarket {

namespace {

// Keyed by address, and the pointer is not followed, so even a freed item can be looked up. It
// answers true again if a new model item takes the same address.
TFlatMap<const TItem*, bool>& Whole() {
    static TFlatMap<const TItem*, bool> whole;
    return whole;
}

// The name column.
class NameColumn final : public TColumn1 {
public:
    explicit NameColumn(const std::string* text) : TColumn1(2, ColShowAlways, ColKindText, 10), text_(text) {}
    std::string Text() const override { return *text_; }

private:
    // Points at the item's own name, so the column shows a changed name without being rebuilt, and
    // must not be read once that string is destroyed.
    const std::string* text_;
};

}  // namespace

ModelItem::ModelItem(TOpList* options) : TItem(options) { Whole().Insert(this, true); }
ModelItem::ModelItem(uint32_t objId, TItemGroup* group) : TItem(objId, group) { Whole().Insert(this, true); }

ModelItem::~ModelItem() {
    // The item leaves the register first, so the hook sees IsWhole false and a count already
    // lowered. Fields of derived classes such as Market are gone by then; name and the TItem part
    // remain.
    Whole().Erase(this);
    if (OnDestroy()) OnDestroy()(this);
}

void ModelItem::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<NameColumn>(&name));
}

bool ModelItem::IsWhole(const TItem* item) { return Whole().Contains(item); }
std::size_t ModelItem::WholeCount() { return Whole().size(); }

std::function<void(TItem*)>& ModelItem::OnDestroy() {
    static std::function<void(TItem*)> hook;
    return hook;
}

void Market::DefineOptions() {
    TItem::DefineOptions();
    TOpList& list = *Options();
    // Bits follow the order of these calls after the base's two: name 2, instrGid 3, orderGid 4,
    // marketGid 5. NewMarket writes in the same order; a swap on one side alone would fill the
    // wrong fields.
    list.Emplace<TStrOption>(&ModelItem::name, 30, nullptr, ofFull | ofUpdate);
    list.Emplace<TGIDOption>(&Market::instrGid, &Market::instruments, wtInstruments, ofFull);
    list.Emplace<TGIDOption>(&Market::orderGid, &Market::orders, wtOrders, ofFull);
    list.Emplace<TGIDOption>(&Market::marketGid, &Market::markets, wtMarkets, ofFull | ofUpdate);
}

void Instrument::DefineOptions() {
    TItem::DefineOptions();
    TOpList& list = *Options();
    list.Emplace<TStrOption>(&ModelItem::name, 30, nullptr, ofFull | ofUpdate);
    list.Emplace<TCharOption>(&Instrument::favourite, nullptr, ofFull | ofUpdate);
}

void Instrument::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    // Comes after the base call, which reads favourite from the letter. In other modes the flag is
    // left as it was, even if the field changed.
    if (mode == ReadFull) SetFavouriteFlag(favourite != 0);
}

void LinkingItem::DefineOptions() {
    TItem::DefineOptions();
    TOpList& list = *Options();
    list.Emplace<TUINTOption>(&LinkingItem::instrument, nullptr, ofFull | ofUpdate);
    list.Emplace<TCharOption>(&LinkingItem::useAlt, nullptr, ofFull | ofUpdate);
    list.Emplace<TUINTOption>(&LinkingItem::altInstrument, nullptr, ofFull | ofUpdate);
}

void LinkingItem::DefineColumns() {
    ModelItem::DefineColumns();
    // The column is given the addresses of this item's fields, so it depends on the item staying
    // in place.
    AddCol(std::make_unique<TLinkColumn>(9, &useAlt, &altInstrument, ColShowAlways, this, 2, &instrument,
                                         wtInstruments, 20));
    SetSortCol(9);
}

// Needs DefineColumns to have run on this item: the result of FindCol is dereferenced unchecked,
// and the cast relies on code 9 being the link column.
TLinkColumn& LinkingItem::Link() const { return static_cast<TLinkColumn&>(*FindCol(9)); }

void RegisterClasses() {
    TItemReg::Register(std::make_unique<TReg<Market>>());
    TItemReg::Register(std::make_unique<TReg<Instrument>>());
    TItemReg::Register(std::make_unique<TReg<Order>>());
    TItemReg::Register(std::make_unique<TReg<Quote>>());
    TItemReg::Register(std::make_unique<TReg<BOrder>>());
}

Frame::Frame(uint32_t gid, uint32_t objId, int32_t version, char code) {
    packet_.SetBody(&block_);
    packet_.PutLong(static_cast<int32_t>(gid));
    packet_.PutLong(static_cast<int32_t>(objId));
    packet_.PutLong(version);
    packet_.PutChar(code);
}

Frame& Frame::Word(uint16_t value) {
    packet_.PutWord(value);
    return *this;
}

Frame& Frame::Char(char value) {
    packet_.PutChar(value);
    return *this;
}

Frame& Frame::Long(int32_t value) {
    packet_.PutLong(value);
    return *this;
}

Frame& Frame::Text(const std::string& value) {
    packet_.PutText(value);
    return *this;
}

// Goes before the changed fields, which then follow in ascending bit order. For a market,
// Mask({2}).Text("B") changes the name alone.
Frame& Frame::Mask(std::initializer_list<int> bits) {
    TMask mask;
    for (int bit : bits) {
        mask.SetPos(bit);
        mask.Set();
    }
    packet_.PutMask(mask);
    return *this;
}

std::vector<uint8_t> Frame::Body() const { return {block_.Body(), block_.Body() + block_.BodyLength()}; }

Frame Frame::NewMarket(uint32_t gid, uint32_t id, const std::string& name, int32_t instrGid, int32_t orderGid,
                       int32_t marketGid) {
    Frame frame(gid, id, 1, 1);
    frame.Word(MarketCode).Text(name).Long(instrGid).Long(orderGid).Long(marketGid);
    return frame;
}

Frame Frame::NewInstrument(uint32_t gid, uint32_t id, const std::string& name, bool favourite) {
    Frame frame(gid, id, 1, 1);
    frame.Word(InstrumentCode).Text(name).Char(favourite ? 1 : 0);
    return frame;
}

Frame Frame::NewLinking(uint32_t gid, uint32_t id, uint16_t code, uint32_t instrument) {
    Frame frame(gid, id, 1, 1);
    // Orders, quotes and B-orders share this layout, so code alone picks the class. The
    // alternative flag and number are zero, which leaves instrument as the one shown.
    frame.Word(code).Long(static_cast<int32_t>(instrument)).Char(0).Long(0);
    return frame;
}

Applied ApplyUpdate(std::span<const uint8_t> body) {
    TData block = TData::FromBody(body.data(), body.size());
    TPacket packet;
    packet.SetBody(&block);
    TMask mask;
    MaskedPacketFields fields(packet, mask);
    TItemGroup* group = FindGroup(static_cast<uint32_t>(packet.GetLong()));
    // Checked before the object number is read, so a letter with both unknown reports the group.
    if (!group) throw Exception("Wrong GrpID in ProcInUpdate()");
    const auto objId = static_cast<uint32_t>(packet.GetLong());
    const int32_t version = packet.GetLong();
    const char code = packet.GetChar();
    Applied applied;
    switch (code) {
    case 1: {
        const uint16_t type = packet.GetWord();
        applied.created = ReceiveNewItem(type, objId, version, *group, mask, fields);
        if (applied.created) applied.item = group->FindById(objId);
        return applied;
    }
    case 0:
    case 2: {
        TItem* item = group->FindById(objId);
        // The items list is searched first, so a number present in both lists means the ordinary
        // item.
        if (!item) item = group->FindBOrder(objId);
        if (!item) throw Exception("Wrong ObjID in ProcInUpdate()");
        // Only the version moves here, and applied.item stays null although the item was found.
        if (code == 0) {
            item->SetVersion(version);
            return applied;
        }
        // The mask precedes the fields in the body, so it has to be read before ReceiveChange
        // takes them.
        packet.GetMask(mask);
        ReceiveChange(*item, version, fields);
        applied.item = item;
        return applied;
    }
    case 3:
        // A number missing from the items list is passed on as a B-order's, without the "Wrong
        // ObjID" check of the other codes. The result stays empty, since the item is not reported.
        if (group->FindById(objId))
            group->DeleteById(objId, true);
        else
            group->DeleteBOrderById(objId, true);
        return applied;
    default:
        throw Exception("Wrong UpdateCode in ProcInUpdate()");
    }
}

}  // namespace testmarket
