#pragma once
// A hash map from item pointers or object numbers to small values, kept in
// one array (open addressing, linear probing): no allocation per entry,
// which matters when a full market's items enter and leave half a dozen
// indexes each. A value found stays where it is only until the next
// insertion or removal. A pointer key is never null (null marks a free slot).
//
// Growing never moves the whole map at once: a list of 200 000 deals would
// hold the UI thread for tens of milliseconds in the middle of an update
// storm. The full array is kept aside and its entries follow into the
// doubled one a few at a time with each insertion and removal; until the
// last has moved, a key is looked for in both. An entry that left the old
// array (moved or removed) stays there as a marker, so that the runs of
// the entries still waiting behind it are not cut.
//
// Nor is the doubled array made at once: made ready in one go, the array of
// such a list is tens of megabytes written (and first touched) inside the
// one insertion that needs it. From three fifths full on, each insertion
// readies a few slots of the next array, which is whole by the time the
// current one is four fifths full.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

template <class K, class V>
class TFlatMap {
    static_assert(std::is_pointer_v<K> || std::is_integral_v<K>, "pointer or number keys");

public:
    TFlatMap() = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    V* Find(K key) {
        if (size_ == 0) return nullptr;
        if (Slot* slot = FindIn(slots_, mask_, key)) return &slot->value;
        if (Slot* slot = FindIn(old_, oldMask_, key)) return &slot->value;
        return nullptr;
    }
    const V* Find(K key) const { return const_cast<TFlatMap*>(this)->Find(key); }
    bool Contains(K key) const { return Find(key) != nullptr; }

    //! Stores the value under the key when the key is absent; answers the
    //! value under the key and whether it was stored.
    std::pair<V*, bool> Insert(K key, V value) {
        if constexpr (std::is_pointer_v<K>) assert(key != nullptr && key != PointerSlot::Gone());
        MoveSome();
        PrepareSome();
        if (Slot* slot = FindIn(old_, oldMask_, key)) return {&slot->value, false};
        if ((size_ + 1) * 5 > slots_.size() * 4) {  // at most four fifths full
            if (Slot* slot = FindIn(slots_, mask_, key)) return {&slot->value, false};
            Grow();
        }
        const auto [slot, inserted] = Place(key);
        if (inserted) {
            slot->value = std::move(value);
            ++size_;
        }
        return {&slot->value, inserted};
    }
    //! The value under the key, a new default one when absent.
    V& operator[](K key) { return *Insert(key, V{}).first; }

    //! Removes the key; false when absent.
    bool Erase(K key) {
        if (size_ == 0) return false;
        MoveSome();
        if (Slot* slot = FindIn(old_, oldMask_, key)) {
            slot->Leave();
            --size_;
            return true;
        }
        std::size_t i = Home(key, mask_);
        for (;; i = (i + 1) & mask_) {
            if (!slots_[i].Used()) return false;
            if (slots_[i].Holds(key)) break;
        }
        // Backward shift: later entries of the run move up into the gap when
        // the gap lies between their home and their place.
        for (std::size_t j = (i + 1) & mask_; slots_[j].Used(); j = (j + 1) & mask_) {
            const std::size_t home = Home(slots_[j].key, mask_);
            const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
            if (movable) {
                slots_[i].key = slots_[j].key;
                slots_[i].value = std::move(slots_[j].value);
                i = j;
            }
        }
        slots_[i] = Slot{};
        --size_;
        return true;
    }

    void clear() {
        slots_ = Slots();
        next_ = Slots();
        mask_ = 0;
        size_ = 0;
        DropOld();
    }

    //! The entries of the old array are still on their way to the new one.
    bool Growing() const { return !old_.empty(); }

    //! Calls f(key, value) for every entry, in no order. f must not change the map.
    template <class F>
    void ForEach(F f) const {
        for (const Slot& slot : slots_)
            if (slot.Used()) f(slot.key, slot.value);
        for (const Slot& slot : old_)
            if (slot.Live()) f(slot.key, slot.value);
    }

private:
    // A pointer slot is free while its key is null; a number slot has a
    // state, placed in the key's padding. An entry that left the old array
    // while it grows keeps its slot taken: a pointer slot with the last
    // address as its key, which no object has, a number slot in the state
    // of one gone.
    struct PointerSlot {
        K key{};
        V value{};
        static K Gone() { return reinterpret_cast<K>(~std::uintptr_t(0)); }
        bool Used() const { return key != nullptr; }
        bool Live() const { return key != nullptr && key != Gone(); }
        bool Holds(K k) const { return key == k; }
        void Take(K k) { key = k; }
        void Leave() {
            key = Gone();
            value = V{};
        }
    };
    struct NumberSlot {
        K key{};
        std::uint8_t state = 0;  // free, taken, gone
        V value{};
        bool Used() const { return state != 0; }
        bool Live() const { return state == 1; }
        bool Holds(K k) const { return state == 1 && key == k; }
        void Take(K k) {
            key = k;
            state = 1;
        }
        void Leave() {
            state = 2;
            value = V{};
        }
    };
    using Slot = std::conditional_t<std::is_pointer_v<K>, PointerSlot, NumberSlot>;

    //! Old slots looked at per insertion or removal while growing: the old
    //! array holds at most four fifths of half the new one, which is full
    //! only after as many insertions again, so the move is over long before.
    static constexpr std::size_t MovedPerStep = 8;

    //! Slots of the next array readied per insertion: from three fifths to
    //! four fifths full, a fifth of the slots' count in insertions readies
    //! more than the twice as many slots the doubled array has.
    static constexpr std::size_t PreparedPerStep = 16;

    // The slots' storage: taken without a pass over it, its slots made free
    // ones in order, all at once (Slots(n)) or a few at a time (Prepare);
    // only the slots made are ever looked at.
    class Slots {
    public:
        Slots() = default;
        //! n free slots.
        explicit Slots(std::size_t n) : Slots(Raw(n)) { Prepare(n); }
        //! Room for n slots, none of them made yet.
        static Slots Raw(std::size_t n) {
            Slots slots;
            slots.data_ = static_cast<Slot*>(::operator new(n * sizeof(Slot), std::align_val_t{alignof(Slot)}));
            slots.size_ = n;
            return slots;
        }
        Slots(Slots&& other) noexcept
            : data_(std::exchange(other.data_, nullptr)),
              size_(std::exchange(other.size_, 0)),
              ready_(std::exchange(other.ready_, 0)) {}
        Slots& operator=(Slots&& other) noexcept {
            if (this != &other) {
                Free();
                data_ = std::exchange(other.data_, nullptr);
                size_ = std::exchange(other.size_, 0);
                ready_ = std::exchange(other.ready_, 0);
            }
            return *this;
        }
        Slots(const Slots&) = delete;
        Slots& operator=(const Slots&) = delete;
        ~Slots() { Free(); }

        //! Makes up to `count` more slots free ones.
        void Prepare(std::size_t count) {
            const std::size_t end = std::min(size_, ready_ + std::min(count, size_));
            for (; ready_ < end; ++ready_) ::new (static_cast<void*>(data_ + ready_)) Slot();
        }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        Slot& operator[](std::size_t i) { return data_[i]; }
        const Slot* begin() const { return data_; }
        const Slot* end() const { return data_ + ready_; }

    private:
        void Free() {
            if (!data_) return;
            if constexpr (!std::is_trivially_destructible_v<Slot>)
                for (std::size_t i = 0; i < ready_; ++i) data_[i].~Slot();
            ::operator delete(data_, std::align_val_t{alignof(Slot)});
            data_ = nullptr;
            size_ = ready_ = 0;
        }
        Slot* data_ = nullptr;
        std::size_t size_ = 0;
        std::size_t ready_ = 0;  // slots made, from the first
    };

    static std::size_t Home(K key, std::size_t mask) {
        // Keys that come one after another (object numbers the server counts
        // up, items allocated in turn) stay neighbours in runs of eight, so
        // that filling an index touches memory in order; the runs themselves
        // are spread by Fibonacci hashing. The run's place is the top bits
        // of the product, as many as there are places for runs: lower bits
        // of it spread the runs that follow one another unevenly, and their
        // slots then fill in long stretches that every search walks.
        std::uint64_t bits;
        if constexpr (std::is_pointer_v<K>)
            bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 7;
        else
            bits = static_cast<std::uint64_t>(key);
        const std::uint64_t runs = static_cast<std::uint64_t>(mask) >> 3;  // the places for runs, less one
        const std::uint64_t run = runs == 0 ? 0 : ((bits >> 3) * 0x9E3779B97F4A7C15ull) >> std::countl_zero(runs);
        return static_cast<std::size_t>((run << 3) | (bits & 7)) & mask;
    }

    static Slot* FindIn(Slots& slots, std::size_t mask, K key) {
        if (slots.empty()) return nullptr;
        for (std::size_t i = Home(key, mask);; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (!slot.Used()) return nullptr;
            if (slot.Holds(key)) return &slot;
        }
    }

    //! The slot of the key in the new array, taken for it when absent.
    std::pair<Slot*, bool> Place(K key) {
        for (std::size_t i = Home(key, mask_);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.Used()) {
                slot.Take(key);
                return {&slot, true};
            }
            if (slot.Holds(key)) return {&slot, false};
        }
    }

    void Grow() {
        // Growing again before the last move is over (removals only ever
        // step it): what is left moves now.
        while (Growing()) MoveSome();
        const std::size_t capacity = slots_.empty() ? 8 : slots_.size() * 2;
        // The array readied ahead; what it still lacks (after removals, or
        // for a small map) is made now.
        Slots grown = next_.size() == capacity ? std::move(next_) : Slots::Raw(capacity);
        next_ = Slots();
        grown.Prepare(capacity);
        old_ = std::move(slots_);
        oldMask_ = mask_;
        moved_ = 0;
        slots_ = std::move(grown);
        mask_ = capacity - 1;
        if (size_ == 0) DropOld();
    }

    void MoveSome() {
        if (old_.empty()) return;
        const std::size_t end = std::min(old_.size(), moved_ + MovedPerStep);
        for (; moved_ < end; ++moved_) {
            Slot& slot = old_[moved_];
            if (!slot.Live()) continue;
            Slot* to = Place(slot.key).first;
            to->value = std::move(slot.value);
            slot.Leave();
        }
        if (moved_ == old_.size()) DropOld();
    }

    void PrepareSome() {
        if (next_.empty()) {
            if (slots_.empty() || size_ * 5 < slots_.size() * 3) return;
            next_ = Slots::Raw(slots_.size() * 2);
        }
        next_.Prepare(PreparedPerStep);
    }

    void DropOld() {
        old_ = Slots();
        oldMask_ = 0;
        moved_ = 0;
    }

    Slots slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;  // entries in both arrays
    Slots old_;  // the full array while its entries move
    std::size_t oldMask_ = 0;
    std::size_t moved_ = 0;  // old slots below this have been moved
    Slots next_;  // the array of the next growth, being readied
};
