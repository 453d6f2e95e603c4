#pragma once
// The deals on one tab of the deals window over every deal, in the list's
// own order: the window's page is a stretch of it and the tab's count its
// size, so a fill costs the page, not the day's deals.
//
// The window keeps it up with its notices: a deal that joins the list takes
// its place after the nearest deal of the tab before it there (a deal of the
// same instrument, as a rule), or by a binary search over the positions the
// list gives when none is near; one that leaves is taken out. It is made
// anew, in one walk of the list, when it is first asked, when the tab
// changed, when the window missed notices (held back while a full update
// ran), when the list holds another count of deals than the notices tell (a
// group's deals freed at once), and when what decides a deal's tab may have
// changed: the instruments' tree (TInstrOwner::TreeVersion), an
// instrument's margin trading or a group's settlement days
// (TInstrOwner::TermsVersion).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/ItemList.h"

class TItem;
class TWndInfo;

class TDealSheetIndex {
public:
    //! The index for `sheet` over `list`, made anew when it is not up to date.
    void Ensure(const TWndInfo& list, std::string_view sheet);
    //! Forgets everything: the next Ensure walks the list. Touches no item.
    void Invalidate();
    //! A deal that has just joined the list (nothing while not made). Every
    //! deal of the list is told, on the tab or not.
    void Added(const TWndInfo& list, TItem* deal);
    //! A deal about to leave the list, one at a time (nothing while not made).
    void Removed(const TItem* deal);

    int Count() const { return static_cast<int>(deals_.size()); }
    //! The k-th deal of the tab, from 0; k below Count().
    TItem* At(int k) const { return deals_[static_cast<std::size_t>(k)]; }

private:
    //! How far back a new deal looks for a deal of the tab before it.
    static constexpr long kNearSteps = 64;

    TItemList<> deals_;
    std::string sheet_;
    //! The list's count of deals as the notices tell it.
    int listCount_ = 0;
    std::uint64_t treeVersion_ = 0;
    std::uint64_t termsVersion_ = 0;
    bool ready_ = false;
};
