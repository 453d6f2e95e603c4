#include "core/Option.h"

#include <string>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/Mask.h"

void TOption::Clear(TItem&) {}

void TOption::Copy(TItem&, const TItem&) {}

void TOption::OnNewItem(TItem&) {}

void TOption::AfterRead(TItem&) {}

void TOpList::Add(std::unique_ptr<TOption> option) {
    // Every descriptor takes one bit of the 128-bit mask; a longer list
    // could never be read or written, so it is refused while it is built.
    if (Count() >= MaxOptions) throw Exception("More than 128 options in TOpList::Add()");
    options_.push_back(std::move(option));
}

void TOpList::WrongIndex(int i) { throw Exception("List index out of bounds (" + std::to_string(i) + ")"); }

void TOpList::NullOption() { throw Exception("NULL Option in TOpList::Option()"); }

void TOpList::ItemToControls(TItem& item) const {
    Each([&](TOption& option) { option.ItemToControls(item); });
}

void TOpList::ControlsToItem(TItem& item) const {
    Each([&](TOption& option) { option.ControlsToItem(item); });
}

void TOpList::Clear(TItem& item) const {
    Each([&](TOption& option) { option.Clear(item); });
}

bool TOpList::AnyChanged(const TItem& item) const {
    for (int i = 0; i < Count(); ++i)
        if (Option(i).Changed(item)) return true;
    return false;
}

void TOpList::CopyFrom(TItem& item, const TItem* source) const {
    if (!source) {
        Clear(item);
        return;
    }
    Each([&](TOption& option) { option.Copy(item, *source); });
}

void TOpList::ReadFrom(ILetterFields& letter, TItem& item, int mode) const {
    for (int i = 0; i < Count(); ++i) {
        try {
            Option(i).ReadFrom(letter, item, mode);
        } catch (const Exception& e) {
            const std::string text = "Error reading option " + std::to_string(i) + " in object type " +
                                     std::to_string(item.ObjType()) + " (" + e.Message() + ")";
            WriteLog(text);
            throw Exception(text);
        }
    }
}

void TOpList::WriteTo(ILetterFields& letter) const {
    Each([&](TOption& option) { option.WriteTo(letter); });
}

void TOpList::OnNewItem(TItem& item) const {
    Each([&](TOption& option) { option.OnNewItem(item); });
}

void TOpList::AfterRead(TItem& item) const {
    Each([&](TOption& option) { option.AfterRead(item); });
}

void TOpList::FlagMask(TMask& mask, int mode) const {
    Each([&](TOption& option) { (option.Flags & mode) ? mask.Set() : mask.Reset(); });
}

void TOpList::ChangedMask(TMask& mask, const TItem& item) const {
    Each([&](TOption& option) { ((option.Flags & ofChange) && option.Changed(item)) ? mask.Set() : mask.Reset(); });
}
