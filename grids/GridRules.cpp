/*
 * Holds the grid rules that work on plain values, items and texts, without a widget. A search goes
 * through UpperStartsWith, either item by item in SearchMatches or through TSearchBatch, whose
 * stages hand slots on in the order offered and share one guess about the column's position.
 * Sorting first turns a column kind into a style, then compares cells as numbers, dates or bytes.
 * The row colours form a chain in which the result of InactiveRowColor is meant as the input of
 * CurrentRowColors. Apart from the batch, the functions keep no state between calls.
 */
#include "grids/GridRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Column.h"
#include "core/Item.h"
#include "core/Numbers.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/Users.h"
#include "platform/CodePage.h"

const char* const DealSheetAll = "ALL";
const char* const DealSheetT0 = "T+0";
const char* const DealSheetT2 = "T+2";
const char* const NoSheet = "0";

// ---------------------------------------------------------------- pages

int PageCountOf(int items, int pageSize) {
    if (pageSize <= 0 || items <= 0) return 1;
    // Ceiling division written so that items + pageSize cannot overflow: 1000 items at 1000 a page
    // give 999 / 1000 + 1 = 1, and 1001 give 2.
    return std::max(1, (items - 1) / pageSize + 1);
}

std::string PageText(int pageIndex, int pageCount) {
    return std::to_string(pageIndex + 1) + " / " + std::to_string(pageCount);
}

std::optional<int> PageOfEntry(std::string_view digits, int pageCount) {
    // Saturating: a long run of digits is simply above every page count.
    int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        // n is at most 2^40 before the step, so n * 10 + 9 fits in 64 bits. The cap lies above any
        // int page count, so a capped entry fails the test below and the cast to int never sees
        // it.
        n = std::min<int64_t>(n * 10 + (c - '0'), int64_t(1) << 40);
    }
    if (n > pageCount) return std::nullopt;
    // Turns the one-based entry into an index: "3" gives 2, while "0" and an empty entry both
    // leave n at 0 and give 0.
    return std::max<int>(0, int(n) - 1);
}

// ---------------------------------------------------------------- search

namespace {

char32_t UpperOf(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    // This second Cyrillic block lies 0x50 above its capitals, not 0x20: ё is 0x451 and Ё is
    // 0x401.
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    // This pair sits side by side outside both Cyrillic ranges, so it needs its own line.
    if (c == 0x491) return 0x490;
    return c;
}

char32_t LowerOf(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x490) return 0x491;
    return c;
}

// Appends the mapping of the character at pos (a byte that is no UTF-8 as it stands).
template <class F>
void MapOne(std::string_view utf8, size_t& pos, F map, std::string& out) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    // ASCII maps to ASCII in both tables, so the cast loses nothing and the decoder is skipped for
    // the commonest bytes.
    if (b < 0x80) {
        out += static_cast<char>(map(b));
        ++pos;
        return;
    }
    const size_t start = pos;
    const char32_t c = NextCodePoint(utf8, pos);
    // Bytes that do not decode are copied as they were, so mapping a damaged text does not alter
    // it. A genuine U+FFFD takes the same path and also comes out unchanged.
    if (c == 0xFFFD)
        out.append(utf8.substr(start, pos - start));
    else
        AppendUtf8(out, map(c));
}

template <class F>
std::string MapText(std::string_view utf8, F map) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) MapOne(utf8, pos, map, out);
    return out;
}

}  // namespace

// Maps one character per turn and compares just the bytes that turn added. An empty prefix matches
// at once, without looking at the text.
bool UpperStartsWith(std::string_view utf8, std::string_view upperPrefix) {
    // Only as much of the text is mapped as the prefix needs, and no more
    // once a byte differs: a search reads every item's text.
    std::string out;
    size_t pos = 0;
    while (out.size() < upperPrefix.size()) {
        if (pos >= utf8.size()) return false;
        const size_t from = out.size();
        MapOne(utf8, pos, UpperOf, out);
        // The last mapped character may reach beyond the prefix, so the comparison stops at the
        // shorter of the two.
        const size_t to = std::min(out.size(), upperPrefix.size());
        if (out.compare(from, to - from, upperPrefix, from, to - from) != 0) return false;
    }
    return true;
}

std::string UpperText(std::string_view utf8) { return MapText(utf8, UpperOf); }
std::string LowerText(std::string_view utf8) { return MapText(utf8, LowerOf); }

int SearchColumnCode(const TItem& item, int wndType, int sortCode) {
    if (sortCode != 0) return sortCode;
    if (item.SortCol() != 0) return item.SortCol();
    const int position = wndType == wtRepoInfo ? 11 : 1;
    // A position equal to the count is already past the end, and 0 then tells the caller that
    // there is no column to search.
    if (position >= item.ColCount()) return 0;
    return item.Col(position)->ColId;
}

bool SearchMatches(const TItem& item, const TCellContext& cells, int sortCode, std::string_view upperSearch) {
    const int code = SearchColumnCode(item, cells.wndType, sortCode);
    const TColumn1* col = code ? item.FindCol(code) : nullptr;
    if (!col) return false;
    return UpperStartsWith(col->Text(), upperSearch);
}

// Each call moves every stage on by at most one item, 16 behind the stage before. The first item
// is thus listed on the 17th call, located on the 33rd and answered on the 49th. At most 49 slots
// are in use at a time, which the ring of 64 can hold. Slots keep bare pointers, so an item must
// stay alive until it is answered.
void TSearchBatch::Offer(const TItem* item) {
    __builtin_prefetch(item);
    // A reused slot still holds the code and position of an earlier item until Locate overwrites
    // both.
    At(offered_++).item = item;
    if (offered_ - listed_ > Ahead) List(At(listed_++));
    if (listed_ - located_ > Ahead) Locate(At(located_++));
    if (located_ - answered_ > Ahead) Answer(At(answered_++));
}

// Drains the stages front to back, each up to the counter of the one before, which keeps the order
// offered. Without this call up to 48 items stay unanswered. Afterwards the four counters are
// equal and the batch can take more items.
void TSearchBatch::Flush() {
    while (listed_ < offered_) List(At(listed_++));
    while (located_ < listed_) Locate(At(located_++));
    while (answered_ < located_) Answer(At(answered_++));
}

void TSearchBatch::List(Slot& slot) { slot.item->PrefetchColumnList(); }

void TSearchBatch::Locate(Slot& slot) {
    const TItem& item = *slot.item;
    if (sortCode_ != 0 || item.SortCol() != 0) {
        slot.code = sortCode_ != 0 ? sortCode_ : item.SortCol();
        // The position is a hint taken from an earlier answer; Answer checks it before relying on
        // it, so a wrong one costs a lookup and not a wrong result.
        slot.pos = slot.code == guessCode_ ? guessPos_ : -1;
    } else {
        // The column at the window's position names the code.
        slot.code = 0;
        slot.pos = wndType_ == wtRepoInfo ? 11 : 1;
    }
    item.PrefetchCol(slot.pos);
}

void TSearchBatch::Answer(Slot& slot) {
    const TItem& item = *slot.item;
    int code = slot.code;
    // The position was set without looking at this item's column count, so it is checked here
    // before it is used as an index.
    const bool atPos = slot.pos >= 0 && slot.pos < item.ColCount();
    if (code == 0) {
        if (!atPos) return;
        code = item.Col(slot.pos)->ColId;
        if (code == 0) return;
    }
    // The guessed column counts only if it carries the wanted code; otherwise the item is asked by
    // code.
    const TColumn1* col = atPos && item.Col(slot.pos)->ColId == code ? item.Col(slot.pos) : nullptr;
    if (!col) {
        col = item.FindCol(code);
        if (!col) return;
        // FindCol gives the column but not its place, so the place is searched for once and kept
        // for later items. Items already located by then still carry the old guess.
        for (int k = 0; k < item.ColCount(); ++k)
            if (item.Col(k) == col) {
                guessCode_ = code;
                guessPos_ = k;
                break;
            }
    }
    if (UpperStartsWith(col->Text(), upper_)) found_.push_back(item.ObjID);
}

// ---------------------------------------------------------------- filters

bool DealOnSheet(const TItem& deal, std::string_view sheet) {
    // The cast yields null both for a deal without an owner and for an owner of another class, and
    // either way the deal is on no sheet, not even "ALL".
    const auto* instrument = dynamic_cast<const TInstrument*>(deal.OwnerInstrument());
    const TGroup* group = instrument ? instrument->GetGroup() : nullptr;
    if (!group) return false;
    if (sheet == NoSheet || sheet == DealSheetAll) return true;
    const bool margin = instrument->Params.MarzhEnbd != 0;
    // The two tabs do not cover everything: without margin, a group with tplus_sec 1 appears on
    // neither, while with margin a group with tplus_sec 0 goes to "T+2".
    if (sheet == DealSheetT0) return !margin && group->tplus_sec == 0;
    if (sheet == DealSheetT2) return margin || group->tplus_sec == 2;
    return false;
}

bool PassesOwnerFilter(const TItem& item, int wndType, uint32_t ownerFilter) {
    if (ownerFilter == 0) return true;
    if (wndType == wtUsers) {
        // The pointer form of the cast turns an item that is no TUser into null, which the filter
        // refuses instead of throwing.
        const auto* user = dynamic_cast<const TUser*>(&item);
        return user && user->FirmId() == ownerFilter;
    }
    if (wndType == wtFirms) {
        const TItem* organ = item.Organ();
        return organ && organ->ObjID == ownerFilter;
    }
    return true;
}

// ---------------------------------------------------------------- numbers, dates, sorting

double TextToNumber(std::string_view text) {
    std::string bare;
    bare.reserve(text.size());
    // Removes digit grouping, so "1 234.5" is read as 1234.5 and not as 1. Just the plain space is
    // dropped, not tabs or other blanks.
    for (char c : text)
        if (c != ' ') bare += c;
    const double x = StrToD(bare);
    return std::isnan(x) ? 0.0 : x;
}

int64_t DateSortKey(std::string_view text) {
    auto number = [&](size_t at, size_t len, int& out) {
        if (at + len > text.size()) return false;
        out = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int d = 0, m = 0, y = 0;
    // The length test must come before text[2] and text[5] are read; number() checks its own
    // range.
    if (!number(0, 2, d) || text.size() < 10 || text[2] != '.' || !number(3, 2, m) || text[5] != '.' ||
        !number(6, 4, y))
        return 0;
    // The digits are packed from year down to second, so comparing keys compares moments:
    // "05.03.2024 14:07:09" becomes 20240305140709.
    int64_t key = ((int64_t(y) * 100 + m) * 100 + d) * 1000000;
    size_t at = 10;
    while (at < text.size() && text[at] == ' ') ++at;
    int hh = 0, mi = 0, ss = 0;
    // A missing or malformed time adds nothing, so the date alone sorts as midnight of that day.
    if (number(at, 2, hh) && at + 8 <= text.size() && text[at + 2] == ':' && number(at + 3, 2, mi) &&
        text[at + 5] == ':' && number(at + 6, 2, ss))
        key += (int64_t(hh) * 100 + mi) * 100 + ss;
    return key;
}

SortStyle SortStyleOfKind(int kind) {
    switch (kind) {
        case ColKindUnsigned:
        case ColKindSigned:
        case ColKindFixed: return SortStyle::Number;
        case ColKindDate: return SortStyle::Date;
        default: return SortStyle::Text;
    }
}

int CompareCellTexts(int kind, std::string_view a, std::string_view b) {
    switch (SortStyleOfKind(kind)) {
        case SortStyle::Number: {
            const double x = TextToNumber(a), y = TextToNumber(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case SortStyle::Date: {
            // An unreadable date has key 0 and therefore sorts before real dates, equal to other
            // unreadable ones.
            const int64_t x = DateSortKey(a), y = DateSortKey(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case SortStyle::Text: break;
    }
    // string_view compares as unsigned bytes, as the columns do.
    const int r = a.compare(b);
    // compare() promises just a sign, so the result is brought to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- count-down

std::string CountDownText(int minutes, int seconds) {
    char buffer[32];
    // The sign is written once and the parts without theirs: -1 and -5 give "-01:05". Testing the
    // seconds too matters when the minutes are 0.
    std::snprintf(buffer, sizeof buffer, "%s%02d:%02d", (minutes < 0 || seconds < 0) ? "-" : "", std::abs(minutes),
                  std::abs(seconds));
    return buffer;
}

namespace {

int ClampSeconds(double x) {
    // Only a NaN differs from itself; it is caught here because clamping would let it through to
    // the cast.
    if (!(x == x)) return 0;
    // Clamping comes before the cast, since converting a double outside the range of int is
    // undefined.
    return static_cast<int>(std::clamp(std::trunc(x), -1e9, 1e9));
}

// Hours lie above bit 16, minutes in the middle byte, seconds in the low one: 0x0A1E05 is
// 10:30:05, or 37805 seconds.
int SecondsOfDay(int32_t packed) { return (packed >> 16) * 3600 + ((packed >> 8) & 0xFF) * 60 + (packed & 0xFF); }

}  // namespace

std::string TimeOutText(double timeoutSeconds) {
    const int whole = ClampSeconds(timeoutSeconds);
    return CountDownText(ClampSeconds(timeoutSeconds / 60), whole % 60);
}

std::string CountDownOf(double timeoutSeconds, int32_t startPacked, int32_t serverTimePacked) {
    const int remaining = ClampSeconds(timeoutSeconds - (SecondsOfDay(serverTimePacked) - SecondsOfDay(startPacked)));
    // Division truncates toward zero, so both parts keep the sign once time has run out. With a
    // time-out of 300, 90 seconds elapsed give "03:30" and 310 give "-00:10".
    return CountDownText(remaining / 60, remaining % 60);
}

// ---------------------------------------------------------------- colours

uint32_t RowTextColor(uint32_t itemRowColor) { return itemRowColor == ClSilver ? ClGrey : itemRowColor; }

uint32_t InactiveRowColor(uint32_t k, bool windowActive, bool active, bool gradationOff) {
    if (windowActive || active) return k;
    switch (k) {
        // Black is the one entry that depends on gradationOff. As its tint is no longer black,
        // CurrentRowColors uses it directly as the background instead of choosing the normal
        // current-row colour.
        case 0x000000: return gradationOff ? 0xE2D5D3 : 0xFFEBDE;
        case 0x000080: return 0x5C5C8C;
        case 0x0000FF: return 0x8787FF;
        case 0x008000: return 0x5E9C5E;
        case 0x008080: return 0x5AA2A2;
        case 0x00FF00: return 0xACFFAC;
        case 0x00FFFF: return 0xACFCFC;
        case 0x800000: return 0xA05252;
        case 0x800080: return 0xA663A6;
        case 0x808000: return 0xAAAA7D;
        case 0x808080: return 0xB4B4B5;
        case 0x999999:
        case 0xC0C0C0: return 0xDCDCDC;
        case 0xFF0000: return 0xFC9090;
        case 0xFF00FF: return 0xFC8CFC;
        case 0xFFFF00: return 0xFFFFD2;
        default: return k;
    }
}

TCurrentRowColors CurrentRowColors(uint32_t k, bool gradationOff, bool emptyGrid) {
    TCurrentRowColors c;
    // The defaults of the struct stand: black on solid white.
    if (emptyGrid) return c;
    if (k == ClBlack)
        c.background = gradationOff ? ClHighlight : ClCurrentRow;
    else if (k == ClNone)
        c.background = ClWhite;
    else
        c.background = k;
    if (!gradationOff) {
        c.gradientEnd = ClWhite;
        // The row of a silver item is drawn grey, and so is its text when current.
        c.text = (k == ClSilver || k == ClGrey) ? ClGrey : ClBlack;
    } else {
        c.gradientEnd = ClNone;
        // Without a gradient the row is filled with its full colour, so the text turns white
        // unless the background itself is white.
        c.text = c.background == ClWhite ? ClBlack : ClWhite;
    }
    return c;
}

// ---------------------------------------------------------------- sections and sheets

std::string ColumnSectionName(const std::string& nick, int wndType, const std::string& ownerOrSheet) {
    return nick + std::to_string(wndType) + ownerOrSheet;
}

std::string NewSheetName(const std::vector<std::string>& sheets, const std::string& prefix) {
    // The loop ends because a sheet can block at most one candidate. With the sheets "List 3" and
    // "A" and the prefix "List", "List 3" is taken and "List 4" is returned.
    for (size_t k = 1;; ++k) {
        std::string candidate = prefix + " " + std::to_string(sheets.size() + k);
        const std::string lower = LowerText(candidate);
        if (std::none_of(sheets.begin(), sheets.end(), [&](const std::string& s) { return LowerText(s) == lower; }))
            return candidate;
    }
}

namespace {

// Returns a view into the caller's text, which must outlive it.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
               return low(x) == low(y);
           });
}

}  // namespace

// Returns the first fault in the order of the tests. The trimmed form is not handed back, so a
// caller that stores the name has to trim it as well.
SheetNameFault CheckSheetName(const std::string& name, const std::vector<std::string>& sheets) {
    const std::string_view n = Trimmed(name);
    if (n.empty()) return SheetNameFault::Empty;
    if (n == NoSheet) return SheetNameFault::Reserved;
    for (const char* reserved : {"Desktop", "Desktop_View", "Selected", "FavouriteSelect", "Tabs"})
        if (AsciiEqualNoCase(n, reserved)) return SheetNameFault::Reserved;
    // front() needs the empty test above. "[" and ";" are refused just at the start, so "a;b"
    // passes here.
    if (n.front() == '[' || n.front() == ';' || n.find_first_of("]=\r\n") != std::string_view::npos)
        return SheetNameFault::Unstorable;
    const std::string lower = LowerText(n);
    for (const std::string& sheet : sheets)
        if (LowerText(sheet) == lower) return SheetNameFault::Duplicate;
    return SheetNameFault::None;
}
