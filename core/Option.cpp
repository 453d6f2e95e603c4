#include "core/Option.h"

#include <algorithm>
#include <bit>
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
    const auto i = static_cast<std::size_t>(Count());
    if (!option || !option->PlainRead()) acting_[i / 64] |= std::uint64_t{1} << (i % 64);
    if (!option) hasEmpty_ = true;
    const int flags = option ? option->Flags : 0;
    for (int b = 0; b < FlagBits; ++b)
        if (flags & (1 << b)) byFlag_[static_cast<std::size_t>(b)][i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
    otherFlags_ |= flags & ~((1 << FlagBits) - 1);
    options_.push_back(std::move(option));
}

int TOpList::NextActing(int i) const {
    for (int w = i / 64; w * 64 < Count(); ++w) {
        std::uint64_t word = acting_[static_cast<std::size_t>(w)];
        if (w == i / 64) word &= ~std::uint64_t{0} << (i % 64);
        if (word) return std::min(Count(), w * 64 + std::countr_zero(word));
    }
    return Count();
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
    // A change letter carries a few of a class's fields: the plain entries
    // between them are passed over by moving the cursor, one bit each.
    TMask* mask = letter.ReadMask();
    for (int i = 0; i < Count(); ++i) {
        if (mask && !mask->Peek() && !Acting(i)) {
            const int cursor = mask->Pos();
            const int next = std::min(NextActing(i), i + (mask->NextSet(cursor) - cursor));
            if (next != i) {
                mask->SetPos(cursor + (next - i));
                i = next;
                if (i == Count()) break;
            }
        }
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
    EachActing([&](TOption& option) { option.OnNewItem(item); });
}

void TOpList::AfterRead(TItem& item) const {
    EachActing([&](TOption& option) { option.AfterRead(item); });
}

void TOpList::FlagMask(TMask& mask, int mode) const {
    // Every arriving item's mask is made here. From bit 0, the bytes come
    // from the flags kept beside the entries; the bits past the list stay.
    if (mask.Pos() == 0 && !hasEmpty_ && !(mode & otherFlags_)) {
        for (int b = 0; b * 8 < Count(); ++b) {
            std::uint8_t byte = 0;
            for (int f = 0; f < FlagBits; ++f)
                if (mode & (1 << f)) byte |= byFlag_[static_cast<std::size_t>(f)][static_cast<std::size_t>(b)];
            const int inList = std::min(8, Count() - b * 8);
            const auto listBits = static_cast<std::uint8_t>(0xFF00u >> inList);
            mask.SetByte(b, static_cast<std::uint8_t>((mask.Byte(b) & ~listBits) | (byte & listBits)));
        }
        mask.SetPos(Count());
        return;
    }
    Each([&](TOption& option) { (option.Flags & mode) ? mask.Set() : mask.Reset(); });
}

void TOpList::ChangedMask(TMask& mask, const TItem& item) const {
    Each([&](TOption& option) { ((option.Flags & ofChange) && option.Changed(item)) ? mask.Set() : mask.Reset(); });
}
