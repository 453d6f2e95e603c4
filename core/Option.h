#pragma once
// Field descriptors: every item class describes its fields once, as an
// ordered list of descriptors that read the fields from letters, write them
// into requests, bind them to dialog controls, clear and copy them, and mark
// them in the 128-bit field mask. A descriptor's place in its list is its
// field's place on the wire and the number of its bit in the mask.
//
// Descriptors reach their field through a typed accessor (a member pointer
// of the concrete item class, or a member of a block embedded in it), made
// when the class fills its list; the item framework hands them a TItem.
#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "core/LetterFields.h"

class TItem;
class TMask;
//! A mask's bits as two words (TMask::Words).
using TMaskWords = std::array<std::uint64_t, 2>;

//! Descriptor flag bits, and the read and write modes that ask for them.
enum OptionFlags : int {
    ofCreate = 1,     //!< sent in create requests (outgoing create, mode 1)
    ofFull = 2,       //!< part of a full object from the server (mode 2)
    ofChange = 4,     //!< sent in change requests when its control differs
    ofUpdate = 8,     //!< may be changed by an incoming update (mode 8)
    ofReserved = 16,  //!< set in some lists; no mode asks for it
};

//! The flags kept by a descriptor whose control or variable is missing: the
//! field is read from the server but never sent.
constexpr int UnboundFlags(int flags) { return flags & (ofFull | ofUpdate); }

namespace option_detail {

// A member of type M can stand for a field of type V when both are the same,
// or integers of one size that the language lets alias each other: the
// signed and unsigned forms of one type, or any one-byte integer or enum
// read through char or unsigned char (the types that may alias any object;
// signed char may not).
template <class V>
concept ByteAlias = std::same_as<V, char> || std::same_as<V, unsigned char>;

template <class M>
concept ByteSized = sizeof(M) == 1 && !std::same_as<M, bool> && (std::is_integral_v<M> || std::is_enum_v<M>);

template <class M, class V>
concept SignedOrUnsignedOf = std::is_integral_v<M> && std::is_integral_v<V> && !std::same_as<M, bool> &&
                             !std::same_as<V, bool> && sizeof(M) > 1 && sizeof(M) == sizeof(V) &&
                             std::same_as<std::make_unsigned_t<M>, std::make_unsigned_t<V>>;

template <class M, class V>
concept FieldOf = std::same_as<M, V> || (ByteAlias<V> && ByteSized<M>) || SignedOrUnsignedOf<M, V>;

template <class V, class M>
V& As(M& member) {
    if constexpr (std::same_as<M, V>) return member;
    else return reinterpret_cast<V&>(member);
}

}  // namespace option_detail

//! The way to one field of type V inside an item of some class.
template <class V>
class FieldRef {
public:
    //! A data member of the item class T (derived from TItem).
    template <class T, class M>
        requires option_detail::FieldOf<M, V>
    FieldRef(M T::*member)  // NOLINT: a member pointer converts implicitly
        : get_([member](TItem& item) -> V& { return option_detail::As<V>(static_cast<T&>(item).*member); }) {}

    //! A member of a block embedded in the item class T.
    template <class T, class B, class M>
        requires option_detail::FieldOf<M, V>
    FieldRef(B T::*block, M B::*member)
        : get_([block, member](TItem& item) -> V& {
              return option_detail::As<V>((static_cast<T&>(item).*block).*member);
          }) {}

    V& operator()(TItem& item) const { return get_(item); }
    const V& operator()(const TItem& item) const { return get_(const_cast<TItem&>(item)); }

private:
    std::function<V&(TItem&)> get_;
};

//! Where a plain entry puts what it reads: the wire field(s) under its bit
//! and the place(s) in the item they go to, in the order they are read.
struct TFieldRead {
    enum Kind : std::uint8_t {
        Other,        //!< the entry reads in its own way (asked through ReadFrom)
        Char,         //!< one char field
        ModeChar,     //!< one char field, stored only when the read mode shares a flag
        Word,         //!< one word field
        Long,         //!< one long field
        Double,       //!< one double field
        Text,         //!< one text field
        DoubleLong,   //!< a double, then a long
        LongLong,     //!< two longs
        Chars7,       //!< seven char fields
        Chars8,       //!< eight char fields
        Placeholder,  //!< one char field into a place outside the item
    };
    Kind kind = Other;
    void* first = nullptr;
    void* second = nullptr;
};

//! The descriptor base. The item given to each operation is the item whose
//! field is meant.
class TOption {
public:
    explicit TOption(int flags) : Flags(flags) {}
    virtual ~TOption() = default;
    TOption(const TOption&) = delete;
    TOption& operator=(const TOption&) = delete;

    //! True only in the sub-group descriptor.
    virtual bool IsGroupLink() const { return false; }
    //! False only in the placeholder, which keeps nothing.
    virtual bool HasField() const { return true; }
    //! True in the kinds built on TPlainRead: reading moves the field under
    //! the entry's one bit and does nothing else, so a clear bit leaves the
    //! item as it is; AfterRead and OnNewItem do nothing.
    virtual bool PlainRead() const { return false; }
    //! How a plain entry reads into this item; Other in every other kind.
    //! It must come to what ReadFrom does.
    virtual TFieldRead FieldRead(TItem&) const { return {}; }

    //! Field to control, variable or status slot.
    virtual void ItemToControls(TItem& item) = 0;
    //! Whether the control, variable or slot differs from the field.
    virtual bool Changed(const TItem& item) const = 0;
    //! Reads the field under the letter's next mask bit.
    virtual void ReadFrom(ILetterFields& letter, TItem& item, int mode) = 0;
    //! Writes what the control, variable or slot holds now (not what an item
    //! holds) under the letter's next mask bit.
    virtual void WriteTo(ILetterFields& letter) const = 0;
    virtual void Clear(TItem& item);
    //! Control, variable or slot to field.
    virtual void ControlsToItem(TItem& item) = 0;
    virtual void Copy(TItem& destination, const TItem& source);
    virtual void OnNewItem(TItem& item);
    virtual void AfterRead(TItem& item);

    //! The flag bits (OptionFlags).
    const int Flags;

protected:
    //! Whether the flags share a bit with a read mode.
    bool ModeAllows(int mode) const { return (Flags & mode) != 0; }
};

//! The base of the kinds whose reading only moves their field under their
//! bit. Such a kind seals its ReadFrom (final), and this seals the rest, so
//! that no kind built on it can read otherwise: a list passes these entries
//! over where a letter's bit is clear, and after reads.
template <class Base>
class TPlainRead : public Base {
public:
    bool PlainRead() const final { return true; }
    void OnNewItem(TItem&) final {}
    void AfterRead(TItem&) final {}

protected:
    using Base::Base;
};

//! The descriptor list of one item class, in wire order. It owns its
//! descriptors. The mask has a bit for each of the first 128; an entry past
//! them fails in the mask when its bit is read, written or marked.
class TOpList {
public:
    static constexpr int MaskBits = 128;

    TOpList() = default;
    TOpList(const TOpList&) = delete;
    TOpList& operator=(const TOpList&) = delete;

    //! Appends a descriptor.
    void Add(std::unique_ptr<TOption> option);
    //! Makes and appends a descriptor; answers it.
    template <class Kind, class... Args>
    Kind& Emplace(Args&&... args) {
        auto option = std::make_unique<Kind>(std::forward<Args>(args)...);
        Kind& kind = *option;
        Add(std::move(option));
        return kind;
    }

    int Count() const { return static_cast<int>(options_.size()); }
    //! Entry i; raises for an index outside the list and for an empty entry.
    TOption& Option(int i) const {
        // Every field of every item read passes here: the checks are inline,
        // the errors out of line.
        if (i < 0 || i >= Count()) WrongIndex(i);
        TOption* option = options_[static_cast<std::size_t>(i)].get();
        if (!option) NullOption();
        return *option;
    }

    void ItemToControls(TItem& item) const;
    void ControlsToItem(TItem& item) const;
    void Clear(TItem& item) const;
    //! True at the first entry that reports a change; later ones are not asked.
    bool AnyChanged(const TItem& item) const;
    //! Copies every field from the source; without one, clears every field.
    void CopyFrom(TItem& item, const TItem* source) const;
    //! Reads every entry; an entry's failure of the program's exception family
    //! is logged and raised again as one Exception that names the entry and
    //! the item's object type; the entries after it are not read. With the
    //! letter's mask at hand, plain entries whose bit is clear are passed
    //! over (the cursor moved past their bits) instead of asked. A letter of
    //! plain packet reads has the plain entries' fields taken from its packet
    //! straight into the item, where each entry's FieldRead puts them.
    void ReadFrom(ILetterFields& letter, TItem& item, int mode) const;
    void WriteTo(ILetterFields& letter) const;
    //! These two ask only the entries that are not plain.
    void OnNewItem(TItem& item) const;
    void AfterRead(TItem& item) const;
    //! One mask bit per entry from the mask's cursor on: set when the entry's
    //! flags share a bit with the mode.
    void FlagMask(TMask& mask, int mode) const;
    //! One mask bit per entry: set when the entry has flag 4 and reports a
    //! change (only such entries are asked).
    void ChangedMask(TMask& mask, const TItem& item) const;

private:
    //! Calls f on every entry, first to last; an empty entry raises.
    template <class F>
    void Each(F f) const {
        for (int i = 0; i < Count(); ++i) f(Option(i));
    }
    //! Calls f on every entry that is not plain (an empty one raises), first
    //! to last.
    template <class F>
    void EachActing(F f) const {
        for (int i = NextActing(0); i < Count(); i = NextActing(i + 1)) f(Option(i));
    }
    //! The first entry from i on that is not plain (or empty); Count() when none.
    int NextActing(int i) const;
    bool Acting(int i) const {
        return i >= MaskBits ||
               (acting_[static_cast<std::size_t>(i) / 64] >> (static_cast<unsigned>(i) % 64) & 1) != 0;
    }

    [[noreturn]] static void WrongIndex(int i);
    [[noreturn]] static void NullOption();
    [[noreturn]] static void ReadFailed(int i, const TItem& item, const std::string& message);

    //! One entry's read: its kind, and the offsets of its places from the
    //! item's start (every item of a class has its fields at the same
    //! offsets), or the place itself for a place outside the item.
    struct Step {
        TFieldRead::Kind kind = TFieldRead::Other;
        int flags = 0;
        std::ptrdiff_t first = 0;
        std::ptrdiff_t second = 0;
        char* outside = nullptr;
    };
    //! One record of a full object's read, made for the read's own loop: a
    //! run of fixed-size wire fields (the head, then one record per field),
    //! a text, or an entry that reads in its own way.
    struct FullField {
        enum Op : std::uint8_t {
            Run,      //!< `count` fixed-size fields follow, `offset` wire bytes in all
            Char,     //!< one char field to the place at `offset`
            Outside,  //!< one char field to FullRead::outside[offset]
            Word,     //!< one word field to the place at `offset`
            Long,     //!< one long field to the place at `offset`
            Double,   //!< one double field to the place at `offset`
            Text,     //!< one text field to the string at `offset`
            Other,    //!< the entry reads in its own way
        };
        //! The place's offset from the item's start, or as the op says.
        std::ptrdiff_t offset = 0;
        std::uint16_t count = 0;
        //! The entry whose field this is.
        std::uint8_t index = 0;
        Op op = Other;
    };
    //! What reading a full object (mode ReadFull) comes to when the mask is
    //! the one FlagMask makes for that mode, from bit 0: the fields of the
    //! entries whose bit is set and the entries that read in their own way,
    //! in order, with the mode's choices made. Only a letter with exactly
    //! these bits over the list is read through it.
    struct FullRead {
        std::vector<FullField> fields;
        //! The places outside the item.
        std::vector<char*> outside;
        //! The mask's bits over the list (MaskWords of FlagMask), and which
        //! of the two words' bits the list covers.
        std::uint64_t high = 0, low = 0, highCover = 0, lowCover = 0;
    };
    //! The steps of every entry and the full object's read, made at the
    //! first read of a packet and again when the list has grown since.
    const std::vector<Step>& Steps(TItem& item) const {
        if (stepCount_.load(std::memory_order_acquire) == Count()) return steps_;
        return MakeSteps(item);
    }
    const std::vector<Step>& MakeSteps(TItem& item) const;
    //! Appends entry i's fields (as its step reads them) to a full object's
    //! read, runs not yet marked.
    static void AddFull(FullRead& full, int i, const Step& step);
    //! Puts a run head before every row of fixed-size fields.
    static std::vector<FullField> MarkRuns(const std::vector<FullField>& fields);
    void ReadPacket(MaskedPacketFields& letter, TItem& item, int mode) const;
    //! The entry from which reading goes on when entry i's bit (at the
    //! cursor) is clear and the next set bit is nextSet.
    int PassOver(int i, int cursor, int nextSet) const;
    int SkipClear(TMask& mask, int i) const;

    mutable std::vector<Step> steps_;
    mutable FullRead full_;
    mutable std::atomic<int> stepCount_{-1};
    mutable std::mutex stepsLock_;

    std::vector<std::unique_ptr<TOption>> options_;
    //! Bit i set: entry i is not plain (or empty).
    std::array<std::uint64_t, MaskBits / 64> acting_{};
    //! The entries' flags, so that a flag mask asks no entry: for each mode
    //! made of the bits of OptionFlags, the mask bits over the list that the
    //! mode sets (TMask::Words); the bits the list covers; the flags past
    //! those bits.
    static constexpr int FlagBits = 5;
    std::array<TMaskWords, 1 << FlagBits> byMode_{};
    TMaskWords listBits_{};
    int otherFlags_ = 0;
    bool hasEmpty_ = false;
};
