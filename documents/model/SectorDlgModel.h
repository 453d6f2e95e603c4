#pragma once
// The sector picker of the report launchers without its widget: every
// sector in its list's order, the given one preselected; OK needs a row.
// A sector chosen at OK that has gone meanwhile is told and the list is
// filled again.
#include <cstdint>
#include <string>

#include "core/PickList.h"

//! What the model needs of the form around it.
class ISectorDlgView {
public:
    virtual ~ISectorDlgView() = default;
    //! Shows the form modally over the model's list and answers the modal
    //! result (1 OK, 2 Cancel); the row the user selected is in the list
    //! when it returns.
    virtual int Exec() = 0;
    //! Makes the list box the active control.
    virtual void FocusList() = 0;
};

class TSectorDlgModel {
public:
    void SetView(ISectorDlgView* view) { view_ = view; }

    //! The picker with a sector preselected (0 none); 1 when the user chose
    //! one and pressed OK (then Chosen is that sector), else the modal
    //! result (2 as well when there is no sector).
    int ShowModal(std::uint32_t sector);
    //! The sector of the last OK, or the one given to the picker that is
    //! showing; it stays to the next use.
    std::uint32_t Chosen() const { return chosen_; }

    TPickList& Sectors() { return sectors_; }
    const TPickList& Sectors() const { return sectors_; }
    //! The sector of the selected row; raises Exception "No selected items
    //! in TSectorDlg::Sector()" when no row is selected.
    std::uint32_t Sector() const;

private:
    ISectorDlgView* view_ = nullptr;
    TPickList sectors_;
    std::uint32_t chosen_ = 0;
};
