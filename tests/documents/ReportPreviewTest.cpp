// Every printed report opens in the one preview: the same controls in the
// same places whatever the report (page, Print, zoom, whole page, page
// width, Exit), the page fitted to the window so that nothing is cut on the
// right (a transit order's report the whole page, the others the page's
// width), and the standard buttons in the language set.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "core/Str.h"
#include "documents/ChartWindow.h"
#include "documents/DealReportForm.h"
#include "documents/PrintedReportForm.h"
#include "documents/TransitReportForm.h"
#include "ui/Captions.h"

namespace {

class NoRequests final : public IChartRequests {
public:
    void ProcGrafHist(std::uint32_t, std::int32_t, std::int32_t) override {}
    void ResetGrafHistGroup() override {}
};

// What the user finds in a preview once it is up.
void ExpectTheOnePreview(QDialog& preview, const std::string& name,
                         QPrintPreviewWidget::ZoomMode fitted = QPrintPreviewWidget::FitToWidth) {
    SCOPED_TRACE(name);
    for (const char* control : {"EditPage", "PageUp", "PageDown", "LabQtyPage", "Print", "EditZoom", "ZoomUp",
                                "ZoomDown", "ZoomFit", "ZoomWidth", "Exit"})
        EXPECT_NE(preview.findChild<QWidget*>(control), nullptr) << control;
    auto* print = preview.findChild<QPushButton*>("Print");
    auto* exit = preview.findChild<QPushButton*>("Exit");
    ASSERT_NE(print, nullptr);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(print->text(), StdCaption(StdButton::Print));
    EXPECT_EQ(exit->text(), StdCaption(StdButton::Exit));
    // No button is the window's default: Enter in the page or zoom edit
    // starts no print.
    for (const QPushButton* button : preview.findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().toStdString();
    auto* pages = preview.findChild<QPrintPreviewWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->zoomMode(), fitted);
    // Nothing of the page lies past the window's right edge.
    const QList<QScrollBar*> bars = pages->findChildren<QScrollBar*>();
    for (const QScrollBar* bar : bars)
        if (bar->orientation() == Qt::Horizontal) {
            EXPECT_EQ(bar->maximum(), 0);
        }
    auto* zoom = preview.findChild<QLineEdit*>("EditZoom");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->text().toInt(), static_cast<int>(std::lround(pages->zoomFactor() * 100)));
    // A zoom typed into the figure is where its arrows step from.
    auto* up = preview.findChild<QToolButton*>("ZoomUp");
    ASSERT_NE(up, nullptr);
    zoom->selectAll();
    QTest::keyClicks(zoom, "55");
    EXPECT_EQ(zoom->text(), QStringLiteral("55"));
    up->click();
    EXPECT_EQ(zoom->text(), QStringLiteral("65"));
    EXPECT_EQ(std::lround(pages->zoomFactor() * 100), 65);
}

struct PreviewCase {
    const char* name;
    std::function<QDialog*()> make;
    QPrintPreviewWidget::ZoomMode fitted = QPrintPreviewWidget::FitToWidth;
};

class ReportPreviews : public ::testing::TestWithParam<std::tuple<PreviewCase, int>> {};

TEST_P(ReportPreviews, AreOneFormOpeningFitted) {
    const auto& [c, rus] = GetParam();
    const int saved = LangRus;
    LangRus = rus;
    std::unique_ptr<QDialog> preview(c.make());
    preview->setAttribute(Qt::WA_DeleteOnClose, false);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    QApplication::processEvents();
    ExpectTheOnePreview(*preview, c.name, c.fitted);
    LangRus = saved;
}

std::vector<std::string> ReportLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 120; ++i) lines.push_back("Line " + std::to_string(i) + std::string(90, '-'));
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportPreviews,
    ::testing::Combine(
        ::testing::Values(PreviewCase{"TransitReport",
                                      [] {
                                          auto* form = new TFormTransitReport;
                                          form->LoadReport(ReportLines());
                                          return static_cast<QDialog*>(form);
                                      },
                                      QPrintPreviewWidget::FitInView},
                          PreviewCase{"DealReport",
                                      [] {
                                          dealreport::Report report;
                                          report.subtitle = "Он-лайн отчет по отдельной сделке";
                                          return static_cast<QDialog*>(
                                              new TFormDealSign(report, "R5_1", "Рынок акций"));
                                      }},
                          PreviewCase{"PrintedReport",
                                      [] {
                                          printed::TPrintedReport report;
                                          report.landscape = true;
                                          return static_cast<QDialog*>(
                                              new TPrintedReportForm(report, QStringLiteral("Сводная ведомость")));
                                      }}),
        ::testing::Values(1, 0)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Ru" : "En");
    });

// A chart's Print opens the same preview and speaks the language set; the
// chart's axes read "Price" and "Volume" in either language.
TEST(ChartPrint, OpensTheOnePreviewAndTheChartSpeaksTheLanguage) {
    for (int rus : {1, 0}) {
        const int saved = LangRus;
        LangRus = rus;
        NoRequests requests;
        TGrafOpt chart("KZTK", requests);
        chart.SetInstrument(1005);
        chart.show();
        // The print button is a picture beside its label, without a caption.
        EXPECT_TRUE(chart.SpeedButton1->text().isEmpty());
        EXPECT_FALSE(chart.SpeedButton1->icon().isNull());
        QStringList titles;
        for (QChartView* view : chart.findChildren<QChartView*>())
            for (QAbstractAxis* axis : view->chart()->axes(Qt::Vertical))
                if (!axis->titleText().isEmpty()) titles << axis->titleText();
        EXPECT_EQ(titles, (QStringList{"Price", "Volume"}));
        bool seen = false;
        QTimer::singleShot(0, [&seen, rus] {
            auto* preview = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(preview, nullptr);
            if (QTest::qWaitForWindowExposed(preview)) QApplication::processEvents();
            ExpectTheOnePreview(*preview, rus ? "ChartRu" : "ChartEn");
            seen = true;
            preview->reject();
        });
        chart.SpeedButton1->click();
        EXPECT_TRUE(seen);
        LangRus = saved;
    }
}

}  // namespace
