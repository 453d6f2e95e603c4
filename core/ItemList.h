#pragma once
// The ordered lists of items that groups and window-type lists keep: entry
// by position, the position of an item, insertion and removal anywhere, each
// at a cost that does not grow with a full market (a few hundred thousand
// entries). Each entry also carries a mark (a group marks the items it
// shows as rows), and the list answers the count of marked entries, the
// n-th marked entry and the count of marked entries before an item.
//
// The entries sit in chunks of at most ChunkMax, in order; a table of where
// each chunk starts finds the chunk of a position by binary search, and a
// map from item to chunk finds an item without a walk (a list of at most
// SmallMax entries, as most groups are, simply looks through them). The
// owner may keep a small record of its own with each entry (Extra).
//
// Insertions leave the table behind by one count for the chunks after the
// latest insertion's: a run of them into one chunk (a group filling, in a
// long list of many groups) costs no walk of the table; one into another
// chunk brings the chunks between the two up to date, and anything else
// that changes the list brings all of them.
//
// A list that loses most of its entries in one go (a market's teardown) may
// leave the map from item to chunk as it is for the items it takes
// (TakeAll, TakeNear with leavePlaces) and rebuild it once at the end
// (Settle): meanwhile a chunk that empties is kept aside rather than freed,
// so that whatever the map still names is a chunk, and a chunk is only
// believed to hold an item when the item is among its entries.
//
// An item is in a list at most once; the list only refers to it.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "core/FlatMap.h"

class TItem;

//! No record of the owner's with an entry.
struct TNoExtra {};

template <class Extra = TNoExtra>
class TItemList {
    struct Chunk;

public:
    static constexpr std::size_t ChunkMax = 512;
    static constexpr std::size_t SmallMax = 32;

    TItemList() = default;
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    //! Entry pos; pos must be below size().
    TItem* operator[](std::size_t pos) const {
        assert(pos < size_);
        const auto [c, offset] = Locate(pos);
        return chunks_[c]->entries[offset].item;
    }

    TItem* front() const { return chunks_.front()->entries.front().item; }
    TItem* back() const { return chunks_.back()->entries.back().item; }

    bool Contains(const TItem* item) const { return Find(item) != nullptr; }
    //! The position of the item, -1 when the list does not hold it.
    long IndexOf(const TItem* item) const {
        const Entry* entry = Find(item);
        if (!entry) return -1;
        const Chunk& chunk = *ChunkOf(item);
        return static_cast<long>(StartOf(chunk.index).entries) + (entry - chunk.entries.data());
    }
    //! The same, where `hint` is the item's place in its chunk as Insert or
    //! an earlier call answered it: while entries before it in its chunk
    //! neither came nor went, the item is found without looking through the
    //! chunk, and after a few came or went it is found a few steps from
    //! there. The hint is set to the place found.
    long IndexOf(const TItem* item, std::size_t& hint) const {
        const Chunk* chunk = ChunkToSearch(item);
        if (!chunk) return -1;
        const auto& entries = chunk->entries;
        if (hint >= entries.size() || entries[hint].item != item) {
            const std::size_t found = FindNear(entries, item, hint);
            if (found == entries.size()) return -1;
            hint = found;
        }
        return static_cast<long>(StartOf(chunk->index).entries + hint);
    }
    //! The first item in list order for which pred(item) holds, nullptr
    //! when none: a look through every entry, for lists kept small.
    template <class Pred>
    TItem* FirstWhere(Pred pred) const {
        for (const auto& chunk : chunks_)
            for (const Entry& entry : chunk->entries)
                if (pred(entry.item)) return entry.item;
        return nullptr;
    }
    //! The owner's record of the item, nullptr when the list does not hold
    //! it; valid until the list next changes.
    Extra* ExtraOf(const TItem* item) {
        Entry* entry = Find(item);
        return entry ? &entry->extra : nullptr;
    }

    //! Inserts the item (not yet in the list) before entry pos (pos may be
    //! size()); answers its place in its chunk, a hint for IndexOf.
    std::size_t Insert(std::size_t pos, TItem* item, bool marked = true, Extra extra = {}) {
        assert(pos <= size_ && !Contains(item));
        if (chunks_.empty()) {
            chunks_.push_back(std::make_unique<Chunk>());
            chunks_.back()->entries.reserve(8);
            starts_.push_back({});
        }
        std::size_t c = chunks_.size() - 1;
        std::size_t offset = chunks_[c]->entries.size();
        if (pos < size_) std::tie(c, offset) = Locate(pos);
        Chunk& chunk = *chunks_[c];
        chunk.entries.insert(chunk.entries.begin() + static_cast<std::ptrdiff_t>(offset), Entry{item, marked, extra});
        ++size_;
        if (!places_.empty()) {
            // A loose map may still name the chunk of an item freed at
            // this address.
            *places_.Insert(item, &chunk).first = &chunk;
        } else if (size_ > SmallMax) {
            // Grown past a glance: from now on every item is in the map
            // (until the list is empty again).
            for (const auto& each : chunks_)
                for (const Entry& entry : each->entries) places_.Insert(entry.item, each.get());
        }
        if (marked) {
            ++chunk.marked;
            ++marked_;
        }
        if (chunk.entries.size() <= ChunkMax) {
            Defer(c, marked ? 1 : 0);
            return offset;
        }
        Catch();
        const std::size_t lower = Split(c);
        return offset < lower ? offset : offset - lower;
    }

    //! Removes entry pos; answers the entry's mark.
    bool EraseAt(std::size_t pos) {
        assert(pos < size_);
        const auto [c, offset] = Locate(pos);
        return EraseIn(c, offset);
    }
    //! Removes the item; false when the list does not hold it.
    bool Erase(const TItem* item) {
        const Entry* entry = Find(item);
        if (!entry) return false;
        const Chunk& chunk = *ChunkOf(item);
        EraseIn(chunk.index, static_cast<std::size_t>(entry - chunk.entries.data()));
        return true;
    }
    //! Removes every entry for which keep(item) is false, in one pass.
    template <class Keep>
    void Retain(Keep keep) {
        Catch();
        for (auto& chunk : chunks_) {
            std::size_t to = 0;
            for (const Entry& entry : chunk->entries) {
                if (keep(entry.item)) {
                    chunk->entries[to++] = entry;
                    continue;
                }
                --size_;
                if (entry.marked) {
                    --chunk->marked;
                    --marked_;
                }
                if (!places_.empty()) places_.Erase(entry.item);
            }
            chunk->entries.resize(to);
        }
        DropEmptyChunks();
        Rebuild(0);
    }
    //! Removes every entry that take(item, extra) accepts, in one pass,
    //! appending the removed items to `out` in list order. With
    //! leavePlaces the item-to-chunk map keeps their entries until Settle.
    template <class Take>
    void TakeAll(Take take, std::vector<TItem*>& out, bool leavePlaces = false) {
        Catch();
        if (leavePlaces && !places_.empty()) loose_ = true;
        for (auto& chunk : chunks_) TakeIn(*chunk, take, out, leavePlaces);
        DropEmptyChunks();
        Rebuild(0);
    }
    //! The same from the chunks that hold the hinted items only, and only
    //! when those chunks hold exactly `expected` entries that take()
    //! accepts; else nothing changes and the answer is false. Costs the
    //! hints and the chunks they fall in, not the whole list.
    template <class Take>
    bool TakeNear(std::span<TItem* const> hints, std::size_t expected, Take take, std::vector<TItem*>& out,
                  bool leavePlaces = false) {
        if (chunks_.empty()) return expected == 0;
        Catch();
        std::vector<std::size_t> touched;
        for (const TItem* item : hints) {
            const Chunk* chunk = chunks_.front().get();
            if (!places_.empty()) {
                Chunk* const* place = places_.Find(item);
                if (!place || (*place)->index == kNone) continue;  // none, or a chunk kept aside
                chunk = *place;
            }
            // Hints mostly come in list order: a run in one chunk is one entry.
            if (touched.empty() || touched.back() != chunk->index) touched.push_back(chunk->index);
        }
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        std::size_t found = 0;
        for (std::size_t c : touched)
            for (const Entry& entry : chunks_[c]->entries)
                if (take(entry.item, entry.extra)) ++found;
        if (found != expected) return false;
        if (touched.empty()) return true;
        if (leavePlaces && !places_.empty()) loose_ = true;
        for (std::size_t c : touched) TakeIn(*chunks_[c], take, out, leavePlaces);
        DropEmptyChunks();
        Rebuild(touched.front());
        return true;
    }
    //! Brings the item-to-chunk map up to date after removals that left it
    //! loose, and frees the chunks kept aside meanwhile.
    void Settle() {
        if (!loose_) return;
        loose_ = false;
        places_.clear();
        if (size_ > SmallMax || chunks_.size() > 1)
            for (const auto& each : chunks_)
                for (const Entry& entry : each->entries) places_.Insert(entry.item, each.get());
        aside_.clear();
    }
    void Clear() {
        loose_ = false;
        aside_.clear();
        chunks_.clear();
        starts_.clear();
        behindFrom_ = kNone;
        behind_ = {};
        places_.clear();
        size_ = 0;
        marked_ = 0;
    }

    //! Sets the item's mark; false when the list does not hold it or the mark
    //! was already so.
    bool SetMark(const TItem* item, bool marked) {
        Entry* entry = Find(item);
        if (!entry || entry->marked == marked) return false;
        entry->marked = marked;
        Catch();
        Chunk& chunk = *ChunkOf(item);
        if (marked) {
            ++chunk.marked;
            ++marked_;
        } else {
            --chunk.marked;
            --marked_;
        }
        Shift(chunk.index + 1, 0, marked ? 1 : -1);
        return true;
    }
    std::size_t MarkedCount() const { return marked_; }
    //! The marked entries before the item; -1 when the list does not hold it.
    long MarkedIndexOf(const TItem* item) const {
        if (!Find(item)) return -1;
        const Chunk& chunk = *ChunkOf(item);
        std::size_t before = StartOf(chunk.index).marked;
        for (const Entry& entry : chunk.entries) {
            if (entry.item == item) break;
            if (entry.marked) ++before;
        }
        return static_cast<long>(before);
    }
    //! The n-th marked entry (from 0); nullptr past the last.
    TItem* MarkedAt(std::size_t n) const {
        if (n >= marked_) return nullptr;
        // The last chunk whose marked entries start at or before n holds it:
        // the chunk after it would start at or before n too.
        const std::size_t c = LastStartingAtOrBefore(n, &Start::marked);
        std::size_t left = n - StartOf(c).marked;
        for (const Entry& entry : chunks_[c]->entries)
            if (entry.marked && left-- == 0) return entry.item;
        assert(false);
        return nullptr;
    }

    //! Forward iteration in list order; the list must not change meanwhile.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TItem*;
        using difference_type = std::ptrdiff_t;
        using pointer = TItem* const*;
        using reference = TItem* const&;

        const_iterator() = default;
        reference operator*() const { return list_->chunks_[chunk_]->entries[offset_].item; }
        const_iterator& operator++() {
            if (++offset_ == list_->chunks_[chunk_]->entries.size()) {
                ++chunk_;
                offset_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const {
            return chunk_ == other.chunk_ && offset_ == other.offset_;
        }

    private:
        friend class TItemList;
        const_iterator(const TItemList* list, std::size_t chunk) : list_(list), chunk_(chunk) {}
        const TItemList* list_ = nullptr;
        std::size_t chunk_ = 0;
        std::size_t offset_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, chunks_.size()); }

private:
    struct Entry {
        TItem* item;
        bool marked;
        [[no_unique_address]] Extra extra;
    };
    struct Chunk {
        std::vector<Entry> entries;
        std::size_t index = 0;   // in chunks_; kNone while kept aside
        std::size_t marked = 0;  // marked entries here
    };
    //! Where a chunk starts: its first entry's position, the marked entries
    //! before it. Kept apart from the chunks, so that a change walks one
    //! plain array.
    struct Start {
        std::size_t entries = 0;
        std::size_t marked = 0;
    };

    //! The chunk and offset of position pos (below size()).
    std::pair<std::size_t, std::size_t> Locate(std::size_t pos) const {
        if (chunks_.size() == 1) return {0, pos};
        const std::size_t c = LastStartingAtOrBefore(pos, &Start::entries);
        return {c, pos - StartOf(c).entries};
    }
    //! Where chunk c starts, counting what the table is behind by.
    Start StartOf(std::size_t c) const {
        Start start = starts_[c];
        if (c > behindFrom_) {
            start.entries += behind_.entries;
            start.marked += behind_.marked;
        }
        return start;
    }
    //! The last chunk whose start (of entries or of marked entries) is at
    //! or before n; the first chunk starts at 0.
    std::size_t LastStartingAtOrBefore(std::size_t n, std::size_t Start::*which) const {
        std::size_t low = 0, high = starts_.size();
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            if (StartOf(middle).*which <= n)
                low = middle;
            else
                high = middle;
        }
        return low;
    }
    //! One entry (marks: 0 or 1 of them marked) more in chunk c: the
    //! chunks after it are left behind by it, and the chunks between c and
    //! the latest insertion's chunk are brought up to date.
    void Defer(std::size_t c, std::size_t marks) {
        if (behindFrom_ == kNone) {
            behindFrom_ = c;
        } else if (c >= behindFrom_) {
            for (std::size_t i = behindFrom_ + 1; i <= c; ++i) {
                starts_[i].entries += behind_.entries;
                starts_[i].marked += behind_.marked;
            }
            behindFrom_ = c;
        } else {
            for (std::size_t i = c + 1; i <= behindFrom_; ++i) {
                starts_[i].entries += 1;
                starts_[i].marked += marks;
            }
        }
        behind_.entries += 1;
        behind_.marked += marks;
    }
    //! Brings the whole table up to date.
    void Catch() {
        if (behindFrom_ == kNone) return;
        for (std::size_t i = behindFrom_ + 1; i < starts_.size(); ++i) {
            starts_[i].entries += behind_.entries;
            starts_[i].marked += behind_.marked;
        }
        behindFrom_ = kNone;
        behind_ = {};
    }
    //! The place of the item among the entries, looked for at `from` and
    //! then ever further on both sides; entries.size() when not there.
    static std::size_t FindNear(const std::vector<Entry>& entries, const TItem* item, std::size_t from) {
        const std::size_t n = entries.size();
        std::size_t up = std::min(from, n), down = up;
        while (up < n || down > 0) {
            if (up < n && entries[up++].item == item) return up - 1;
            if (down > 0 && entries[--down].item == item) return down;
        }
        return n;
    }
    //! The item's chunk; the item must be in the list.
    Chunk* ChunkOf(const TItem* item) const { return places_.empty() ? chunks_.front().get() : *places_.Find(item); }
    //! The item's entry, nullptr when the list does not hold it.
    Entry* Find(const TItem* item) const {
        Chunk* chunk = ChunkToSearch(item);
        if (!chunk) return nullptr;
        auto it = std::find_if(chunk->entries.begin(), chunk->entries.end(),
                               [item](const Entry& entry) { return entry.item == item; });
        return it == chunk->entries.end() ? nullptr : &*it;
    }
    //! The chunk that holds the item if any does, nullptr when none can.
    Chunk* ChunkToSearch(const TItem* item) const {
        if (places_.empty()) return chunks_.empty() ? nullptr : chunks_.front().get();  // a small list has one chunk
        Chunk* const* place = places_.Find(item);
        return place && (*place)->index != kNone ? *place : nullptr;
    }

    bool EraseIn(std::size_t c, std::size_t offset) {
        Catch();
        Chunk& chunk = *chunks_[c];
        const Entry entry = chunk.entries[offset];
        chunk.entries.erase(chunk.entries.begin() + static_cast<std::ptrdiff_t>(offset));
        if (!places_.empty()) places_.Erase(entry.item);
        --size_;
        if (entry.marked) {
            --chunk.marked;
            --marked_;
        }
        if (chunk.entries.empty()) {
            RemoveChunk(c);
            Rebuild(c);
        } else if (chunk.entries.size() >= ChunkMax / 8 || !MergeNeighbour(c)) {
            Shift(c + 1, -1, entry.marked ? -1 : 0);
        }
        return entry.marked;
    }

    //! Removes the entries of one chunk that take() accepts, appending them
    //! to out; the chunk may be left empty, and the starts are left to the caller.
    template <class Take>
    void TakeIn(Chunk& chunk, Take& take, std::vector<TItem*>& out, bool leavePlaces) {
        std::size_t to = 0;
        for (const Entry& entry : chunk.entries) {
            if (!take(entry.item, entry.extra)) {
                chunk.entries[to++] = entry;
                continue;
            }
            out.push_back(entry.item);
            --size_;
            if (entry.marked) {
                --chunk.marked;
                --marked_;
            }
            if (!leavePlaces && !places_.empty()) places_.Erase(entry.item);
        }
        chunk.entries.resize(to);
    }

    //! Takes chunk c out of the list: freed, or kept aside while the map is
    //! loose (it may still name the chunk).
    void RemoveChunk(std::size_t c) {
        if (loose_) {
            chunks_[c]->index = kNone;
            aside_.push_back(std::move(chunks_[c]));
        }
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
    }
    void DropEmptyChunks() {
        if (loose_) {
            for (auto& chunk : chunks_)
                if (chunk->entries.empty()) {
                    chunk->index = kNone;
                    aside_.push_back(std::move(chunk));
                }
            std::erase(chunks_, nullptr);
            return;
        }
        std::erase_if(chunks_, [](const auto& chunk) { return chunk->entries.empty(); });
    }

    //! Splits chunk c in two halves; answers the entries left in c.
    std::size_t Split(std::size_t c) {
        Chunk& chunk = *chunks_[c];
        auto upper = std::make_unique<Chunk>();
        const auto half = static_cast<std::ptrdiff_t>(chunk.entries.size() / 2);
        upper->entries.assign(chunk.entries.begin() + half, chunk.entries.end());
        chunk.entries.resize(static_cast<std::size_t>(half));
        for (const Entry& entry : upper->entries) {
            if (entry.marked) ++upper->marked;
            if (!places_.empty()) *places_.Find(entry.item) = upper.get();
        }
        chunk.marked -= upper->marked;
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(upper));
        Rebuild(c);
        return static_cast<std::size_t>(half);
    }

    //! Moves the entries of a small chunk c into a neighbour that has room;
    //! false when neither has.
    bool MergeNeighbour(std::size_t c) {
        constexpr std::size_t room = ChunkMax * 3 / 4;
        const std::size_t n = chunks_[c]->entries.size();
        std::size_t into = c;
        if (c > 0 && chunks_[c - 1]->entries.size() + n <= room)
            into = c - 1;
        else if (c + 1 < chunks_.size() && chunks_[c + 1]->entries.size() + n <= room)
            into = c + 1;
        if (into == c) return false;
        Chunk& from = *chunks_[c];
        Chunk& to = *chunks_[into];
        to.entries.insert(into < c ? to.entries.end() : to.entries.begin(), from.entries.begin(), from.entries.end());
        to.marked += from.marked;
        if (!places_.empty())
            for (const Entry& entry : from.entries) *places_.Find(entry.item) = &to;
        from.entries.clear();
        from.marked = 0;
        RemoveChunk(c);
        Rebuild(std::min(c, into));
        return true;
    }

    //! One entry or mark more or less before the chunks from c on.
    void Shift(std::size_t c, int entries, int marks) {
        const auto de = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(entries));
        const auto dm = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(marks));
        for (std::size_t i = c; i < starts_.size(); ++i) {
            starts_[i].entries += de;  // unsigned: wraps to a decrement
            starts_[i].marked += dm;
        }
    }
    //! Renumbers the chunks from c on and recomputes where they start,
    //! after chunks came or went.
    void Rebuild(std::size_t c) {
        starts_.resize(chunks_.size());
        for (std::size_t i = c; i < chunks_.size(); ++i) {
            chunks_[i]->index = i;
            if (i == 0) {
                starts_[i] = {};
            } else {
                const Chunk& before = *chunks_[i - 1];
                starts_[i] = {starts_[i - 1].entries + before.entries.size(), starts_[i - 1].marked + before.marked};
            }
        }
    }

    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::vector<Start> starts_;  // one per chunk
    // The chunks after chunk behindFrom_ start behind_ later than starts_
    // says (kNone: none is behind).
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t behindFrom_ = kNone;
    Start behind_;
    // The chunk of every item, once the list has grown past SmallMax (a
    // smaller list has one chunk: a split needs ChunkMax entries).
    TFlatMap<const TItem*, Chunk*> places_;
    //! The map may name items no longer listed (and chunks kept aside).
    bool loose_ = false;
    std::vector<std::unique_ptr<Chunk>> aside_;
    std::size_t size_ = 0;
    std::size_t marked_ = 0;
};
