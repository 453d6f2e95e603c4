#pragma once
// The signed deal reports as their previews show them, without the preview:
// which report a received document is, what the three reports share (the
// deal count checked against the lines, the confirming participant, the
// signature's lines), and the on-line deal report read from the
// document's lines (the repo reports are in RepoDealReport.h). A document
// is read in two steps, as it arrives and then in one print pass, which
// makes the bands; the preview paints what they prepared, as often as it
// likes. A report whose pass asks the terminal runs its pass again when
// it is printed.
//
// A document is text in Windows-1251 once its lines are split (the file
// layer maps the server's DOS-866): 15 lines per deal, no header, and the
// exchange's signature footer as its last ten lines. Rows keep their texts
// in 1251 (sort keys and the sort file are 1251 bytes); what is shown is
// UTF-8.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dealreport {

inline constexpr int kMaxDeals = 200;
inline constexpr int kSignatureLines = 10;
//! The market whose documents are always automatic repo reports.
inline constexpr std::int32_t kAutoRepoMarket = 1354624;
//! The market whose deals are "СЗ" (concluded) rather than settled.
inline constexpr std::int32_t kConcludedMarket = 830;

//! The exchange as the reports' headers name it.
extern const char* const ExchangeFullName;
extern const char* const ExchangeCity;

enum class Kind { Online, AutoRepo, Repo };
//! The report a received document is: the automatic repo market's, a name
//! ending "_repo" (exactly, in that case), or the on-line deal report.
Kind KindOf(std::int32_t market, const std::string& fileName);

//! Whether the signature under a document was checked for this document.
enum class SignatureStatus { NotChecked, Valid, Invalid };
//! "Верна", "Не верна" or "Непроверяема".
std::string SignatureStatusText(SignatureStatus status);

//! The confirming participant of a "+++confirmer+++participant" field.
std::string ConfirmerOfField(const std::string& field);
//! The participant of such a field: after the second "+++", or the field
//! from its sixth character on when there is no second one.
std::string ParticipantOfField(const std::string& field);
//! The text without any of the character.
std::string RemoveChar(const std::string& text, char c);
//! A 64-bit whole number grouped by three with blanks ("-1 234 567").
std::string Int64ToSpacedText(std::int64_t n);
//! A whole number as a document writes it: an optional minus and at most
//! fifteen digits, nothing else.
bool ReadWhole(const std::string& text, std::int64_t& out);

//! Raises Exception "Документ отчета по сделкам поврежден: " and why.
[[noreturn]] void Damaged(const std::string& why);
//! A number of the document read by StrToFloatAnySep; a text that is none
//! raises the conversion error naming it.
double ReadNumber(const std::string& text);
//! A whole number of the document (ReadWhole); a text that is none raises
//! the integer conversion error naming it.
std::int64_t ReadInteger(const std::string& text);
//! A deal number of the document, read by the program's integer
//! conversion: a 32-bit number with an optional sign after leading blanks;
//! anything else, a number beyond 32 bits too, raises its conversion error.
std::int32_t ReadDealNumber(const std::string& text);
//! The document's line at index; past its end the line list's range error.
const std::string& LineAt(const std::vector<std::string>& lines, std::size_t index);
//! A negative deal count raises the range error of the first row's empty
//! participant; more deals than a report holds refuse the document.
void CheckCount(std::int32_t count);
//! The document's last ten lines in UTF-8; a document of fewer lines
//! raises the line list's range error.
std::vector<std::string> SignatureLines(const std::vector<std::string>& lines);

//! The document lines of a deal of the on-line report, from its first line.
enum Line : int {
    lFirst = 0,
    lTime = 1,
    lParticipant = 2,
    lSerial = 3,
    lInstrument = 4,
    lAccount = 5,
    lPrice = 6,
    lSecond = 7,
    lQuantity = 8,
    lVolume = 9,
    lStatus = 10,
    lUnnamed = 11,
    lOperation = 12,
    lUnnamed2 = 13,
    lSwap = 14,
    kLinesPerDeal = 15,
};

//! One deal: its fifteen texts in Windows-1251, as reformatted, and
//! whether its quantity was a whole number (only such deals are summed).
struct DealInfo {
    std::array<std::string, kLinesPerDeal> text;
    bool wholeQuantity = false;
};

//! What the report prints between its page headers, in order.
struct Band {
    enum Type { Participant, Deal, InstrumentTotal, TradeCode, RepoKind, Rule };
    Type type = Deal;
    //! UTF-8: the participant; the deal cells in column order; the
    //! instrument, its quantity and volume; the trading code; the repo kind
    //! with the titles of its opening and closing volume columns; a rule
    //! under a group has none.
    std::vector<std::string> cells;
};

//! The column titles of the deal cells, in order (two lines each).
const std::vector<std::array<const char*, 2>>& DealColumns();

//! A report as its preview paints it, all texts UTF-8.
struct Report {
    Kind kind = Kind::Online;
    std::int32_t market = 0;
    int count = 0;
    std::string subtitle;
    //! The first deal's participant named its confirming participant.
    bool confirmerMode = false;
    std::string confirmer;
    //! The date and time the page header shows: empty for the time of
    //! printing, set where the report shows when the document came.
    std::string date, time;
    std::string warning;
    //! The lines under "* Примечание:".
    std::vector<std::string> notes;
    //! The document's last ten lines: the exchange's signature.
    std::vector<std::string> signatureLines;
    std::vector<Band> bands;
    //! The file of the sorted rows beside the documents ("" when the
    //! report writes none) and its bytes: each text followed by CR LF, in
    //! Windows-1251.
    std::string sortFileName;
    std::string sortFile;
    //! The print pass made again each time the report is printed, giving
    //! the bands anew: set where the pass asks the terminal (the repo
    //! report looks its deals up again, and a deal not found is told
    //! again); empty where the pass reads nothing but the document's rows.
    std::function<std::vector<Band>()> printAgain;
};

struct OnlineReport : Report {
    std::string legend1, legend2;
    std::vector<DealInfo> rows;
};

//! The warning of the summary, in the reports' two spellings.
extern const char* const OnlineWarning;
extern const char* const RepoWarning;

//! Sorts rows by their texts `keys` in one exchange-sort pass per key:
//! each pass compares row i with every later row j and exchanges the two
//! when their earlier keys are equal and i's key is greater, as bytes.
//! Rows of equal keys do not keep their order.
template <class Row, class Text>
void ExchangeSort(std::vector<Row>& rows, std::initializer_list<int> keys, Text text) {
    const std::vector<int> k(keys);
    for (std::size_t pass = 0; pass < k.size(); ++pass)
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = i + 1; j < rows.size(); ++j) {
                bool equal = true;
                for (std::size_t p = 0; p < pass && equal; ++p) equal = text(rows[i], k[p]) == text(rows[j], k[p]);
                if (equal && text(rows[i], k[pass]).compare(text(rows[j], k[pass])) > 0) std::swap(rows[i], rows[j]);
            }
}

//! Replaces "+++confirmer+++participant" in the participant fields when
//! the first one begins with "+++": the report names the confirmer, and
//! every field becomes its ParticipantOfField, a field without the prefix
//! too. A first field (an empty one of no deals included) that ends while
//! it shows only "+" raises the range error. The fields are Windows-1251
//! (one byte a letter).
void TakeConfirmer(Report& report, const std::vector<std::string*>& participants);

//! Reads the on-line deal report of a document as it arrives: checks the
//! deal count first (at most 200), reads the rows (15 lines each) and
//! reformats them, takes the confirmer, sorts the rows and makes the sort
//! file. Raises the error of the step that fails (the line list's range
//! error, a conversion error, "Документ отчета по сделкам поврежден: ...").
OnlineReport ReadOnlineReport(const std::vector<std::string>& lines, std::int32_t market, std::int32_t count);

//! The print pass over the sorted rows: groups with their totals and the
//! signature's lines. `partners` gives the partner firm (UTF-8) of a
//! requested direct deal by its number; while it holds one, a deal number
//! that is no whole number ends the pass with its conversion error.
void PrintOnlineReport(OnlineReport& report, const std::vector<std::string>& lines,
                       const std::map<std::uint32_t, std::string>& partners);

}  // namespace dealreport
