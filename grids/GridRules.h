#pragma once
// The rules of a grid window that need no widget: page arithmetic, the
// page field, the search rule, the filters of the deals tabs and of owners,
// the number and date readings that sorting uses, the one comparison of
// header sorts and sorted inserts, the count-down texts of market-maker
// quotes, the current-row colours, the names of column sections and user
// sheets. Plain C++: the window and the tests call them alike.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grids/GridCells.h"

class TItem;

// ---------------------------------------------------------------- pages

//! Rows on one page.
constexpr int GridPageSize = 1000;

//! The count of pages for a count of items: the ceiling, at least 1.
int PageCountOf(int items, int pageSize = GridPageSize);
//! "<index + 1> / <count>".
std::string PageText(int pageIndex, int pageCount);
//! The page an entry of the page field asks for (zero-based), or none when
//! it is refused: digits only (an empty entry is page 1), a number above the
//! page count (however long) is refused, 0 and below give the first page.
std::optional<int> PageOfEntry(std::string_view digits, int pageCount);

// ---------------------------------------------------------------- search

//! The text upper-cased as the Windows-1251 locale does it: Latin and
//! Cyrillic letters (ё → Ё, the Ukrainian and Belarusian letters too);
//! everything else unchanged. UTF-8 in and out.
std::string UpperText(std::string_view utf8);
//! UpperText(utf8).starts_with(upperPrefix), mapping no more of the text
//! than the prefix needs.
bool UpperStartsWith(std::string_view utf8, std::string_view upperPrefix);
//! The column the search looks at: the sort column's code when the user
//! sorted (sortCode ≠ 0), else the item's own sort column when it has one,
//! else the code of its column at position 11 (repo obligations) or 1.
//! 0 when the item has no such column.
int SearchColumnCode(const TItem& item, int wndType, int sortCode);
//! The search rule: the item has the column and the column's text,
//! upper-cased, begins with the upper-cased search text (given upper-cased
//! here). The window type is the context's.
bool SearchMatches(const TItem& item, const TCellContext& cells, int sortCode, std::string_view upperSearch);

//! The search rule over many items, read ahead: each item offered is taken
//! in four steps some items apart (its memory asked for; its list of
//! columns asked for; the column searched found and asked for; the text
//! compared), so that the memory works for many items at once instead of
//! one wait after another. Each item is answered as SearchMatches answers it
//! alone; the numbers of those that match are added to `found` in the order
//! offered, the last ones at Flush.
class TSearchBatch {
public:
    //! Items between one step and the next.
    static constexpr uint64_t Ahead = 16;
    TSearchBatch(const TCellContext& cells, int sortCode, std::string_view upperSearch, std::vector<uint32_t>& found)
        : wndType_(cells.wndType), sortCode_(sortCode), upper_(upperSearch), found_(found) {}
    TSearchBatch(const TSearchBatch&) = delete;
    TSearchBatch& operator=(const TSearchBatch&) = delete;

    void Offer(const TItem* item);
    //! Answers every item offered that is not answered yet.
    void Flush();

private:
    struct Slot {
        const TItem* item = nullptr;
        int code = 0;
        int pos = -1;
    };
    static constexpr uint64_t Ring = 64;
    static_assert(Ring > 3 * Ahead);
    Slot& At(uint64_t n) { return ring_[n % Ring]; }
    void List(Slot& slot);
    void Locate(Slot& slot);
    void Answer(Slot& slot);

    int wndType_;
    int sortCode_;
    std::string_view upper_;
    std::vector<uint32_t>& found_;
    Slot ring_[Ring];
    uint64_t offered_ = 0;
    uint64_t listed_ = 0;
    uint64_t located_ = 0;
    uint64_t answered_ = 0;
    //! Where the last item found its column: items of one class keep their
    //! columns in one order, so the next one most likely has it there too.
    int guessCode_ = -1;
    int guessPos_ = -1;
};

// ---------------------------------------------------------------- filters

//! The tabs of the deals window.
extern const char* const DealSheetAll;   // "ALL"
extern const char* const DealSheetT0;    // "T+0"
extern const char* const DealSheetT2;    // "T+2"
//! The sheet value that means no sheet.
extern const char* const NoSheet;        // "0"

//! The deal tab's rule: the deal's instrument and the instrument's group
//! must exist; "0" and "ALL" take every such deal; "T+0" the deals of
//! instruments without margin trading in groups settled at once; "T+2" those
//! with margin trading or in groups settled after two days.
bool DealOnSheet(const TItem& deal, std::string_view sheet);
//! The owner filter of firms (type 10: the firm's organisation) and users
//! (type 9: the user's firm) windows; true for every other window and for
//! filter 0.
bool PassesOwnerFilter(const TItem& item, int wndType, uint32_t ownerFilter);

// ---------------------------------------------------------------- numbers, dates, sorting

//! The text with every blank removed, read as a floating-point number
//! (strtod's rules, 0 for no number). Not-a-number reads as 0, so that a
//! comparison of such texts stays an ordering.
double TextToNumber(std::string_view text);
//! "dd.mm.yyyy", optionally followed by blanks and "hh:mm:ss", as one
//! ordered number; "--.--.----" and anything unreadable give 0.
int64_t DateSortKey(std::string_view text);
//! How a column of a format kind sorts: alphabetically (by the bytes of the
//! UTF-8 text, as the columns compare themselves), as dates, as numbers.
enum class SortStyle { Text, Date, Number };
SortStyle SortStyleOfKind(int kind);
//! The one comparison of two cell texts of a column kind: the header sort
//! and the sorted insert both use it. -1, 0 or 1.
int CompareCellTexts(int kind, std::string_view a, std::string_view b);

// ---------------------------------------------------------------- count-down

//! "mm:ss" with at least two digits each, "-" in front when the minutes
//! or the seconds are negative.
std::string CountDownText(int minutes, int seconds);
//! A quote's time-out (seconds) while it is not counting down.
std::string TimeOutText(double timeoutSeconds);
//! The rest of a running count-down: the time-out less the seconds between
//! the start time and the server time (both packed times of day).
std::string CountDownOf(double timeoutSeconds, int32_t startPacked, int32_t serverTimePacked);

// ---------------------------------------------------------------- colours

//! Windows colours 0x00BBGGRR.
constexpr uint32_t ClSilver = 0xC0C0C0;
constexpr uint32_t ClGrey = 0x999999;
constexpr uint32_t ClWhite = 0xFFFFFF;
constexpr uint32_t ClBlack = 0x000000;
constexpr uint32_t ClCurrentRow = 0xFFB281;
//! The system highlight colour.
constexpr uint32_t ClHighlight = 0x8000000D;
//! "No colour".
constexpr uint32_t ClNone = 0x1FFFFFFF;

//! The text colour of a row: grey for a silver (deleted or inactive) item,
//! else its row colour.
uint32_t RowTextColor(uint32_t itemRowColor);
//! The current-row colour of a window that is not the active one: a lighter
//! tint of the row's colour; unchanged while the window or `active` is.
uint32_t InactiveRowColor(uint32_t k, bool windowActive, bool active, bool gradationOff);
//! How the current row is drawn.
struct TCurrentRowColors {
    uint32_t background = ClWhite;
    uint32_t text = ClBlack;
    uint32_t gradientEnd = ClNone;  //!< ClNone: solid
};
//! The current row's colours from its text colour k (after InactiveRowColor).
//! `emptyGrid`: the first row holds no item.
TCurrentRowColors CurrentRowColors(uint32_t k, bool gradationOff, bool emptyGrid);

// ---------------------------------------------------------------- sections and sheets

//! The column section of a window: nick, window type and the owner's name
//! (or the favourites' sheet), joined without separators.
std::string ColumnSectionName(const std::string& nick, int wndType, const std::string& ownerOrSheet);
//! The name proposed for a new sheet: "<prefix> <n + k>", n the count of
//! sheets, k from 1 up until no sheet has that name (compared in lower case).
std::string NewSheetName(const std::vector<std::string>& sheets, const std::string& prefix);
//! Lower case as the Windows-1251 locale has it (Latin and Cyrillic).
std::string LowerText(std::string_view utf8);
//! Why a sheet name cannot be kept, or none: empty, "0", a name the
//! settings file cannot hold ("]", "=", a line break, a leading "[" or ";"),
//! a name that would share a section with the user's own ones ("Desktop",
//! "Desktop_View", "Selected", "FavouriteSelect", "Tabs"), or the name of
//! a sheet in any letter case, the renamed one's own among them (two names
//! that differ only in case would share the settings file's section). The
//! name is taken trimmed.
enum class SheetNameFault { None, Empty, Reserved, Unstorable, Duplicate };
SheetNameFault CheckSheetName(const std::string& name, const std::vector<std::string>& sheets);
