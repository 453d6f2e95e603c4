#pragma once
// One test model of the item framework, shared by the tests, the fuzzer and
// the benchmarks: markets that own groups of instruments, of orders and of
// markets; instruments, some of them favourites; orders, B-orders and
// market-maker quotes that show their instrument's name through a link
// column. Items arrive as the server writes them (Frame, ApplyUpdate), always
// through the registry, so every item has its class's options and columns.
//
// The fields of a full letter, after the two placeholders every class opens
// with (descriptor bits 0 and 1):
//   market (17):                  name, the group ids of its instruments,
//                                 its orders and its markets (bits 2-5)
//   instrument (48):              name, favourite mark (char) (bits 2-3)
//   order (53), B-order (97),
//   market-maker quote (95):      instrument number, alternative flag (char),
//                                 alternative instrument number (bits 2-4)
// The fuzzer's stored corpus is written in this layout.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/Mask.h"
#include "core/Packet.h"

class TLinkColumn;

namespace testmarket {

constexpr uint16_t MarketCode = 17;
constexpr uint16_t InstrumentCode = 48;
constexpr uint16_t OrderCode = 53;
constexpr uint16_t QuoteCode = 95;
constexpr uint16_t BOrderCode = BOrderObjType;

//! What every item of the model has: a name shown in column 2, and a place in
//! the register of whole items from the end of its base constructor to the
//! start of its destructor.
class ModelItem : public TItem {
public:
    explicit ModelItem(TOpList* options);
    ModelItem(uint32_t objId, TItemGroup* group);
    ~ModelItem() override;
    ModelItem(const ModelItem&) = delete;
    ModelItem& operator=(const ModelItem&) = delete;

    //! Column 2: the name.
    void DefineColumns() override;

    //! True while the item is a whole model item; a freed one answers false.
    static bool IsWhole(const TItem* item);
    //! How many model items are whole now (prototypes included).
    static std::size_t WholeCount();
    //! Runs as a model item's destructor starts, just after the item left
    //! the register (its fields are still there).
    static std::function<void(TItem*)>& OnDestroy();

    std::string name;
};

//! A market: its name, then the ids of its groups of instruments, orders
//! and markets, each made once by the sub-group descriptor.
class Market final : public ModelItem {
public:
    using ModelItem::ModelItem;
    TWndType WndType() const override { return wtMarkets; }
    uint16_t ObjType() const override { return MarketCode; }
    void DefineOptions() override;

    int32_t instrGid = 0, orderGid = 0, marketGid = 0;
    TItemGroup* instruments = nullptr;
    TItemGroup* orders = nullptr;
    TItemGroup* markets = nullptr;
};

//! An instrument: its name and the user's favourite mark, which a full
//! letter carries.
class Instrument final : public ModelItem {
public:
    using ModelItem::ModelItem;
    TWndType WndType() const override { return wtInstruments; }
    uint16_t ObjType() const override { return InstrumentCode; }
    void DefineOptions() override;
    void ReadFrom(ILetterFields& letter, int mode) override;

    char favourite = 0;
};

//! An item that shows an instrument's name in its link column (code 9) and
//! is sorted by it: the instrument's number, or the alternative number while
//! the alternative flag is set.
class LinkingItem : public ModelItem {
public:
    using ModelItem::ModelItem;
    void DefineOptions() override;
    void DefineColumns() override;
    TLinkColumn& Link() const;

    uint32_t instrument = 0;
    char useAlt = 0;
    uint32_t altInstrument = 0;
};

template <TWndType W, uint16_t Code>
class Linking final : public LinkingItem {
public:
    using LinkingItem::LinkingItem;
    TWndType WndType() const override { return W; }
    uint16_t ObjType() const override { return Code; }
};
using Order = Linking<wtOrders, OrderCode>;
using BOrder = Linking<wtPrelimOrders, BOrderCode>;
using Quote = Linking<wtMMQuots, QuoteCode>;

//! Registers the model's five classes (codes 17, 48, 53, 95, 97); the caller
//! then runs TItemReg::DefineAllOptions once.
void RegisterClasses();

//! An item update as the server writes it: group id, object number,
//! version and update code, then whatever the code carries.
class Frame {
public:
    Frame(uint32_t gid, uint32_t objId, int32_t version, char code);
    Frame& Word(uint16_t value);
    Frame& Char(char value);
    Frame& Long(int32_t value);
    Frame& Text(const std::string& value);
    //! A field mask with the given descriptor bits set.
    Frame& Mask(std::initializer_list<int> bits);
    std::vector<uint8_t> Body() const;

    //! Create letters of the model's classes, field by field as above.
    static Frame NewMarket(uint32_t gid, uint32_t id, const std::string& name, int32_t instrGid, int32_t orderGid,
                           int32_t marketGid);
    static Frame NewInstrument(uint32_t gid, uint32_t id, const std::string& name, bool favourite);
    static Frame NewLinking(uint32_t gid, uint32_t id, uint16_t code, uint32_t instrument);

private:
    TData block_{4096};  // ample for a test letter, small enough to make many
    TPacket packet_;
};

//! What one update did.
struct Applied {
    //! A create letter whose item joined its group.
    bool created = false;
    //! The changed item, or the created one when its group's items list
    //! holds it (a created B-order is not looked up).
    TItem* item = nullptr;
};

//! The protocol layer's handling of one item update: create (1), change
//! (2), version only (0), delete (3, B-orders too). An unknown group raises
//! Exception "Wrong GrpID in ProcInUpdate()", an unknown number "Wrong ObjID
//! in ProcInUpdate()", another code "Wrong UpdateCode in ProcInUpdate()";
//! the codec's and the framework's errors go on as they are.
Applied ApplyUpdate(std::span<const uint8_t> body);
inline Applied ApplyUpdate(const Frame& frame) { return ApplyUpdate(frame.Body()); }

}  // namespace testmarket
