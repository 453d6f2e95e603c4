/*
 * Reads the detached signatures of a document and prints them, each with its check result, on a
 * page added to a copy of it. ReadSignatures supplies the blocks that WriteSignedCopy checks and
 * draws.
 */
#include "documents/SignedCopy.h"

#include <exception>

#include "core/Exceptions.h"
#include "documents/Pdf.h"
#include "net/IoFile.h"
#include "net/Sign.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace localdocs {

std::vector<SignatureBlock> ReadSignatures(const std::string& path) {
    std::vector<SignatureBlock> blocks;
    for (int n = 1; n <= 2; ++n) {
        iofile image;
        try {
            image.openF(Sign::getSignFileName(path, n));
        } catch (const IOFileException&) {
            continue;  // not there: the page shows the signatures that are
        }
        image.getLines(true);
        SignatureBlock block;
        // The number is kept because the list may have gaps: with only the second signature
        // present, the single block carries 2, and the check is asked about signature 2.
        block.number = n;
        for (const std::string& line : image.Lines()) block.lines.push_back(ToUtf8(CodePage::Win1251, line));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

namespace {

// Sets the colour before every text, so no line inherits the colour of the one drawn before it.
void Draw(PDF& pdf, const PageText& t) {
    switch (t.colour) {
    case Colour::Black: pdf.setTextColor(0.0, 0.0, 0.0); break;
    case Colour::Green: pdf.setTextColor(0.0, 1.0, 0.0); break;
    case Colour::Red: pdf.setTextColor(1.0, 0.0, 0.0); break;
    }
    pdf.drawText(t.x, t.y, t.text);
}

}  // namespace

void WriteSignedCopy(const std::string& path, std::vector<SignatureBlock> blocks, const CheckRun::Checker& check,
                     const std::string& copyPath) {
    // A document that does not load ends the view before any signature is checked.
    PDF pdf;
    pdf.loadFromFile(path);
    pdf.addTrueTypeFont("Courier New [Bold]{1251}", 1);
    const int page = pdf.newPage();
    // A folder that cannot be made shows when the copy is saved.
    MakeDir(copyPath.substr(0, copyPath.rfind('/')), 0700);
    for (SignatureBlock& b : blocks) {
        for (const PageText& t : BlockLines(b)) Draw(pdf, t);
        try {
            // The result has to be stored before ResultLine is called, as that line is made from
            // the block. An exception marks this signature alone as not valid, and the loop goes
            // on.
            b.valid = check(path, b.number).valid;
        } catch (const std::exception&) {
            b.valid = false;
        }
        Draw(pdf, ResultLine(b));
    }
    pdf.addTrueTypeFont("Arial {1251}", 1);
    pdf.setTextColor(0.0, 0.0, 0.0);
    pdf.setTextSize(10.0);
    // Only the file name goes into the foot: "/docs/a.pdf" gives "a.pdf". Without a slash rfind
    // returns npos, npos + 1 wraps to 0, and the whole path is used.
    for (const PageText& t : PageFoot(path.substr(path.rfind('/') + 1), page)) Draw(pdf, t);
    pdf.saveToFile(copyPath);
}

}  // namespace localdocs
