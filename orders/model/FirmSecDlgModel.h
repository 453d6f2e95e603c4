#pragma once
// The firm-and-sector picker without its widgets: two single-selection
// lists, every firm and every sector in their lists' order, the given ones
// preselected; OK needs a row of each. The direct quotes command asks it
// when it knows the firm or the sector but not both; the report launchers
// will ask it too.
//
// The rows keep the items by number: the picker's modal loop may see a
// firm or a sector go. One chosen at OK that has gone meanwhile is told
// and the lists are filled again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/PickList.h"
#include "core/UserKind.h"

//! What the model needs of the form around it.
class IFirmSecDlgView {
public:
    virtual ~IFirmSecDlgView() = default;
    //! Shows the form modally over the model's lists and answers the modal
    //! result (1 OK, 2 Cancel, Escape and the close box); the rows the user
    //! selected are in the lists when it returns.
    virtual int Exec() = 0;
    //! Makes a list box ("FListBox", "SListBox") the active control.
    virtual void Focus(const std::string& name) = 0;
};

class TFirmSecDlgModel {
public:
    //! One list box: the items' numbers and names row by row, and the
    //! selected row (-1 none).
    using TPickList = ::TPickList;

    void SetView(IFirmSecDlgView* view) { view_ = view; }

    //! The picker with a firm and a sector preselected (0: none, and one
    //! not in its list selects no row); 1 when the user chose both and
    //! pressed OK (then Firm and Sector are the chosen ones), else the
    //! modal result (2 as well when there is nothing to choose from).
    int ShowModal(std::uint32_t firm, std::uint32_t sector);
    //! The chosen firm and sector of the last OK; they stay to the next.
    std::uint32_t Firm() const { return firm_; }
    std::uint32_t Sector() const { return sector_; }

    TPickList& Firms() { return firms_; }
    TPickList& Sectors() { return sectors_; }
    const TPickList& Firms() const { return firms_; }
    const TPickList& Sectors() const { return sectors_; }
    //! The item of a list's selected row; raises Exception "No selected
    //! items in TFirmSecDlg::Item()" when no row is selected.
    static std::uint32_t Item(const TPickList& list);

private:
    void Fill(std::uint32_t firm, std::uint32_t sector);

    IFirmSecDlgView* view_ = nullptr;
    TPickList firms_, sectors_;
    std::uint32_t firm_ = 0, sector_ = 0;
};

//! The firm and the sector whose direct quotations the main window's
//! command opens.
struct TFirmAndSector {
    std::uint32_t firm = 0;
    std::uint32_t sector = 0;
};

//! What the direct quotes command knows when it runs.
struct TDirQuotCmdFacts {
    //! The logged-in user's kind.
    TUserType userKind = utNone;
    //! The command came from the direct quotes dialog (a direct quotation's
    //! Add or Properties), not from the menu.
    bool fromDirQuotDlg = false;
    //! The firm of the active grid window's current item, 0 none.
    std::uint32_t childFirm = 0;
    //! The firm of the user's own user item when it is a trader's item, 0
    //! when it is not (none arrived, another kind, no firm).
    std::uint32_t ownFirm = 0;
    //! The main window's current sector, 0 none.
    std::uint32_t sector = 0;
};

//! The firm of the logged-in user's own item (found by the login nick)
//! when that item is a trader's, 0 otherwise.
std::uint32_t OwnTraderFirm();

//! The direct quotes command's firm and sector: root and operators take the
//! active window's firm when the direct quotes dialog sent the command, a
//! trader the own firm (without one nothing opens), other users nothing.
//! A missing firm or sector is asked of the picker with what is known;
//! unless it ends with OK giving both, nothing opens (none).
std::optional<TFirmAndSector> DirQuotFirmAndSector(const TDirQuotCmdFacts& facts, TFirmSecDlgModel& picker);
