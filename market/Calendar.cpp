/*
 * Ties a calendar day's date and holiday flag to its server fields, its grid columns and the staff
 * dialog, and registers the day class.
 */
#include "market/Calendar.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/CompoundOptions.h"
#include "core/ItemReg.h"
#include "core/ScalarOptions.h"
#include "market/AdminDialogs.h"
#include "market/FieldFlags.h"

using namespace fieldflags;

void TSchedule::DefineOptions() {
    TItem::DefineOptions();
    // Without an installed provider these controls are null, and both fields are then only read
    // from the server.
    const TSchedDlgBinding& d = AdminDialogs().SchedDlg();
    TOpList& l = *Options();
    l.Emplace<TDateOption>(&TSchedule::Date, d.Year, d.Month, d.Day, f2);
    l.Emplace<TRadioOption>(&TSchedule::Holiday, d.Holiday, f14);
}

void TSchedule::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TDateColumn>(70, ColShowAlways, &Date));
    AddCol(std::make_unique<TCharColumn>(57, ColShowAlways, "-+", TByteField(&Holiday)));
}

void TSchedule::Properties() { AdminDialogs().ShowSchedDlg(*this); }

// Adds Properties alone; other entries are left to the base class.
bool TSchedule::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

void RegisterCalendarClasses() { TItemReg::Register(std::make_unique<TReg<TSchedule>>()); }
