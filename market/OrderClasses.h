#pragma once
// The registration of the orders, quotation lines, deals, repo obligations
// and payments, for the start-up's one ordered registration call. The order
// of the classes is kept: a grid window's add command uses the prototype of
// the first class of its window type.
#include <cstdint>
#include <vector>

//! TLimOrder, TTrdOrder, TDirOrder, TRepoOrder, TDelLimOrder, TBLimOrder,
//! TDelTrdOrder, TDelDirOrder, TDelRepoOrder, TQuot, TDeal, TDirDeal,
//! TRepoDeal, TRepoInfo, TRepoKP.
void RegisterOrderClasses();
//! Their object type codes, in that order.
std::vector<std::uint16_t> OrderItemCodes();
