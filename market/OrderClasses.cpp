/*
 * Registers the order, deal and repo classes in one fixed sequence and gives their type codes in
 * the same sequence.
 */
#include "market/OrderClasses.h"

#include <memory>

#include "core/ItemReg.h"
#include "market/Deals.h"
#include "market/DirectOrders.h"
#include "market/Orders.h"
#include "market/Quot.h"
#include "market/RepoInfo.h"
#include "market/RepoOrders.h"

namespace {

// The comma fold runs from left to right, so classes are registered in the order of the template
// arguments.
template <class... T>
void Register() {
    (TItemReg::Register(std::make_unique<TReg<T>>()), ...);
}

}  // namespace

void RegisterOrderClasses() {
    Register<TLimOrder, TTrdOrder, TDirOrder, TRepoOrder, TDelLimOrder, TBLimOrder, TDelTrdOrder, TDelDirOrder,
             TDelRepoOrder, TQuot, TDeal, TDirDeal, TRepoDeal, TRepoInfo, TRepoKP>();
}

// Kept by hand in step with the list above: a class added there needs its code at the same place
// here.
std::vector<std::uint16_t> OrderItemCodes() {
    return {TLimOrder::Type,    TTrdOrder::Type, TDirOrder::Type,    TRepoOrder::Type, TDelLimOrder::Type,
            TBLimOrder::Type,   TDelTrdOrder::Type, TDelDirOrder::Type, TDelRepoOrder::Type, TQuot::Type,
            TDeal::Type,        TDirDeal::Type,  TRepoDeal::Type,    TRepoInfo::Type,  TRepoKP::Type};
}
