#pragma once
// The chart data of instruments: TGraf, one deal of the current session, and
// TGrafHist, the summary of one earlier session day. The server sends them
// into root groups 16 and 17 after a chart asked for them; each item tells
// its instrument's open chart what it brought. The session keeps every
// point and day in the order they arrived (TChartLists), so that a chart can
// draw itself again from them. Plain C++.
#include <cstdint>

#include "core/Item.h"
#include "core/SessionContextFwd.h"
#include "market/TradingLists.h"

class TGraf;
class TGrafHist;

//! The chart data of the session, in the order it arrived. Items join in
//! their letter constructor and leave as they are freed, each in a few
//! steps: emptying a group of many points costs one step per point. The
//! lists are the chart part of a session context (the one in force unless
//! named) for as long as they live.
class TChartLists {
public:
    explicit TChartLists(TSessionContext& context = SessionContext());
    ~TChartLists();
    TChartLists(const TChartLists&) = delete;
    TChartLists& operator=(const TChartLists&) = delete;

    TItemChain<TGraf> Grafs;
    TItemChain<TGrafHist> GrafHists;

private:
    TSessionContext& context_;
    TChartLists* previous_;
};

class TGraf final : public TItem {
public:
    static constexpr std::uint16_t Type = 99;
    explicit TGraf(TOpList* options) : TItem(options) {}
    TGraf(std::uint32_t objId, TItemGroup* group);
    ~TGraf() override;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtGraf; }
    void DefineOptions() override;
    void DefineColumns() override;
    double GetDouble2() const override { return Price; }
    //! A full object draws the deal on its instrument's chart. A change
    //! update is only stored: drawn again as a further deal it would count
    //! its volume twice; the chart takes it at its next redraw.
    void ReadFrom(ILetterFields& letter, int mode) override;
    bool BelongsTo(std::uint32_t gid) const override { return gid == 16; }

    std::uint32_t InstrumentId = 0;
    double Price = 0;
    std::uint32_t Volume = 0;
    //! Packed time of day: (hour << 16) + (minute << 8) + second.
    std::int32_t Time = 0;
    TChainLink<TGraf> ListLink;

private:
    TChartLists* lists_ = nullptr;
};

class TGrafHist final : public TItem {
public:
    static constexpr std::uint16_t Type = 101;
    explicit TGrafHist(TOpList* options) : TItem(options) {}
    TGrafHist(std::uint32_t objId, TItemGroup* group);
    ~TGrafHist() override;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtGrafHist; }
    void DefineOptions() override;
    void DefineColumns() override;
    //! Every letter of the day, a full object or a change, draws the day
    //! on its instrument's chart.
    void ReadFrom(ILetterFields& letter, int mode) override;
    bool BelongsTo(std::uint32_t gid) const override { return gid == 17; }

    std::uint32_t InstrumentId = 0;
    double High = 0;
    double Low = 0;
    double Open = 0;
    double Close = 0;
    //! The day's weighted average price; a day at 0 is not drawn.
    double Average = 0;
    std::uint32_t Volume = 0;
    //! Packed date: (year << 16) + (month << 8) + day.
    std::int32_t Date = 0;
    TChainLink<TGrafHist> ListLink;

private:
    TChartLists* lists_ = nullptr;
};

//! Registers the two chart classes.
void RegisterChartClasses();

//! The chart lists of a context (the one in force unless named); none
//! outside a session.
TChartLists* ChartLists(const TSessionContext& context = SessionContext());
