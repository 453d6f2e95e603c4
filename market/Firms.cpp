#include "market/Firms.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/ItemReg.h"
#include "core/ScalarOptions.h"
#include "market/FieldFlags.h"
#include "market/Organs.h"

using namespace fieldflags;

void TFirm::DefineOptions() {
    TItem::DefineOptions();
    TOpList& l = *Options();
    using F = TFirm;
    l.Emplace<TGIDOption>(&F::RightsGid, &F::RightsGroup, wtRights, f2);
    l.Emplace<TIDOption>(&F::OrganId, nullptr, f3);
    l.Emplace<TStrOption>(&F::NickName, 13, nullptr, f3);
    l.Emplace<TStrOption>(&F::LongCode, 13, nullptr, f15);
    l.Emplace<TIDOption>(&F::ClearingFirmId, nullptr, f15);
    l.Emplace<TBoolOption>(&F::Fizik, nullptr, f15);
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

std::uint32_t TFirm::BrokerFirmId() const {
    const auto* organ = dynamic_cast<const TOrgan*>(Organ());
    return organ && organ->Internet ? static_cast<std::uint32_t>(organ->BrokerFirmId) : 0;
}

void RegisterFirmClasses() { TItemReg::Register(std::make_unique<TReg<TFirm>>()); }
