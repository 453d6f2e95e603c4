#pragma once
// The valuation group dialog without its widgets: a new valuation group of
// the exchange, or a group's parameters, sent as the staff typed them. The
// edits are the controls the valuation group's fields bind; the sector and
// the group are chosen from two lists, the groups being those of the chosen
// sector. OK needs a sector; every number is read strictly, and a discount
// above 100 % (which would value a pledge below nothing) is refused. An OK
// that changes nothing of a group sends nothing.
//
// The edited group is kept by number: letters read while the form is up may
// change it or take it away.
#include <cstdint>
#include <string>
#include <vector>

#include "market/AdminDialogs.h"

class TItem;

//! What the model needs of the form around it.
class IMpriceDlgView {
public:
    virtual ~IMpriceDlgView() = default;
    //! Fills a list box ("SListBox", "GListBox") with names and selects a
    //! row (-1 none).
    virtual void ShowList(const std::string& name, const std::vector<std::string>& rows, int selected) = 0;
    //! The row selected in a list box, -1 none.
    virtual int Selected(const std::string& name) const = 0;
    //! Shows the form modally: 1 OK, 2 Cancel.
    virtual int Exec() = 0;
    //! Focuses a control by its name.
    virtual void Focus(const std::string& name) = 0;
};

class TMpriceDlgModel {
public:
    //! Over the controls of a binding made elsewhere (every pointer set);
    //! they must outlive the model.
    TMpriceDlgModel(IMpriceDlgView& view, const TMpriceDlgBinding& binding);
    TMpriceDlgModel(const TMpriceDlgModel&) = delete;
    TMpriceDlgModel& operator=(const TMpriceDlgModel&) = delete;

    //! What the valuation group's fields bind.
    const TMpriceDlgBinding& Binding() const { return b_; }

    //! Runs the dialog for a valuation group, or (none) for a new one, which
    //! starts from what the controls showed last: 1 after OK (a request
    //! sent when there was something to send), 2 cancelled or the group gone
    //! meanwhile.
    int ShowModal(TItem* group);
    //! Another sector chosen: its groups listed, the chosen group kept
    //! selected when it is one of them.
    void SectorChosen(int row);

    //! The numbers of the sectors and of the groups listed, row by row.
    const std::vector<std::uint32_t>& Sectors() const { return sectors_; }
    const std::vector<std::uint32_t>& Groups() const { return groups_; }

private:
    void FillSectors();
    void FillGroups();
    //! The edits read strictly and written back plain; false (told, the
    //! edit focused) at the first that is refused.
    bool TakeNumbers();

    IMpriceDlgView& view_;
    TMpriceDlgBinding b_;
    std::vector<std::uint32_t> sectors_, groups_;
};
