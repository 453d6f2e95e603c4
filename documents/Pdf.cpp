/*
 * Wraps a PoDoFo document so that text pages can be appended to an existing PDF and the result
 * saved. Font, size and colour are plain fields that the setters change; Painter applies them just
 * before text is drawn, so they carry over from page to page. Drawing needs a page from newPage,
 * and loading or saving drops the painter, after which newPage is needed again. PoDoFo errors
 * leave the public methods as PDFException.
 */
#include "documents/Pdf.h"

#include <podofo/podofo.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"

using namespace PoDoFo;

namespace {

namespace fs = std::filesystem;

// The installed file of a face: the metric twins of the faces the
// documents name first, DejaVu when they are not installed.
std::string FontFile(const std::string& face, bool bold) {
    struct Face {
        const char* name;
        const char* files[2][2];  // [bold][choice]
    };
    static const Face faces[] = {
        {"Courier New",
         {{"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"},
          {"/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"}}},
        {"Arial",
         {{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
          {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}}}};
    for (const Face& f : faces) {
        if (face != f.name) continue;
        // Candidates are tried in order and the first regular file wins. The error_code overload
        // keeps a missing path from throwing, and an unknown face ends in an empty string.
        for (const char* file : f.files[bold ? 1 : 0]) {
            std::error_code ec;
            if (fs::is_regular_file(file, ec)) return file;
        }
    }
    return {};
}

[[noreturn]] void Fail(const char* method, const std::string& why) {
    throw PDFException(std::string("PDF: ") + method + ": " + why);
}

std::string ErrorName(const PdfError& e) {
    const char* name = PdfError::ErrorName(e.GetError());
    return name ? name : "PdfError";
}

}  // namespace

PDF::PDF() {
    // PoDoFo says nothing on the standard streams of a desktop program.
    PdfError::EnableDebug(false);
    PdfError::EnableLogging(false);
    // Checks the default face set below and regular Arial up front, so that a missing font shows
    // at construction and not halfway through a document.
    if (FontFile("Courier New", true).empty() || FontFile("Arial", false).empty())
        throw PDFException("PDF: while create ole object: no TrueType face to write with is installed");
    document_ = std::make_unique<PdfMemDocument>();
    // The form is face, bar, then 1 for bold or 0 for regular; Painter splits it at the bar and
    // also uses it as the font cache key.
    face_ = "Courier New|1";
}

PDF::~PDF() {
    // A page being drawn is finished before its document goes.
    if (painter_) {
        // An exception must not leave a destructor, so a failure to finish the page is dropped.
        try {
            painter_->FinishPage();
        } catch (const PdfError&) {
        }
    }
}

void PDF::loadFromFile(const std::string& path) {
    LastResult = 0;
    std::error_code ec;
    const bool regular = fs::is_regular_file(path, ec);
    const auto size = regular ? fs::file_size(path, ec) : 0;
    if (!regular || ec || size > static_cast<std::uintmax_t>(MaxFileSize)) throw PDFException("PDF: loadFromFile: !int_ret");
    try {
        // The painter and the cached fonts belong to the old document, so they go before it is
        // replaced. If Load throws, document_ still holds the old one, but with no current page.
        painter_.reset();
        fonts_.clear();
        auto document = std::make_unique<PdfMemDocument>();
        document->Load(path.c_str());
        document_ = std::move(document);
        LastResult = document_->GetPageCount() > 0 ? 1 : 0;
    } catch (const PdfError&) {
        // What went wrong inside is not told: the caller shows the message.
    }
    if (LastResult == 0) throw PDFException("PDF: loadFromFile: !int_ret");
}

int PDF::newPage() {
    LastResult = 0;
    try {
        // The previous page has to be finished before the painter moves to another. After loading
        // a 3-page document the first call returns 4.
        if (painter_) painter_->FinishPage();
        PdfPage* page = document_->CreatePage(PdfPage::CreateStandardPageSize(ePdfPageSize_A4));
        if (!painter_) painter_ = std::make_unique<PdfPainter>();
        painter_->SetPage(page);
        LastResult = document_->GetPageCount();
    } catch (const PdfError& e) {
        Fail("newPage", ErrorName(e));
    }
    if (LastResult == 0) throw PDFException("PDF: newPage: !int_ret");
    return LastResult;
}

int PDF::addTrueTypeFont(const std::string& font, int) {
    const std::size_t bracket = font.find('[');
    const std::size_t brace = font.find('{');
    // For "Courier New [Bold]{1251}" the bracket is at 12 and the brace at 18, so the first 12
    // characters are kept, the trailing space is trimmed and face_ becomes "Courier New|1". For
    // "Arial {1251}" there is no bracket, the cut is at 6 and the result is "Arial|0".
    std::string face = font.substr(0, std::min(bracket, brace));
    while (!face.empty() && face.back() == ' ') face.pop_back();
    const bool bold = bracket != std::string::npos && font.compare(bracket, 6, "[Bold]") == 0;
    LastResult = FontFile(face, bold).empty() ? 0 : 1;
    if (LastResult) face_ = face + "|" + (bold ? "1" : "0");
    return LastResult;
}

void PDF::Painter(const char* method) {
    if (!painter_) Fail(method, "no page to draw on");
    const std::size_t bar = face_.find('|');
    const std::string face = face_.substr(0, bar);
    const bool bold = face_.substr(bar + 1) == "1";
    // The map holds a null pointer for a face not used yet, and the reference lets the new font be
    // stored in place. One font object serves all sizes, so size and colour are set again on each
    // call.
    PdfFont*& font = fonts_[face_];
    if (!font) {
        const std::string file = FontFile(face, bold);
        // The identity encoding covers codes 0 to 0xffff, which lets Cyrillic text through without
        // a single-byte code page.
        font = document_->CreateFontSubset(face.c_str(), bold, false, false, new PdfIdentityEncoding(0, 0xffff, true),
                                           file.c_str());
        if (!font) Fail(method, "the face " + face + " does not load");
    }
    font->SetFontSize(static_cast<float>(size_));
    painter_->SetFont(font);
    painter_->SetColor(red_, green_, blue_);
}

void PDF::drawText(int x, int y, const std::string& utf8) {
    try {
        Painter("drawText");
        painter_->DrawText(x, y, PdfString(reinterpret_cast<const pdf_utf8*>(utf8.c_str())));
    } catch (const PdfError& e) {
        Fail("drawText", ErrorName(e));
    }
}

void PDF::setTextColor(double red, double green, double blue) {
    red_ = red;
    green_ = green;
    blue_ = blue;
}

int PDF::setTextSize(double size) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(size > 0)) throw PDFException("PDF: setTextSize: !int_ret");
    size_ = size;
    return 1;
}

void PDF::saveToFile(const std::string& path) {
    LastResult = 0;
    const std::string temporary = path + ".tmp";
    try {
        if (painter_) {
            // The open page must be finished before Write, or its drawing would not be complete in
            // the file.
            painter_->FinishPage();
            painter_.reset();
        }
        document_->Write(temporary.c_str());
        std::error_code ec;
        // The target is touched only by this rename, so when writing fails an earlier file at that
        // path stays as it was and just the temporary one is removed.
        fs::rename(temporary, path, ec);
        if (!ec) LastResult = 1;
    } catch (const PdfError&) {
    }
    if (LastResult == 0) {
        std::error_code ec;
        fs::remove(temporary, ec);
        throw PDFException("PDF: saveToFile: !int_ret");
    }
}
