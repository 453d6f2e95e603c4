#pragma once
// The text of one cell of a grid window: the item's column of the code as
// it stands, with the window types' own presentations (position accounts,
// the single limit of trade accounts, the count-down of market-maker
// quotes, the partner firm of futures deals), the account columns that
// exchange staff see masked, the pictures of the net change. The screen and
// the file export read cells through these functions alone, so the export
// never shows what the screen hides. Plain C++.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class TItem;

//! What the cells read of items whose classes live elsewhere; the main
//! window answers for the items it knows, tests fake it. None: the column's
//! own text is shown.
struct TPosAccFacts {
    //! The account's instrument code (KZT, KZT_CLNT, KZT_ISMT, KZT_CLNTISMT
    //! or a security's external code).
    std::string instrCode;
    //! The four money flags, one per money code in that order.
    std::array<bool, 4> money{};
    //! The instrument's divisor is 1 000 000: six decimals.
    bool divMillion = false;
    //! The current-position addend (code 64).
    double addend = 0;
    //! The account's own value of a column code, none when it has none
    //! (the column's text is read then).
    std::function<std::optional<double>(int code)> own;
    bool IsMoney() const { return money[0] || money[1] || money[2] || money[3]; }
};

struct TTrdAccFacts {
    bool requiresConfirmation = false;
    bool showsPositions = false;
    double collateral = 0;
    double initialMargin = 0;
};

struct TMMQuoteFacts {
    bool countDownRunning = false;
    int32_t startTime = 0;  //!< packed time of day
    double timeOut = 0;     //!< seconds
};

class IGridFacts {
public:
    virtual ~IGridFacts() = default;
    //! A position account (window type 8).
    virtual std::optional<TPosAccFacts> PosAccount(const TItem& item) const = 0;
    //! A trade account (window type 7).
    virtual std::optional<TTrdAccFacts> TrdAccount(const TItem& item) const = 0;
    //! A market-maker quote (window type 29) whose time-out counts down;
    //! none: the cell keeps its text.
    virtual std::optional<TMMQuoteFacts> MMQuote(const TItem& item) const = 0;
};

//! What a cell's text depends on besides the item.
struct TCellContext {
    int wndType = 0;
    //! The logged-in user's kind.
    int userKind = 0;
    //! "Показать все торговые счета" was chosen.
    bool allTradeAccountsShown = false;
    //! The server's time of day (packed).
    int32_t serverTime = 0;
    const IGridFacts* facts = nullptr;
    //! The short names of the instruments of an external code, joined with
    //! " / " in the instruments' order (position accounts, code 9).
    std::function<std::string(const std::string& extCode)> instrumentNames;
    //! Some instrument of an external code has the divisor one million
    //! (position accounts: six decimals); none: the facts tell.
    std::function<bool(const std::string& extCode)> instrumentDivMillion;
};

//! The texts of the money codes of position accounts.
extern const char* const MoneyCodes[4];   // "KZT", "KZT_CLNT", "KZT_ISMT", "KZT_CLNTISMT"
extern const char* const MoneyTexts[4];   // "KZT(счет ЦД)", ...

//! Where the cell is wanted: on the screen, or in the spreadsheet export
//! (which shows no count-down).
enum class CellUse { Screen, Export };

//! What a masked cell shows.
inline constexpr const char* MaskedCellText = "-";
//! True when the cell is one of the account columns that root and operator
//! users see as "-" until the item's account data is shown.
bool CellMasked(const TCellContext& ctx, const TItem& item, int code);
//! The cell's text; "-" for a column the item lacks ("ZARQ" for the partner
//! firm of a futures deal). Never throws.
std::string CellText(const TCellContext& ctx, const TItem& item, int code, CellUse use = CellUse::Screen);
//! A field of the text export: the column's plain text, "" when the item
//! lacks it, also where the screen masks it; tabs and line breaks become
//! blanks.
std::string ExportFieldText(const TItem& item, int code);
//! The cell's alignment (ColAlign*): the column's own, centred without one.
int CellAlign(const TItem& item, int code);
//! The net change's picture (code 229): 0 rise, 1 fall, 2 no change,
//! 3 empty; -1 for other codes and missing columns.
int CellPicture(const TItem& item, int code);
