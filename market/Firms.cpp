/*
 * Defines how a firm is stored, shown and administered, and how it relates to a broker. The broker
 * tie is not held in the firm: it is read through Organ from the organisation each time, and
 * RowColor builds on it. Commands open other windows filtered by the firm's number, while adding,
 * editing and messaging go to dialogs.
 */
#include "market/Firms.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/Common.h"
#include "core/ItemReg.h"
#include "core/MainServices.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/AdminDialogs.h"
#include "market/FieldFlags.h"
#include "market/MarketHost.h"
#include "market/MessageDialogs.h"
#include "market/Organs.h"

using namespace fieldflags;

void TFirm::DefineOptions() {
    TItem::DefineOptions();
    const TFirmDlgBinding& d = AdminDialogs().FirmDlg();
    TOpList& l = *Options();
    using F = TFirm;
    l.Emplace<TGIDOption>(&F::RightsGid, &F::RightsGroup, wtRights, f2);
    // The organisation and the nick are f3, sent only when the firm is created. The f15 fields
    // below can also be sent with a change.
    l.Emplace<TIDOption>(&F::OrganId, d.OrganId, f3);
    l.Emplace<TStrOption>(&F::NickName, 13, d.NickName, f3);
    l.Emplace<TStrOption>(&F::LongCode, 13, d.LongCode, f15);
    l.Emplace<TIDOption>(&F::ClearingFirmId, d.ClearingFirmId, f15);
    l.Emplace<TBoolOption>(&F::Fizik, d.Fizik, f15);
    l.Emplace<TLongStatusOption>(&F::TradeKinds, 1, f15);
}

void TFirm::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &NickName, 15));
    AddCol(std::make_unique<TLinkColumn>(15, nullptr, nullptr, ColShowAlways, this, 2, &OrganId, wtOrgans, 20));
    AddCol(std::make_unique<TStrColumn>(26, ColShowAlways, &LongCode, 15));
    SetSortCol(2);
}

TItem* TFirm::Organ() const { return OrganId ? FindItem(wtOrgans, OrganId) : nullptr; }

// 0 covers both a missing organisation and one that is no broker's client; IsClientOf tells these
// two apart.
std::uint32_t TFirm::BrokerFirmId() const {
    const auto* organ = dynamic_cast<const TOrgan*>(Organ());
    return organ && organ->Internet ? static_cast<std::uint32_t>(organ->BrokerFirmId) : 0;
}

bool TFirm::IsClientOf(std::uint32_t firmId) const {
    const auto* organ = dynamic_cast<const TOrgan*>(Organ());
    if (!organ) return false;
    // With Internet set and BrokerFirmId 12, only 12 matches. Without Internet only 0 matches, and
    // a firm whose organisation is not found matches nothing, not even 0.
    return firmId == (organ->Internet ? static_cast<std::uint32_t>(organ->BrokerFirmId) : 0u);
}

std::uint32_t TFirm::RowColor() const {
    return IsBrokUser() && IsClientOf(MarketHost().UserFirmId()) ? 0xFF00FF : 0;
}

void TFirm::DefaultAction() { MainServices().ShowChild(wtUsers, nullptr, static_cast<int>(ObjID), 0); }

std::optional<std::string> TFirm::DefaultActionCaption() const { return Str(49); }

std::optional<std::string> TFirm::ActName(int n) const {
    if (n == 1) return Str(185);
    if (n == 2) return Str(190);
    return std::nullopt;
}

void TFirm::DoAction(int n) {
    if (n == 1) MessageDialogs().ShowMsgDlg(NickName, 1);
    // An item filter above 1 lists the quotes of that firm alone.
    if (n == 2) MainServices().ShowChild(wtMMQuots, nullptr, 0, static_cast<int>(ObjID));
}

void TFirm::AddItem() { AdminDialogs().ShowFirmDlg(nullptr); }

void TFirm::Properties() { AdminDialogs().ShowFirmDlg(this); }

void TFirm::RequestDelete() {
    // The box is a nested loop: the firm may go meanwhile; it is found
    // again by number.
    const std::uint32_t id = ObjID;
    // MB_DEFBUTTON2 makes Cancel the default, so pressing Enter by habit deletes nothing.
    if (AppMsgBox("Все пользователи и счета этой фирмы будут удалены!", "Внимание!", MB_OKCANCEL | MB_DEFBUTTON2) ==
        IDCANCEL)
        return;
    // The qualified call skips this override; a plain virtual call would come back here and ask
    // again without end.
    if (TItem* firm = FindItem(wtFirms, id)) firm->TItem::RequestDelete();
}

bool TFirm::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties) return true;
    // The message command is offered without asking the base class; command 2, the quotes, stays
    // under the base class's rules.
    if (entry == TItemEntry::Command && n == 1) return true;
    return TItem::Offers(entry, n);
}

void RegisterFirmClasses() { TItemReg::Register(std::make_unique<TReg<TFirm>>()); }
