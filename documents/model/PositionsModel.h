#pragma once
// The positions window without its widgets: the entries of a positions file
// matched with the trade accounts, position accounts and instruments the
// terminal holds, one row each, beside the account's current incoming
// value; the checks of the client sums; the requests that send the rows,
// decreases before increases; and the refresh of a row when its account
// comes back from the server.
//
// Rows keep the window type and number of the account they stand for and
// look it up again on use: letters are handled between two steps of a read
// or a load, and an account may go meanwhile. The new value of a position
// account is kept here by the account's number, so that every row of one
// account shows the same, latest value of the file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ProtocolServices.h"
#include "documents/model/PositionsFile.h"

class TItem;
class TInstrument;
class TPosAcc;
class TSessionContext;
class TTrdAcc;

namespace positions {

struct TRow {
    //! 'N' a position to create (the object is the trade account), 'D' a
    //! position account whose new value differs, 'L' one whose value stays.
    char status = 0;
    int wndType = 0;
    std::uint32_t objId = 0;
    //! The entry's trade account and Name as the file gives them.
    std::string code, name;
    //! The texts shown: trade account, instrument or money, current and new.
    std::string account, instrument, current, next;
    //! A position to create: its new value as the file gives it; `next`
    //! shows it in cents, the request carries every decimal.
    double value = 0;
};

//! What a check of the client sums found.
enum class TCheck { Passed, Stock, Futures };

//! Where a load stands: the pass (1 decreases, 2 increases), the next row
//! to look at and the count of rows handed on since the last progress text.
struct TLoadCursor {
    int pass = 1;
    int next = 0;
    int handled = 0;
};

class TPositionsModel {
public:
    //! The rows of a file for the position accounts of a session, sent
    //! through its protocol and its position account dialog.
    explicit TPositionsModel(TSessionContext& context) : context_(context) {}

    //! No rows; the accounts and instruments are matched anew for the next
    //! file.
    void Clear();
    //! Adds the row of an entry; the log line for one that matches no
    //! account of the instrument's market kind, none otherwise. Raises
    //! Exception "NULL pInfo in TfXMLPos::GetAcc()" without an instrument
    //! list.
    std::optional<std::string> AddEntry(const TEntry& entry);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const TRow& Row(int i) const { return rows_.at(static_cast<std::size_t>(i)); }
    bool CanLoad() const { return !rows_.empty(); }

    //! The sums of the client money rows against the own accounts' client
    //! money: Passed, or the first check that failed. Raises Exception
    //! "Wrong this in TItemGroup::GetCount()" without the trade accounts.
    TCheck CheckSums() const;
    //! The message of a failed check.
    static std::string CheckMessage(TCheck check);

    //! The next row a load hands on, moving the cursor past it; none when
    //! both passes are over. A row is handed on in the first pass when its
    //! current value exceeds the new one by more than 0.001, in the second
    //! when the new value exceeds the current one.
    std::optional<int> NextLoadRow(TLoadCursor& cursor) const;
    //! After a row was handed on: the progress text every eleventh row,
    //! none in between ("обработано 11 счетов из 26").
    std::optional<std::string> Progress(TLoadCursor& cursor, int row) const;

    //! Sends the request of a row: the change of the position account's
    //! incoming position, or the create of the new position. Nothing for a
    //! row without its account, of status 'L', or whose account already
    //! holds the value (its change would be empty). `answered` is told the server's code (0 done) when
    //! the answer has been handled, none when the request was dropped
    //! unanswered; it is not called when nothing was sent. True when sent.
    bool SendRow(int row, TRequestOutcome answered);

    //! The position account dialog for a row, its answer (1 after OK); the
    //! new value column then shows the initial position the dialog sent.
    //! 0 for a row without its account.
    int EditRow(int row);

    //! A position account was created or changed: the rows that stand for
    //! it, and the rows of the position to create that it now is, show it.
    //! The rows that changed, found without walking the file's rows.
    std::vector<int> UpdateAccount(const TPosAcc& position);

private:
    struct TFound {
        int wndType = 0;
        std::uint32_t objId = 0;
    };
    std::optional<TFound> GetAcc(const std::string& code, const std::string& name);
    const TTrdAcc* TradeAccountOf(const TRow& row) const;
    void Fill(TRow& row, const TPosAcc& position) const;
    //! Current and new value of a row whose account is still there.
    std::optional<std::pair<double, double>> Values(const TRow& row) const;
    //! The trade accounts by code (the last of the list), made on the first
    //! entry of a file, and again at each entry while none was found.
    void MakeMaps();
    //! The last instrument of the list with that code, none without one.
    static const TInstrument* LastInstrument(const std::string& code);

    TSessionContext& context_;
    std::vector<TRow> rows_;
    // The rows by what they stand for: a position account's by its number,
    // a position to create by its trade account and instrument code.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> positionRows_;
    std::map<std::pair<std::uint32_t, std::string>, std::vector<std::size_t>> newRows_;
    std::unordered_map<std::uint32_t, double> newIncoming_;
    std::unordered_map<std::string, std::uint32_t> accounts_;
};

}  // namespace positions
