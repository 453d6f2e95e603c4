/*
 * Builds, looks up and tears down a session's top-level groups, and answers date questions from
 * the calendar group among them. The registry's own lookups scan the list by group id and yield
 * null or a fallback when the group is absent. A group is remade by taking the old one off the
 * list, destroying it and appending its successor, so positions shift and an index must not be
 * kept across that. The date methods share one sorted day list, rebuilt when the calendar group or
 * its change count differs.
 */
#include "core/RootGroups.h"

#include <algorithm>
#include <chrono>

#include "core/Column.h"
#include "core/Exceptions.h"
#include "core/GroupRefresh.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/MainServices.h"
#include "core/Session.h"
#include "platform/CodePage.h"

namespace {

// Upper case of the letters Windows-1251 has, Cyrillic included.
std::string AnsiUpperCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = NextCodePoint(text, pos);
        // The distance to the capital depends on the block: U+0436 drops by 0x20 to U+0416, but
        // U+0451 by 0x50 to U+0401. Other characters pass unchanged.
        if (c >= U'a' && c <= U'z') c -= 0x20;
        else if (c >= 0x430 && c <= 0x44F) c -= 0x20;  // а..я
        else if (c >= 0x450 && c <= 0x45F) c -= 0x50;  // ѐ..џ, ё among them
        else if (c == 0x491) c = 0x490;                 // ґ
        AppendUtf8(out, c);
    }
    return out;
}

// A missing column reads as empty text, so callers cannot tell it from an empty one.
std::string ColumnText(const TItem* item, int code) {
    const TColumn1* column = item->FindCol(code);
    return column ? column->Text() : std::string();
}

using namespace std::chrono;

// Year, month and day run from high bits to low, so packed dates compare in calendar order: 15
// March 2024 is 0x07E8030F, below 0x07E80401 for 1 April.
int32_t PackedOf(sys_days at) {
    const year_month_day ymd(at);
    return static_cast<int32_t>(int(ymd.year()) << 16 | static_cast<int>(unsigned(ymd.month())) << 8 |
                                static_cast<int>(unsigned(ymd.day())));
}

bool Weekend(sys_days at) {
    const weekday w(at);
    return w == Saturday || w == Sunday;
}

bool Valid(int32_t packed) {
    return year_month_day(year(packed >> 16), month(static_cast<unsigned>((packed >> 8) & 0xFF)),
                          day(static_cast<unsigned>(packed & 0xFF)))
        .ok();
}

// The calendar day of a packed date; one that is no calendar date fails as
// the date conversion does.
sys_days DaysOf(int32_t packed) {
    const int y = packed >> 16;
    // The calendar type accepts years such as 0, hence the separate range check. Validity is
    // tested before the conversion, since sys_days would silently turn 31 April into 1 May.
    if (y < 1 || y > 9999 || !Valid(packed)) throw Exception("Invalid argument to date encode");
    return sys_days(year_month_day(year(y), month(static_cast<unsigned>((packed >> 8) & 0xFF)),
                                   day(static_cast<unsigned>(packed & 0xFF))));
}

}  // namespace

const std::vector<TRootGroups::Standard>& TRootGroups::StandardGroups() {
    // Row order is creation order; Clear walks the list backwards.
    static const std::vector<Standard> table = {
        {19, 7},  {21, 6},  {20, 35}, {3, 11},  {4, 10},  {5, 9},   {6, 17},  {8, 5},   {2, 1},   {7, 18},  {9, 20},
        {11, 24}, {12, 26}, {10, 23}, {22, 25}, {13, 27}, {14, 28}, {15, 29}, {16, 31}, {17, 32}, {23, 33},
    };
    return table;
}

TRootGroups::TRootGroups(const TSessionState& state, TGroupRefresh* refresh) : state_(state), refresh_(refresh) {}

TRootGroups::~TRootGroups() { Clear(); }

int TRootGroups::IndexOf(uint32_t gid) const {
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i]->GID == gid) return static_cast<int>(i);
    return -1;
}

TItemGroup* TRootGroups::Root(uint32_t gid) const {
    const int i = IndexOf(gid);
    return i < 0 ? nullptr : groups_[static_cast<size_t>(i)].get();
}

void TRootGroups::AddGroup(uint32_t gid, int wndType) {
    // A repeated id is ignored: the existing group keeps its window type and items.
    if (IndexOf(gid) >= 0) return;
    // Entered before its first refresh is asked for, so that the registry
    // answers for it while the request goes out.
    groups_.push_back(nullptr);
    try {
        groups_.back() = std::make_unique<TItemGroup>(gid, wndType, nullptr);
    } catch (...) {
        // The reserved slot is removed when construction throws, since IndexOf dereferences the
        // entries it scans.
        groups_.pop_back();
        throw;
    }
}

void TRootGroups::CreateStandard() {
    for (const Standard& row : StandardGroups()) AddGroup(row.gid, row.wndType);
}

void TRootGroups::Clear() {
    if (groups_.empty()) return;
    if (refresh_) refresh_->Idle();
    // The market of the context the root groups were built in.
    const TItemGroup* first = groups_.front().get();
    // Made while the first group still exists, because the context is read from it, and kept until
    // the function returns, so that it spans the destruction of the groups.
    const TMarketTeardown teardown = first ? TMarketTeardown(first->Context()) : TMarketTeardown();
    while (!groups_.empty()) {
        // Off the list before it is destroyed, so a lookup made meanwhile no longer finds it.
        std::unique_ptr<TItemGroup> group = std::move(groups_.back());
        groups_.pop_back();
        group.reset();
    }
    // A later calendar group could get the same address and an equal change count, and the old
    // days would then pass for current.
    daysGroup_ = nullptr;
    days_.clear();
}

void TRootGroups::Recreate(uint32_t gid, int wndType) {
    if (const int i = IndexOf(gid); i >= 0) {
        std::unique_ptr<TItemGroup> old = std::move(groups_[static_cast<size_t>(i)]);
        // The move left a null slot, which has to go before the old group's destructor runs and
        // before AddGroup scans the list.
        groups_.erase(groups_.begin() + i);
        old.reset();
    }
    MainServices().SetChildrenRow(wndType, 0);
    AddGroup(gid, wndType);
}

void TRootGroups::ResetGrafGroup() { Recreate(gidGraf, 31); }
void TRootGroups::ResetGrafHistGroup() { Recreate(gidGrafHist, 32); }

void TRootGroups::RebuildValuationTable(const std::function<void(TItemGroup&)>& fill) {
    if (refresh_ && refresh_->FirstUpdatePending()) return;
    const int i = IndexOf(gidValuation);
    if (i < 0) return;
    {
        // The inner scope ends the old table's life before the windows' rows are reset and the
        // same id is added again.
        std::unique_ptr<TItemGroup> old = std::move(groups_[static_cast<size_t>(i)]);
        groups_.erase(groups_.begin() + i);
    }
    // The windows stay open: the old rows have left them, the new ones join
    // them as the table is filled, and each starts again at its first row.
    MainServices().SetChildrenRow(wtValuation, 0);
    AddGroup(gidValuation, wtValuation);
    if (TItemGroup* table = Root(gidValuation)) fill(*table);
}

TItem* TRootGroups::FindOrgan(uint32_t objId) const {
    TItemGroup* group = Root(gidOrgans);
    return group ? group->FindById(objId) : nullptr;
}

TItem* TRootGroups::FindFirm(uint32_t objId) const {
    TItemGroup* group = Root(gidFirms);
    return group ? group->FindById(objId) : nullptr;
}

TItem* TRootGroups::FindMarket(uint32_t objId) const {
    TItemGroup* group = Root(gidMarkets);
    return group ? group->FindById(objId) : nullptr;
}

TItem* TRootGroups::FindUserByNick(const std::string& nick) const {
    TItemGroup* group = Root(gidUsers);
    if (!group) return nullptr;
    for (TItem* item : group->Items())
        if (item && item->WndType() == wtUsers && ColumnText(item, 3) == nick) return item;
    return nullptr;
}

TItem* TRootGroups::FindMarketByCode(const std::string& code) const {
    TItemGroup* group = Root(gidMarkets);
    if (!group) return nullptr;
    const std::string wanted = AnsiUpperCase(code);
    for (TItem* item : group->Items())
        if (item && item->WndType() == wtMarkets && AnsiUpperCase(ColumnText(item, 4)) == wanted) return item;
    return nullptr;
}

const std::vector<TCalendarDay>& TRootGroups::CalendarDays() const {
    const TItemGroup* group = Root(gidCalendar);
    // Callers get a reference to the shared cache, which a later call may rewrite.
    if (group == daysGroup_ && group && group->Changes() == daysChanges_) return days_;
    days_.clear();
    daysGroup_ = group;
    if (!group) return days_;
    daysChanges_ = group->Changes();
    // The cast skips null entries and items that are not calendar days; invalid dates are dropped
    // as well.
    for (const TItem* item : group->Items())
        if (const auto* day = dynamic_cast<const ICalendarDay*>(item))
            if (Valid(day->CalendarDate())) days_.push_back({day->CalendarDate(), day->NonWorking()});
    // The binary search in CalendarWorkingDayAfter and the last-day lookup rely on this order.
    std::stable_sort(days_.begin(), days_.end(),
                     [](const TCalendarDay& a, const TCalendarDay& b) { return a.date < b.date; });
    return days_;
}

int32_t CalendarWorkingDayAfter(const std::vector<TCalendarDay>& calendar, int32_t date, int n) {
    if (n <= 0) return date;
    // The days are in date order: the count starts at the date's entry,
    // found by a search, since every yield asks for its settlement date.
    auto it = std::lower_bound(calendar.begin(), calendar.end(), date,
                               [](const TCalendarDay& day, int32_t wanted) { return day.date < wanted; });
    if (it == calendar.end() || it->date != date) return date;
    int counter = 0;
    // From a Friday before a non-working weekend, n = 2 counts Monday as 1 and returns Tuesday.
    for (++it; it != calendar.end(); ++it) {
        if (!it->nonWorking && ++counter == n) return it->date;
        if (it->date == date) counter = 0;
    }
    return date;
}

int32_t TRootGroups::WorkingDayAfter(int32_t date, int n) const { return CalendarWorkingDayAfter(CalendarDays(), date, n); }

std::optional<int32_t> TRootGroups::LastCalendarDay() const {
    const std::vector<TCalendarDay>& calendar = CalendarDays();
    if (calendar.empty()) return std::nullopt;
    return calendar.back().date;
}

void TRootGroups::NextWorkingDate(int n, int& y, int& m, int& d) const {
    // A trading date that is no calendar date fails the date conversion,
    // and the caller receives the error.
    const sys_days start = DaysOf(state_.TradeDate) + days{n};
    // Here n is in plain calendar days, unlike in WorkingDayAfter; only the day it lands on is
    // moved to a working one.
    const int32_t candidate = PackedOf(start);
    const std::vector<TCalendarDay>& calendar = CalendarDays();
    auto it = std::find_if(calendar.begin(), calendar.end(), [&](const TCalendarDay& day) { return day.date == candidate; });
    // When the calendar lacks the candidate, the first search ends at end() and this one has an
    // empty range, so later calendar days are not considered.
    it = std::find_if(it, calendar.end(), [](const TCalendarDay& day) { return !day.nonWorking; });
    int32_t result = 0;
    if (it != calendar.end()) {
        result = it->date;
    } else {
        // Also reached when no working day follows the candidate in the calendar. Saturday moves
        // by two days, Sunday by one.
        sys_days at = start;
        while (Weekend(at)) at += days{1};
        result = PackedOf(at);
    }
    y = result >> 16;
    m = (result >> 8) & 0xFF;
    d = result & 0xFF;
}

uint32_t GetUserFirmId() {
    // With no current session the answer is 0 too.
    const TSession* session = CurrentSession();
    return session ? session->State.UserFirmId : 0;
}

uint32_t GetUserOrganId() {
    const TSession* session = CurrentSession();
    return session ? session->State.UserOrganId : 0;
}

// These go through FindGroup, so the caller needs no registry object.
TItemGroup* CashAccGroup() { return FindGroup(gidCashAccounts); }
TItemGroup* TrdAccGroup() { return FindGroup(gidTrdAccounts); }
