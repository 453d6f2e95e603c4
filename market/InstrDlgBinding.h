#pragma once
// The controls of the parameter dialog of markets, sectors, groups and
// instruments, which the field descriptors of those four classes and of their
// trading parameters (TradeParams.h) bind to. Part of the staff's dialogs
// (AdminDialogs.h), apart so that the trading parameters need no more of
// them. A control left out (nullptr) makes its descriptor read the field from
// the server and never send it.
#include <cstdint>

#include "core/Controls.h"

//! The parameter dialog of markets, sectors, groups and instruments: every
//! control the four classes and their trading parameters bind, by the
//! control's own name.
struct TInstrDlgBinding {
    // Names of every owner.
    ITextCtl* FullNameRus = nullptr;
    ITextCtl* FullNameEng = nullptr;
    ITextCtl* Name = nullptr;
    // Markets.
    ICheckCtl* Stock = nullptr;
    ITextCtl* MarketCode = nullptr;
    ITextCtl* AcntCode = nullptr;
    ICheckCtl* Kred = nullptr;
    ICheckCtl* FuturesChk = nullptr;
    ICheckCtl* AvtMM = nullptr;
    // Sectors (Blocked is the instruments' box too).
    ICheckCtl* Blocked = nullptr;
    IRadioCtl* ClearingWay = nullptr;
    IRadioCtl* SecurityChar = nullptr;
    ICheckCtl* Clearing = nullptr;
    ICheckCtl* Opening = nullptr;
    ITextCtl* AccCode = nullptr;
    ICheckCtl* BLimOrderEnabled = nullptr;
    ICheckCtl* Depoex = nullptr;
    ITextCtl* OrdWait = nullptr;
    ITextCtl* Nmax = nullptr;
    ICheckCtl* Frank = nullptr;
    ICheckCtl* NewFrank = nullptr;
    ICheckCtl* newrules = nullptr;
    ITextCtl* RepoRestrict = nullptr;
    ITextCtl* RandomFrank = nullptr;
    ICheckCtl* SpecTChk = nullptr;
    ICheckCtl* SwopChk = nullptr;
    ICheckCtl* StopStock = nullptr;
    ITextCtl* StopStockPers = nullptr;
    ITextCtl* FrankPers = nullptr;
    ITextCtl* AuctPers = nullptr;
    ITextCtl* TimeOut = nullptr;
    ICheckCtl* DelaySettl = nullptr;
    IRadioCtl* specType = nullptr;
    // Groups.
    ITextCtl* SwiftCode = nullptr;
    ITextCtl* MarketGroup = nullptr;
    ICheckCtl* ChkObj = nullptr;
    ICheckCtl* IndexLess1 = nullptr;
    ICheckCtl* Category1 = nullptr;
    ITextCtl* StopCat1 = nullptr;
    ITextCtl* tplus_sec = nullptr;
    // Trading parameters; the two currencies are the ids of the entries
    // chosen in the ContrCurr and CrossCurr combo boxes (0 for none).
    std::int32_t* ContrCurrId = nullptr;
    std::int32_t* CrossCurrId = nullptr;
    ITextCtl* Atom = nullptr;
    ITextCtl* Lot = nullptr;
    ITextCtl* Min = nullptr;
    ITextCtl* PriceZoom = nullptr;
    IRadioCtl* PriceCalcWay = nullptr;
    IRadioCtl* PriceCalcWay0 = nullptr;
    ITextCtl* DaysClose = nullptr;
    ITextCtl* DaysCupon = nullptr;
    ITextCtl* Nmin = nullptr;
    ITextCtl* NminPlus = nullptr;
    ICheckCtl* Tplus = nullptr;
    ICheckCtl* LimOrderEnabled = nullptr;
    ICheckCtl* TrdOrderEnabled = nullptr;
    ICheckCtl* DirOrderEnabled = nullptr;
    ICheckCtl* DirOrderConfirm = nullptr;
    ICheckCtl* DirQuotEnabled = nullptr;
    ICheckCtl* RepoOrderEnabled = nullptr;
    ICheckCtl* MaxOrderVolumeEnabled = nullptr;
    ITextCtl* MaxOrderVolume = nullptr;
    ICheckCtl* HiddenQtyEnabled = nullptr;
    ICheckCtl* WaitForBuyConfirm = nullptr;
    ICheckCtl* SaveOrderForNextTrade = nullptr;
    ICheckCtl* CashLimitCheck = nullptr;
    ICheckCtl* InstrLimitCheck = nullptr;
    ICheckCtl* SelfDealEnabled = nullptr;
    ITextCtl* VisualPrecision = nullptr;
    ITextCtl* PriceStep = nullptr;
    ITextCtl* CalcPriceDispPerc = nullptr;
    ITextCtl* LastDealPriceDispPerc = nullptr;
    ITextCtl* OpenPosLimitPerc = nullptr;
    ITextCtl* NoLimOpenPosMax = nullptr;
    ITextCtl* SwiftDiv = nullptr;
    ITextCtl* BuyLim = nullptr;
    ITextCtl* SellLim = nullptr;
    ITextCtl* CmsnAddFixed = nullptr;
    ITextCtl* CmsnAddBrPerc = nullptr;
    ITextCtl* SpreadAll = nullptr;
    ITextCtl* SpreadOne = nullptr;
    IRadioCtl* CrossGroup = nullptr;
    ICheckCtl* CuponBox = nullptr;
    IRadioCtl* CuponYear = nullptr;
    ICheckCtl* Dohod = nullptr;
    ICheckCtl* VolContrExists = nullptr;
    ICheckCtl* Veksel = nullptr;
    ITextCtl* MarketGroupI = nullptr;
    ITextCtl* Hours = nullptr;
    ITextCtl* Minutes = nullptr;
    ICheckCtl* MarzhEnbd = nullptr;
    ICheckCtl* Netting = nullptr;
    ICheckCtl* RepoNetting = nullptr;
    // Instruments.
    ITextCtl* ExtCode = nullptr;
    ITextCtl* OpeningPrice = nullptr;
    ITextCtl* Day = nullptr;
    ITextCtl* Month = nullptr;
    ITextCtl* Year = nullptr;
    ITextCtl* Day1 = nullptr;
    ITextCtl* Month1 = nullptr;
    ITextCtl* Year1 = nullptr;
    ITextCtl* PrDay = nullptr;
    ITextCtl* PrMonth = nullptr;
    ITextCtl* PrYear = nullptr;
    ITextCtl* LastDealPrice = nullptr;
    ITextCtl* LastDealVol = nullptr;
    ITextCtl* AverPrice = nullptr;
    ITextCtl* CuponTax = nullptr;
    ITextCtl* PayCnt = nullptr;
    ITextCtl* DayP = nullptr;
    ITextCtl* MonthP = nullptr;
    ITextCtl* YearP = nullptr;
    ITextCtl* DayN = nullptr;
    ITextCtl* MonthN = nullptr;
    ITextCtl* YearN = nullptr;
    ITextCtl* DayX = nullptr;
    ITextCtl* MonthX = nullptr;
    ITextCtl* YearX = nullptr;
    ITextCtl* HoursX = nullptr;
    ITextCtl* MinutesX = nullptr;
    ITextCtl* AccInt = nullptr;
    ITextCtl* Kurs = nullptr;
    ITextCtl* MinMM = nullptr;
    ITextCtl* KorrSwiftCnt = nullptr;
    ITextCtl* KorrSwiftPrc = nullptr;
    ITextCtl* Pdays = nullptr;
    ITextCtl* Adays = nullptr;
    ITextCtl* NumSes = nullptr;
    ITextCtl* DaySes = nullptr;
    ITextCtl* MonthSes = nullptr;
    ITextCtl* YearSes = nullptr;
    ITextCtl* Nominal = nullptr;
    ITextCtl* Percent = nullptr;
    ITextCtl* MarketPrice = nullptr;
    ITextCtl* KredDays = nullptr;
    ITextCtl* Dates1 = nullptr;
    ITextCtl* koeff0 = nullptr;
    ITextCtl* frankprice = nullptr;
    IRadioCtl* OrderDeny = nullptr;
    ICheckCtl* MarketMaker = nullptr;
    ITextCtl* tplusn = nullptr;
    ICheckCtl* DatesBase = nullptr;
    ICheckCtl* Razm = nullptr;
    ICheckCtl* Obrat = nullptr;
    ICheckCtl* VolDoh = nullptr;
    ITextCtl* SettlePrice = nullptr;
    ITextCtl* FirstMargin = nullptr;
    ITextCtl* LimUp = nullptr;
    ITextCtl* LimDown = nullptr;
    ITextCtl* Spred1 = nullptr;
    ITextCtl* Spread1Instr = nullptr;
    ITextCtl* FutAge = nullptr;
    IRadioCtl* InstrType = nullptr;
};
