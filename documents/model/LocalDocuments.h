#pragma once
// The documents received on this computer as their dialogs see them,
// without the dialogs: the folder and caption of each listing, the names a
// folder lists, which documents are PDF and which are offered for
// countersigning, where the copy with the signature page goes, that page's
// lines, and the run of the signature check over a folder one signature at
// a time.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace localdocs {

//! The kinds of listing, in the order of the dialog's choice.
enum Type { Reports = 0, Common = 1 };

struct Listing {
    std::string folder;  //!< ends in "/"
    std::string caption;
    bool dated = false;  //!< the calendar shows
};

//! The local folder and caption of a listing: the received documents of a
//! date under `incomingRoot` ("dd-mm-yyyy/"), or `commonRoot`.
Listing ListingOf(int type, std::chrono::year_month_day date, const std::string& incomingRoot,
                  const std::string& commonRoot);

//! A detached signature file's name: "sign_" exactly (lower case) at the start.
bool IsSignatureName(const std::string& name);
//! The plain files of a folder in the order the file system gives them,
//! without the signature files; a folder that is not there lists nothing.
std::vector<std::string> ListedNames(const std::string& folder);
//! The plain files of a folder in the file system's order, the signature
//! files too.
std::vector<std::string> AllFiles(const std::string& folder);

//! The name's last three characters are "PDF" in any letter case.
bool IsPdfName(const std::string& name);
//! The user is offered to countersign: the third character is not "N".
bool OffersCountersign(const std::string& name);
//! The signed copy of a document: `signedRoot` + the date of its name + the name.
std::string SignedCopyPath(const std::string& signedRoot, const std::string& name);

//! The colours the reports and the signature page use.
enum class Colour { Black, Green, Red };

//! One detached signature as the signature page prints it.
struct SignatureBlock {
    int number = 1;                  //!< 1 or 2: where on the page it stands
    std::vector<std::string> lines;  //!< the signature file's non-empty lines, UTF-8
    bool valid = false;
};

//! One text drawn on the signature page, in PDF points from the bottom left.
struct PageText {
    bool mono = true;    //!< the bold monospace face, else the plain sans face at 10 pt
    Colour colour = Colour::Black;
    int x = 0, y = 0;
    std::string text;
};

//! The signature page: each block's lines, all of them, from y 1000 - 200 x
//! its number down by 15 (a long block runs on over the next one's place), its result under them in green or red, then the document's
//! name upper-cased and "page/page" at the foot.
std::vector<PageText> SignaturePage(const std::vector<SignatureBlock>& blocks, const std::string& name, int page);
//! The parts of that page: a block's lines; its result under them; the foot.
std::vector<PageText> BlockLines(const SignatureBlock& block);
PageText ResultLine(const SignatureBlock& block);
std::vector<PageText> PageFoot(const std::string& name, int page);
//! "Подпись: ВЕРНА" / "Подпись: НЕ ВЕРНА".
std::string ResultText(bool valid);

//! The countersigning question in the user's language.
std::string CountersignQuestion();

//! One line of the check's report.
struct ReportLine {
    std::string text;
    Colour colour = Colour::Black;
    bool bold = false;
};

//! What one check of a signature found: the first signer's nick and sign
//! time, and the verdict.
struct CheckResult {
    std::string nick;
    std::string time;
    bool valid = false;
};

//! The signature check of every document of a folder, one signature per
//! step, so that the window stays live and can stop it between two. A
//! checker that raises leaves that signature "Отсутствует".
class CheckRun {
public:
    //! Checks signature n of a document; raises when it cannot be checked.
    using Checker = std::function<CheckResult(const std::string& path, int n)>;

    CheckRun(std::string folder, std::vector<std::string> files);

    bool Empty() const { return files_.empty(); }
    //! "Каталог документов: <folder> пуст!"
    std::string EmptyText() const;
    //! Does the next step: a signature, or the passing of a file. False
    //! when the run is over (the statistics are then in the lines).
    bool Step(const Checker& check);
    bool Done() const { return done_; }

    const std::vector<ReportLine>& Lines() const { return lines_; }
    //! The group's caption: "<folder>: [<entry>] ".
    const std::string& Caption() const { return caption_; }
    int Files() const { return files_checked_; }
    int Verified() const { return verified_; }
    int NotVerified() const { return not_verified_; }

private:
    void Finish();

    std::string folder_;
    std::vector<std::string> files_;
    std::size_t next_ = 0;
    int signature_ = 0;  // 0: the file's line is next; 1, 2: its signatures
    int entry_ = 1;
    int files_checked_ = 0, verified_ = 0, not_verified_ = 0;
    bool done_ = false;
    std::string caption_;
    std::vector<ReportLine> lines_;
};

//! The nick padded with blanks to 10 characters.
std::string PaddedNick(const std::string& nick);

}  // namespace localdocs
