/*
 * Describes trading session items: a common base, and two kinds that add price and volume results.
 * Each derived class calls its base first, so the shared fields and columns come before its own.
 * Options bind members of the class, while columns hold the addresses of this object's fields. The
 * one command, closing a session, is sent as a state change of the owning instrument.
 */
#include "market/Sessions.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/CompoundOptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "market/FieldFlags.h"
#include "market/Instrument.h"

using namespace fieldflags;

namespace {

// A quantity travels with its price in one field of signed width; its column
// reads the same bits as the unsigned count it is.
std::unique_ptr<TColumn1> QuantityColumn(std::uint8_t code, const std::int32_t* field) {
    // Reading an int32 through its unsigned counterpart is allowed by the aliasing rules. A count
    // of 3000000000 is held as -1294967296 in the signed field and shows correctly here.
    return std::make_unique<TUINTColumn>(code, ColShowAlways, false, reinterpret_cast<const std::uint32_t*>(field), 8);
}

}  // namespace

void TSesn::DefineOptions() {
    TItem::DefineOptions();
    TOpList& l = *Options();
    l.Emplace<TDateOption>(&TSesn::SesDate, nullptr, nullptr, nullptr, f15);
    l.Emplace<TTimeOption>(&TSesn::OpenTime, nullptr, nullptr, f15);
    l.Emplace<TTimeOption>(&TSesn::CloseTime, nullptr, nullptr, f15);
    // The list order is the order in which the six counts join the options. Count6 and Count7 get
    // an option but no column in DefineColumns.
    for (std::uint32_t TSesn::*count :
         {&TSesn::Orders, &TSesn::Deals, &TSesn::Count6, &TSesn::Count7, &TSesn::FirmsOrders, &TSesn::FirmsDeals})
        l.Emplace<TUINTOption>(count, nullptr, f15);
    l.Emplace<TBoolOption>(&TSesn::Closed, nullptr, f15);
}

void TSesn::DefineColumns() {
    TItem::DefineColumns();
    // InstrumentId is not among the options; it is taken from the owner of the session's group, so
    // that the link column below can find the instrument. Without a group or an owner it keeps its
    // earlier value.
    if (const TItemGroup* group = Group())
        if (const TItem* owner = group->Owner()) InstrumentId = owner->ObjID;
    AddCol(std::make_unique<TDateColumn>(70, ColShowAlways, &SesDate));
    AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, this, 2, &InstrumentId, wtInstruments, 10));
    AddCol(std::make_unique<TCharColumn>(69, ColShowAlways, "TA", TByteField(&KindByte)));
    AddCol(std::make_unique<TTimeColumn>(73, ColShowAlways, &OpenTime));
    AddCol(std::make_unique<TTimeColumn>(74, ColShowAlways, &CloseTime));
    AddCol(std::make_unique<TUINTColumn>(79, ColShowAlways, false, &Orders, 4));
    AddCol(std::make_unique<TUINTColumn>(80, ColShowAlways, false, &Deals, 4));
    AddCol(std::make_unique<TUINTColumn>(121, ColShowAlways, false, &FirmsOrders, 4));
    AddCol(std::make_unique<TUINTColumn>(122, ColShowAlways, false, &FirmsDeals, 4));
}

std::optional<std::string> TSesn::ActName(int n) const {
    // Closing a session closes its instrument's trading; the server judges
    // who may.
    if (n == 1 && !Closed) return Str(636);
    return std::nullopt;
}

// The conditions of ActName are tested again, so a session that closed after the command was
// offered sends nothing. State 1 goes to the instrument, and Closed is not changed here. If the
// owner is not a TInstrument, nothing happens.
void TSesn::DoAction(int n) {
    if (n != 1 || Closed) return;
    if (auto* instrument = dynamic_cast<TInstrument*>(OwnerInstrument())) SendItemState(*instrument, 1);
}

void TTrdSesn::DefineOptions() {
    TSesn::DefineOptions();
    TOpList& l = *Options();
    using T = TTrdSesn;
    l.Emplace<TFix4Option>(&T::OpenPrice, nullptr, f15);
    // Each of these four options fills two members, a price and its quantity, so the pair must
    // stay together. They use f10, where the single-value fields around them use f15.
    l.Emplace<TVPOption>(&T::FirstPrice, &T::FirstQty, nullptr, nullptr, f10);
    l.Emplace<TVPOption>(&T::LastPrice, &T::LastQty, nullptr, nullptr, f10);
    l.Emplace<TVPOption>(&T::MinPrice, &T::MinQty, nullptr, nullptr, f10);
    l.Emplace<TVPOption>(&T::MaxPrice, &T::MaxQty, nullptr, nullptr, f10);
    l.Emplace<TUINTOption>(&T::TotalQty, nullptr, f15);
    l.Emplace<TFix2Option>(&T::TotalVol, nullptr, f15);
    // Extra and ExtraAmount are bound as fields, but DefineColumns shows neither.
    l.Emplace<TUINTOption>(&T::Extra, nullptr, f15);
    l.Emplace<TFix2Option>(&T::ExtraAmount, nullptr, f15);
    l.Emplace<TFix4Option>(&T::Ask, nullptr, f15);
    l.Emplace<TFix4Option>(&T::Bid, nullptr, f15);
}

void TTrdSesn::DefineColumns() {
    TSesn::DefineColumns();
    const auto price = [this](std::uint8_t code, const double* field) {
        AddCol(std::make_unique<TFix4Column>(code, false, ColShowAlways, this, field));
    };
    // Quantities go through QuantityColumn because their fields are signed; TotalQty has its own
    // unsigned field and needs no such reading.
    const auto qty = [this](std::uint8_t code, const std::int32_t* field) { AddCol(QuantityColumn(code, field)); };
    price(91, &OpenPrice);
    price(92, &FirstPrice);
    qty(93, &FirstQty);
    price(95, &LastPrice);
    qty(96, &LastQty);
    price(85, &MinPrice);
    qty(86, &MinQty);
    price(88, &MaxPrice);
    qty(89, &MaxQty);
    AddCol(std::make_unique<TUINTColumn>(106, ColShowAlways, false, &TotalQty, 8));
    AddCol(std::make_unique<TFix2Column>(107, ColShowAlways, &TotalVol));
    price(32, &Ask);
    price(31, &Bid);
}

// An auction session has one market price with its quantity and volume, in place of the first,
// last, lowest and highest prices of TTrdSesn.
void TAucSesn::DefineOptions() {
    TSesn::DefineOptions();
    TOpList& l = *Options();
    l.Emplace<TVPOption>(&TAucSesn::MarketPrice, &TAucSesn::MarketQty, nullptr, nullptr, f10);
    l.Emplace<TFix2Option>(&TAucSesn::MarketVol, nullptr, f15);
}

void TAucSesn::DefineColumns() {
    TSesn::DefineColumns();
    AddCol(std::make_unique<TFix4Column>(102, false, ColShowAlways, this, &MarketPrice));
    AddCol(QuantityColumn(103, &MarketQty));
    AddCol(std::make_unique<TFix2Column>(104, ColShowAlways, &MarketVol));
}

// Just the two derived kinds are registered here; TSesn serves as their shared base.
void RegisterSessionClasses() {
    TItemReg::Register(std::make_unique<TReg<TTrdSesn>>());
    TItemReg::Register(std::make_unique<TReg<TAucSesn>>());
}
