/*
 * Gathers fake controls for the direct order and meeting dialogs, scripts a user who fills them
 * in, and decodes the frames that result so a test can check single fields. The Controls methods
 * hand the dialog models pointers to the fakes, and DirectDialogs puts those models in the session
 * as its order dialogs. SetUp builds the market first and the firms after it; FillDirect and
 * TypeAnswer then queue steps for the views to run later. Decode and DecodeChange share one
 * reader, which goes through a frame strictly in order.
 */
#include "tests/orders/DirectEntry.h"

#include <functional>

#include "core/SessionContext.h"
#include "market/ExternStatus.h"

namespace entrytest {

// The result holds addresses of this object's members, so the fakes must outlive the model built
// from it. Volume, IndNom, MinQty, MaxQty and ComissPrc go into the outer struct, the others into
// its bound part.
TDirectDlgControls DirectFakes::Controls() {
    TDirectDlgControls c;
    TDirectDlgBinding& b = c.bound;
    b.Direction = &Direction;
    b.Settlement = &Settlement;
    b.Razdel = &Razdel;
    b.MO = &MO;
    b.Price = &Price;
    b.OpeningYield = &OpeningYield;
    b.Quantity = &Quantity;
    c.Volume = &Volume;
    b.VolContr = &VolContr;
    b.Day = &Day;
    b.Month = &Month;
    b.Year = &Year;
    b.v_date = &v_date;
    b.v_place = &v_place;
    b.v_proc = &v_proc;
    b.v_aval = &v_aval;
    b.v_nom = &v_nom;
    b.v_dop = &v_dop;
    c.IndNom = &IndNom;
    c.MinQty = &MinQty;
    c.MaxQty = &MaxQty;
    c.ComissPrc = &ComissPrc;
    b.Comission = &Comission;
    return c;
}

TDirSatDlgControls SatFakes::Controls() {
    TDirSatDlgControls c;
    c.Direction = &Direction;
    c.Settlement = &Settlement;
    c.MyDirection = &MyDirection;
    c.Razdel = &Razdel;
    c.Price = &Price;
    c.Quantity = &Quantity;
    c.Firm = &Firm;
    c.PayDate = &PayDate;
    c.MyPrice = &MyPrice;
    c.MyQuantity = &MyQuantity;
    c.Volume = &Volume;
    c.v_date = &v_date;
    c.v_place = &v_place;
    c.v_proc = &v_proc;
    c.v_aval = &v_aval;
    c.v_nom = &v_nom;
    c.v_dop = &v_dop;
    return c;
}

DirectDialogs::DirectDialogs(TOrderDlgModel& order, TDirectDlgModel& direct, TDirSatDlgModel& sat)
    : order_(order), direct_(direct), sat_(sat) {
    // Keeps the part that was installed before, which the destructor puts back; nested instances
    // must therefore end in reverse order of their creation.
    previous_ = InstallPart(&TSessionParts::OrderDialogs, this);
}

DirectDialogs::~DirectDialogs() { InstallPart(&TSessionParts::OrderDialogs, previous_); }

// The three readers go through def, which is null until ReadValues has set it.
std::int64_t SentItem::Int(const char* field) const { return values.Int(*def, def->Find(field)); }
double SentItem::Real(const char* field) const { return values.Real(*def, def->Find(field)); }
std::string SentItem::Str(const char* field) const { return values.Str(*def, def->Find(field)); }

namespace {

// A request's head read: the operation, the session and the request's
// number passed over; the group's number into the item.
sim::Reader RequestFields(const std::vector<std::uint8_t>& frame, SentItem& item) {
    // The view borrows the frame's bytes and copies none of them.
    sim::Reader r(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
    // These four reads only move the position forward; dropping one would shift every field after
    // it.
    r.Char();
    r.Long();
    r.Word();
    r.Word();
    item.gid = static_cast<std::uint32_t>(r.Long());
    return r;
}

// The fields of an item of the type under the mask.
void ReadValues(sim::Reader& r, SentItem& item, int type, const std::function<sim::Mask(const sim::TypeDef&)>& mask) {
    item.type = type;
    item.def = sim::Catalogue::Builtin().Find(type);
    if (!item.def) throw std::runtime_error("unknown type " + std::to_string(type));
    // Starts from a blank item, so a field outside the mask keeps its blank value.
    item.values = sim::Catalogue::Blank(*item.def);
    sim::Catalogue::Read(r, *item.def, item.values, mask(*item.def));
}

}  // namespace

SentItem Decode(const std::vector<std::uint8_t>& frame) {
    SentItem item;
    sim::Reader r = RequestFields(frame, item);
    const int type = r.Word();
    // A create frame names its type but carries no mask, so the type's own kInCreate flags tell
    // which fields follow.
    ReadValues(r, item, type, [](const sim::TypeDef& t) { return t.FlagMask(sim::kInCreate); });
    // Leftover bytes mean that the frame and the catalogue disagree about the fields.
    if (r.Left() != 0) throw std::runtime_error("bytes left after the create request's fields");
    return item;
}

// The caller supplies the type because the frame has an object number and a mask where a create
// has its type.
SentChange DecodeChange(const std::vector<std::uint8_t>& frame, int type) {
    SentChange sent;
    sim::Reader r = RequestFields(frame, sent.item);
    sent.objId = static_cast<std::uint32_t>(r.Long());
    const sim::Mask mask = r.MaskField();
    sent.bits = mask.Bits();
    ReadValues(r, sent.item, type, [&](const sim::TypeDef&) { return mask; });
    return sent;
}

void ExpectTheUsersOrderAlone(const std::optional<std::int32_t>& inside,
                              const std::vector<std::vector<std::uint8_t>>& creates, std::int64_t quantity) {
    EXPECT_EQ(inside, std::optional<std::int32_t>(esNotCarriedOut));
    // ASSERT leaves the function here, so creates[0] is never read from an empty list.
    ASSERT_EQ(creates.size(), 1u);
    const SentItem sent = Decode(creates[0]);
    EXPECT_EQ(sent.Int("Quantity"), quantity);
    EXPECT_EQ(sent.Int("Ord"), 0);
}

void DirectEntry::SetUp() {
    // Goes in ahead of the market, so the lists are already in the session when the first objects
    // arrive.
    InstallPart(&TSessionParts::TradingLists, &lists);
    marketHost.firmId = Alfa;
    EntryModel::SetUp();
    Create(4, Alfa, 34, {{"NickName", "ALFA"}});
    Create(4, Beta, 34, {{"NickName", "BETA"}});
    direct.SetView(&directView);
    sat.SetView(&satView);
}

void DirectEntry::TearDown() {
    // The market goes first, while the lists are still installed.
    EntryModel::TearDown();
    InstallPart(&TSessionParts::TradingLists, nullptr);
}

TDlgShow DirectEntry::NewDirect() {
    TDlgShow show;
    show.instrumentId = Share;
    return show;
}

void DirectEntry::FillDirect(int direction, const std::string& price, const std::string& quantity) {
    // Captured by value, because the step runs after this function has returned.
    TypeDirect([this, direction, price, quantity] {
        d.Direction.SetItemIndex(direction);
        direct.DirectionClick();
        d.Price.SetText(price);
        d.Quantity.SetText(quantity);
        direct.QuantityChange();
        direct.TrdAccChange(0);
        direct.FirmChange(1);
    });
}

void DirectEntry::TypeAnswer(const std::function<void()>& more) {
    satView.steps.push_back({[this, more] {
                                 s.MyDirection.SetItemIndex(0);
                                 s.MyPrice.SetText("100.5");
                                 s.MyQuantity.SetText("1000");
                                 sat.TrdAccChange(0);
                                 // Runs last, so a test can overwrite part of the usual answer,
                                 // for instance type 500 over the 1000.
                                 if (more) more();
                             },
                             1});
}

void DirectEntry::MetOrder(int direction, double price, std::int32_t payDate) {
    // Uses the group and number that MetItem returns. Ord is 31 here, so an order sent with Ord 0
    // can be told from this one.
    EntryMarket::Create(OrderGroup, 5001, 55,
                        {{"Number", 77},
                         {"Direction", direction},
                         {"Price", price},
                         {"Quantity", 1000},
                         {"FromFirmId", static_cast<int>(Beta)},
                         {"ToFirmId", static_cast<int>(Alfa)},
                         {"PayDate", payDate},
                         {"Settlement", 1},
                         {"v_place", "Almaty"},
                         {"Ord", 31}});
}

}  // namespace entrytest
