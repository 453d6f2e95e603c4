/*
 * Keeps one table, indexed by object type code, of the registry objects that make items, and
 * carries incoming letters into items through it. Start-up has to run RegisterItemClasses first:
 * its units fill the table through Register, and the result is then compared with the static list
 * of codes. After that a create letter goes through NewItem to the class's New, is read, and ends
 * in the group, while a change letter is read straight into an existing item. Prototype and live
 * items of a class share the option list its registry object owns, so ReleaseAll must come after
 * the last use of those items.
 */
#include "core/ItemReg.h"

#include <array>
#include <string>
#include <typeinfo>

#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/Mask.h"
#include "core/Option.h"

namespace {

// Filled with null pointers before any code runs, so a lookup made ahead of registration finds no
// class. The entries are plain owning pointers: ReleaseAll is what frees them, not the end of the
// program.
constinit std::array<TItemReg*, TItemReg::TableSize> registry{};

constexpr TItemTypeCode kCodes[] = {
    {5, "TRootUser", wtUsers},
    {6, "TOperUser", wtUsers},
    {7, "TTradUser", wtUsers},
    {9, "TConfUser", wtUsers},
    {10, "TAdminUser", wtUsers},
    {15, "TSector", wtSectors},
    {17, "TMarket", wtMarkets},
    {21, "TCashAcc", wtCashAccounts},
    {23, "TTrdAcc", wtTrdAccounts},
    {25, "TPosAcc", wtPosAccounts},
    {27, "TDeal", wtDeals},
    {31, "TQuot", wtQuots},
    {34, "TFirm", wtFirms},
    {36, "TRight", wtRights},
    {39, "TSentMsg", wtMessages},
    {40, "TRcvdMsg", wtMessages},
    {41, "TDirDeal", wtDeals},
    {44, "TOrgan", wtOrgans},
    {46, "TGroup", wtGroups},
    {48, "TCurInstr", wtInstruments},
    {50, "TCurr", wtCurrencies},
    {53, "TLimOrder", wtOrders},
    {54, "TTrdOrder", wtOrders},
    {55, "TDirOrder", wtOrders},
    {59, "TDelLimOrder", wtInactiveOrders},
    {60, "TDelTrdOrder", wtInactiveOrders},
    {61, "TDelDirOrder", wtInactiveOrders},
    {63, "TInstrCmd", wtCommands},
    {64, "TSectorCmd", wtCommands},
    {67, "TTrdSesn", wtSessions},
    {68, "TAucSesn", wtSessions},
    {70, "TDepoMsg", wtDepository},
    {73, "TFirmDirQuot", wtDirQuots},
    {74, "TBestDirQuot", wtDirQuots},
    {75, "TAvgDirQuot", wtDirQuots},
    {77, "TRepoOrder", wtOrders},
    {78, "TDelRepoOrder", wtInactiveOrders},
    {79, "TRepoDeal", wtDeals},
    {80, "TRepoInfo", wtRepoInfo},
    {82, "TTransit", wtTransit},
    {84, "TMprice", wtGroupParams},
    {86, "TMtable", wtValuation},
    {87, "TItradUser", wtUsers},
    {88, "TBrokUser", wtUsers},
    {89, "TDelTransit", wtInactiveTransit},
    {91, "TSchedule", wtSchedule},
    {93, "TRepdesc", wtReportDescs},
    {95, "TNtrade", wtMMQuots},
    {97, "TBLimOrder", wtPrelimOrders},
    {99, "TGraf", wtGraf},
    {101, "TGrafHist", wtGrafHist},
    {105, "TMarketCmd", wtCommands},
    {110, "TRepoKP", wtRepoKP},
    {120, "TPosAccOperation", wtPosAccOpers},
};

}  // namespace

TItemReg::~TItemReg() {
    // The prototype is missing here when makePrototype threw inside Build, as the base part of a
    // half-made TReg is still destroyed.
    if (prototype_) prototype_->SetGroup(nullptr);
    // The prototype was made with a pointer to the option list, so it goes before the list.
    prototype_.reset();
    options_.reset();
}

void TItemReg::Build(const std::function<TItem*(TOpList*)>& makePrototype) {
    // The list has to exist first, since the prototype's constructor receives it.
    options_ = std::make_unique<TOpList>();
    prototype_.reset(makePrototype(options_.get()));
    InitColumns(*prototype_);
}

TItemPtr TItemReg::Finish(TItemPtr item) {
    item->SetOptions(options_.get());
    if (item->MakesColumnsWhenAsked())
        item->LeaveColumnsUntilAsked();
    else
        MakeColumns(*item);
    return item;
}

void TItemReg::MakeColumns(TItem& item) {
    // Live items have the prototype's columns: one allocation for the list,
    // one for the columns, sized by the items made before.
    item.ReserveColumns(prototype_->ColCount());
    const std::size_t asked = item.MakeColumns(columnBytes_.load(std::memory_order_relaxed));
    // The figure grows but is not lowered by a smaller item: starting from 0, an item asking for
    // 640 bytes makes it 640, and a later one asking for 600 still passes 640 and leaves it there.
    if (asked > columnBytes_.load(std::memory_order_relaxed)) columnBytes_.store(asked, std::memory_order_relaxed);
}

void TItemReg::MakeColumnsOf(TItem& item) {
    TItemReg* reg = Find(item.ObjType());
    const TItem* proto = reg ? reg->Proto() : nullptr;
    // The exact class is compared, not just the code: an item of a derived class may define other
    // columns than the prototype, whose count and size would then not fit it.
    if (proto && typeid(*proto) == typeid(item))
        reg->MakeColumns(item);
    else
        item.MakeColumns(0);
}

void TItemReg::Register(std::unique_ptr<TItemReg> reg) {
    unsigned code = reg->Proto()->ObjType();
    // Codes 0 to 255 pass; 256 would index past the table.
    if (code >= TableSize) throw Exception("Wrong ObjType in TItemReg::Register()");
    if (registry[code]) throw Exception("Duplicate ObjType in TItemReg::Register()");
    // Ownership moves to the table only here, after both checks, so that a throw above still frees
    // the object.
    registry[code] = reg.release();
}

void TItemReg::InitColumns(TItem& item) { item.DefineColumns(); }

void TItemReg::DefineAllOptions() {
    for (TItemReg* reg : registry)
        if (reg) reg->Proto()->DefineOptions();
}

TItemReg* TItemReg::Find(unsigned code) { return code < TableSize ? registry[code] : nullptr; }

TItem* TItemReg::Prototype(unsigned code) {
    TItemReg* reg = Find(code);
    return reg ? reg->Proto() : nullptr;
}

TItemPtr TItemReg::NewItem(unsigned code, uint32_t objId, TItemGroup* group) {
    TItemReg* reg = Find(code);
    return reg ? reg->New(objId, group) : nullptr;
}

void TItemReg::ReleaseAll() {
    for (TItemReg*& reg : registry) {
        delete reg;
        // An emptied slot lets the same code be registered again, as tests need.
        reg = nullptr;
    }
}

std::span<const TItemTypeCode> ItemTypeCodes() { return kCodes; }

std::vector<uint16_t> MissingItemClasses(std::span<const uint16_t> expected) {
    std::vector<uint16_t> missing;
    for (uint16_t code : expected) {
        TItem* proto = TItemReg::Prototype(code);
        bool ok = proto != nullptr;
        // A registered code with no row in kCodes passes, as there is no window type to compare.
        // If code 27 were registered with a prototype answering wtOrders instead of wtDeals, 27
        // would be reported.
        if (ok)
            for (const TItemTypeCode& row : kCodes)
                if (row.code == code && proto->WndType() != row.wndType) ok = false;
        if (!ok) missing.push_back(code);
    }
    return missing;
}

void RegisterItemClasses(std::span<const TItemClassUnit> units, std::span<const uint16_t> expected) {
    // Classes registered before a unit throws, or before the check below fails, stay in the table
    // until ReleaseAll.
    for (TItemClassUnit unit : units) unit();
    const std::vector<uint16_t> missing = MissingItemClasses(expected);
    if (missing.empty()) return;
    std::string text = "Item classes missing:";
    for (uint16_t code : missing) text += " " + std::to_string(code);
    throw Exception(text);
}

bool ReceiveNewItem(unsigned code, uint32_t objId, int32_t version, TItemGroup& group, TMask& mask,
                    ILetterFields& letter) {
    TItemPtr item = TItemReg::NewItem(code, objId, &group);
    if (!item) return false;
    item->SetVersion(version);
    item->FlagMask(mask, ReadFull);
    mask.SetPos(0);
    item->SetGroup(&group);
    EnterOwnPath(group);
    // A failed read frees the item (and the sub-groups it made, which would
    // otherwise stay registered and block the next correct create).
    item->ReadFrom(letter, ReadFull);
    item->NoteLinkNumbers();  // also what a class's own reading changed
    // Taken before Adopt, so that the call to Arrived does not depend on what the smart pointer
    // holds afterwards.
    TItem* raw = item.get();
    if (group.Adopt(item) != 0) return false;  // the pointer frees the refused item
    raw->Arrived();
    return true;
}

void ReceiveChange(TItem& item, int32_t version, ILetterFields& letter) {
    // What was found in the group by a field may be found otherwise now.
    if (TItemGroup* group = item.Group()) group->NoteChange();
    item.SetVersion(version);
    try {
        item.ReadFrom(letter, ReadChange);
    } catch (...) {
        // Half-read: have the next refresh fetch the whole item again.
        item.SetVersion(0);
        // The fields read before the error may have changed the link numbers too, so they are
        // noted on this path as well.
        item.NoteLinkNumbers();
        throw;
    }
    item.NoteLinkNumbers();  // also what a class's own reading changed
}
