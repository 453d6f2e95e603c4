// The chart window over its model: what the series hold is what the model
// drew, the value marks of every series, a new chart draws none of the
// points stored before its instrument was set, a rebuild reads the
// session's stored points of its instrument only, the history request goes
// out for the period as the edits read, and the window lets go of an
// instrument that goes without a stop request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QtCharts/QCandlestickSeries>
#include <QtCharts/QCandlestickSet>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <QtTest/QTest>
#include <memory>
#include <tuple>
#include <vector>

#include "core/DateTime.h"
#include "core/ItemGroup.h"
#include "documents/ChartWindow.h"
#include "market/ChartItems.h"
#include "tests/market/InstrumentModel.h"
#include "tests/support/MarketFakes.h"
#include "tests/support/PackedDateTime.h"
#include "tests/support/TestEnv.h"
#include "ui/QtControls.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"

namespace {

using testenv::T;
using testenv::D;

// The session's side of the history requests, recorded.
class Requests final : public IChartRequests {
public:
    void ProcGrafHist(std::uint32_t id, std::int32_t from, std::int32_t to) override { histories.push_back({id, from, to}); }
    void ResetGrafHistGroup() override { ++resets; }
    std::vector<std::tuple<std::uint32_t, std::int32_t, std::int32_t>> histories;
    int resets = 0;
};

class ChartWindow : public ::testing::Test {
protected:
    //! The session that holds the user's kind and the server's clock.
    testenv::ContextSession ownSession_;
    void TearDown() override { points.clear(); }
    void StorePoint(std::uint32_t instrument, double price, std::uint32_t volume, std::int32_t time) {
        auto p = std::make_unique<TGraf>(7000 + static_cast<std::uint32_t>(points.size()), &group);
        p->InstrumentId = instrument;
        p->Price = price;
        p->Volume = volume;
        p->Time = time;
        points.push_back(std::move(p));
    }
    //! (x, y) of the price line; (x, open, high, low, close) of a candle series.
    static std::vector<std::pair<double, double>> Line(const TGrafOpt& w) {
        std::vector<std::pair<double, double>> xy;
        for (const QPointF& p : w.PriceLine()->points()) xy.emplace_back(p.x(), p.y());
        return xy;
    }
    static std::vector<std::vector<double>> Sets(const QCandlestickSeries* s) {
        std::vector<std::vector<double>> sets;
        for (const QCandlestickSet* c : s->sets()) sets.push_back({c->timestamp(), c->open(), c->high(), c->low(), c->close()});
        return sets;
    }

    //! Deals of two one-minute intervals (100 and 104 for 30, then 99 for
    //! 5); the last deal opens an interval not drawn yet.
    static void TwoIntervals(TGrafOpt& w) {
        w.AddDealPoint(100, 10, T(10, 0, 10));
        w.AddDealPoint(104, 20, T(10, 0, 50));
        w.AddDealPoint(99, 5, T(10, 1, 30));
        w.AddDealPoint(101, 1, T(10, 4, 30));
        w.Flush();
    }

    testenv::FakeMessageBoxes boxes;
    marketfakes::Protocol protocol;
    Requests requests;
    TChartLists lists;
    TItemGroup group{16, wtGraf, nullptr};
    std::vector<std::unique_ptr<TGraf>> points;
};

TEST_F(ChartWindow, TheSeriesHoldWhatTheIntervalsDrew) {
    TGrafOpt w("MOF5Y", requests);
    w.SetInstrument(1005);
    TwoIntervals(w);
    EXPECT_EQ(Line(w), (std::vector<std::pair<double, double>>{{0, 104}, {1, 99}}));
    EXPECT_EQ(Sets(w.Candle()), (std::vector<std::vector<double>>{{0, 100, 104, 100, 104}, {1, 99, 99, 99, 99}}));
    EXPECT_EQ(Sets(w.VolumeBar()), (std::vector<std::vector<double>>{{0, 0, 30, 0, 30}, {1, 0, 5, 0, 5}}));
    EXPECT_FALSE(w.Candle()->isVisible());
    w.CheckBox3->setChecked(true);
    EXPECT_TRUE(w.Candle()->isVisible());
    EXPECT_TRUE(w.RadioButton5->isEnabled());
}

// The points of one turn of the event loop are drawn together, at its end.
TEST_F(ChartWindow, PointsAreDrawnOncePerTurnOfTheEventLoop) {
    TGrafOpt w("MOF5Y", requests);
    w.SetInstrument(1005);
    w.AddDealPoint(100, 10, T(10, 0, 10));
    w.AddDealPoint(101, 10, T(10, 1, 10));
    w.AddDealPoint(102, 10, T(10, 2, 10));
    EXPECT_EQ(w.PriceLine()->count(), 0);
    QTRY_COMPARE(w.PriceLine()->count(), 2);
    EXPECT_EQ(w.Candle()->count(), 2);
    EXPECT_EQ(w.VolumeBar()->count(), 2);
}

// "Marks" shows the value marks of all three series: the price line's
// points, the candles' closes and the volume bars' volumes. The candles'
// marks go with the candles.
TEST_F(ChartWindow, MarksShowTheValuesOfEverySeries) {
    TGrafOpt w("MOF5Y", requests);
    w.SetInstrument(1005);
    TwoIntervals(w);
    const auto xy = [](const QXYSeries* s) {
        std::vector<std::pair<double, double>> points;
        for (const QPointF& p : s->points()) points.emplace_back(p.x(), p.y());
        return points;
    };
    EXPECT_EQ(xy(w.CandleMarks()), (std::vector<std::pair<double, double>>{{0, 104}, {1, 99}}));
    EXPECT_EQ(xy(w.VolumeMarks()), (std::vector<std::pair<double, double>>{{0, 30}, {1, 5}}));
    const std::vector<QXYSeries*> all = {w.PriceLine(), w.CandleMarks(), w.VolumeMarks()};
    for (bool on : {true, false}) {
        w.Marks->setChecked(on);
        for (const QXYSeries* series : all) EXPECT_EQ(series->pointLabelsVisible(), on) << series->objectName().toStdString();
    }
    w.Marks->setChecked(true);
    EXPECT_FALSE(w.CandleMarks()->isVisible()) << "the candles are off";
    EXPECT_TRUE(w.VolumeMarks()->isVisible());
    w.CheckBox3->setChecked(true);
    EXPECT_TRUE(w.CandleMarks()->isVisible());
    w.CheckBox3->setChecked(false);
    EXPECT_FALSE(w.CandleMarks()->isVisible());
    // A new chart starts without marks of the old points.
    w.Rebuild();
    EXPECT_TRUE(w.CandleMarks()->points().isEmpty());
    EXPECT_TRUE(w.VolumeMarks()->points().isEmpty());
}

// What the price chart draws, read from its pixels: the candles' bodies
// and the line in their own colours.
struct Drawn {
    int candles = 0;  //!< pixels of a rising or a falling candle
    int line = 0;     //!< pixels of the price line
};

Drawn DrawnOn(TGrafOpt& w) {
    QApplication::processEvents();
    const QImage image = w.PriceView()->grab().toImage();
    Drawn d;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            d.candles += c == w.Candle()->increasingColor() || c == w.Candle()->decreasingColor();
            d.line += c == w.PriceLine()->color();
        }
    return d;
}

// "Штриховые графики" switches the candles on and off on the screen, and
// the line chart the line; the points stay in their series either way.
TEST_F(ChartWindow, TheCandlesAreDrawnOnlyWhileSwitchedOn) {
    TGrafOpt w("MOF5Y", requests);
    w.SetInstrument(1005);
    w.resize(730, 640);
    w.show();
    w.AddDealPoint(100, 10, T(10, 0, 10));
    w.AddDealPoint(104, 20, T(10, 0, 50));  // rising
    w.AddDealPoint(104, 5, T(10, 1, 30));
    w.AddDealPoint(99, 5, T(10, 1, 40));  // falling
    w.AddDealPoint(101, 1, T(10, 4, 30));
    w.Flush();
    const auto candles = Sets(w.Candle());
    ASSERT_EQ(candles.size(), 2u);

    EXPECT_EQ(DrawnOn(w).candles, 0) << "the candles are off at first";
    EXPECT_GT(DrawnOn(w).line, 0);
    w.CheckBox3->setChecked(true);
    EXPECT_GT(DrawnOn(w).candles, 0);
    w.CheckBox3->setChecked(false);
    EXPECT_EQ(DrawnOn(w).candles, 0);
    EXPECT_EQ(Sets(w.Candle()), candles);
    w.LastPrc->setChecked(false);
    EXPECT_EQ(DrawnOn(w).line, 0);
    w.CheckBox3->setChecked(true);  // candles alone, with the points that came meanwhile
    w.AddDealPoint(102, 1, T(10, 6, 0));
    w.Flush();
    EXPECT_GT(DrawnOn(w).candles, 0);
    EXPECT_EQ(Sets(w.Candle()).size(), 3u);
}

// The volume axis counts in whole steps, so that no two labels read alike
// ("1, 1, 1, 0, 0" on an empty chart was five labels of 0 to 1).
struct VolumeAxisCase {
    std::uint32_t volume;  //!< 0: no interval drawn
    double step;
};

class VolumeAxis : public ChartWindow, public ::testing::WithParamInterface<VolumeAxisCase> {};

TEST_P(VolumeAxis, StepsByWholeNumbers) {
    TGrafOpt w("MOF5Y", requests);
    w.SetInstrument(1005);
    if (GetParam().volume) {
        w.AddDealPoint(100, GetParam().volume, T(10, 0, 10));
        w.AddDealPoint(101, 1, T(10, 1, 30));
        w.Flush();
    }
    EXPECT_EQ(w.VolumeAxis()->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(w.VolumeAxis()->tickAnchor(), 0);
    EXPECT_EQ(w.VolumeAxis()->tickInterval(), GetParam().step);
    EXPECT_GE(w.VolumeAxis()->max(), GetParam().volume);
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeAxis,
                         ::testing::Values(VolumeAxisCase{0, 1}, VolumeAxisCase{5, 2}, VolumeAxisCase{30, 10},
                                           VolumeAxisCase{1000, 500}));

// A chart opens empty, whatever points of its instrument the session still
// holds; its creator then empties the group and the server sends the
// session's deals again, each of which counts once.
TEST_F(ChartWindow, ANewChartDrawsOnlyThePointsThatComeAfterIt) {
    StorePoint(1005, 100, 10, T(10, 0, 10));
    StorePoint(1005, 102, 10, T(10, 1, 10));
    TGrafOpt w("MOF5Y", requests);
    w.SetInstrument(1005);
    w.Flush();
    EXPECT_TRUE(Line(w).empty());
    points.clear();  // the creator's reset of the group
    w.AddDealPoint(100, 10, T(10, 0, 10));
    w.AddDealPoint(102, 10, T(10, 1, 10));
    w.AddDealPoint(103, 1, T(10, 2, 10));
    w.Flush();
    EXPECT_EQ(Line(w), (std::vector<std::pair<double, double>>{{0, 100}, {1, 102}}));
    EXPECT_EQ(Sets(w.VolumeBar()), (std::vector<std::vector<double>>{{0, 0, 10, 0, 10}, {1, 0, 10, 0, 10}}));
}

TEST_F(ChartWindow, ARebuildReadsTheStoredPointsOfItsInstrumentOnly) {
    StorePoint(1005, 100, 10, T(10, 0, 10));
    StorePoint(2002, 500, 99, T(10, 0, 20));
    StorePoint(1005, 102, 10, T(10, 1, 10));
    StorePoint(1005, 103, 10, T(10, 2, 10));
    TGrafOpt w("MOF5Y", requests);
    w.SetInstrument(1005);
    w.Mins->setValue(2);  // a new interval draws again from the stored points
    EXPECT_EQ(Line(w), (std::vector<std::pair<double, double>>{{0, 102}}));
    w.Mins->setValue(1);
    EXPECT_EQ(Line(w), (std::vector<std::pair<double, double>>{{0, 100}, {1, 102}}));
    w.VolNar->setChecked(true);
    EXPECT_EQ(Sets(w.VolumeBar()), (std::vector<std::vector<double>>{{0, 0, 10, 0, 10}, {1, 0, 20, 0, 20}}));
}

TEST_F(ChartWindow, PreviousSessionsAskForThePeriodAndDrawTheDays) {
    const std::int32_t savedDate = ServerDate();
    testenv::SetServerDate(D(2026, 3, 31));
    TGrafOpt w("MOF5Y", requests);
    w.SetInstrument(1005);
    w.RadioButton2->setChecked(true);
    w.RadioGroup1->SetItemIndex(1);
    EXPECT_TRUE(w.Panel3->isVisibleTo(&w));
    EXPECT_FALSE(w.Panel2->isVisibleTo(&w));
    ASSERT_EQ(requests.histories.size(), 1u);
    EXPECT_EQ(requests.histories[0], std::make_tuple(1005u, D(2026, 2, 31), D(2026, 3, 31)));
    EXPECT_EQ(requests.resets, 1);
    w.AddDealPoint(100, 1, T(10, 0, 0));
    w.AddDayCandle(11, 9, 10, 10.5, 10.25, 100, D(2026, 3, 2));
    w.Flush();
    EXPECT_EQ(Line(w), (std::vector<std::pair<double, double>>{{0, 10.25}}));
    testenv::SetServerDate(savedDate);
}

// The edits go as they read: a part that is no number counts as what its
// digits say, and a date the setters refuse goes as 0. Nothing is said.
TEST_F(ChartWindow, ThePeriodGoesAsTheEditsRead) {
    TGrafOpt w("MOF5Y", requests);
    w.SetInstrument(1005);
    const auto ask = [&](const char* d1, const char* m1, const char* y1, const char* d2, const char* m2, const char* y2) {
        w.Day1->setText(d1);
        w.Month1->setText(m1);
        w.Year1->setText(y1);
        w.Day2->setText(d2);
        w.Month2->setText(m2);
        w.Year2->setText(y2);
        w.RequestHistory();
    };
    ask("31", "02", "2026", "01", "03", "2026");
    ask("1", "x", "26", "1", "3a", "2026");
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(requests.histories,
              (std::vector<std::tuple<std::uint32_t, std::int32_t, std::int32_t>>{
                  {1005u, D(2026, 2, 31), D(2026, 3, 1)}, {1005u, 0, D(2026, 3, 1)}}));
    EXPECT_EQ(requests.resets, 2);
}

TEST_F(ChartWindow, AGoneInstrumentClosesTheWindowWithoutAStopRequest) {
    QPointer<TGrafOpt> w = new TGrafOpt("MOF5Y", requests);
    w->SetInstrument(1005);
    w->InstrumentGone();
    EXPECT_EQ(w->InstrumentId(), 0u);
    QTRY_VERIFY(w.isNull());
    EXPECT_TRUE(protocol.charts.empty());
}

// The chart of an instrument of the market: closing it sends the stop
// request; a window told its instrument is going goes with it and asks for
// nothing, though the instrument can still be found while it goes.
class ChartOfTheBond : public markettest::InstrumentModel {};

TEST_F(ChartOfTheBond, ClosingStopsTheDataAndAGoneInstrumentGetsNoStop) {
    Load();
    Requests requests;
    {
        TGrafOpt w("MOF5Y", requests);
        w.SetInstrument(bond->ObjID);
        w.close();
    }
    EXPECT_EQ(protocol.charts, (std::vector<std::pair<bool, std::uint32_t>>{{false, bond->ObjID}}));
    protocol.charts.clear();
    QPointer<TGrafOpt> w = new TGrafOpt("MOF5Y", requests);
    w->SetInstrument(bond->ObjID);
    w->InstrumentGone();
    QTRY_VERIFY(w.isNull());
    EXPECT_TRUE(protocol.charts.empty());
}

TEST_F(ChartWindow, ClosingTheWindowOfAnInstrumentNoLongerThereSendsNothing) {
    auto* w = new TGrafOpt("X", requests);
    w->SetInstrument(4242);
    w->close();
    delete w;
    EXPECT_TRUE(protocol.charts.empty());
}

}  // namespace
