#pragma once
// What the administration dialogs' models share at OK: an edit's number
// read strictly and written back plain (the value sent is the value shown),
// the echo of an amount beside its edit, a text's length in characters and
// whether an item's edited fields make a change worth sending. Plain C++.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FormValues.h"

class ITextCtl;
class TItem;
class TItemGroup;

//! How an edit's number may be written.
struct TNumberRule {
    bool point = true;
    bool minus = false;
};

//! The edit's number read strictly and written plain into the control;
//! a text that is no number gives the failure (the text focused, selected).
std::optional<TCheckFailure> TakeNumber(const TFormValues& values, const std::string& name, TNumberRule rule,
                                        ITextCtl& control);
//! The amount an edit shows, with 2 decimals and digit groups; "" for a
//! text that is no number (the echo never shows what would not be sent).
std::string AmountEcho(std::string_view text, bool point = true);
//! A whole number of at most four digits, digits only; none otherwise.
std::optional<int> SmallWhole(const std::string& text);
//! A date of three edits: digits only, a day of the month of the year typed
//! (1900 to 2100).
bool GoodDateText(const std::string& year, const std::string& month, const std::string& day);
//! The count of characters (code points) of a UTF-8 text.
std::size_t CharCount(std::string_view text);
//! Some field that a change request carries differs from the controls:
//! an OK that changed nothing sends nothing.
bool HasChangeToSend(TItem& item);
//! The class's prototype takes the edited item (none: a new one) and the
//! bound controls show it; raises `missing` without a prototype.
TItem& LoadPrototype(std::uint16_t type, TItem* edited, const char* missing);
//! A new item of the type, made from the bound controls, sent to be
//! created in the group: 1, or 2 without a group or a connection.
int SendCreate(std::uint16_t type, TItemGroup* group);
//! After a form was up: the item by number, or none once the user has been
//! told it is gone.
TItem* FindAgain(int wndType, std::uint32_t id);
//! The item found again gets the change of its edited fields, if any: 1,
//! or 2 when it is gone.
int SendEdited(int wndType, std::uint32_t id);
