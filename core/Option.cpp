#include "core/Option.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "core/Common.h"
#include "core/Exceptions.h"
#include "core/Item.h"
#include "core/Mask.h"
#include "core/Packet.h"

void TOption::Clear(TItem&) {}

void TOption::Copy(TItem&, const TItem&) {}

void TOption::OnNewItem(TItem&) {}

void TOption::AfterRead(TItem&) {}

void TOpList::Add(std::unique_ptr<TOption> option) {
    const auto i = static_cast<std::size_t>(Count());
    if (!option) hasEmpty_ = true;
    // An entry past the mask's bits is kept like any other; it is asked
    // itself wherever the list goes, and its bit raises in the mask.
    if (i >= static_cast<std::size_t>(MaskBits)) {
        options_.push_back(std::move(option));
        return;
    }
    if (!option || !option->PlainRead()) acting_[i / 64] |= std::uint64_t{1} << (i % 64);
    const int flags = option ? option->Flags : 0;
    const std::uint64_t bit = std::uint64_t{1} << (63 - i % 64);
    listBits_[i / 64] |= bit;
    for (std::size_t mode = 0; mode < byMode_.size(); ++mode)
        if (flags & static_cast<int>(mode)) byMode_[mode][i / 64] |= bit;
    otherFlags_ |= flags & ~((1 << FlagBits) - 1);
    options_.push_back(std::move(option));
}

int TOpList::NextActing(int i) const {
    if (i >= MaskBits) return std::min(i, Count());
    for (int w = i / 64; w * 64 < std::min(Count(), MaskBits); ++w) {
        std::uint64_t word = acting_[static_cast<std::size_t>(w)];
        if (w == i / 64) word &= ~std::uint64_t{0} << (i % 64);
        if (word) return std::min(Count(), w * 64 + std::countr_zero(word));
    }
    return std::min(Count(), static_cast<int>(MaskBits));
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

void TOpList::ReadFailed(int i, const TItem& item, const std::string& message) {
    const std::string text = "Error reading option " + std::to_string(i) + " in object type " +
                             std::to_string(item.ObjType()) + " (" + message + ")";
    WriteLog(text);
    throw Exception(text);
}

int TOpList::PassOver(int i, int cursor, int nextSet) const {
    // A change letter carries a few of a class's fields: the plain entries
    // between them are passed over by moving the cursor, one bit each, up to
    // the next set bit or the next entry that acts.
    return std::min(NextActing(i), i + (nextSet - cursor));
}

int TOpList::SkipClear(TMask& mask, int i) const {
    const int cursor = mask.Pos();
    const int next = PassOver(i, cursor, mask.NextSet(cursor));
    if (next != i) mask.SetPos(cursor + (next - i));
    return next;
}

void TOpList::ReadFrom(ILetterFields& letter, TItem& item, int mode) const {
    // A list longer than the mask is read entry by entry, so that the entry
    // past the last bit fails in the mask as it reads.
    if (MaskedPacketFields* fields = Count() <= MaskBits ? letter.PacketFields() : nullptr) {
        ReadPacket(*fields, item, mode);
        return;
    }
    TMask* mask = letter.ReadMask();
    for (int i = 0; i < Count(); ++i) {
        if (mask && !mask->Peek() && !Acting(i)) {
            i = SkipClear(*mask, i);
            if (i == Count()) break;
        }
        try {
            Option(i).ReadFrom(letter, item, mode);
        } catch (const Exception& e) {
            ReadFailed(i, item, e.Message());
        }
    }
}

namespace {

template <class V>
void Store(char* place, V value) {
    std::memcpy(place, &value, sizeof value);
}

//! A mask's 128 bits as two words, bit 0 on top of the first.
struct MaskWords {
    explicit MaskWords(const TMask& mask) {
        std::memcpy(&high, mask.Bytes(), 8);
        std::memcpy(&low, mask.Bytes() + 8, 8);
        high = __builtin_bswap64(high);
        low = __builtin_bswap64(low);
    }
    //! Bit p (0..127).
    bool Bit(int p) const { return p < 64 ? (high >> (63 - p)) & 1 : (low >> (127 - p)) & 1; }
    //! The first set bit from bit p (0..127) on; 128 when none.
    int NextSet(int p) const {
        if (p < 64) {
            if (const std::uint64_t rest = high << p) return p + std::countl_zero(rest);
            p = 64;
        }
        const std::uint64_t rest = low << (p - 64);
        return rest ? p + std::countl_zero(rest) : TMask::BitCount;
    }
    std::uint64_t high;
    std::uint64_t low;
};

//! Copies the value of the fixed-size field at `at` to its place and moves
//! past the field, when the field's tag is the one given; answers whether.
template <std::size_t Size>
[[gnu::always_inline]] inline bool Copy(const std::uint8_t*& at, std::uint8_t tag, char* place) {
    if (at[0] != tag) return false;
    std::memcpy(place, at + 1, Size);
    at += 1 + Size;
    return true;
}

//! Takes fields straight from a packet's bytes, from a position of its own
//! that the packet learns at Sync. A field that is not whole, or not of the
//! kind asked for, is left to the packet's own reader, which raises as it
//! always does.
class FieldCursor {
public:
    explicit FieldCursor(TPacket& packet) : packet_(packet) { Load(); }
    //! Takes the packet's position (after another reader moved it).
    void Load() {
        at_ = packet_.Next();
        end_ = packet_.End();
    }
    //! Gives the packet this position.
    void Sync() { packet_.MoveTo(at_); }

    char Char() { return static_cast<char>(Take<std::uint8_t>(PacketChar, &TPacket::GetChar)); }
    std::uint16_t Word() { return Take<std::uint16_t>(PacketWord, &TPacket::GetWord); }
    std::int32_t Long() { return Take<std::int32_t>(PacketLong, &TPacket::GetLong); }
    double Double() { return Take<double>(PacketDouble, &TPacket::GetDouble); }
    //! Reads a text into the string, which keeps what it held on a fault.
    void Text(std::string& text) {
        Sync();
        packet_.GetText(text);
        Load();
    }

    //! Reads a full object's fields (TOpList::FullField) from `f` on, as the
    //! letter's readers would, up to `end` or the next entry that reads in
    //! its own way, where `f` is left. A failing field raises with `f` on it.
    template <class Field>
    [[gnu::always_inline]] void TakeFull(const Field*& f, const Field* end, char* base, char* const* outside) {
        while (f != end) {
            if (f->op == Field::Text) {
                Text(*reinterpret_cast<std::string*>(base + f->offset));
                ++f;
                continue;
            }
            if (f->op != Field::Run) return;
            // A run of fixed-size fields that has room in the packet needs
            // only each tag looked at; one without room, or with a wrong
            // tag, goes on through the packet's own readers, which raise.
            const Field* const runEnd = f + 1 + f->count;
            const bool room = end_ - at_ >= f->offset;
            ++f;
            if (room) {
                // Kept apart from the cursor's own: a char store may alias anything.
                const std::uint8_t* at = at_;
                const Field* field = f;
                for (; field != runEnd; ++field) {
                    switch (field->op) {
                    case Field::Char:
                        if (!Copy<1>(at, PacketChar, base + field->offset)) break;
                        continue;
                    case Field::Outside:
                        if (!Copy<1>(at, PacketChar, outside[field->offset])) break;
                        continue;
                    case Field::Word:
                        if (!Copy<2>(at, PacketWord, base + field->offset)) break;
                        continue;
                    case Field::Long:
                        if (!Copy<4>(at, PacketLong, base + field->offset)) break;
                        continue;
                    case Field::Double:
                        if (!Copy<8>(at, PacketDouble, base + field->offset)) break;
                        continue;
                    default:
                        break;
                    }
                    break;
                }
                at_ = at;
                f = field;
            }
            for (; f != runEnd; ++f) TakeOne(*f, base, outside);
        }
    }

private:
    //! One fixed-size field of a full object's read, through the packet's reader.
    template <class Field>
    [[gnu::noinline]] void TakeOne(const Field& f, char* base, char* const* outside) {
        Sync();
        char* const place = base + f.offset;
        switch (f.op) {
        case Field::Char: *place = packet_.GetChar(); break;
        case Field::Outside: *outside[f.offset] = packet_.GetChar(); break;
        case Field::Word: Store(place, packet_.GetWord()); break;
        case Field::Long: Store(place, packet_.GetLong()); break;
        case Field::Double: Store(place, packet_.GetDouble()); break;
        default: break;
        }
        Load();
    }

    template <class T, class Read>
    T Take(std::uint8_t tag, Read read) {
        if (static_cast<std::size_t>(end_ - at_) > sizeof(T) && *at_ == tag) {
            T value;
            std::memcpy(&value, at_ + 1, sizeof value);
            at_ += 1 + sizeof value;
            return value;
        }
        Sync();
        const auto value = static_cast<T>((packet_.*read)());
        Load();
        return value;
    }

    TPacket& packet_;
    const std::uint8_t* at_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

//! Moves one plain entry's field(s) from the packet to their places (at
//! the offsets from the item's start, or outside it), as the letter's
//! readers would; a ModeChar is stored when `store`. False for an entry
//! that reads in its own way: nothing is read then.
[[gnu::always_inline]] inline bool ReadPlain(FieldCursor& packet, TFieldRead::Kind kind, char* base,
                                              std::ptrdiff_t firstOffset, std::ptrdiff_t secondOffset, char* outside,
                                              bool store) {
    char* const first = base + firstOffset;
    switch (kind) {
    case TFieldRead::Char:
        *first = packet.Char();
        break;
    case TFieldRead::Placeholder:
        *outside = packet.Char();
        break;
    case TFieldRead::ModeChar: {
        const char value = packet.Char();
        if (store) *first = value;
        break;
    }
    case TFieldRead::Word:
        Store(first, packet.Word());
        break;
    case TFieldRead::Long:
        Store(first, packet.Long());
        break;
    case TFieldRead::Double:
        Store(first, packet.Double());
        break;
    case TFieldRead::Text:
        packet.Text(*reinterpret_cast<std::string*>(first));
        break;
    case TFieldRead::DoubleLong:
        Store(first, packet.Double());
        Store(base + secondOffset, packet.Long());
        break;
    case TFieldRead::LongLong:
        Store(first, packet.Long());
        Store(base + secondOffset, packet.Long());
        break;
    case TFieldRead::Chars7:
        for (int c = 0; c < 7; ++c) first[c] = packet.Char();
        break;
    case TFieldRead::Chars8:
        for (int c = 0; c < 8; ++c) first[c] = packet.Char();
        break;
    case TFieldRead::Other:
        return false;
    }
    return true;
}

//! Wire bytes of a fixed-size field of a full object's read; 0 for any other.
template <class Field>
std::ptrdiff_t WireSize(typename Field::Op op) {
    switch (op) {
    case Field::Char:
    case Field::Outside: return 2;
    case Field::Word: return 3;
    case Field::Long: return 5;
    case Field::Double: return 9;
    default: return 0;
    }
}

}  // namespace

void TOpList::AddFull(FullRead& full, int i, const Step& step) {
    const auto index = static_cast<std::uint8_t>(i);
    const auto add = [&](FullField::Op op, std::ptrdiff_t offset) { full.fields.push_back({offset, 0, index, op}); };
    switch (step.kind) {
    case TFieldRead::Other: add(FullField::Other, 0); break;
    // The entry's bit is set for the mode: a ModeChar stores.
    case TFieldRead::Char:
    case TFieldRead::ModeChar: add(FullField::Char, step.first); break;
    case TFieldRead::Placeholder:
        add(FullField::Outside, static_cast<std::ptrdiff_t>(full.outside.size()));
        full.outside.push_back(step.outside);
        break;
    case TFieldRead::Word: add(FullField::Word, step.first); break;
    case TFieldRead::Long: add(FullField::Long, step.first); break;
    case TFieldRead::Double: add(FullField::Double, step.first); break;
    case TFieldRead::Text: add(FullField::Text, step.first); break;
    case TFieldRead::DoubleLong:
        add(FullField::Double, step.first);
        add(FullField::Long, step.second);
        break;
    case TFieldRead::LongLong:
        add(FullField::Long, step.first);
        add(FullField::Long, step.second);
        break;
    case TFieldRead::Chars7:
        for (int c = 0; c < 7; ++c) add(FullField::Char, step.first + c);
        break;
    case TFieldRead::Chars8:
        for (int c = 0; c < 8; ++c) add(FullField::Char, step.first + c);
        break;
    }
}

std::vector<TOpList::FullField> TOpList::MarkRuns(const std::vector<FullField>& fields) {
    std::vector<FullField> marked;
    for (std::size_t k = 0; k < fields.size();) {
        if (WireSize<FullField>(fields[k].op) == 0) {
            marked.push_back(fields[k++]);
            continue;
        }
        const std::size_t head = marked.size();
        marked.push_back({0, 0, fields[k].index, FullField::Run});
        for (; k < fields.size() && WireSize<FullField>(fields[k].op) != 0; ++k) {
            marked[head].offset += WireSize<FullField>(fields[k].op);
            ++marked[head].count;
            marked.push_back(fields[k]);
        }
    }
    return marked;
}

const std::vector<TOpList::Step>& TOpList::MakeSteps(TItem& item) const {
    const std::lock_guard<std::mutex> lock(stepsLock_);
    if (stepCount_.load(std::memory_order_relaxed) != Count()) {
        const char* base = reinterpret_cast<const char*>(&item);
        std::vector<Step> steps(static_cast<std::size_t>(Count()));
        FullRead full;
        TMask fullMask;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const TOption* option = options_[i].get();
            const bool fullBit = option && (option->Flags & ReadFull);
            if (fullBit) {
                fullMask.SetPos(static_cast<int>(i));
                fullMask.Set();
            }
            Step& step = steps[i];
            if (option) {
                // Only a plain entry may be passed over: any other reads in its own way.
                const TFieldRead read = option->PlainRead() ? option->FieldRead(item) : TFieldRead{};
                step.kind = read.kind;
                step.flags = option->Flags;
                if (read.kind == TFieldRead::Placeholder) {
                    step.outside = static_cast<char*>(read.first);
                } else if (read.kind != TFieldRead::Other) {
                    step.first = static_cast<const char*>(read.first) - base;
                    if (read.second) step.second = static_cast<const char*>(read.second) - base;
                }
            }
            // An empty entry reads in its own way too: it raises in its turn.
            if (!fullBit && step.kind != TFieldRead::Other) continue;
            AddFull(full, static_cast<int>(i), step);
        }
        full.fields = MarkRuns(full.fields);
        const MaskWords bits(fullMask);
        const auto count = static_cast<unsigned>(Count());
        full.highCover = count == 0 ? 0 : ~std::uint64_t{0} << (64 - std::min(count, 64u));
        full.lowCover = count <= 64 ? 0 : ~std::uint64_t{0} << (128 - count);
        full.high = bits.high & full.highCover;
        full.low = bits.low & full.lowCover;
        steps_ = std::move(steps);
        full_ = std::move(full);
        stepCount_.store(Count(), std::memory_order_release);
    }
    return steps_;
}

void TOpList::ReadPacket(MaskedPacketFields& letter, TItem& item, int mode) const {
    // Every field of every arriving item passes here: a plain entry's field
    // goes from the packet to its place with no call through the entry or
    // the letter, exactly as the letter's own readers would move it. The
    // mask's bits and cursor are kept here and the cursor written back
    // before an entry that reads in its own way, at the end and on failure.
    const std::vector<Step>& steps = Steps(item);
    TMask& mask = letter.Mask();
    FieldCursor packet(letter.Packet());
    char* const base = reinterpret_cast<char*>(&item);
    const int count = Count();
    MaskWords bits(mask);
    int cursor = mask.Pos();
    bool ownCursor = true;
    bool inFull = false;
    // In the full object's read, the record read last: its entry is i.
    const FullField* full = nullptr;
    int i = 0;
    const auto fullMask = [&] {
        return ((bits.high & full_.highCover) == full_.high) & ((bits.low & full_.lowCover) == full_.low);
    };
    // Entry i reads in its own way, through the letter, from mask bit `at`.
    const auto ask = [&](int at) {
        mask.SetPos(at);
        packet.Sync();
        ownCursor = false;
        Option(i).ReadFrom(letter, item, mode);
        ownCursor = true;
        packet.Load();
        cursor = mask.Pos();
        bits = MaskWords(mask);
    };
    try {
        // A new item's letter carries the bits of its class's full object:
        // the entries to read are known, the bits need no look.
        if (mode == ReadFull && cursor == 0 && fullMask()) {
            full = full_.fields.data();
            inFull = true;
            const FullField* const fullEnd = full + full_.fields.size();
            for (;;) {
                packet.TakeFull(full, fullEnd, base, full_.outside.data());
                if (full == fullEnd) break;
                i = full->index;
                ask(i);
                // An entry that took other bits than its own: on bit by bit.
                if (cursor != i + 1 || !fullMask()) {
                    inFull = false;
                    break;
                }
                ++full;
            }
            if (inFull) {
                i = count;
                cursor = count;
            } else {
                ++i;
            }
        }
        for (; i < count; ++i) {
            const Step& step = steps[static_cast<std::size_t>(i)];
            if (step.kind == TFieldRead::Other) {
                ask(cursor);
                continue;
            }
            if (cursor >= TMask::BitCount) {
                mask.SetPos(cursor);
                mask.Get();  // raises, as the letter's reader does past the last bit
            }
            if (!bits.Bit(cursor)) {
                const int next = PassOver(i, cursor, bits.NextSet(cursor));
                cursor += next - i;
                i = next - 1;
                continue;
            }
            ++cursor;
            ReadPlain(packet, step.kind, base, step.first, step.second, step.outside, (step.flags & mode) != 0);
        }
    } catch (const Exception& e) {
        if (inFull) {
            i = full->index;
            cursor = i + 1;  // the failing entry's bit was taken
        }
        if (ownCursor) {
            mask.SetPos(cursor);
            packet.Sync();
        }
        ReadFailed(i, item, e.Message());
    } catch (...) {
        if (inFull) cursor = full->index + 1;
        if (ownCursor) {
            mask.SetPos(cursor);
            packet.Sync();
        }
        throw;
    }
    mask.SetPos(cursor);
    packet.Sync();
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
    // Every arriving item's mask is made here. From bit 0, the bits come
    // from those kept for the mode as the entries were added; the bits past
    // the list stay.
    if (mask.Pos() == 0 && Count() <= MaskBits && !hasEmpty_ && !(mode & otherFlags_)) {
        const TMaskWords& set = byMode_[static_cast<std::size_t>(mode & ((1 << FlagBits) - 1))];
        TMaskWords words = mask.GetWords();
        for (std::size_t w = 0; w < words.size(); ++w) words[w] = (words[w] & ~listBits_[w]) | set[w];
        mask.SetWords(words);
        mask.SetPos(Count());
        return;
    }
    Each([&](TOption& option) { (option.Flags & mode) ? mask.Set() : mask.Reset(); });
}

void TOpList::ChangedMask(TMask& mask, const TItem& item) const {
    Each([&](TOption& option) { ((option.Flags & ofChange) && option.Changed(item)) ? mask.Set() : mask.Reset(); });
}
