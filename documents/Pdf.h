#pragma once
// PDF: the few operations the view of received documents needs on a PDF
// file, over PoDoFo: load a document, append a page, write lines of text on
// it in an embedded TrueType face (texts are UTF-8; Cyrillic shows and
// pdftotext reads it back), and save the result. Coordinates are PDF points
// from the page's bottom left corner (y 800 is near the top of an A4 page,
// 38 near its bottom); the text size is 10 points until set.
//
// Failures raise PDFException "PDF: <method>: ..."; a load or save that
// fails leaves 0 in LastResult. Only regular files up to 50 MB are loaded,
// and a save writes a temporary file first, so that a reader never opens a
// half-written document.
#include <map>
#include <memory>
#include <string>

namespace PoDoFo {
class PdfFont;
class PdfMemDocument;
class PdfPainter;
}  // namespace PoDoFo

class PDF {
public:
    //! The largest file loaded.
    static constexpr long long MaxFileSize = 50LL * 1024 * 1024;

    //! Raises "PDF: while create ole object: ..." when no face to write with is installed.
    PDF();
    ~PDF();
    PDF(const PDF&) = delete;
    PDF& operator=(const PDF&) = delete;

    //! Loads the whole document; raises "PDF: loadFromFile: !int_ret".
    void loadFromFile(const std::string& path);
    //! Writes the whole document; raises "PDF: saveToFile: !int_ret".
    void saveToFile(const std::string& path);
    //! Appends an A4 page and draws on it from now on; its number, which
    //! is the number of pages.
    int newPage();
    //! Makes a face the one of the following text: "Courier New [Bold]{1251}"
    //! or "Arial {1251}" (style in brackets, character set in braces);
    //! non-zero when the face is known, 0 (and the face unchanged) otherwise.
    int addTrueTypeFont(const std::string& font, int flag);
    //! One line of text from the point, on the current page.
    void drawText(int x, int y, const std::string& utf8);
    //! The colour of the following text, each part 0.0 to 1.0.
    void setTextColor(double red, double green, double blue);
    //! The size of the following text in points; raises
    //! "PDF: setTextSize: !int_ret" for a size not above 0.
    int setTextSize(double size);

    int LastResult = 0;

private:
    void Painter(const char* method);

    std::unique_ptr<PoDoFo::PdfMemDocument> document_;
    std::unique_ptr<PoDoFo::PdfPainter> painter_;
    std::map<std::string, PoDoFo::PdfFont*> fonts_;
    std::string face_;
    double size_ = 10;
    double red_ = 0, green_ = 0, blue_ = 0;
};
