/*
 * Keeps the obligations known to the session and connects each one to its grid row, its dialog and
 * its instrument. An obligation made for a group puts its address on the session's list and takes
 * it off when it is destroyed, and lookups by instrument walk that list. The default action goes
 * from the obligation to its instrument, checks that it can be traded both ways and opens the
 * two-sided order dialog. Rows sort by column text, with the number settling ties.
 */
#include "market/Ntrade.h"

#include <algorithm>
#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/CompoundOptions.h"
#include "core/Common.h"
#include "core/ItemReg.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/FieldFlags.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/OrderDialogs.h"

using namespace fieldflags;


// Looks for the address, not for equal values; an obligation not on the list is ignored. Erasing
// keeps the order of the others, on which the "first" of ForInstrument depends.
void TNtradeList::Remove(const TNtrade& obligation) {
    const auto it = std::find(items_.begin(), items_.end(), &obligation);
    if (it != items_.end()) items_.erase(it);
}

// With several obligations on one instrument, the one that joined earliest answers. The pointer is
// good only while that obligation lives.
const TNtrade* TNtradeList::ForInstrument(std::uint32_t instrumentId) const {
    for (const TNtrade* n : items_)
        if (n->InstrId == instrumentId) return n;
    return nullptr;
}

// 0 may mean no list, no obligation or a deviation of 0; the caller cannot tell which.
double NtradeLastDealDisp(std::uint32_t instrumentId) {
    const TNtradeList* list = NtradeList();
    const TNtrade* n = list ? list->ForInstrument(instrumentId) : nullptr;
    return n ? n->LastDealPriceDisp : 0;
}

TNtrade::TNtrade(std::uint32_t objId, TItemGroup* group) : TItem(objId, group) {
    if (TNtradeList* list = NtradeList()) {
        // Only the address is stored. The fields still have their defaults at this point, so a
        // lookup by instrument cannot find the obligation until InstrId has been read.
        list->Append(*this);
        listed_ = true;
    }
}

TNtrade::~TNtrade() {
    // Prototypes never joined, so they skip this. The list is asked for again because it may be
    // gone by now; a stored pointer could outlive it.
    if (listed_)
        if (TNtradeList* list = NtradeList()) list->Remove(*this);
}

std::uint32_t TNtrade::RowColor() const {
    // Read as a number from 0 to 255 whether or not char is signed; 0 and everything from 6 up get
    // no colour of their own.
    const int status = static_cast<unsigned char>(ViolationStatus);
    if (status == 1) return 0x0000FF;
    if (status >= 2 && status <= 5) return 0x000080;
    return 0;
}

void TNtrade::DefineOptions() {
    TItem::DefineOptions();
    const TNtradeDlgBinding& d = OrderDialogs().NtradeDlg();
    TOpList& l = *Options();
    using N = TNtrade;
    // The place in this sequence is the field's number, with InstrId as 1: Value17 is the
    // seventeenth, spare24_ the twenty-fourth, Value31 the thirty-first. Entries without a use of
    // their own must therefore stay, or the later ones would move.
    l.Emplace<TIDOption>(&N::InstrId, d.InstrId, f3);
    l.Emplace<TIDOption>(&N::FirmId, d.FirmId, f3);
    l.Emplace<TUINTOption>(&N::SellQty, nullptr, f10);
    l.Emplace<TFix2Option>(&N::SellVol, nullptr, f10);
    l.Emplace<TFix4Option>(&N::SellPrice, nullptr, f10);
    l.Emplace<TUINTOption>(&N::BuyQty, nullptr, f10);
    l.Emplace<TFix2Option>(&N::BuyVol, nullptr, f10);
    l.Emplace<TFix4Option>(&N::BuyPrice, nullptr, f10);
    l.Emplace<TFix4Option>(&N::CurSpreadPC, nullptr, f10);
    l.Emplace<TFix4Option>(&N::CurSpreadYTM, nullptr, f10);
    l.Emplace<TFix4Option>(&N::CurSpread, nullptr, f10);
    l.Emplace<TUINTOption>(&N::MinQty, d.MinQty, f15);
    l.Emplace<TFix2Option>(&N::MinVol, d.MinVol, f15);
    l.Emplace<TFix4Option>(&N::SpredPC, d.SpredPC, f15);
    l.Emplace<TFix4Option>(&N::SpredYTM, d.SpredYTM, f15);
    l.Emplace<TFix4Option>(&N::Spred, d.Spred, f15);
    l.Emplace<TFix4Option>(&N::Value17, nullptr, f10);
    l.Emplace<TFix4Option>(&N::Value18, nullptr, f10);
    l.Emplace<TUINTOption>(&N::SellNetQty, nullptr, f10);
    l.Emplace<TUINTOption>(&N::BuyNetQty, nullptr, f10);
    l.Emplace<TFix4Option>(&N::SellNetVol, nullptr, f10);
    l.Emplace<TFix4Option>(&N::BuyNetVol, nullptr, f10);
    l.Emplace<TCharOption>(&N::ViolationStatus, nullptr, f10);
    l.Emplace<TCharOption>(&N::spare24_, nullptr, f10);
    l.Emplace<TCharOption>(&N::spare25_, nullptr, f10);
    l.Emplace<TFix4Option>(&N::ExtremeSpread, d.ExtremeSpread, f15);
    l.Emplace<TCharOption>(&N::spare27_, nullptr, f10);
    // The controls go in as year, month, day, while the binding declares them day first.
    l.Emplace<TDateOption>(&N::StartDate, d.StartYear, d.StartMonth, d.StartDay, f15);
    l.Emplace<TDateOption>(&N::EndDate, d.EndYear, d.EndMonth, d.EndDay, f15);
    l.Emplace<TFix4Option>(&N::LastDealPriceDisp, d.LastDealPriceDisp, f15);
    l.Emplace<TUINTOption>(&N::Value31, nullptr, f10);
    l.Emplace<TFix4Option>(&N::Value32, nullptr, f10);
}

void TNtrade::DefineColumns() {
    TItem::DefineColumns();
    constexpr std::uint32_t all = ColShowAlways;
    // Shows column "linked" of the item that the id at "key" refers to in another window. The
    // address of the member is passed, not its value, since the id may be filled in later.
    auto link = [&](std::uint8_t code, const std::uint32_t* key, int wndType, std::uint8_t linked) {
        AddCol(std::make_unique<TLinkColumn>(code, nullptr, nullptr, all, this, linked, key, wndType, 10));
    };
    // Two columns share the instrument's id: 9 shows its column 2, and 57 its column 57.
    link(9, &InstrId, wtInstruments, 2);
    link(57, &InstrId, wtInstruments, 57);
    link(14, &FirmId, wtFirms, 2);
    AddCol(std::make_unique<TFix4DohColumn>(47, all, this, &BuyPrice));
    AddCol(std::make_unique<TUINTColumn>(140, all, true, &BuyQty, 10));
    AddCol(std::make_unique<TFix2Column>(138, all, &BuyVol));
    AddCol(std::make_unique<TFix4DohColumn>(48, all, this, &SellPrice));
    AddCol(std::make_unique<TUINTColumn>(141, all, true, &SellQty, 10));
    AddCol(std::make_unique<TFix2Column>(139, all, &SellVol));
    AddCol(std::make_unique<TFix4Column>(208, false, all, nullptr, &CurSpreadPC));
    AddCol(std::make_unique<TFix4Column>(209, false, all, nullptr, &CurSpreadYTM));
    AddCol(std::make_unique<TFix4Column>(210, false, all, nullptr, &CurSpread));
    AddCol(std::make_unique<TUINTColumn>(86, all, true, &MinQty, 10));
    AddCol(std::make_unique<TFix2Column>(87, all, &MinVol));
    AddCol(std::make_unique<TFix4Column>(211, false, all, nullptr, &SpredPC));
    AddCol(std::make_unique<TFix4Column>(212, false, all, nullptr, &SpredYTM));
    AddCol(std::make_unique<TFix4Column>(213, false, all, nullptr, &Spred));
    AddCol(std::make_unique<TUINTColumn>(214, all, true, &SellNetQty, 10));
    AddCol(std::make_unique<TUINTColumn>(215, all, true, &BuyNetQty, 10));
    AddCol(std::make_unique<TFix2Column>(216, all, &SellNetVol));
    AddCol(std::make_unique<TFix2Column>(217, all, &BuyNetVol));
    // One letter for each status from 0 to 5: N for 0, S for 1 and V for 2 to 5, the same grouping
    // as in RowColor.
    AddCol(std::make_unique<TCharColumn>(235, all, "NSVVVV", TByteField(&ViolationStatus)));
    AddCol(std::make_unique<TDateColumn>(236, all, &StartDate));
    AddCol(std::make_unique<TDateColumn>(237, all, &EndDate));
    AddCol(std::make_unique<TStrColumn>(246, all, &Timeout, 10));
    // CompareText falls back on this column when it is given no usable code.
    SetSortCol(9);
}

// Looked up at every call, so no pointer is kept to an instrument that may be deleted.
TItem* TNtrade::OwnerInstrument() const { return FindItem(wtInstruments, InstrId); }

std::optional<std::string> TNtrade::DefaultActionCaption() const {
    // A cast of null gives null, so an unknown instrument, like one without a sector, ends with no
    // caption.
    const auto* instrument = dynamic_cast<const TInstrument*>(OwnerInstrument());
    const TSector* sector = instrument ? instrument->GetSector() : nullptr;
    if (sector && sector->BLimOrderEnabled) return std::string("Подать двойную заявку");
    return std::nullopt;
}

void TNtrade::DefaultAction() {
    const auto* instrument = dynamic_cast<const TInstrument*>(OwnerInstrument());
    if (!instrument) return;
    // The state of the instrument is told before the trading rights, so a blocked instrument gives
    // only the first message.
    if (instrument->Blocked() || !instrument->IsActive()) {
        MsgBox(Str(865), "");
        return;
    }
    // The order has a buying and a selling side, so one missing right is enough to refuse it.
    if (!instrument->CanBuy() || !instrument->CanSell()) {
        MsgBox(Str(834), "");
        return;
    }
    TDlgShow show;
    show.instrumentId = instrument->ObjID;
    // The dialog gets numbers rather than pointers, as this obligation may be deleted while it is
    // open; nothing here is used after the call. The mode stays 0, a new order.
    show.source = {GID, ObjID};
    OrderDialogs().ShowBOrderDlg(show);
}

// The empty item stands for a new obligation; only the firm is taken from this row.
void TNtrade::AddItem() { OrderDialogs().ShowNtradeDlg({}, FirmId); }

bool TNtrade::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::AddItem || entry == TItemEntry::Properties) return true;
    return TItem::Offers(entry, n);
}

void TNtrade::Properties() {
    // The controls must hold this obligation's values before the dialog opens on them.
    ItemToControls();
    OrderDialogs().ShowNtradeDlg({GID, ObjID}, FirmId);
}

int TNtrade::CompareText(const TItem& other, int colCode) const {
    // Code 0 and codes above MaxColumnCode mean the sort column.
    const int code = colCode == 0 || colCode > MaxColumnCode ? SortCol() : colCode;
    const TColumn1* mine = FindCol(code);
    const TColumn1* theirs = other.FindCol(code);
    // A column missing on either side counts as a tie, which Compare then settles by number.
    if (!mine || !theirs) return 0;
    const int byText = CompareColumnTexts(mine->Text(), theirs->Text());
    return byText < 0 ? -1 : byText > 0 ? 1 : 0;
}

// Among equal texts the lower number comes first: 3 against 8 gives -1.
int TNtrade::Compare(const TItem& other, int colCode) const {
    if (const int byText = CompareText(other, colCode); byText != 0) return byText;
    return ObjID < other.ObjID ? -1 : 1;
}

void RegisterNtradeClasses() { TItemReg::Register(std::make_unique<TReg<TNtrade>>()); }

TNtradeList* NtradeList() { return SessionContext().NtradeList(); }
