/*
 * Draws one instrument's prices and volumes as two charts, one above the other, from single deals
 * grouped by minutes or from the day candles of a chosen period. The model turns either input into
 * buckets; those handed to AddBucket wait in pending_ until Flush draws them together and fits the
 * axes. Switching the mode or the interval resets the model and feeds it again, from the stored
 * lists or by a new history request. An instrumentId_ of 0 means that no instrument is attached:
 * nothing is then read or requested, and Detach has nothing left to do.
 */
#include "documents/ChartWindow.h"

#include <QBrush>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtCharts/QCandlestickSeries>
#include <QtCharts/QCandlestickSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/DateTime.h"
#include "core/Item.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "documents/ReportPreview.h"
#include "market/ChartItems.h"
#include "market/Instrument.h"
#include "ui/QtControls.h"
#include "ui/QtText.h"

namespace {

// The desktop's printer picture; without an icon theme, a printer drawn in
// outline, so that the button is never blank.
QIcon PrintIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!icon.isNull()) return icon;
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(4, 1, 7, 4);     // the paper going in
    p.drawRect(1, 5, 13, 6);    // the body
    // An outline drawn with a one-pixel pen covers one pixel more each way than its rectangle, so
    // this 8 by 6 fill matches the 7 by 5 outline below. It hides the body's lower edge, which
    // puts the paper in front.
    p.fillRect(4, 9, 8, 6, Qt::white);
    p.drawRect(4, 9, 7, 5);     // the paper coming out
    return QIcon(picture);
}

// How many labels the x axis shows at most; the others are left out.
constexpr int MaxAxisLabels = 12;

// Unseen points whose labels are the value marks of a series that draws
// none of its own; the labels show while "Marks" is checked.
QScatterSeries* ValueMarks(QChart* chart, const char* name, QAbstractAxis* x, QAbstractAxis* y) {
    // Both axes must already belong to the chart, and the series has to be added before it is
    // attached to them. Clipping is off so that a label near the edge of the plot isn't cut.
    auto* marks = new QScatterSeries(chart);
    marks->setObjectName(name);
    marks->setColor(Qt::transparent);
    marks->setBorderColor(Qt::transparent);
    marks->setMarkerSize(1);
    marks->setPointLabelsFormat("@yPoint");
    marks->setPointLabelsClipping(false);
    chart->addSeries(marks);
    marks->attachAxis(x);
    marks->attachAxis(y);
    return marks;
}

// The volume axis steps by 1, 2 or 5 times a power of ten, a whole number
// at the least, so that no two of its whole-number labels read the same.
double VolumeStep(double top) {
    // Aims at no more than about four steps up to the top. A top of 1100 gives rough 275 and power
    // 100; 100 and 200 are too small, so the step is 500. A top of 3200 gives rough 800, beyond 5
    // times 100, and falls through to 1000. The lower bound of 1 also keeps the logarithm away
    // from zero.
    const double rough = std::max(top / 4, 1.0);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= rough) return m * power;
    return 10 * power;
}

// Nothing is checked here: the text is passed on as typed by Texts(), and four characters are
// allowed in each edit, days and months included.
QLineEdit* DateEdit(int width, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(4);
    edit->setFixedWidth(width);
    return edit;
}

}  // namespace

TGrafOpt::TGrafOpt(const std::string& title, IChartRequests& requests, QWidget* parent)
    : QWidget(parent), requests_(requests) {
    setObjectName("TGrafOpt");
    setWindowTitle(Q(title));
    resize(730, 640);
    // Creates the widgets and charts that the rest of the constructor uses, so it has to come
    // first.
    Build();
    priceChart_->setTitle(Q(title));
    // The timer is only set up here; ticks begin with RestartClock and then pass the server's time
    // to the model every 100 ms.
    timer1_.setInterval(100);
    connect(&timer1_, &QTimer::timeout, this, [this] { model_.ClockTick(ServerTime()); });
    SetText();
    // Chosen after SetText, which fills the list of items and restores only a choice that was
    // already made.
    RadioGroup1->SetItemIndex(0);
}

// Covers a window destroyed without a close event. After a close the id is already 0 and this does
// nothing more.
TGrafOpt::~TGrafOpt() { Detach(); }

// The signals are connected at the very end, so the starting values set on the way run no
// handlers. Each starting check mark must therefore agree with the state given directly to its
// series, such as the visible points of the price line.
void TGrafOpt::Build() {
    auto* top = new QVBoxLayout(this);
    auto* panel1 = new QWidget(this);
    auto* controls = new QHBoxLayout(panel1);
    controls->setContentsMargins(0, 0, 0, 0);

    RadioGroup1 = new RadioGroup({}, panel1);
    RadioGroup1->setObjectName("RadioGroup1");
    controls->addWidget(RadioGroup1);

    Panel2 = new QWidget(panel1);
    auto* p2 = new QHBoxLayout(Panel2);
    label1_ = new QLabel(Panel2);
    Mins = new QSpinBox(Panel2);
    Mins->setObjectName("Mins");
    Mins->setRange(1, 60);
    Mins->setValue(1);
    p2->addWidget(label1_);
    p2->addWidget(Mins);
    controls->addWidget(Panel2);

    Panel3 = new QWidget(panel1);
    auto* p3 = new QVBoxLayout(Panel3);
    auto* choices = new QHBoxLayout;
    RadioButton1 = new QRadioButton(Panel3);
    RadioButton2 = new QRadioButton(Panel3);
    RadioButton3 = new QRadioButton(Panel3);
    RadioButton1->setChecked(true);
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3}) choices->addWidget(b);
    p3->addLayout(choices);
    auto* dates = new QHBoxLayout;
    label3_ = new QLabel(Panel3);
    label4_ = new QLabel(Panel3);
    Day1 = DateEdit(28, Panel3);
    Month1 = DateEdit(28, Panel3);
    Year1 = DateEdit(44, Panel3);
    Day2 = DateEdit(28, Panel3);
    Month2 = DateEdit(28, Panel3);
    Year2 = DateEdit(44, Panel3);
    Button1 = new QPushButton(Panel3);
    for (QWidget* w : std::initializer_list<QWidget*>{label3_, Day1, Month1, Year1, label4_, Day2, Month2, Year2, Button1})
        dates->addWidget(w);
    p3->addLayout(dates);
    // The minutes panel and the dates panel take turns: PeriodClick shows one and hides the other,
    // and the minutes come first.
    Panel3->hide();
    controls->addWidget(Panel3);

    auto* boxes = new QVBoxLayout;
    v3D = new QCheckBox(panel1);
    VolNar = new QCheckBox(panel1);
    Marks = new QCheckBox(panel1);
    LastPrc = new QCheckBox(panel1);
    PointerBox = new QCheckBox(panel1);
    LastPrc->setChecked(true);
    PointerBox->setChecked(true);
    for (QCheckBox* b : {VolNar, Marks, PointerBox, LastPrc}) boxes->addWidget(b);
    controls->addLayout(boxes);

    auto* candles = new QVBoxLayout;
    CheckBox3 = new QCheckBox(panel1);
    // Kept hidden and outside the layout; CheckBox3 switches it, and its own toggled signal then
    // shows or hides the candles.
    Candles = new QCheckBox(panel1);
    Candles->hide();
    Label2 = new QLabel(panel1);
    Label2->hide();
    RadioButton4 = new QRadioButton(panel1);
    RadioButton5 = new QRadioButton(panel1);
    // One candle style at a time, whatever the other buttons of the panel.
    auto* styles = new QButtonGroup(panel1);
    styles->addButton(RadioButton4);
    styles->addButton(RadioButton5);
    RadioButton4->setChecked(true);
    // The styles can be chosen only while candles are on; CheckBox3 enables both buttons.
    RadioButton4->setEnabled(false);
    RadioButton5->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox3, RadioButton4, RadioButton5, v3D}) candles->addWidget(w);
    controls->addLayout(candles);

    auto* buttons = new QGridLayout;
    label5_ = new QLabel(panel1);
    label6_ = new QLabel(panel1);
    label7_ = new QLabel(panel1);
    ButtonColor1 = new QPushButton(panel1);
    ButtonColor2 = new QPushButton(panel1);
    SpeedButton1 = new QPushButton(panel1);
    // A picture beside its label "Печать:", no caption of its own.
    SpeedButton1->setIcon(PrintIcon());
    for (QPushButton* b : {ButtonColor1, ButtonColor2}) b->setFixedWidth(40);
    buttons->addWidget(label5_, 0, 0);
    buttons->addWidget(ButtonColor1, 0, 1);
    buttons->addWidget(label6_, 1, 0);
    buttons->addWidget(ButtonColor2, 1, 1);
    buttons->addWidget(label7_, 2, 0);
    buttons->addWidget(SpeedButton1, 2, 1);
    controls->addLayout(buttons);
    controls->addStretch();
    top->addWidget(panel1);

    // The price on top and the volume under it, on x axes that keep step.
    priceChart_ = new QChart;
    priceChart_->legend()->hide();
    priceLine_ = new QLineSeries(priceChart_);
    priceLine_->setObjectName("PriceLine");
    QPen pen(QColor(0, 255, 0));
    pen.setWidth(2);
    priceLine_->setPen(pen);
    priceLine_->setPointsVisible(true);
    priceLine_->setMarkerSize(3);
    priceLine_->setPointLabelsFormat("@yPoint");
    candle_ = new QCandlestickSeries(priceChart_);
    candle_->setObjectName("Candle");
    candle_->setIncreasingColor(QColor(0, 170, 0));
    candle_->setDecreasingColor(QColor(220, 0, 0));
    candle_->setBodyWidth(0.5);
    priceChart_->addSeries(priceLine_);
    // Candles take a value axis only: the positions' labels are on an axis
    // of categories over the same range, which the line keeps.
    positionX_ = new QValueAxis(priceChart_);
    positionX_->setVisible(false);
    priceX_ = new QCategoryAxis(priceChart_);
    // Puts each label at the position it names rather than in the middle of a category's span, so
    // it stands under its point.
    priceX_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    priceY_ = new QValueAxis(priceChart_);
    // The axes' titles are the chart's own, the same in either language.
    priceY_->setTitleText(QStringLiteral("Price"));
    // The axes have to be in the chart before a series can be attached to them.
    priceChart_->addAxis(positionX_, Qt::AlignBottom);
    priceChart_->addAxis(priceX_, Qt::AlignBottom);
    priceChart_->addAxis(priceY_, Qt::AlignLeft);
    priceLine_->attachAxis(priceX_);
    priceLine_->attachAxis(priceY_);
    // Unlike the candles, these marks stay in the chart for good and are only made visible or
    // hidden.
    candleMarks_ = ValueMarks(priceChart_, "CandleMarks", positionX_, priceY_);
    // The candles join the chart when they are switched on.
    ShowCandles(false);

    volumeChart_ = new QChart;
    volumeChart_->legend()->hide();
    // A bar is a candle from 0 to the volume: it stands at its position, so
    // intervals without deals keep their gap.
    volumeBar_ = new QCandlestickSeries(volumeChart_);
    volumeBar_->setObjectName("VolumeBar");
    const QColor barColor(0xFF, 0x80, 0x40);  // $004080FF
    // A bar opens at 0 and closes at its volume, so it never falls and needs no decreasing colour.
    volumeBar_->setIncreasingColor(barColor);
    volumeBar_->setBrush(QBrush(barColor, Qt::BDiagPattern));
    volumeBar_->setBodyWidth(0.5);
    volumeBar_->setCapsVisible(false);
    volumeChart_->addSeries(volumeBar_);
    volumeX_ = new QValueAxis(volumeChart_);
    volumeX_->setLabelsVisible(false);
    volumeY_ = new QValueAxis(volumeChart_);
    volumeY_->setLabelFormat("%.0f");
    // Ticks stand at multiples of the interval counted from the anchor, not at a fixed number of
    // places: with an interval of 500 they are at 0, 500, 1000. Flush chooses the interval anew as
    // the volume grows.
    volumeY_->setTickType(QValueAxis::TicksDynamic);
    volumeY_->setTickAnchor(0);
    volumeY_->setTickInterval(1);
    volumeY_->setTitleText(QStringLiteral("Volume"));
    volumeChart_->addAxis(volumeX_, Qt::AlignBottom);
    volumeChart_->addAxis(volumeY_, Qt::AlignRight);
    volumeBar_->attachAxis(volumeX_);
    volumeBar_->attachAxis(volumeY_);
    volumeMarks_ = ValueMarks(volumeChart_, "VolumeMarks", volumeX_, volumeY_);

    // Each view takes ownership of its chart, and the charts own their series and axes.
    priceView_ = new QChartView(priceChart_, this);
    volumeView_ = new QChartView(volumeChart_, this);
    priceView_->setRenderHint(QPainter::Antialiasing);
    // The volume's labels need the room of a few lines at the least.
    volumeView_->setMinimumHeight(160);
    // Print repeats these 70 to 30 shares on paper; change both together.
    top->addWidget(priceView_, 70);
    top->addWidget(volumeView_, 30);

    connect(RadioGroup1, &RadioGroup::itemIndexChanged, this, &TGrafOpt::PeriodClick);
    // clicked is sent for the user's clicks, not for setChecked, and also when the button was
    // already chosen, so a second click asks for the history again.
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3})
        connect(b, &QRadioButton::clicked, this, [this] {
            SetPeriodDates();
            RequestHistory();
        });
    // Asks with the dates as they stand in the edits, so a period typed by hand isn't overwritten
    // by a preset.
    connect(Button1, &QPushButton::clicked, this, &TGrafOpt::RequestHistory);
    // The model's grouping depends on the interval, so the stored deals are run through it again
    // from the start.
    connect(Mins, &QSpinBox::valueChanged, this, [this](int minutes) {
        model_.SetIntervalMinutes(minutes);
        Rebuild();
    });
    connect(VolNar, &QCheckBox::toggled, this, [this](bool on) {
        model_.SetGrowingVolume(on);
        Rebuild();
    });
    connect(v3D, &QCheckBox::toggled, this, [this](bool on) {
        // Qt Charts draws no 3-D view; a shadow gives the charts depth.
        priceChart_->setDropShadowEnabled(on);
        volumeChart_->setDropShadowEnabled(on);
    });
    // The price line labels its own points; the candles and the volume bars have their labels from
    // the unseen points that go with them.
    connect(Marks, &QCheckBox::toggled, this, [this](bool on) {
        for (QXYSeries* series : std::initializer_list<QXYSeries*>{priceLine_, candleMarks_, volumeMarks_})
            series->setPointLabelsVisible(on);
    });
    connect(PointerBox, &QCheckBox::toggled, this, [this](bool on) { priceLine_->setPointsVisible(on); });
    connect(LastPrc, &QCheckBox::toggled, this, [this](bool on) { priceLine_->setVisible(on); });
    connect(Candles, &QCheckBox::toggled, this, &TGrafOpt::ShowCandles);
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) {
        Candles->setChecked(on);
        RadioButton4->setEnabled(on);
        RadioButton5->setEnabled(on);
    });
    // One of the two buttons is enough to listen to, since they are exclusive and a change of
    // either changes this one.
    connect(RadioButton4, &QRadioButton::toggled, this, &TGrafOpt::CandleStyle);
    connect(ButtonColor1, &QPushButton::clicked, this, [this] { PickColor(true); });
    connect(ButtonColor2, &QPushButton::clicked, this, [this] { PickColor(false); });
    connect(SpeedButton1, &QPushButton::clicked, this, &TGrafOpt::Print);
}

void TGrafOpt::SetText() {
    // Read before the items are replaced, because the choice is put back at the end. Signals are
    // blocked meanwhile so that changing the items doesn't run PeriodClick halfway through.
    const int index = RadioGroup1->ItemIndex();
    RadioGroup1->blockSignals(true);
    RadioGroup1->setTitle(Q(Str(687)));
    RadioGroup1->SetItems({Q(Str(688)), Q(Str(689))});
    RadioGroup1->blockSignals(false);
    VolNar->setText(Q(Str(690)));
    Marks->setText(Q(Str(691)));
    PointerBox->setText(Q(Str(692)));
    LastPrc->setText(Q(Str(693)));
    Candles->setText(Q(Str(694)));
    Label2->setText(Q(Str(695)));
    RadioButton1->setText(Q(Str(696)));
    RadioButton2->setText(Q(Str(697)));
    RadioButton3->setText(Q(Str(698)));
    label3_->setText(Q(Str(699)));
    label4_->setText(Q(Str(700)));
    Button1->setText(Q(Str(701)));
    label1_->setText(Q(Str(686)));
    CheckBox3->setText(Q(Str(704)));
    RadioButton4->setText(Q(Str(702)));
    RadioButton5->setText(Q(Str(703)));
    label5_->setText(Q(Str(705)));
    label6_->setText(Q(Str(706)));
    label7_->setText(Q(Str(707)));
    v3D->setText("3D");
    // Setting the choice again runs its handler: a rebuild or a new request.
    if (index >= 0) RadioGroup1->SetItemIndex(index);
}

// Index 0, or no choice at all, means deals by minutes; a higher one means history. The mode is
// set first because Rebuild chooses its source list by it.
void TGrafOpt::PeriodClick(int index) {
    model_.SetHistoryMode(index > 0);
    Panel2->setVisible(index <= 0);
    Panel3->setVisible(index > 0);
    if (index <= 0) return Rebuild();
    SetPeriodDates();
    RequestHistory();
}

void TGrafOpt::ShowCandles(bool on) {
    // A candle series drawn by Qt Charts stays on screen whatever its
    // visibility says: it leaves the chart instead, keeping its candles.
    candle_->setVisible(on);
    // The marks follow the candles, so the closing prices aren't labelled while no candles are
    // drawn.
    candleMarks_->setVisible(on);
    // Asked of the chart itself, so calling this twice with the same value neither adds the series
    // again nor removes one that isn't there.
    const bool inChart = priceChart_->series().contains(candle_);
    if (on == inChart) return;
    if (!on) {
        priceChart_->removeSeries(candle_);
        // The chart gives a series it lets go no owner: it keeps this one.
        candle_->setParent(priceChart_);
        return;
    }
    // Removal from the chart also took the series off its axes, so both are attached again, after
    // the series is back in the chart.
    priceChart_->addSeries(candle_);
    candle_->attachAxis(positionX_);
    candle_->attachAxis(priceY_);
}

void TGrafOpt::CandleStyle() {
    // Candle sticks, or bars: thin bodies with their ticks.
    const bool sticks = RadioButton4->isChecked();
    // Only the drawing changes: the series keeps its candle sets, so the model isn't asked for
    // anything.
    candle_->setBodyWidth(sticks ? 0.5 : 0.08);
    candle_->setCapsWidth(sticks ? 0.5 : 1.0);
}

void TGrafOpt::PickColor(bool line) {
    // The colour dialog runs its own event loop, in which this window may be deleted, so the
    // pointer is tested before any member is touched. A cancelled dialog gives an invalid colour
    // and changes nothing.
    const QPointer<TGrafOpt> self(this);
    const QColor now = line ? priceLine_->color() : volumeBar_->increasingColor();
    const QColor color = QColorDialog::getColor(now, this);
    if (!self || !color.isValid()) return;
    if (line) {
        priceLine_->setColor(color);
        return;
    }
    // Both are needed: the brush gives the hatched fill, while the increasing colour is the one
    // read as the current colour the next time the dialog opens.
    volumeBar_->setIncreasingColor(color);
    volumeBar_->setBrush(QBrush(color, Qt::BDiagPattern));
}

// With a parent, that frame is what has to be shown and brought forward; without one, the chart is
// a window of its own.
void TGrafOpt::Show() {
    if (QWidget* frame = parentWidget()) {
        frame->show();
        frame->raise();
        frame->activateWindow();
    }
    show();
}

void TGrafOpt::AddDealPoint(double price, std::uint32_t quantity, std::int32_t time) {
    model_.AddDealPoint(price, quantity, time);
}

void TGrafOpt::AddDayCandle(double max, double min, double open, double close, double average,
                            std::uint32_t quantity, std::int32_t date) {
    model_.AddDayCandle(max, min, open, close, average, quantity, date);
}

// Works from the lists already held and sends no request. The reset comes before the test of the
// instrument, so a chart without one isn't fed again.
void TGrafOpt::Rebuild() {
    model_.Reset();
    if (!instrumentId_) return;
    if (TChartLists* lists = ChartLists()) {
        if (!model_.HistoryMode()) {
            // The list holds the deals of more than one instrument, so each is compared with this
            // chart's id.
            lists->Grafs.Each([this](TGraf& g) {
                if (g.InstrumentId == instrumentId_) model_.AddDealPoint(g.GetDouble2(), g.Volume, g.Time);
            });
        } else {
            lists->GrafHists.Each([this](TGrafHist& d) {
                if (d.InstrumentId == instrumentId_)
                    model_.AddDayCandle(d.High, d.Low, d.Open, d.Close, d.Average, d.Volume, d.Date);
            });
        }
    }
    // Draws now instead of on the next turn of the event loop; a timer already set by AddBucket
    // then finds nothing waiting.
    Flush();
}

TPeriodTexts TGrafOpt::Texts() const {
    auto t = [](const QLineEdit* e) { return e->text().toStdString(); };
    // The order has to match the fields of TPeriodTexts: day, month and year of the start, then of
    // the end.
    return {t(Day1), t(Month1), t(Year1), t(Day2), t(Month2), t(Year2)};
}

// Only fills in the edits. Callers follow it with RequestHistory, which reads the period back from
// them.
void TGrafOpt::SetPeriodDates() {
    const TPeriodChoice choice = RadioButton1->isChecked()   ? TPeriodChoice::Week
                                 : RadioButton2->isChecked() ? TPeriodChoice::Month
                                                             : TPeriodChoice::Year;
    // While the server's date is still 0, today's date comes from the program's clock.
    const TPeriodTexts t = TChartModel::PeriodTexts(ServerDate() ? ServerDate() : TDate1(Clock().Now()).Packed(), choice);
    Day1->setText(Q(t.day1));
    Month1->setText(Q(t.month1));
    Year1->setText(Q(t.year1));
    Day2->setText(Q(t.day2));
    Month2->setText(Q(t.month2));
    Year2->setText(Q(t.year2));
}

void TGrafOpt::RequestHistory() {
    model_.Reset();
    Flush();
    if (!instrumentId_) return;
    // A preset and a typed period take the same path, since both are read from the edits here.
    const auto [from, to] = TChartModel::PeriodOf(Texts());
    requests_.ProcGrafHist(instrumentId_, from, to);
    requests_.ResetGrafHistGroup();
}

void TGrafOpt::ClearSeries() {
    // Buckets still waiting are dropped too, or they would turn up in the emptied chart. flushDue_
    // is left alone: a timer already set still runs and finds nothing to draw.
    pending_.clear();
    labels_.clear();
    priceLine_->clear();
    candle_->clear();
    volumeBar_->clear();
    candleMarks_->clear();
    volumeMarks_->clear();
    // Below zero means that nothing is drawn yet; Flush tests this to start the price limits from
    // the first bucket instead of from 0.
    maxX_ = -1;
    minPrice_ = maxPrice_ = maxVolume_ = 0;
    // The labels come as a copy of the list, so removing them from the axis doesn't disturb the
    // loop.
    for (const QString& label : priceX_->categoriesLabels()) priceX_->remove(label);
    priceX_->setRange(0, 1);
    positionX_->setRange(0, 1);
    volumeX_->setRange(0, 1);
    priceY_->setRange(0, 1);
    volumeY_->setRange(0, 1);
    volumeY_->setTickInterval(1);
}

void TGrafOpt::AddBucket(const TChartBucket& bucket) {
    pending_.push_back(bucket);
    // One timer serves the whole turn: 300 buckets added in a row cause a single Flush.
    if (flushDue_) return;
    // Points of one turn of the event loop are drawn together.
    flushDue_ = true;
    // Tied to this window, so the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { Flush(); });
}

// Adds only what is waiting to what is already drawn, so each bucket must pass through here once.
// The limits and labels_ cover all buckets since the last ClearSeries, as the axes are fitted to
// the whole chart.
void TGrafOpt::Flush() {
    flushDue_ = false;
    if (pending_.empty()) return;
    QList<QPointF> points, closes, volumes;
    QList<QCandlestickSet*> candles, bars;
    points.reserve(static_cast<qsizetype>(pending_.size()));
    for (const TChartBucket& b : pending_) {
        // True for just the first bucket of an empty chart, whose low and high replace the zeros
        // left by ClearSeries.
        const bool first = maxX_ < 0 && points.isEmpty();
        points.append(QPointF(b.x, b.price));
        closes.append(QPointF(b.x, b.close));
        volumes.append(QPointF(b.x, b.volume));
        // The last argument is the set's timestamp, used here as the position on the x axis. The
        // series takes ownership of the sets when they are appended.
        candles.append(new QCandlestickSet(b.open, b.high, b.low, b.close, b.x));
        bars.append(new QCandlestickSet(0, b.volume, 0, b.volume, b.x));
        labels_.emplace_back(b.x, b.label);
        minPrice_ = first ? b.low : std::min(minPrice_, b.low);
        maxPrice_ = first ? b.high : std::max(maxPrice_, b.high);
        // The line's price is taken in besides the low and high, so that its point stays in view
        // even if it lies outside them.
        minPrice_ = std::min(minPrice_, b.price);
        maxPrice_ = std::max(maxPrice_, b.price);
        maxVolume_ = std::max(maxVolume_, b.volume);
        maxX_ = std::max(maxX_, b.x);
    }
    pending_.clear();
    priceLine_->append(points);
    candle_->append(candles);
    volumeBar_->append(bars);
    candleMarks_->append(closes);
    volumeMarks_->append(volumes);

    // Prices from 100 to 110 get a margin of 0.5 and an axis from 99.5 to 110.5. The minimum of
    // 0.01 keeps the range from shrinking to nothing when all prices are equal.
    const double margin = std::max((maxPrice_ - minPrice_) * 0.05, 0.01);
    priceY_->setRange(minPrice_ - margin, maxPrice_ + margin);
    // A tenth is left free above the tallest bar: 1000 gives a top of 1100 and steps of 500. With
    // no volume the axis still reaches 1.
    const double volumeTop = std::max(maxVolume_ * 1.1, 1.0);
    volumeY_->setRange(0, volumeTop);
    volumeY_->setTickInterval(VolumeStep(volumeTop));
    // Half a position is added on each side so that the first and last candles aren't cut. The
    // three x axes must get the same range, or the volume would no longer stand under its price.
    priceX_->setRange(-0.5, maxX_ + 0.5);
    positionX_->setRange(-0.5, maxX_ + 0.5);
    volumeX_->setRange(-0.5, maxX_ + 0.5);
    // Labels of every step-th position, so that they never crowd.
    for (const QString& label : priceX_->categoriesLabels()) priceX_->remove(label);
    // Rounded up so that the limit holds: 12 labels give step 1, 13 give step 2 and 7 shown, 30
    // give step 3 and 10 shown.
    const std::size_t step = std::max<std::size_t>(1, (labels_.size() + MaxAxisLabels - 1) / MaxAxisLabels);
    for (std::size_t i = 0; i < labels_.size(); i += step) priceX_->append(Q(labels_[i].second), labels_[i].first);
}

void TGrafOpt::RestartClock() { timer1_.start(); }

void TGrafOpt::StopClock() { timer1_.stop(); }

void TGrafOpt::Print() {
    const QPointer<TGrafOpt> self(this);
    TReportPreview preview(this);
    preview.setWindowTitle(windowTitle());
    preview.Printer().setPageOrientation(QPageLayout::Landscape);
    // The chart may go while the preview is up (its instrument deleted):
    // the pages then stay as they were last painted.
    preview.SetPainter([self](QPrinter& printer) {
        if (!self) return;
        TGrafOpt* const chart = self.data();
        QPainter painter(&printer);
        const QRect page = painter.viewport();
        // The price takes 70 hundredths and the volume the remainder, so rounding leaves no gap: a
        // height of 1005 is split into 703 and 302.
        const int priceHeight = page.height() * 70 / 100;
        chart->priceView_->render(&painter, QRect(page.left(), page.top(), page.width(), priceHeight));
        chart->volumeView_->render(
            &painter, QRect(page.left(), page.top() + priceHeight, page.width(), page.height() - priceHeight));
    });
    preview.exec();
}

void TGrafOpt::InstrumentGone() {
    // The instrument is being freed: no stop request for it, and the window
    // goes with it.
    instrumentId_ = 0;
    timer1_.stop();
    // Deletion waits for the event loop, so calls still running in this window can return first. A
    // frame takes the chart with it as its child.
    if (QWidget* frame = parentWidget())
        frame->deleteLater();
    else
        deleteLater();
}

void TGrafOpt::Detach() {
    timer1_.stop();
    // The id is cleared before the instrument is told, so a call that leads back here returns at
    // once.
    const std::uint32_t id = std::exchange(instrumentId_, 0);
    if (!id) return;
    // The instrument's one chart is this window: it stops the data and forgets it.
    if (auto* instrument = dynamic_cast<TInstrument*>(FindItem(wtInstruments, id))) instrument->ChartClosed();
}

// A closed window may live on as a hidden widget; with the id at 0, its controls no longer load or
// request data.
void TGrafOpt::closeEvent(QCloseEvent* event) {
    Detach();
    QWidget::closeEvent(event);
}
