/*
 * Looks items up by number and gives their texts, with a plain fallback when an item or column is
 * absent, and brackets work on an item's shared controls. TCommandChange compares the changed
 * fields before and after a command and sends the difference. TKeptControls lives around a
 * request, saving the controls at its start and putting them back at its end.
 */
#include "market/TradingSupport.h"

#include "core/Column.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "market/MarketHost.h"

TItem* Linked(int wndType, std::uint32_t id) { return id ? FindItem(wndType, id) : nullptr; }

std::string ColText(const TItem* item, int colCode) {
    const TColumn1* col = item ? item->FindCol(colCode) : nullptr;
    return col ? col->Text() : std::string();
}

std::string ColTextOr(const TItem* item, int colCode) { return item ? ColText(item, colCode) : "???"; }

std::string AccountName(std::uint32_t id) { return ColText(Linked(wtTrdAccounts, id), 2); }

std::uint32_t AccountFirm(std::uint32_t id) {
    const auto* account = dynamic_cast<const ITradeAccountItem*>(Linked(wtTrdAccounts, id));
    return account ? account->AccountFirmId() : 0;
}

// The group is looked up anew by number, so a caller back from a nested loop needs no old pointer.
// A plain item wins over a B-order of the same number.
TItem* FindAgain(std::uint32_t gid, std::uint32_t objId) {
    TItemGroup* group = FindGroup(gid);
    if (!group) return nullptr;
    if (TItem* item = group->FindById(objId)) return item;
    return group->FindBOrder(objId);
}

std::uint32_t UserFirm() { return MarketHost().UserFirmId(); }

TCommandChange::TCommandChange(TItem& item) : item_(item) {
    item.ItemToControls();
    item.ChangedMask(loaded_);
}

// Bits set at loading are cleared from the present ones. With loaded 0101 and now 0111, only 0010
// is left to send.
TMask TCommandChange::Mask() const {
    TMask now;
    item_.ChangedMask(now);
    for (int i = 0; i < TMask::ByteCount; ++i) now.SetByte(i, static_cast<std::uint8_t>(now.Byte(i) & ~loaded_.Byte(i)));
    now.SetPos(0);
    return now;
}

void TCommandChange::Send(const TChangeRequest& request) const {
    const TMask mask = Mask();
    if (mask.IsEmpty()) throw Exception("Empty mask in TLetter::ProcChgAction()");
    if (IProtocolServices* protocol = ProtocolServices()) protocol->ProcChgAction(item_, mask, request);
}

// A scratch item numbered 0 takes the values from the controls. If reading them throws, it is
// dropped, and the destructor then puts nothing back.
TKeptControls::TKeptControls(unsigned objType, TItemGroup* group) {
    try {
        kept_ = TItemReg::NewItem(objType, 0, group);
        if (kept_) kept_->ControlsToItem();
    } catch (const std::exception&) {
        kept_.reset();
    }
}

TKeptControls::~TKeptControls() {
    try {
        if (kept_) kept_->ItemToControls();
    } catch (const std::exception&) {
        // The controls stay as far as they were put back.
    }
}
