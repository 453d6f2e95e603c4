#pragma once
// TGrafOpt: the price chart of one instrument, a child window of the main
// window. In the current session it draws the deals in intervals of a
// chosen number of minutes, in the previous sessions one candle per day;
// both as a price line, volume bars and candles (TChartModel). It keeps the
// instrument's number, never the item, and learns when the instrument goes.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "documents/model/ChartModel.h"
#include "market/MarketHost.h"

class QCandlestickSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QScatterSeries;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QValueAxis;
class RadioGroup;

//! What the chart asks of the session for the days of earlier sessions.
class IChartRequests {
public:
    virtual ~IChartRequests() = default;
    //! Asks for the days of an instrument from one packed date to another.
    virtual void ProcGrafHist(std::uint32_t instrumentId, std::int32_t from, std::int32_t to) = 0;
    //! Empties the days' group for the answer of a new request.
    virtual void ResetGrafHistGroup() = 0;
};

class TGrafOpt final : public QWidget, public IChartWindow, private IChartView {
    Q_OBJECT
public:
    //! A chart titled with an instrument's name. It draws nothing until its
    //! creator sets the instrument: the rebuilds of its first period choice
    //! only clear it.
    TGrafOpt(const std::string& title, IChartRequests& requests, QWidget* parent = nullptr);
    ~TGrafOpt() override;

    // IChartWindow
    void Show() override;
    void AddDealPoint(double price, std::uint32_t quantity, std::int32_t time) override;
    void AddDayCandle(double max, double min, double open, double close, double average, std::uint32_t quantity,
                      std::int32_t date) override;
    void InstrumentGone() override;

    //! Draws the chart again from the session's stored points or days.
    void Rebuild();

    //! Captions in the language in force; the period choice is kept.
    void SetText();
    //! Draws what waits to be drawn now, rather than at the next turn.
    void Flush();

    //! The instrument whose chart this is, from now on; the chart stays as
    //! it is until something draws it again.
    void SetInstrument(std::uint32_t instrumentId) { instrumentId_ = instrumentId; }
    std::uint32_t InstrumentId() const { return instrumentId_; }
    QLineSeries* PriceLine() const { return priceLine_; }
    QCandlestickSeries* VolumeBar() const { return volumeBar_; }
    QCandlestickSeries* Candle() const { return candle_; }
    //! The value marks of the candles (their close) and of the volume bars:
    //! candle series draw no labels, so unseen points carry them.
    QScatterSeries* CandleMarks() const { return candleMarks_; }
    QScatterSeries* VolumeMarks() const { return volumeMarks_; }
    QChartView* PriceView() const { return priceView_; }
    QChartView* VolumeView() const { return volumeView_; }
    QValueAxis* PriceAxis() const { return priceY_; }
    QValueAxis* VolumeAxis() const { return volumeY_; }

    //! The period selector (0 current session, 1 previous sessions).
    RadioGroup* RadioGroup1 = nullptr;
    QSpinBox* Mins = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
    QLineEdit *Day1 = nullptr, *Month1 = nullptr, *Year1 = nullptr;
    QLineEdit *Day2 = nullptr, *Month2 = nullptr, *Year2 = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox *v3D = nullptr, *VolNar = nullptr, *Marks = nullptr, *LastPrc = nullptr, *PointerBox = nullptr,
              *CheckBox3 = nullptr, *Candles = nullptr;
    //! Hidden, as the candle check box: the candle style's caption.
    QLabel* Label2 = nullptr;
    QRadioButton *RadioButton4 = nullptr, *RadioButton5 = nullptr;
    QPushButton *ButtonColor1 = nullptr, *ButtonColor2 = nullptr, *SpeedButton1 = nullptr;

    //! Sends the history request of the period in the six edits, each
    //! part read as a number (a date the setters refuse goes as 0).
    void RequestHistory();
    //! The period edits for the checked period button, ending today.
    void SetPeriodDates();
    //! The print preview of the two charts.
    void Print();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // IChartView
    void ClearSeries() override;
    void AddBucket(const TChartBucket& bucket) override;
    void RestartClock() override;
    void StopClock() override;

    void Build();
    void PeriodClick(int index);
    //! The candles drawn or not, as `Candles` says.
    void ShowCandles(bool on);
    void CandleStyle();
    void PickColor(bool line);
    void Detach();
    TPeriodTexts Texts() const;

    std::uint32_t instrumentId_ = 0;
    IChartRequests& requests_;
    TChartModel model_{*this};
    QTimer timer1_;
    bool flushDue_ = false;
    std::vector<TChartBucket> pending_;
    //! Every drawn position's label, for the thinned axis labels.
    std::vector<std::pair<int, std::string>> labels_;
    double minPrice_ = 0, maxPrice_ = 0, maxVolume_ = 0;
    int maxX_ = -1;

    QChart* priceChart_ = nullptr;
    QChart* volumeChart_ = nullptr;
    QChartView* priceView_ = nullptr;
    QChartView* volumeView_ = nullptr;
    QLineSeries* priceLine_ = nullptr;
    QCandlestickSeries* candle_ = nullptr;
    QCandlestickSeries* volumeBar_ = nullptr;
    QScatterSeries* candleMarks_ = nullptr;
    QScatterSeries* volumeMarks_ = nullptr;
    QCategoryAxis* priceX_ = nullptr;
    QValueAxis* positionX_ = nullptr;
    QValueAxis* priceY_ = nullptr;
    QValueAxis* volumeX_ = nullptr;
    QValueAxis* volumeY_ = nullptr;
    QLabel *label1_ = nullptr, *label3_ = nullptr, *label4_ = nullptr, *label5_ = nullptr, *label6_ = nullptr,
           *label7_ = nullptr;
};
