#pragma once
// The group registry: the root groups (the groups without an owner item) in
// which the server places its top-level objects, and the lookups many parts
// of the program need: an organisation, firm, market or user by id, nick or
// code, and the working days of the trading calendar. The registry owns its
// groups; it is empty between a logout and the next registration.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TGroupRefresh;
class TItem;
class TItemGroup;
struct TSessionState;

//! What the calendar lookups read of a calendar-day item (object type 91,
//! window type 27, root group 13); the calendar-day class implements it.
class ICalendarDay {
public:
    virtual ~ICalendarDay() = default;
    //! The packed date (year << 16 | month << 8 | day).
    virtual int32_t CalendarDate() const = 0;
    //! Not a working day.
    virtual bool NonWorking() const = 0;
};

//! One day of the trading calendar as the lookups read it.
struct TCalendarDay {
    int32_t date;
    bool nonWorking;
};

//! The n-th working day after a packed date in a calendar sorted by date;
//! n = 0 the date itself. The given date is never counted; a date that the
//! calendar does not hold, or a calendar that ends first, gives the date back.
int32_t CalendarWorkingDayAfter(const std::vector<TCalendarDay>& calendar, int32_t date, int n);

//! Root group ids of the standard groups that lookups use.
enum TRootGroupId : uint32_t {
    gidMarkets = 2,
    gidOrgans = 3,
    gidFirms = 4,
    gidUsers = 5,
    gidMessages = 6,
    gidCommands = 7,
    gidCurrencies = 8,
    gidDepository = 9,
    gidTransits = 10,
    gidGroupParams = 11,
    gidInactiveTransits = 12,
    gidCalendar = 13,
    gidReportDescs = 14,
    gidMMQuots = 15,
    gidGraf = 16,
    gidGrafHist = 17,
    gidTrdAccounts = 19,
    gidPosAccOpers = 20,
    gidCashAccounts = 21,
    gidValuation = 22,
    gidFavourites = 23,
};

class TRootGroups {
public:
    //! One row of the standard table: group id and window type.
    struct Standard {
        uint32_t gid;
        int wndType;
    };
    //! The standard groups, in the order they are made: the twenty of every
    //! server and the cash accounts' group. No item the server sends owns
    //! that group, and an update for a group the terminal lacks is refused,
    //! so without it no cash account would ever arrive; a server that does
    //! not know it answers its refresh with an end alone.
    static const std::vector<Standard>& StandardGroups();

    //! `refresh`: the session's group refresh, idled before a Clear (none in tests).
    explicit TRootGroups(const TSessionState& state, TGroupRefresh* refresh = nullptr);
    //! Frees the list; the groups are gone by then (Clear).
    ~TRootGroups();
    TRootGroups(const TRootGroups&) = delete;
    TRootGroups& operator=(const TRootGroups&) = delete;

    //! Position of the root group with that id, -1 when absent.
    int IndexOf(uint32_t gid) const;
    //! Makes a root group unless one has that id (its constructor registers
    //! it and schedules its first refresh).
    void AddGroup(uint32_t gid, int wndType);
    //! The standard groups, in the table's order.
    void CreateStandard();
    //! Destroys every root group, the last first. Nothing queued for a
    //! refresh is sent on the way.
    void Clear();
    //! Makes the chart data group (16) or the chart history group (17) anew:
    //! the old one goes with its items (its windows are told and every open
    //! grid window of its type is set to row 0), the new one
    //! takes its place at the end of the list and asks for its refresh. The
    //! windows and the chart's own point lists start over by themselves.
    void ResetGrafGroup();
    void ResetGrafHistGroup();
    //! Makes the valuation table (22) anew: nothing while the first full
    //! update is pending or while the registry holds no valuation table
    //! (after logout); else the old table goes with its rows, every open grid
    //! window of the valuation type is set to row 0 and stays open, the
    //! table is made again at the end of the list and `fill` adds the rows.
    void RebuildValuationTable(const std::function<void(TItemGroup&)>& fill);
    int Count() const { return static_cast<int>(groups_.size()); }
    TItemGroup* Group(int index) const { return groups_[static_cast<size_t>(index)].get(); }

    // Finders: null when the root group or the item is not there.
    TItem* FindOrgan(uint32_t objId) const;
    TItem* FindFirm(uint32_t objId) const;
    TItem* FindMarket(uint32_t objId) const;
    //! The first user of group 5 whose column 3 is the nick, exactly.
    TItem* FindUserByNick(const std::string& nick) const;
    //! The first market of group 2 whose code (column 4) equals the code,
    //! both upper-cased (Cyrillic too).
    TItem* FindMarketByCode(const std::string& code) const;

    //! The n-th working day of the calendar after a packed date
    //! (CalendarWorkingDayAfter over the calendar's days).
    int32_t WorkingDayAfter(int32_t date, int n) const;
    //! The first working day at or after the trading date plus n days: from
    //! the calendar, else moved past Saturday and Sunday. A trading date
    //! that is no calendar date raises the date conversion's error.
    void NextWorkingDate(int n, int& year, int& month, int& day) const;
    //! The calendar's last day; none while it holds no day.
    std::optional<int32_t> LastCalendarDay() const;

    //! Firm id read by the order dialogs; 0, never changed.
    uint32_t FirmId = 0;
    //! Set by the order dialogs while they take an order from the trade
    //! library's queue; the date check reads and clears it.
    bool ExternOrder = false;

private:
    //! A root group by id, null when absent.
    TItemGroup* Root(uint32_t gid) const;
    //! Destroys the root group of that id when there is one, then adds it anew.
    void Recreate(uint32_t gid, int wndType);
    //! The calendar's days, sorted by date; kept while the calendar group
    //! and its change count stay the same.
    const std::vector<TCalendarDay>& CalendarDays() const;

    const TSessionState& state_;
    TGroupRefresh* refresh_;
    std::vector<std::unique_ptr<TItemGroup>> groups_;
    mutable std::vector<TCalendarDay> days_;
    mutable const TItemGroup* daysGroup_ = nullptr;
    mutable uint64_t daysChanges_ = 0;
};

//! Firm and organisation of the login answer; 0 for kinds without them.
uint32_t GetUserFirmId();
uint32_t GetUserOrganId();
//! The cash-account group (21) and the trade-account group (19), null when absent.
TItemGroup* CashAccGroup();
TItemGroup* TrdAccGroup();
