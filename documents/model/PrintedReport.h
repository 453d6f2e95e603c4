#pragma once
// A printed report as its bands print: the page header and the page footer
// that come on every page, and the bands between them in the order they
// print, each with its labels (name, caption, place, face, alignment,
// frame). The report is made whole before any page is painted, so a paint
// pass only reads it: the preview repaints as often as it likes, and no
// lookup, conversion or message box runs inside a paint. One band may have
// an after-print event, which runs once that band has been painted.
#include <functional>
#include <string>
#include <vector>

namespace printed {

enum class Align { Left, Centre, Right };

struct TLabel {
    //! The label's name ("QRLSell"), empty for a fixed caption.
    std::string name;
    std::string text;
    //! Points from the left margin and from the band's top; a height of 0
    //! takes the band's.
    double x = 0, y = 0, width = 0, height = 0;
    double size = 8;
    bool bold = false;
    Align align = Align::Left;
    //! A rectangle round the label (the report's table cells).
    bool framed = false;
};

struct TBand {
    std::string name;
    double height = 0;
    std::vector<TLabel> labels;
    //! A horizontal line across the page under the band's first line of text.
    double ruleAt = -1;

    //! The label of a name; none when the band has no such label.
    const TLabel* Find(const std::string& labelName) const;
    //! The caption of a named label, empty when there is none.
    std::string Text(const std::string& labelName) const;
};

struct TPrintedReport {
    bool landscape = false;
    //! Printed at the top of every page.
    TBand pageHeader;
    //! The bands between, in print order.
    std::vector<TBand> bands;
    //! Printed at the foot of every page.
    TBand pageFooter;
    //! The band whose after-print event runs after it has been painted;
    //! none when empty.
    std::string afterPrintBand;
    std::function<void()> afterPrint;

    //! The bands of a name, in print order.
    std::vector<const TBand*> Bands(const std::string& bandName) const;
};

//! The body's width in points on A4 with the reports' margins.
double BodyWidth(bool landscape);
//! The page's height in points (A4).
double PageHeight(bool landscape);
//! The margin round the body, in points.
constexpr double Margin = 28;

//! Which bands go on which page: the index of each page's first band and
//! one past its last, the page header and footer taking their room on each.
//! A band taller than a page still gets a page of its own.
std::vector<std::pair<std::size_t, std::size_t>> Pages(const TPrintedReport& report);

//! Builds a row of framed cells: labels side by side from x 0, each of its
//! width, the names and captions given, in one face and height.
struct TCell {
    std::string name;
    std::string text;
    double width;
    Align align = Align::Left;
};
std::vector<TLabel> CellRow(const std::vector<TCell>& cells, double y, double height, double size, bool bold,
                            bool framed = true);

}  // namespace printed
