/*
 * Holds the steps the administration dialogs share: checking typed numbers and dates, filling the
 * bound controls, and sending a create or change request. LoadPrototype fills the controls before
 * a form runs; SendCreate or SendEdited works from them afterwards. SendEdited looks the item up
 * by number again, since it may vanish while the form is up.
 */
#include "admin/model/AdminEdits.h"

#include <chrono>
#include <cstdlib>

#include "core/Common.h"
#include "core/Controls.h"
#include "core/Exceptions.h"
#include "core/EditNumber.h"
#include "core/Item.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Numbers.h"
#include "core/ProtocolServices.h"
#include "core/SessionContext.h"
#include "core/Str.h"

std::optional<TCheckFailure> TakeNumber(const TFormValues& values, const std::string& name, TNumberRule rule,
                                        ITextCtl& control) {
    const std::optional<double> number = ParseEditNumber(values.Text(name), rule.point, rule.minus);
    // On failure the control is left alone, so the user's text stays there to be corrected.
    if (!number) return TCheckFailure{WrongNumberText(), name, true};
    control.SetText(FloatToTrimText(*number, true));
    return std::nullopt;
}

std::string AmountEcho(std::string_view text, bool point) {
    const std::optional<double> number = ParseEditNumber(text, point, true);
    // Converting a double outside the range of int is undefined, so the limits are checked before
    // the cast below: without a point, 2147483648 gives "".
    if (!number || (!point && (*number > 2147483647.0 || *number < -2147483648.0))) return "";
    return point ? FloatToSpacedText(*number, 2) : IntToSpacedText(static_cast<int>(*number));
}

std::optional<int> SmallWhole(const std::string& text) {
    // Four digits at most keep atoi within range. "2024" gives 2024, while "-1", " 5" and "12345"
    // give none.
    if (text.empty() || text.size() > 4) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    return std::atoi(text.c_str());
}

bool GoodDateText(const std::string& year, const std::string& month, const std::string& day) {
    const auto y = SmallWhole(year), m = SmallWhole(month), d = SmallWhole(day);
    if (!y || !m || !d || *y < 1900 || *y > 2100 || *m < 1 || *m > 12 || *d < 1) return false;
    // The month is known to be 1 to 12 by now. February 2023 ends on 28, so day 29 is refused,
    // while in 2024 it passes.
    const auto last = std::chrono::year(*y) / std::chrono::month(*m) / std::chrono::last;
    return *d <= static_cast<int>(static_cast<unsigned>(last.day()));
}

std::size_t CharCount(std::string_view text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have 10 as their top bits; counting the others counts code points,
    // so the two bytes D0 9F make one.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

bool HasChangeToSend(TItem& item) {
    TMask mask;
    item.ChangedMask(mask);
    mask.SetPos(0);
    return !mask.IsEmpty();
}

TItem& LoadPrototype(std::uint16_t type, TItem* edited, const char* missing) {
    TItem* proto = TItemReg::Prototype(type);
    if (!proto) throw Exception(missing);
    // The prototype belongs to the type, not to one item, so it must take the new values before
    // the controls are filled from it.
    proto->CopyFrom(edited);
    proto->ItemToControls();
    return *proto;
}

int SendCreate(std::uint16_t type, TItemGroup* group) {
    // The group sends through its own session.
    IProtocolServices* protocol = group ? group->Context().ProtocolServices() : nullptr;
    if (!group || !protocol) return 2;
    TItemPtr created = TItemReg::NewItem(type, 0, group);
    if (!created) return 2;
    // The controls are read before the send, because the next call takes the item over.
    created->ControlsToItem();
    protocol->ProcCrtAction(std::move(created), {});
    return 1;
}

TItem* FindAgain(int wndType, std::uint32_t id) {
    TItem* found = FindItem(wndType, id);
    if (!found) MsgBox(Str(821), "");
    return found;
}

int SendEdited(int wndType, std::uint32_t id) {
    TItem* found = FindAgain(wndType, id);
    if (!found) return 2;
    // An unchanged item sends nothing and still returns 1, so 2 is left to mean that the item is
    // gone.
    if (HasChangeToSend(*found)) SendChange(*found);
    return 1;
}
