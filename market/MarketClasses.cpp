/*
 * Fills the item registry with one TReg object per market item class, grouped into units that run
 * one after another. Some units name their classes here through the Register template, others pass
 * the call on to the registration functions of their own area. The unit list and the code list
 * describe the same classes separately, so they have to be kept in step by hand.
 */
#include "market/MarketClasses.h"

#include <memory>

#include "market/Accounts.h"
#include "market/ChartItems.h"
#include "market/Calendar.h"
#include "market/Commands.h"
#include "market/Currency.h"
#include "market/DirQuots.h"
#include "market/Firms.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/Messages.h"
#include "market/ReportDescs.h"
#include "market/Ntrade.h"
#include "market/OrderClasses.h"
#include "market/Organs.h"
#include "market/Rights.h"
#include "market/Sessions.h"
#include "market/Transit.h"
#include "market/Users.h"
#include "market/Valuation.h"

namespace {

// The comma fold runs left to right, so classes enter the registry in the order of the template
// arguments; ownership of each TReg passes to TItemReg.
template <class... T>
void Register() {
    (TItemReg::Register(std::make_unique<TReg<T>>()), ...);
}

}  // namespace

void RegisterReferenceClasses() { Register<TMarket, TSector, TGroup, TCurr, TDepoMsg>(); }

// TInstrument is not listed because TCurInstr is the class that supplies Type and ObjType.
void RegisterInstrumentClasses() { Register<TCurInstr, TTransit, TDelTransit>(); }

void RegisterNegotiatedClasses() {
    RegisterFirmClasses();
    RegisterDirQuotClasses();
    RegisterNtradeClasses();
}

void RegisterAdministrationClasses() {
    RegisterOrganClasses();
    RegisterRightClasses();
    RegisterMessageClasses();
    RegisterSessionClasses();
    RegisterCalendarClasses();
}

void RegisterUserClasses() {
    Register<TRootUser, TOperUser, TTradUser, TConfUser, TAdminUser, TItradUser, TBrokUser>();
}

// Hands back the functions without calling them; nothing is registered until the caller runs them.
std::vector<TItemClassUnit> MarketItemUnits() {
    return {RegisterReferenceClasses, RegisterUserClasses,    RegisterInstrumentClasses,
            RegisterOrderClasses,     RegisterAccountClasses, RegisterCommandClasses,
            RegisterValuationClasses, RegisterNegotiatedClasses, RegisterChartClasses, RegisterReportClasses,
            RegisterAdministrationClasses};
}

// A class added to a Register call above needs its Type added here too. The first block holds 5
// reference, 7 user and 3 instrument codes, so the order codes start at index 15.
std::vector<std::uint16_t> MarketItemCodes() {
    std::vector<std::uint16_t> codes{TMarket::Type,    TSector::Type,   TGroup::Type,     TCurr::Type,
                                     TDepoMsg::Type,   TRootUser::Type, TOperUser::Type,  TTradUser::Type,
                                     TConfUser::Type,  TAdminUser::Type, TItradUser::Type, TBrokUser::Type,
                                     TCurInstr::Type,  TTransit::Type,  TDelTransit::Type};
    const std::vector<std::uint16_t> orders = OrderItemCodes();
    codes.insert(codes.end(), orders.begin(), orders.end());
    codes.insert(codes.end(), {TCashAcc::Type, TTrdAcc::Type, TPosAcc::Type, TPosAccOperation::Type, TInstrCmd::Type,
                               TSectorCmd::Type, TMarketCmd::Type, TMprice::Type, TMtable::Type, TFirm::Type, TFirmDirQuot::Type,
                               TBestDirQuot::Type, TAvgDirQuot::Type, TNtrade::Type, TGraf::Type, TGrafHist::Type, TRepdesc::Type, TOrgan::Type,
                               TRight::Type, TSentMsg::Type, TRcvdMsg::Type, TTrdSesn::Type, TAucSesn::Type,
                               TSchedule::Type});
    return codes;
}
