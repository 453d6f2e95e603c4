#include "market/ReportDescs.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/Exceptions.h"
#include "core/ItemReg.h"
#include "core/Option.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "market/FieldFlags.h"

using namespace fieldflags;

namespace {

// No documents feature installed: the fields bind no control, and the
// dialog cannot open.
class NoReportDialogs final : public IReportDialogs {
public:
    const TRepDlgBinding& RepDlg() const override { return binding_; }
    void ShowRepDlg(std::uint32_t) override { throw Exception("No ReportDialogs installed"); }

private:
    TRepDlgBinding binding_;
};

// Constant initialisation makes this fallback usable even while other static objects are still
// being constructed.
constinit NoReportDialogs noReports;

}  // namespace

IReportDialogs& TSessionContext::ReportDialogs() const {
    return Parts.ReportDialogs ? *Parts.ReportDialogs : noReports;
}

IReportDialogs& ReportDialogs() { return SessionContext().ReportDialogs(); }

void TRepdesc::DefineOptions() {
    TItem::DefineOptions();
    const TRepDlgBinding& d = ReportDialogs().RepDlg();
    TOpList& list = *Options();
    list.Emplace<TStrOption>(&TRepdesc::Code, 3, d.Code, f15);
    list.Emplace<TStrOption>(&TRepdesc::Desc, 240, d.Desc, f15);
}

void TRepdesc::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TStrColumn>(4, ColShowAlways, &Code, 10));
    AddCol(std::make_unique<TStrColumn>(2, ColShowAlways, &Desc, 100));
}

// Number 0 asks for a new description; Properties passes the item's own ObjID instead.
void TRepdesc::AddItem() { ReportDialogs().ShowRepDlg(0); }

void TRepdesc::Properties() { ReportDialogs().ShowRepDlg(ObjID); }

bool TRepdesc::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

void RegisterReportClasses() { TItemReg::Register(std::make_unique<TReg<TRepdesc>>()); }
