/*
 * Takes in the chart points and day summaries the server sends, keeps them in arrival order and
 * passes them on to their instrument. Constructing an item for a group links it into the
 * TChartLists of that group's context, a letter then fills its fields and is forwarded, and
 * freeing the item unlinks it. Items keep a plain pointer to the lists they joined, so the lists
 * must outlive them; an item made while no lists are installed stays unlisted.
 */
#include "market/ChartItems.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/ColumnLink.h"
#include "core/CompoundOptions.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Option.h"
#include "core/ScalarOptions.h"
#include "core/SessionContext.h"
#include "market/FieldFlags.h"
#include "market/Instrument.h"

using namespace fieldflags;

namespace {

// Gives a chain access to the link stored inside the item itself, so joining and leaving need no
// search.
template <class T>
TChainLink<T>& LinkOf(T& item) {
    return item.ListLink;
}

// The instrument of a point, found by its number: a point arrives at deal
// rate, so it never walks the instruments.
TInstrument* InstrumentOf(std::uint32_t id) { return dynamic_cast<TInstrument*>(FindItem(wtInstruments, id)); }

}  // namespace

TChartLists::TChartLists(TSessionContext& context)
    : Grafs(&LinkOf<TGraf>),
      GrafHists(&LinkOf<TGrafHist>),
      context_(context),
      previous_(InstallPart(&TSessionParts::ChartLists, this, context)) {}

TChartLists::~TChartLists() {
    // Puts the earlier lists back only while this object is still the installed one; otherwise the
    // restore would throw out lists installed later.
    if (context_.Parts.ChartLists == this) InstallPart(&TSessionParts::ChartLists, previous_, context_);
}

TChartLists* ChartLists(const TSessionContext& context) { return context.ChartLists(); }

namespace {

TChartLists* ListsOf(TItemGroup* group) { return ChartLists(group ? group->Context() : SessionContext()); }

}  // namespace

// ---- TGraf

TGraf::TGraf(std::uint32_t objId, TItemGroup* group) : TItem(objId, group), lists_(ListsOf(group)) {
    if (lists_) lists_->Grafs.Append(*this);
}

// Uses the pointer saved at construction, so the point leaves the very lists it joined even if the
// context in force has changed since. A prototype never joined and has null here.
TGraf::~TGraf() {
    if (lists_) lists_->Grafs.Remove(*this);
}

void TGraf::DefineOptions() {
    TItem::DefineOptions();
    TOpList& list = *Options();
    // No control is bound to these fields, so they are read from the server and never sent.
    list.Emplace<TIDOption>(&TGraf::InstrumentId, nullptr, f3);
    list.Emplace<TFix4Option>(&TGraf::Price, nullptr, f3);
    list.Emplace<TUINTOption>(&TGraf::Volume, nullptr, f3);
    list.Emplace<TTimeOption>(&TGraf::Time, nullptr, nullptr, f15);
}

void TGraf::DefineColumns() {
    TItem::DefineColumns();
    AddCol(std::make_unique<TLinkColumn>(9, nullptr, nullptr, ColShowAlways, this, 2, &InstrumentId, wtInstruments, 10));
    AddCol(std::make_unique<TFix4Column>(44, false, ColShowAlways, this, &Price));
    AddCol(std::make_unique<TUINTColumn>(45, ColShowAlways, false, &Volume, 10));
    AddCol(std::make_unique<TTimeColumn>(71, ColShowAlways, &Time));
}

void TGraf::ReadFrom(ILetterFields& letter, int mode) {
    // The base call must come first: it fills the instrument number, price, volume and time that
    // are passed on below. A point whose instrument is not found is still stored and listed.
    TItem::ReadFrom(letter, mode);
    // Every letter of a point reaches the chart, a change too: it is drawn
    // as a further deal with the stored price and volume.
    if (TInstrument* instrument = InstrumentOf(InstrumentId)) instrument->AddDealPoint(Price, Volume, Time);
}

// ---- TGrafHist

TGrafHist::TGrafHist(std::uint32_t objId, TItemGroup* group) : TItem(objId, group), lists_(ListsOf(group)) {
    if (lists_) lists_->GrafHists.Append(*this);
}

TGrafHist::~TGrafHist() {
    if (lists_) lists_->GrafHists.Remove(*this);
}

void TGrafHist::DefineOptions() {
    TItem::DefineOptions();
    TOpList& list = *Options();
    list.Emplace<TIDOption>(&TGrafHist::InstrumentId, nullptr, f3);
    list.Emplace<TFix4Option>(&TGrafHist::High, nullptr, f3);
    list.Emplace<TFix4Option>(&TGrafHist::Low, nullptr, f3);
    list.Emplace<TFix4Option>(&TGrafHist::Open, nullptr, f3);
    list.Emplace<TFix4Option>(&TGrafHist::Close, nullptr, f3);
    list.Emplace<TFix4Option>(&TGrafHist::Average, nullptr, f3);
    list.Emplace<TUINTOption>(&TGrafHist::Volume, nullptr, f3);
    list.Emplace<TDateOption>(&TGrafHist::Date, nullptr, nullptr, nullptr, f15);
}

void TGrafHist::DefineColumns() {
    TItem::DefineColumns();
    // The instrument's number itself: the history may outlive the instrument.
    AddCol(std::make_unique<TUINTColumn>(9, ColShowAlways, false, &InstrumentId, 10));
    AddCol(std::make_unique<TFix4Column>(88, false, ColShowAlways, this, &High));
    AddCol(std::make_unique<TFix4Column>(85, false, ColShowAlways, this, &Low));
    AddCol(std::make_unique<TFix4Column>(142, false, ColShowAlways, this, &Open));
    AddCol(std::make_unique<TFix4Column>(143, false, ColShowAlways, this, &Close));
    AddCol(std::make_unique<TFix4Column>(188, false, ColShowAlways, this, &Average));
    AddCol(std::make_unique<TUINTColumn>(45, ColShowAlways, false, &Volume, 10));
    AddCol(std::make_unique<TDateColumn>(70, ColShowAlways, &Date));
}

void TGrafHist::ReadFrom(ILetterFields& letter, int mode) {
    // The instrument is looked up only after this read, so a day goes to the instrument its latest
    // letter names.
    TItem::ReadFrom(letter, mode);
    // Every letter of a day reaches the chart, a change too.
    if (TInstrument* instrument = InstrumentOf(InstrumentId))
        instrument->AddDayCandle(High, Low, Open, Close, Average, Volume, Date);
}

void RegisterChartClasses() {
    TItemReg::Register(std::make_unique<TReg<TGraf>>());
    TItemReg::Register(std::make_unique<TReg<TGrafHist>>());
}
