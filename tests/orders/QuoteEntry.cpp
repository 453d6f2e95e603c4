/*
 * Drives the order and quote dialogs without real windows: a scripted grid view stands in for the
 * user, and plain control members are handed to the bindings by address. SetUp wires the models to
 * their views, then builds a small market of instruments and firms. A test acts on that and
 * afterwards collects the message texts and the requests sent, decoded from the raw frames. Both
 * collectors empty what they read, so each call reports only what happened since the last one.
 */
#include "tests/orders/QuoteEntry.h"

#include <string_view>

#include "core/Str.h"
#include "core/UserKind.h"
#include "sim/engine/Protocol.h"
#include "sim/engine/Wire.h"

namespace entrytest {

// Records the grid before the step edits it, so shown holds what the user would have seen on
// opening. With no step queued it types nothing and answers 2.
int FakeGridView::Exec() {
    ++execs;
    shown.push_back(model->Grid());
    if (steps.empty()) return 2;
    // The step is moved out and popped before its callback runs, so the callback may queue further
    // steps.
    Step step = std::move(steps.front());
    steps.pop_front();
    if (step.type) step.type(model->Grid());
    return step.result;
}

// Filled by position, so the order must follow the fields of TDirQuotDlgBinding. The pointers lead
// into this object, which must outlive the binding.
TDirQuotDlgBinding QuoteEntry::QuoteControls::Controls() {
    return {&BuyPrice, &SellPrice, &BuyQty, &SellQty, &Note, &DirSav, &Active};
}

TBOrderDlgControls QuoteEntry::BOrderControls::Controls() {
    TBOrderDlgControls c;
    // A reference into c, so the assignments through b land in the returned value. SpKind and
    // Spred sit on c itself, outside the bound part.
    TBOrderDlgBinding& b = c.bound;
    b.Direction = &Direction;
    b.MO = &MO;
    b.Razdel = &Razdel;
    b.Period = &Period;
    b.Period1 = &Period1;
    c.SpKind = &SpKind;
    b.Price = &Price;
    b.BPrice = &BPrice;
    b.OpeningYield = &OpeningYield;
    b.BOpeningYield = &BOpeningYield;
    b.Volume = &Volume;
    b.BVolume = &BVolume;
    b.VolContr = &VolContr;
    b.BVolContr = &BVolContr;
    b.Hours = &Hours;
    b.Minutes = &Minutes;
    b.Day = &Day;
    b.Month = &Month;
    b.Year = &Year;
    b.Tran = &Tran;
    c.Spred = &Spred;
    b.MM = &MM;
    return c;
}

// Designated initialisers must keep the declaration order of TNtradeDlgBinding.
TNtradeDlgBinding QuoteEntry::NtradeControls::Controls() {
    return {.MinQty = &MinQty,
            .MinVol = &MinVol,
            .SpredPC = &SpredPC,
            .SpredYTM = &SpredYTM,
            .Spred = &Spred,
            .ExtremeSpread = &ExtremeSpread,
            .StartDay = &StartDay,
            .StartMonth = &StartMonth,
            .StartYear = &StartYear,
            .EndDay = &EndDay,
            .EndMonth = &EndMonth,
            .EndYear = &EndYear,
            .LastDealPriceDisp = &LastDealPriceDisp};
}

void QuoteEntry::SetUp() {
    LangRus = 0;
    // Exec reads the grid through this pointer, so it must be set before anything shows the view.
    grid.model = &dirQuot;
    dirQuot.SetView(&grid);
    border.SetView(&view);
    ntrade.SetView(&ntradeView);
    order.SetView(&view, &view);
    market = std::make_unique<EntryMarket>();
    EntryMarket::Create(InstrumentGroup, Share2, 48,
                        {{"Name", "SHARE2"},
                         {"State", 3},
                         {"OrderGroup", static_cast<int>(OrderGroup2)},
                         {"DirQuotGroup", static_cast<int>(DirQuots2)},
                         {"VisualPrecision", 2},
                         {"Lot", 1},
                         {"Atom", 1},
                         {"Kurs", 1.0},
                         {"KorrSwiftCnt", 1.0},
                         {"KorrSwiftPrc", 1.0}});
    // The bond lies two levels down: the sector's ChildGroup is 131, item 132 in that group leads
    // to group 133, and Bond1 lives there. Unlike SHARE2, it is given no OrderGroup.
    EntryMarket::Create(MarketGroup, BondSector, 15, {{"Name", "DEBT"}, {"ChildGroup", 131}});
    EntryMarket::Create(131, 132, 46, {{"Name", "G2"}, {"ChildGroup", 133}});
    EntryMarket::Create(133, Bond1, 48, {{"Name", "BOND1"}, {"State", 3}, {"DirQuotGroup", static_cast<int>(DirQuots3)}});
    EntryMarket::Create(4, Alfa, 34, {{"NickName", "ALFA"}});
    EntryMarket::Create(4, Beta, 34, {{"NickName", "BETA"}});
    // Discards the frames queued while building the market, so the first Requests call returns
    // only what the test caused.
    market->protocolHost.Take();
}

void QuoteEntry::TearDown() {
    market.reset();
    LangRus = 1;
}

// Adds a quote that is always active.
void QuoteEntry::Quote(std::uint32_t gid, std::uint32_t id, std::uint32_t firm, double buy, std::uint32_t buyQty,
                       double sell, std::uint32_t sellQty, const char* note) {
    EntryMarket::Create(gid, id, 73,
                        {{"BuyPrice", buy}, {"SellPrice", sell}, {"BuyQty", buyQty}, {"SellQty", sellQty},
                         {"FirmId", firm}, {"Note", note}, {"Active", 1}});
}

std::vector<std::string> QuoteEntry::Boxes() {
    std::vector<std::string> texts;
    for (const auto& box : boxes.shown) texts.push_back(box.text);
    boxes.shown.clear();
    return texts;
}

// Frames of other kinds are skipped, yet they are taken from the host as well and cannot be read
// again later.
std::vector<Request> QuoteEntry::Requests() {
    std::vector<Request> out;
    for (const auto& frame : market->protocolHost.Take()) {
        sim::Reader r(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
        Request q;
        q.oper = r.Char();
        if (q.oper != sim::kCreateRequest && q.oper != sim::kChangeRequest && q.oper != sim::kDeleteRequest) continue;
        // These three fields are not kept, but must be read to move the reader on to the group id.
        r.Long();
        r.Word();
        r.Word();
        q.gid = static_cast<std::uint32_t>(r.Long());
        const sim::Catalogue& catalogue = sim::Catalogue::Builtin();
        // A create frame carries the type but no id. Change and delete frames carry the id but no
        // type, so the type comes from the item in the group. If the item is already gone when
        // this runs, the type becomes 0.
        if (q.oper == sim::kCreateRequest) {
            q.type = r.Word();
            q.def = catalogue.Find(q.type);
            q.mask = q.def->FlagMask(sim::kInCreate);
        } else {
            q.id = static_cast<std::uint32_t>(r.Long());
            const TItem* item = FindGroup(q.gid) ? FindGroup(q.gid)->FindById(q.id) : nullptr;
            // An item that FindById does not return may still be an order, which has its own
            // lookup.
            if (!item && FindGroup(q.gid)) item = FindGroup(q.gid)->FindBOrder(q.id);
            q.type = item ? item->ObjType() : 0;
            q.def = catalogue.Find(q.type);
            // A change frame says itself which fields it holds, while for a create the mask
            // follows from the type's flags.
            if (q.oper == sim::kChangeRequest) q.mask = r.MaskField();
        }
        if (q.def) {
            // Starts from blank values, so fields outside the mask stay blank; check the mask to
            // tell a blank from a value that was sent. A delete has no fields to read.
            q.values = sim::Catalogue::Blank(*q.def);
            if (q.oper != sim::kDeleteRequest) sim::Catalogue::Read(r, *q.def, q.values, q.mask);
        }
        q.frame = frame;
        out.push_back(std::move(q));
    }
    return out;
}

}  // namespace entrytest
