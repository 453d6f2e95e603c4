/*
 * Turns the text of dialog edits into checked numbers, dates and prices, writes tidied text back,
 * and carries values between items and the controls bound to them. A reader that refuses a text
 * answers an empty optional, so the caller decides what to tell the user and where the focus goes.
 * The date functions build on DatePartOf, so checking and packing read an edit in the same way. No
 * state is kept here: the functions work on the controls, form state and items handed in, and on
 * the prototypes and new items that the item registry gives them.
 */
#include "orders/model/EntryEdits.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/DateTime.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "core/Str.h"
#include "market/Instrument.h"
#include "orders/model/OrderEntry.h"

namespace entryedits {

void DirectionHeading(TFormState& state, int direction) {
    TCtlState& heading = state["Instrument"];
    const bool chosen = direction == 0 || direction == 1;
    heading.background = direction == 0 ? entrycolors::Green : direction == 1 ? entrycolors::Red : entrycolors::ButtonFace;
    heading.color = chosen ? entrycolors::White : entrycolors::WindowText;
    heading.bold = true;
}

namespace {

bool LeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::optional<std::int64_t> WholeOf(const ITextCtl* edit) {
    const std::optional<double> v = ParseEditNumber(Text(edit), false, false);
    // The bound is tested on the double, before the cast, because converting a double beyond the
    // target's range is undefined; 4294967295 itself still passes.
    if (!v || *v > 4294967295.0) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

std::optional<std::int64_t> DatePartOf(const ITextCtl* edit) {
    const std::string text = Text(edit);
    // Digits and blanks, at least one digit: the typed-number reader without
    // point or minus, which reads an empty text as 0.
    if (text.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    const std::optional<double> v = TypedNumber(text, false, false);
    if (!v || *v > 4294967295.0) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

void PlainDateBlanks(ITextCtl* year, ITextCtl* month, ITextCtl* day) {
    // An edit without a blank, or one that DatePartOf refuses, keeps its text; "1 4" becomes "14".
    for (ITextCtl* edit : {year, month, day})
        if (Text(edit).find(' ') != std::string::npos)
            if (const std::optional<std::int64_t> v = DatePartOf(edit)) Set(edit, std::to_string(*v));
}

std::int64_t PiecesOf(const ITextCtl* edit) {
    // The template argument is spelled out because the two bounds have different types, one signed
    // and one unsigned. Compared as 64-bit values, -5 stays -5 and 5000000000 becomes 4294967295.
    return std::clamp<std::int64_t>(TextToInt64(Text(edit)), INT32_MIN, UINT32_MAX);
}

std::string PiecesText(std::int64_t pieces) {
    return pieces < 0 ? IntToSpacedText(static_cast<int>(std::max<std::int64_t>(pieces, INT32_MIN)))
                      : UIntToSpacedText(static_cast<std::uint32_t>(std::min<std::int64_t>(pieces, UINT32_MAX)));
}

std::optional<std::int64_t> QuantityOf(const ITextCtl* edit) {
    if (BadNumberText(Text(edit), false, false)) return std::nullopt;
    const std::int64_t pieces = TextToInt64(Text(edit));
    if (pieces > 4294967295LL) return std::nullopt;
    return pieces;
}

bool NumberText(const ITextCtl* edit, bool allowPoint, bool allowMinus) {
    return TypedNumber(Text(edit), allowPoint, allowMinus).has_value();
}

bool GoodDate(const ITextCtl* year, const ITextCtl* month, const ITextCtl* day) {
    const auto y = DatePartOf(year), m = DatePartOf(month), d = DatePartOf(day);
    if (!y || !m || !d) return false;
    // The month has to be settled here, since the lookup below uses month - 1 as an index into
    // twelve entries.
    if (*y < 1900 || *y > 2100 || *m < 1 || *m > 12 || *d < 1) return false;
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February 2024 gives 29 days; February 1900 gives 28, as 1900 divides by 100 but not by 400.
    const int last = *m == 2 && LeapYear(*y) ? 29 : days[*m - 1];
    return *d <= last;
}

bool GoodDate(const ITextCtl* year, const ITextCtl* month, const ITextCtl* day, std::int32_t tradeDate) {
    if (!GoodDate(year, month, day)) return false;
    // The optionals can be compared directly, as the check above has made sure that each holds a
    // value.
    return !(DatePartOf(month) == 2 && DatePartOf(day) == 29) || IsLeapYearAhead(tradeDate);
}

std::int32_t PackedDate(const ITextCtl* year, const ITextCtl* month, const ITextCtl* day) {
    // With the year in the highest bits, packed dates compare as integers in calendar order. 15
    // March 2024 is 2024 * 65536 + 3 * 256 + 15 = 132645647. An unreadable part counts as 0 and no
    // part is masked, so the date should have passed GoodDate first.
    return static_cast<std::int32_t>(DatePartOf(year).value_or(0) << 16 | DatePartOf(month).value_or(0) << 8 |
                                     DatePartOf(day).value_or(0));
}

bool PutOutsideDate(ITextCtl* year, ITextCtl* month, ITextCtl* day, std::int32_t date, std::int32_t tradeDate) {
    // The edits are written before anything is judged, so they show the date even when the answer
    // is false. 132645647 comes apart as 2024, 3 and 15.
    Set(year, std::to_string(date >> 16));
    Set(month, std::to_string((date >> 8) & 0xFF));
    Set(day, std::to_string(date & 0xFF));
    return GoodDate(year, month, day, tradeDate) && date >= tradeDate;
}

void PriceEnter(ITextCtl* price) {
    if (const std::optional<double> p = TypedNumber(Text(price), true, false)) Set(price, FloatToTrimText(*p, false));
}

std::optional<TCheckFailure> PriceExit(ITextCtl* price, const TInstrument* instrument, bool allowMinus,
                                       bool focusBack) {
    const std::optional<double> p = TypedNumber(Text(price), true, allowMinus);
    if (!p) return TCheckFailure{Str(768), focusBack ? "Price" : "", true};
    // Without an instrument a valid price keeps the text as typed; a refused text is left
    // unchanged too.
    if (instrument) Set(price, instrument->FormatPrice(*p));
    return std::nullopt;
}

std::string QuotedPriceText(const TItem& quote) {
    std::string price = quote.FindCol(44) ? quote.FindCol(44)->Text() : std::string();
    // "101.25 [5]" has its bracket at 7 and keeps 6 characters, "101.25". A bracket at 0 gives an
    // empty text, since 0 - 1 would wrap round to a huge length and keep everything.
    if (const auto bracket = price.find('['); bracket != std::string::npos)
        price = price.substr(0, bracket == 0 ? 0 : bracket - 1);
    else if (const auto percent = price.find('%'); percent != std::string::npos)
        price = price.substr(0, percent);
    return price;
}

std::uint32_t TakeRefusedValues(const TItem& failed, std::uint32_t instrumentId) {
    TItem* proto = TItemReg::Prototype(failed.ObjType());
    if (!proto) return 0;
    // The copy must come before ItemToControls, which passes on the prototype's own values. The
    // prototype holds the refused order's values afterwards.
    proto->CopyFrom(&failed);
    proto->ItemToControls();
    if (const TItemGroup* group = failed.Group())
        if (const TItem* owner = group->Owner()) return owner->ObjID;
    return instrumentId;
}

bool ChangeToSend(TItem& item) {
    TMask mask;
    item.ChangedMask(mask);
    mask.SetPos(0);
    return !mask.IsEmpty();
}

bool SendOutsideOrder(std::uint16_t type, TItemGroup* orderGroup, bool loggedIn, std::int32_t key) {
    // The order group sends through its own session.
    IProtocolServices* protocol = orderGroup ? orderGroup->Context().ProtocolServices() : nullptr;
    if (!protocol || !loggedIn) return false;
    TItemPtr order = TItemReg::NewItem(type, 0, orderGroup);
    if (!order) return false;
    // The new item takes its values from the bound controls, so the caller must have filled them
    // before the call.
    order->ControlsToItem();
    TCreateRequest request;
    request.order = true;
    request.key = key;
    return protocol->ProcCrtAction(std::move(order), request);
}

}  // namespace entryedits
