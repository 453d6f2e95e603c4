/*
 * Shows direct quotations in a table and lets the user act on them. A shared base binds two prices
 * and two quantities to the quotation dialog and to columns; a firm's row adds its firm, note,
 * flags and registration time, while the best and average rows add just a label. Rows are ordered
 * by a text key, not by the clicked column. Commands 1 and 2 on a firm's row open the direct order
 * dialog filled from that quotation.
 */
#include "market/DirQuots.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/ItemReg.h"
#include "core/ScalarOptions.h"
#include "core/CompoundOptions.h"
#include "core/Str.h"
#include "market/FieldFlags.h"
#include "market/OrderDialogs.h"
#include "market/TradingSupport.h"

using namespace fieldflags;

namespace {

//! The quoting firm's name; empty for a firm the terminal does not know.
class TQuoteFirmColumn final : public TLinkColumn {
public:
    using TLinkColumn::TLinkColumn;
    std::string Text() const override { return Resolve() ? TLinkColumn::Text() : std::string(); }
};

}  // namespace

// The base descriptors go in first, then these four; a derived class calls this before adding its
// own, so the shared part keeps the same order in each kind of row.
void TDirQuot::DefineOptions() {
    TItem::DefineOptions();
    const TDirQuotDlgBinding& d = OrderDialogs().DirQuotDlg();
    TOpList& l = *Options();
    using Q = TDirQuot;
    l.Emplace<TFix4Option>(&Q::BuyPrice, d.BuyPrice, f15);
    l.Emplace<TFix4Option>(&Q::SellPrice, d.SellPrice, f15);
    l.Emplace<TUINTOption>(&Q::BuyQty, d.BuyQty, f15);
    l.Emplace<TUINTOption>(&Q::SellQty, d.SellQty, f15);
}

void TDirQuot::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TFix4Column>(31, false, ColShowAlways, this, &BuyPrice));
    AddCol(std::make_unique<TFix4Column>(32, false, ColShowAlways, this, &SellPrice));
    AddCol(std::make_unique<TUINTColumn>(47, ColShowAlways, true, &BuyQty, 10));
    AddCol(std::make_unique<TUINTColumn>(48, ColShowAlways, true, &SellQty, 10));
}

// Between two quotations colCode plays no part: whichever column is sorted, SortKey decides.
// Another kind of item falls back to the general comparison.
int TDirQuot::Compare(const TItem& other, int colCode) const {
    const auto* quote = dynamic_cast<const TDirQuot*>(&other);
    if (!quote) return TItem::Compare(other, colCode);
    // std::string compares as unsigned bytes: " " < "!" < the names.
    return SortKey() < quote->SortKey() ? -1 : 1;
}

// Adding and Properties open the same dialog, and nothing about the current row is passed to it.
void TDirQuot::AddItem() { OrderDialogs().ShowDirQuotCmd(); }

void TDirQuot::Properties() { OrderDialogs().ShowDirQuotCmd(); }

bool TDirQuot::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

// ---- a firm's quotation

void TFirmDirQuot::DefineOptions() {
    TDirQuot::DefineOptions();
    const TDirQuotDlgBinding& d = OrderDialogs().DirQuotDlg();
    TOpList& l = *Options();
    using Q = TFirmDirQuot;
    l.Emplace<TIDOption>(&Q::FirmId, d.FirmId, f3);
    l.Emplace<TStrOption>(&Q::Note, 50, d.Note, f15);
    l.Emplace<TBoolOption>(&Q::DirSav, d.DirSav, f15);
    l.Emplace<TBoolOption>(&Q::Active, d.Active, f15);
    // The registration date and time have no dialog variable, hence the null bindings.
    l.Emplace<TIntOption>(&Q::RegDate, nullptr, f10);
    l.Emplace<TIntOption>(&Q::RegTime, nullptr, f10);
}

void TFirmDirQuot::DefineColumns() {
    // Added before the base columns so that the firm comes first. The label of the best and
    // average rows uses the same code, 14.
    AddCol(std::make_unique<TQuoteFirmColumn>(14, nullptr, nullptr, ColShowAlways, this, 2, &FirmId, wtFirms, 10));
    TDirQuot::DefineColumns();
    AddCol(std::make_unique<TStrColumn>(82, ColShowAlways, &Note, 20));
    AddCol(std::make_unique<TDateTimeColumn>(124, ColShowAlways, &RegDate, &RegTime));
    AddCol(std::make_unique<TBoolColumn>(228, ColShowAlways, "-+", TByteField(&Active)));
}

TItem* TFirmDirQuot::Firm() const { return Linked(wtFirms, FirmId); }

// A firm that is not known sorts by its row's id as text, among the names: "ID10" comes before
// "ID9".
std::string TFirmDirQuot::SortKey() const {
    const TItem* firm = Firm();
    return firm ? firm->Name() : "ID" + std::to_string(ObjID);
}

std::optional<std::string> TFirmDirQuot::ActName(int n) const {
    if (n == 1) return Str(117);
    if (n == 2) return Str(118);
    return std::nullopt;
}

// A command needs both a name and an owning instrument, so command 3 is refused everywhere.
bool TFirmDirQuot::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::Command)
        return ActName(n) && OwnerInstrument();
    return TDirQuot::Offers(entry, n);
}

void TFirmDirQuot::DoAction(int n) {
    if (n != 1 && n != 2) return;
    const TItem* instrument = OwnerInstrument();
    if (!instrument) return;
    TDlgShow show;
    show.mode = 0;
    show.instrumentId = instrument->ObjID;
    show.source = {GID, ObjID};
    // Command 1 gives direction 0 and command 2 gives direction 1.
    show.quoteDirection = n - 1;
    OrderDialogs().ShowDirectDlg(show);
}

// ---- the server's rows

void TBestDirQuot::DefineColumns() {
    AddCol(std::make_unique<TStrColumn>(14, ColShowAlways, &label_, 10));
    TDirQuot::DefineColumns();
}

void TAvgDirQuot::DefineColumns() {
    AddCol(std::make_unique<TStrColumn>(14, ColShowAlways, &label_, 10));
    TDirQuot::DefineColumns();
}

// The common base TDirQuot is not registered, only the three concrete rows.
void RegisterDirQuotClasses() {
    TItemReg::Register(std::make_unique<TReg<TFirmDirQuot>>());
    TItemReg::Register(std::make_unique<TReg<TBestDirQuot>>());
    TItemReg::Register(std::make_unique<TReg<TAvgDirQuot>>());
}
