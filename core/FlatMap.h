#pragma once
// A hash map from item pointers or object numbers to small values, kept in
// one array (open addressing, linear probing): no allocation per entry,
// which matters when a full market's items enter and leave half a dozen
// indexes each. A value found stays where it is only until the next
// insertion or removal. A pointer key is never null (null marks a free slot).
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

template <class K, class V>
class TFlatMap {
    static_assert(std::is_pointer_v<K> || std::is_integral_v<K>, "pointer or number keys");

public:
    TFlatMap() = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    V* Find(K key) {
        if (size_ == 0) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.Used()) return nullptr;
            if (slot.key == key) return &slot.value;
        }
    }
    const V* Find(K key) const { return const_cast<TFlatMap*>(this)->Find(key); }
    bool Contains(K key) const { return Find(key) != nullptr; }

    //! Stores the value under the key when the key is absent; answers the
    //! value under the key and whether it was stored.
    std::pair<V*, bool> Insert(K key, V value) {
        if constexpr (std::is_pointer_v<K>) assert(key != nullptr);
        if ((size_ + 1) * 5 > slots_.size() * 4) Grow();  // at most four fifths full
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (!slot.Used()) {
                slot.Take(key);
                slot.value = std::move(value);
                ++size_;
                return {&slot.value, true};
            }
            if (slot.key == key) return {&slot.value, false};
        }
    }
    //! The value under the key, a new default one when absent.
    V& operator[](K key) { return *Insert(key, V{}).first; }

    //! Removes the key; false when absent.
    bool Erase(K key) {
        if (size_ == 0) return false;
        std::size_t i = Home(key);
        for (;; i = (i + 1) & mask_) {
            if (!slots_[i].Used()) return false;
            if (slots_[i].key == key) break;
        }
        // Backward shift: later entries of the run move up into the gap when
        // the gap lies between their home and their place.
        for (std::size_t j = (i + 1) & mask_; slots_[j].Used(); j = (j + 1) & mask_) {
            const std::size_t home = Home(slots_[j].key);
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
        slots_.clear();
        mask_ = 0;
        size_ = 0;
    }

    //! Calls f(key, value) for every entry, in no order. f must not change the map.
    template <class F>
    void ForEach(F f) const {
        for (const Slot& slot : slots_)
            if (slot.Used()) f(slot.key, slot.value);
    }

private:
    // A pointer slot is free while its key is null; a number slot has a
    // flag, placed in the key's padding.
    struct PointerSlot {
        K key{};
        V value{};
        bool Used() const { return key != nullptr; }
        void Take(K k) { key = k; }
    };
    struct NumberSlot {
        K key{};
        bool used = false;
        V value{};
        bool Used() const { return used; }
        void Take(K k) {
            key = k;
            used = true;
        }
    };
    using Slot = std::conditional_t<std::is_pointer_v<K>, PointerSlot, NumberSlot>;

    std::size_t Home(K key) const {
        // Keys that come one after another (object numbers the server counts
        // up, items allocated in turn) stay neighbours in runs of eight, so
        // that filling an index touches memory in order; the runs themselves
        // are spread by Fibonacci hashing.
        std::uint64_t bits;
        if constexpr (std::is_pointer_v<K>)
            bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 7;
        else
            bits = static_cast<std::uint64_t>(key);
        const std::uint64_t run = ((bits >> 3) * 0x9E3779B97F4A7C15ull) >> 32;
        return static_cast<std::size_t>((run << 3) | (bits & 7)) & mask_;
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        const std::size_t capacity = old.empty() ? 8 : old.size() * 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        size_ = 0;
        for (Slot& slot : old)
            if (slot.Used()) Insert(slot.key, std::move(slot.value));
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};
