#include "market/Quot.h"

#include <memory>

#include "core/ColumnClasses.h"
#include "core/CompoundOptions.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/ItemGroup.h"
#include "core/MainServices.h"
#include "core/Numbers.h"
#include "core/ScalarOptions.h"
#include "core/Str.h"
#include "core/UserKind.h"
#include "market/FieldFlags.h"
#include "market/InstrOwner.h"
#include "market/Instrument.h"
#include "market/MarketHost.h"
#include "market/Orders.h"
#include "market/TradingLists.h"
#include "market/TradingSupport.h"

using namespace fieldflags;

namespace {

// Only the fixing and a call auction with a close time have a caption.
bool HasCaption(int state, std::int32_t closeTime) {
    return state == isFixing || (closeTime != 0 && IsCallAuctionState(state));
}

bool IsTradable(const TInstrument* instrument) {
    return instrument && !instrument->Blocked() && IsTradingState(instrument->StateCode());
}

//! The instrument of a group of lines while it is whole: an instrument that
//! is being freed has left its list already.
TInstrument* LiveInstrument(const TItemGroup* group) {
    auto* instrument = AsInstrument(group ? group->Owner() : nullptr);
    if (!instrument || FindItem(wtInstruments, instrument->ObjID) != instrument) return nullptr;
    return instrument;
}

// The distances of the marked lines of a group (but one) made again; a
// line whose distance moved is redrawn. With checkOwner, nothing is done
// unless the group's instrument is whole: it is looked up once a marked line
// is met, so a group of unmarked lines costs no look-up.
void RecomputeDistances(TItemGroup& group, const TQuot* skip, bool checkOwner = false) {
    const auto marked = [skip](TItem* item) -> TQuot* {
        TQuot* line = AsQuot(item);
        return line && line != skip && line->Mark == 1 ? line : nullptr;
    };
    // Most groups have no marked line: one plain look through the entries
    // tells so.
    if (!group.Items().FirstWhere(marked)) return;
    for (TItem* item : group.Items()) {
        TQuot* line = marked(item);
        if (!line) continue;
        if (checkOwner) {
            if (!LiveInstrument(&group)) return;
            checkOwner = false;
        }
        const double before = line->Distance;
        line->UpdateDistance();
        if (line->Distance != before) MainServices().DoChildAction(caItemChanged, &group, line);
    }
}

}  // namespace

std::int32_t RandomCloseEnd(std::int32_t start, std::uint32_t minutes) {
    const int seconds = start & 0xFF;
    const long long total = static_cast<long long>((start >> 16) & 0xFFFF) * 60 + ((start >> 8) & 0xFF) + minutes;
    const int hour = static_cast<int>((total / 60) % 24);
    const int minute = static_cast<int>(total % 60);
    return hour << 16 | minute << 8 | seconds;
}

TQuot::TQuot(std::uint32_t objId, TItemGroup* group) : TItem(objId, group) {
    // The new line is not in its group yet: the group tells the windows
    // when it joins.
    if (group) RecomputeDistances(*group, this, true);
}

TQuot::~TQuot() {
    TItemGroup* group = Group();
    if (!LiveInstrument(group)) return;
    RecomputeDistances(*group, this);
    MarketDesk().SetQuotCaption(group->GID, {}, false);
}

TInstrument* TQuot::Instrument() const { return AsInstrument(OwnerInstrument()); }

std::uint32_t TQuot::RowColor() const {
    switch (Mark) {
    case 0: return 0;
    case 1: return 0x0000FF;
    case 2: return 0x008000;
    default: return 0x808000;
    }
}

void TQuot::DefineOptions() {
    TItem::DefineOptions();
    TOpList& l = *Options();
    l.Emplace<TFix4Option>(&TQuot::Price, nullptr, f10);
    l.Emplace<TUINTOption>(&TQuot::SellVolume, nullptr, f15);
    l.Emplace<TUINTOption>(&TQuot::BuyVolume, nullptr, f15);
    l.Emplace<TCharOption>(&TQuot::Mark, nullptr, f15);
    l.Emplace<TCharOption>(&TQuot::IsMarket, nullptr, f15);
}

void TQuot::DefineColumns() {
    constexpr std::uint32_t all = ColShowAlways;
    AddCol(std::make_unique<TUINTColumn>(48, all, true, &SellVolume, 8));
    AddCol(std::make_unique<TFix4DohColumn1>(44, all, this, &Price));
    AddCol(std::make_unique<TUINTColumn>(47, all, true, &BuyVolume, 8));
    AddCol(std::make_unique<TUINTColumn>(45, 0x7C, true, &Quantity, 10));
    AddCol(std::make_unique<TUINTColumn>(53, 0x7C, true, &Rest, 10));
    AddCol(std::make_unique<TUINTColumn>(55, 0x9B, true, &Rest, 10));
}

void TQuot::SumOwn(TInstrument& instrument) {
    if (TTradingLists* lists = TradingLists()) {
        lists->SumAtPrice(instrument.ObjID, Price, instrument.OnKredMarket(), Quantity, Rest);
        lists->FeedInstrument(instrument.ObjID);
    } else {
        instrument.SumOrdersAtPrice(Quantity, Rest, Price);
    }
}

void TQuot::Change(std::uint32_t addQuantity, std::uint32_t addRest, const TOrder* order) {
    Quantity = Rest = 0;
    TInstrument* instrument = Instrument();
    if (!instrument) throw Exception("NULL pInstr in TQuot::Change()");
    if (instrument->StateCode() != isFixing) SumOwn(*instrument);
    if (order && !order->ConfirmationPending()) {
        Quantity += addQuantity;
        Rest += addRest;
    }
    MainServices().DoChildAction(caItemChanged, Group(), this);
}

void TQuot::UpdateDistance() {
    Distance = 0;
    if (Mark != 1) return;
    const TInstrument* instrument = Instrument();
    if (!instrument) return;
    if (SellVolume != 0) {
        if (instrument->BestBid.Price != 0) Distance = Price - instrument->BestBid.Price;
    } else if (instrument->BestAsk.Price != 0) {
        Distance = instrument->BestAsk.Price - Price;
    }
}

void TQuot::ReadFrom(ILetterFields& letter, int mode) {
    TItem::ReadFrom(letter, mode);
    TInstrument* instrument = Instrument();
    if (!instrument) return;
    if (instrument->StateCode() != isFixing) SumOwn(*instrument);
    UpdateDistance();
    const int state = instrument->StateCode();
    if ((state == isAuction25 || state == isAuction26 || state == isClosedPlacement || state == isAuction19 ||
         state == isAuction20) &&
        instrument->AuctionMark != 0) {
        instrument->RowColour = 0;
        instrument->UpdateRowColor();
    }
    // A state without a caption makes no text.
    const std::int32_t closeTime = instrument->Params.ForcedCloseTime;
    if (HasCaption(instrument->StateCode(), closeTime)) setCaption(closeTime);
}

std::optional<std::string> TQuot::CaptionText(std::int32_t closeTime, bool& fixing) const {
    const TInstrument* instrument = Instrument();
    if (!instrument) throw Exception("NULL pInstr in TQuot::setCaption()");
    const int state = instrument->StateCode();
    if (state == isFixing) {
        fixing = true;
        // Two unsigned volumes: the difference may be negative.
        const long long difference = static_cast<long long>(SellVolume) - static_cast<long long>(BuyVolume);
        return "разница: " + FloatToSpacedText(static_cast<double>(difference), 0) + ", шаг: " +
               FloatToSpacedText(instrument->Params.PriceStep, 4);
    }
    fixing = false;
    if (!HasCaption(state, closeTime)) return std::nullopt;
    std::string text = "(";
    if (closeTime > 0) {
        text += TimeToText(closeTime) + " - время закрытия";
    } else {
        // Negated in 64 bits: the most negative value has no 32-bit negation.
        const auto start = static_cast<std::int32_t>(-static_cast<std::int64_t>(closeTime));
        const TSector* sector = instrument->GetSector();
        const std::int32_t end = RandomCloseEnd(start, sector ? sector->RandomFrank : 0);
        text += "время закрытия случайное от " + TimeToText(start) + " до " + TimeToText(end);
    }
    if (state == isAuction25 || state == isAuction26 || state == isClosedPlacement)
        text += ", цена - " + FixedText(instrument->frankprice, instrument->Params.VisualPrecision);
    return text + ")";
}

void TQuot::setCaption(std::int32_t closeTime) const {
    bool fixing = false;
    const std::optional<std::string> text = CaptionText(closeTime, fixing);
    if (text && Group()) MarketDesk().SetQuotCaption(Group()->GID, *text, fixing);
}

int TQuot::Compare(const TItem& other, int) const {
    if (IsMarket) return -1;
    // Another line's fields are read as they are (the class has no
    // descendants); any other item answers for itself.
    const TQuot* line = typeid(other) == typeid(TQuot) ? static_cast<const TQuot*>(&other) : nullptr;
    if (line ? line->IsMarket != 0 : other.GetByte2() != 0) return 1;
    const TInstrument* instrument = Instrument();
    if (!instrument) throw Exception("NULL pInstr in TQuot::Change()");
    const int r = line ? ByPrice(*line) : TItem::Compare(other, 44);
    return r * (instrument->Obrat() ? 1 : -1);
}

int TQuot::ByPrice(const TQuot& other) const {
    // As TItem::Compare by the price column, without the columns; two lines
    // of one group (all that a group compares) need no look at the groups.
    if (Group() != other.Group())
        if (const int r = CompareGroups(other); r != 0) return r;
    if (Price < other.Price) return -1;
    if (other.Price < Price) return 1;
    return ObjID < other.ObjID ? -1 : 1;
}

std::optional<std::string> TQuot::DefaultActionCaption() const {
    if (IsRootOrTrading() && IsTradable(Instrument())) return Str(156);
    return std::nullopt;
}

void TQuot::DefaultAction() {
    if (TInstrument* instrument = Instrument()) instrument->EnterOrder(this);
}

void TQuot::AddItem() {
    if (TInstrument* instrument = Instrument()) instrument->EnterOrder(nullptr);
}

bool TQuot::Offers(TItemEntry entry, int n) const {
    if (entry == TItemEntry::DefaultAction || entry == TItemEntry::AddItem) {
        if (entry == TItemEntry::DefaultAction && !DefaultActionCaption()) return false;
        const TInstrument* instrument = Instrument();
        return instrument && instrument->EntersOrders();
    }
    return TItem::Offers(entry, n);
}

std::optional<std::string> TQuot::ActName(int n) const {
    if (n == 1 && Rest != 0) return Str(181);
    return std::nullopt;
}

void TQuot::DoAction(int n) {
    if (n != 1 || Rest == 0) return;
    if (TInstrument* instrument = Instrument()) instrument->WithdrawOrdersAtPrice(IsMarket != 0, Price);
}

std::uint32_t TQuot::GetVolume() const {
    if (SellVolume == 0) return BuyVolume;
    if (BuyVolume == 0) return SellVolume;
    return 0;
}
