#include "grids/DealSheetIndex.h"

#include "core/ItemGroup.h"
#include "core/WndInfo.h"
#include "grids/GridRules.h"
#include "market/InstrOwner.h"

void TDealSheetIndex::Ensure(const TWndInfo& list, std::string_view sheet) {
    if (ready_ && sheet == sheet_ && listCount_ == list.Count() && treeVersion_ == TInstrOwner::TreeVersion() &&
        termsVersion_ == TInstrOwner::TermsVersion())
        return;
    deals_.Clear();
    sheet_ = sheet;
    listCount_ = list.Count();
    treeVersion_ = TInstrOwner::TreeVersion();
    termsVersion_ = TInstrOwner::TermsVersion();
    // The deals of one group share their instrument, and so their tab: the
    // answer is asked once for each run of a group.
    const TItemGroup* lastGroup = nullptr;
    bool lastOn = false;
    for (TItem* deal : list.Items()) {
        if (deal->Group() != lastGroup || !lastGroup) {
            lastGroup = deal->Group();
            lastOn = DealOnSheet(*deal, sheet_);
        }
        if (lastOn) deals_.Insert(deals_.size(), deal);
    }
    ready_ = true;
}

void TDealSheetIndex::Invalidate() {
    deals_.Clear();
    ready_ = false;
}

void TDealSheetIndex::Added(const TWndInfo& list, TItem* deal) {
    if (!ready_) return;
    // Deals that went without a word (a group's, freed at once) leave the
    // list shorter than the notices say: the index may name freed deals.
    if (++listCount_ != list.Count()) {
        Invalidate();
        return;
    }
    if (!DealOnSheet(*deal, sheet_) || deals_.Contains(deal)) return;
    const long at = list.IndexOf(deal);
    if (at < 0) return;
    // It goes after the nearest deal of the tab before it in the list: most
    // often the one right before it, a deal of the same instrument.
    for (long before = at - 1; before >= 0 && at - before <= kNearSteps; --before) {
        const long place = deals_.IndexOf(list.Item(int(before)));
        if (place >= 0) {
            deals_.Insert(std::size_t(place) + 1, deal);
            return;
        }
    }
    // None near: the first deal of the tab that stands after it (the first
    // of all when the walk back reached the list's start).
    std::size_t low = 0, high = at > kNearSteps ? deals_.size() : 0;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (list.IndexOf(deals_[middle]) < at)
            low = middle + 1;
        else
            high = middle;
    }
    deals_.Insert(low, deal);
}

void TDealSheetIndex::Removed(const TItem* deal) {
    if (!ready_) return;
    --listCount_;
    deals_.Erase(deal);
}
