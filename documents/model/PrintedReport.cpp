/*
 * Works out page geometry for a report already built as bands, and offers lookups into those
 * bands. Pages splits the band list into index ranges by adding up heights against the room that
 * the margins, page header and page footer leave, while CellRow lays out one table row of labels.
 * The functions read their input and keep no state between calls.
 */
#include "documents/model/PrintedReport.h"

namespace printed {

namespace {

// A4 in points.
constexpr double kShortSide = 595, kLongSide = 842;

}  // namespace

const TLabel* TBand::Find(const std::string& labelName) const {
    for (const TLabel& label : labels)
        if (label.name == labelName) return &label;
    return nullptr;
}

std::string TBand::Text(const std::string& labelName) const {
    const TLabel* label = Find(labelName);
    return label ? label->text : std::string();
}

// The pointers reach into this report's own bands, so adding or removing bands can leave them
// dangling.
std::vector<const TBand*> TPrintedReport::Bands(const std::string& bandName) const {
    std::vector<const TBand*> found;
    for (const TBand& band : bands)
        if (band.name == bandName) found.push_back(&band);
    return found;
}

double BodyWidth(bool landscape) { return (landscape ? kLongSide : kShortSide) - 2 * Margin; }

double PageHeight(bool landscape) { return landscape ? kShortSide : kLongSide; }

std::vector<std::pair<std::size_t, std::size_t>> Pages(const TPrintedReport& report) {
    const double room = PageHeight(report.landscape) - 2 * Margin - report.pageHeader.height -
                        report.pageFooter.height;
    std::vector<std::pair<std::size_t, std::size_t>> pages;
    std::size_t first = 0;
    double used = 0;
    for (std::size_t i = 0; i < report.bands.size(); ++i) {
        const double h = report.bands[i].height;
        // The i > first test keeps a band taller than the room from closing an empty range before
        // it. With room 700 and heights 300, 300 and 200, the third band would reach 800, so (0,
        // 2) is closed and the last range becomes (2, 3).
        if (i > first && used + h > room) {
            pages.emplace_back(first, i);
            first = i;
            used = 0;
        }
        used += h;
    }
    // A report without bands still has its page with header and footer.
    pages.emplace_back(first, report.bands.size());
    return pages;
}

std::vector<TLabel> CellRow(const std::vector<TCell>& cells, double y, double height, double size, bool bold,
                            bool framed) {
    std::vector<TLabel> labels;
    labels.reserve(cells.size());
    double x = 0;
    for (const TCell& cell : cells) {
        TLabel label;
        label.name = cell.name;
        label.text = cell.text;
        label.x = x;
        label.y = y;
        label.width = cell.width;
        label.height = height;
        label.size = size;
        label.bold = bold;
        label.align = cell.align;
        label.framed = framed;
        labels.push_back(std::move(label));
        x += cell.width;
    }
    return labels;
}

}  // namespace printed
