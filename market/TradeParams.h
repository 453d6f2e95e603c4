#pragma once
// The block of trading parameters that the exchange sets for a sector and
// for each instrument: lot sizes, price step and display precision, which
// kinds of orders are allowed, limits, commissions, the coupon and day-count
// settings and a few settlement switches. Sectors and instruments embed one
// block each and append its 46 descriptors to their own lists, so the block
// travels inside their letters.
#include <array>
#include <cstdint>

#include "core/CompoundOptions.h"
#include "core/Option.h"
#include "core/ScalarOptions.h"
#include "market/FieldFlags.h"
#include "market/InstrDlgBinding.h"

//! Day-count bases of CuponYear.
enum TDayCountBasis : int {
    dcActual365 = 0,
    dc30_360 = 1,
    dcActual360 = 2,
    dcActual364 = 3,
    dcAct182_183 = 4,
    dcActualActual = 5,
};

//! Positions in OrderKinds.
enum TOrderKind : int {
    okLimOrder = 0,
    okTrdOrder = 1,
    okDirOrder = 2,
    okDirOrderConfirm = 3,
    okDirQuot = 4,
    okRepoOrder = 5,
    okMaxOrderVolume = 6,
};

struct TTradeParams {
    //! The number of descriptors the block appends.
    static constexpr int OptionCount = 46;

    std::uint32_t ContrCurrId = 0;
    std::uint32_t CrossCurrId = 0;
    std::uint32_t Atom = 0;
    std::uint32_t Lot = 0;
    std::uint32_t Min = 0;
    //! A packed time of day; -1 is none, also in a block not yet read.
    std::int32_t ForcedCloseTime = -1;
    std::uint32_t PriceZoom = 0;
    char PriceCalcWay = 0;
    char PriceCalcWay0 = 0;
    char CrossGroup = 0;
    std::uint8_t DaysClose = 0;
    std::uint8_t DaysCupon = 0;
    std::uint32_t Nmin = 0;
    std::uint32_t NminPlus = 0;
    char Tplus = 0;
    char Veksel = 0;
    std::uint32_t MarketGroupI = 0;
    std::uint32_t MaxOrderVolume = 0;
    char HiddenQtyEnabled = 0;
    char WaitForBuyConfirm = 0;
    char SaveOrderForNextTrade = 0;
    char CashLimitCheck = 0;
    char InstrLimitCheck = 0;
    char SelfDealEnabled = 0;
    std::uint8_t VisualPrecision = 0;
    double PriceStep = 0;
    double CalcPriceDispPerc = 0;
    double LastDealPriceDispPerc = 0;
    std::uint8_t OpenPosLimitPerc = 0;
    std::uint32_t NoLimOpenPosMax = 0;
    double SpreadAll = 0;
    double SpreadOne = 0;
    char CuponBox = 0;
    //! The day-count basis (TDayCountBasis), a radio index.
    char CuponYear = 0;
    char Dohod = 0;
    char VolContrExists = 0;
    double SwiftDiv = 0;
    double BuyLim = 0;
    double SellLim = 0;
    double CmsnAddFixed = 0;
    double CmsnAddBrPerc = 0;
    //! By TOrderKind; 1 allows.
    std::array<char, 7> OrderKinds{};
    char MarzhEnbd = 0;
    char Netting = 0;
    char RepoNetting = 0;
    std::uint32_t Participants30 = 0;

    //! Sets every fixed-point value to 0.
    void Clear();
    //! quantity * price * Atom / PriceZoom, an Atom or PriceZoom of 0 counting
    //! as 1. The quantity is taken as signed, as the direct-order dialog
    //! passes it.
    double PriceVolume(double price, std::int32_t quantity) const;
    bool OrderKind(TOrderKind kind) const { return OrderKinds[static_cast<std::size_t>(kind)] != 0; }
    int Basis() const { return static_cast<signed char>(CuponYear); }
};

//! Appends the block's 46 descriptors, in wire order, to the list of the item
//! class T that holds the block at `block`.
template <class T>
void DefineTradeParams(TOpList& list, TTradeParams T::*block, const TInstrDlgBinding& d) {
    using P = TTradeParams;
    auto id = [block](std::uint32_t P::*m) { return FieldRef<std::int32_t>(block, m); };
    auto u32 = [block](std::uint32_t P::*m) { return FieldRef<std::uint32_t>(block, m); };
    auto byte = [block](auto P::*m) { return FieldRef<char>(block, m); };
    auto fix = [block](double P::*m) { return FieldRef<double>(block, m); };
    using fieldflags::f15;
    constexpr int all = fieldflags::f31;

    list.Emplace<TIDOption>(id(&P::ContrCurrId), d.ContrCurrId, all);
    list.Emplace<TUINTOption>(u32(&P::Atom), d.Atom, all);
    list.Emplace<TUINTOption>(u32(&P::Lot), d.Lot, all);
    list.Emplace<TUINTOption>(u32(&P::Min), d.Min, all);
    list.Emplace<TUINTOption>(u32(&P::PriceZoom), d.PriceZoom, all);
    list.Emplace<TRadioOption>(byte(&P::PriceCalcWay), d.PriceCalcWay, all);
    list.Emplace<TRadioOption>(byte(&P::PriceCalcWay0), d.PriceCalcWay0, all);
    list.Emplace<TUCHAROption>(byte(&P::DaysClose), d.DaysClose, all);
    list.Emplace<TUCHAROption>(byte(&P::DaysCupon), d.DaysCupon, all);
    list.Emplace<TUINTOption>(u32(&P::Nmin), d.Nmin, all);
    list.Emplace<TUINTOption>(u32(&P::NminPlus), d.NminPlus, all);
    list.Emplace<TBoolOption>(byte(&P::Tplus), d.Tplus, all);
    list.Emplace<TMultiCharOption2>(FieldRef<std::array<char, 7>>(block, &P::OrderKinds),
                                    std::array<ICheckCtl*, 7>{d.LimOrderEnabled, d.TrdOrderEnabled, d.DirOrderEnabled,
                                                              d.DirOrderConfirm, d.DirQuotEnabled, d.RepoOrderEnabled,
                                                              d.MaxOrderVolumeEnabled},
                                    all);
    list.Emplace<TUINTOption>(u32(&P::MaxOrderVolume), d.MaxOrderVolume, all);
    list.Emplace<TBoolOption>(byte(&P::HiddenQtyEnabled), d.HiddenQtyEnabled, all);
    list.Emplace<TBoolOption>(byte(&P::WaitForBuyConfirm), d.WaitForBuyConfirm, all);
    list.Emplace<TBoolOption>(byte(&P::SaveOrderForNextTrade), d.SaveOrderForNextTrade, all);
    list.Emplace<TBoolOption>(byte(&P::CashLimitCheck), d.CashLimitCheck, all);
    list.Emplace<TBoolOption>(byte(&P::InstrLimitCheck), d.InstrLimitCheck, all);
    list.Emplace<TBoolOption>(byte(&P::SelfDealEnabled), d.SelfDealEnabled, all);
    list.Emplace<TUCHAROption>(byte(&P::VisualPrecision), d.VisualPrecision, all);
    list.Emplace<TFix4Option>(fix(&P::PriceStep), d.PriceStep, all);
    list.Emplace<TFix2Option>(fix(&P::CalcPriceDispPerc), d.CalcPriceDispPerc, all);
    list.Emplace<TFix2Option>(fix(&P::LastDealPriceDispPerc), d.LastDealPriceDispPerc, all);
    list.Emplace<TUCHAROption>(byte(&P::OpenPosLimitPerc), d.OpenPosLimitPerc, all);
    list.Emplace<TUINTOption>(u32(&P::NoLimOpenPosMax), d.NoLimOpenPosMax, all);
    list.Emplace<TFix4Option>(fix(&P::SwiftDiv), d.SwiftDiv, all);
    list.Emplace<TFix4Option>(fix(&P::BuyLim), d.BuyLim, all);
    list.Emplace<TFix4Option>(fix(&P::SellLim), d.SellLim, all);
    list.Emplace<TFix4Option>(fix(&P::CmsnAddFixed), d.CmsnAddFixed, all);
    list.Emplace<TFix4Option>(fix(&P::CmsnAddBrPerc), d.CmsnAddBrPerc, all);
    list.Emplace<TFix2Option>(fix(&P::SpreadAll), d.SpreadAll, f15);
    list.Emplace<TFix2Option>(fix(&P::SpreadOne), d.SpreadOne, f15);
    list.Emplace<TRadioOption>(byte(&P::CrossGroup), d.CrossGroup, all);
    list.Emplace<TIDOption>(id(&P::CrossCurrId), d.CrossCurrId, all);
    list.Emplace<TBoolOption>(byte(&P::CuponBox), d.CuponBox, all);
    list.Emplace<TRadioOption>(byte(&P::CuponYear), d.CuponYear, all);
    list.Emplace<TBoolOption>(byte(&P::Dohod), d.Dohod, all);
    list.Emplace<TBoolOption>(byte(&P::VolContrExists), d.VolContrExists, all);
    list.Emplace<TBoolOption>(byte(&P::Veksel), d.Veksel, all);
    list.Emplace<TUINTOption>(u32(&P::MarketGroupI), d.MarketGroupI, all);
    list.Emplace<TTimeOption>(FieldRef<std::int32_t>(block, &P::ForcedCloseTime), d.Hours, d.Minutes, f15);
    list.Emplace<TBoolOption>(byte(&P::MarzhEnbd), d.MarzhEnbd, all);
    list.Emplace<TBoolOption>(byte(&P::Netting), d.Netting, all);
    list.Emplace<TBoolOption>(byte(&P::RepoNetting), d.RepoNetting, all);
    // Read from the server only: no control.
    list.Emplace<TUINTOption>(u32(&P::Participants30), nullptr, all);
}
