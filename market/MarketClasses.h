#pragma once
// The registration of the trading-object classes, one unit each for the
// start-up's one ordered registration call (RegisterItemClasses):
//
//   RegisterItemClasses(MarketItemUnits(), MarketItemCodes());
//
// followed, once the dialogs exist, by TItemReg::DefineAllOptions().
#include <cstdint>
#include <vector>

#include "core/ItemReg.h"

//! Markets, sectors, groups, currencies and depository messages.
void RegisterReferenceClasses();
//! The seven kinds of users.
void RegisterUserClasses();
//! Current instruments and transit orders.
void RegisterInstrumentClasses();
//! Firms, direct quotations and market-maker obligations.
void RegisterNegotiatedClasses();
//! Organisations, rights, messages, trading sessions and calendar days.
void RegisterAdministrationClasses();

//! (market/OrderClasses.h, market/Accounts.h, market/Commands.h and
//! market/Valuation.h register the orders, the accounts, the commands and
//! the valuation groups and table.)
//! The units above and those four, in registration order.
std::vector<TItemClassUnit> MarketItemUnits();
//! The object type codes the units register.
std::vector<std::uint16_t> MarketItemCodes();
