#pragma once
// The trading calendar: one day item per date, a working day or a holiday.
// The server replicates them in root group 13; the date lookups of the
// whole program (settlement dates, the next working day, the staff's warning
// of the calendar's end) read them, and staff switch a day in its dialog.
#include <cstdint>

#include "core/Item.h"
#include "core/RootGroups.h"

class TSchedule final : public TItem, public ICalendarDay {
public:
    static constexpr std::uint16_t Type = 91;
    using TItem::TItem;

    std::uint16_t ObjType() const override { return Type; }
    TWndType WndType() const override { return wtSchedule; }
    bool BelongsTo(std::uint32_t gid) const override { return gid == gidCalendar; }
    void DefineOptions() override;
    //! Date and state ("-" working, "+" holiday); by date.
    void DefineColumns() override;
    //! Red for a holiday.
    std::uint32_t RowColor() const override { return Holiday ? 0xFF : 0; }
    void Properties() override;
    bool Offers(TItemEntry entry, int n = 0) const override;

    // ICalendarDay
    std::int32_t CalendarDate() const override { return Date; }
    bool NonWorking() const override { return Holiday != 0; }

    //! Packed (year << 16 | month << 8 | day).
    std::int32_t Date = 0;
    //! 1 a holiday.
    char Holiday = 0;
};

//! The calendar class.
void RegisterCalendarClasses();
