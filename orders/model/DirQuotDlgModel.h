#pragma once
// The direct quotes dialog without its widgets: one firm's indicative
// direct quotations for every instrument of one sector, one grid row per
// instrument (buy price and quantity, sell price and quantity, note), and
// the requests that make the server's quotations what the grid says.
//
// The rows keep the instrument and the firm's quotation by number: the
// waiting form of every request runs a nested loop in which either may go.
// A quotation gone before its request is taken as none (the row creates
// anew); an instrument gone leaves its row out. At OK, an instrument of the
// grid gone is said (the rows are made again, the typed ones kept) and so is
// the firm gone (the dialog ends): nothing goes out for an object that is
// no more.
//
// What changed is decided before anything goes out; then each changed row's
// request goes out (inactive). With every instrument of the sector closed
// the user is told to quote again when trading opens. With trading open
// the user is asked when no trading instrument's row changed (Cancel takes
// back nothing already sent), and then every row is renewed: the firm's
// quotation the row has then (the one the changes made for a new row too)
// withdrawn and made again, active, so that no inactive twin stays behind.
// A quotation withdrawn already is not withdrawn twice: each request finds
// its quotation again first.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "market/OrderDialogs.h"
#include "orders/model/OrderEntry.h"

class TFirmDirQuot;

//! What the model needs of the form around it.
class IDirQuotDlgView {
public:
    virtual ~IDirQuotDlgView() = default;
    //! Shows the form modally with the grid and state applied; answers the
    //! modal result (1 OK, 2 Cancel, Escape and the close box). What the
    //! user typed is in the model's grid when it returns.
    virtual int Exec() = 0;
    //! Makes a cell the grid's current one.
    virtual void SelectCell(int row, int column) = 0;
};

class TDirQuotDlgModel {
public:
    //! The grid's columns.
    enum Column { colInstrument, colBuyPrice, colBuyQty, colSellPrice, colSellQty, colNote, colCount };
    using Row = std::array<std::string, colCount>;

    //! Every control the model reads (the hidden edits one grid row is read
    //! into, the two check boxes) is one the quotation's fields bind to; the
    //! model sets the firm variable itself.
    TDirQuotDlgModel(const TDirQuotDlgBinding& controls, IOrderEntryHost& host, TEntryBusy& busy);
    TDirQuotDlgModel(const TDirQuotDlgModel&) = delete;
    TDirQuotDlgModel& operator=(const TDirQuotDlgModel&) = delete;

    void SetView(IDirQuotDlgView* view) { view_ = view; }
    //! What the direct quotation's field list binds to.
    const TDirQuotDlgBinding& Binding() const { return c_; }
    TFormState& State() { return state_; }
    const TFormState& State() const { return state_; }

    //! The dialog for a firm and a sector, until it is applied or left.
    //! A nested call does nothing.
    void ShowFirm(std::uint32_t firmId, std::uint32_t sectorId);
    bool Running() const { return running_; }

    //! The grid: row 0 the headings, then one row per instrument (at least
    //! one row, empty, when the sector has none). The form writes what the
    //! user types into it.
    std::vector<Row>& Grid() { return grid_; }
    const std::vector<Row>& Grid() const { return grid_; }

    //! The rows of the firm and sector, and the grid from them.
    void FillLists();
    void FillGrid();
    //! The checks and the requests: true when done (the dialog closes),
    //! false when it shows again.
    bool ApplyGrid();
    //! The rows made again for the instruments there now, each keeping
    //! the cells typed on it, and the saving box as it was.
    void Relist();

private:
    struct Line {
        std::uint32_t instrumentId = 0;
        std::uint32_t quoteId = 0;  //!< the firm's quotation; 0 none
    };
    //! The numbers of a row, read strictly.
    struct Values {
        double buyPrice = 0, sellPrice = 0;
        std::uint32_t buyQty = 0, sellQty = 0;
        std::string note;
        bool Empty() const { return buyPrice == 0 && sellPrice == 0 && buyQty == 0 && sellQty == 0 && note.empty(); }
    };
    //! The first failing check of a row's cells, with the cell to select.
    std::optional<TCheckFailure> CheckRow(std::size_t row, Values& values, int& column) const;
    void ToControls(const Values& values);
    //! What a row asks of its quotation.
    enum class Act { None, Delete, Create, Change };
    struct Plan {
        std::vector<Act> acts;        //!< one per line
        bool tradingChanged = false;  //!< a change where trading runs
        bool someOpen = false;        //!< trading not closed everywhere
    };
    //! Every row's cells read into `values`; false when a cell or the
    //! connection fails (said, the cell selected).
    bool ReadGrid(std::vector<Values>& values);
    static Act ActOf(const Values& values, const TFirmDirQuot* quote, bool save);
    Plan PlanOf(const std::vector<Values>& values) const;
    //! Each changed row's request (delete, create or change), inactive.
    void SendChanges(const std::vector<Values>& values, const Plan& plan);
    //! Every row withdrawn and sent again, active.
    void RenewActive(const std::vector<Values>& values);
    //! The requests; false when nothing could be sent (said).
    bool Delete(std::uint32_t instrumentId, std::uint32_t quoteId);
    bool Change(std::uint32_t instrumentId, std::uint32_t quoteId);
    bool Create(std::uint32_t instrumentId);

    TDirQuotDlgBinding c_;
    IOrderEntryHost& host_;
    TEntryBusy& busy_;
    IDirQuotDlgView* view_ = nullptr;
    TFormState state_;
    std::int32_t firmId_ = 0;
    std::uint32_t sectorId_ = 0;
    std::vector<Line> lines_;
    std::vector<Row> grid_;
    bool running_ = false;
};
