/*
 * Keeps an index beside a table's slots, in the same area, so that placement, clean-up and lookups
 * by an indexed field need no walk over the rows. Two levels of bitmap record which slots are not
 * free, and one treap per indexed field orders those slots by value, then by slot. The puts choose
 * a slot and go through Write, which changes trees, row, bitmap and count between BeginIndexChange
 * and EndIndexChange; the lookups choose a slot and end in CopyOut. Nothing here takes a lock, so
 * the caller has to hold it throughout. Rebuild derives the whole index from the rows alone.
 */
#include "trade/TableIndex.h"

#include "trade/AreaPages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace trade {

namespace {

// Goes into TableLayoutWord first, so a new number changes the word of each layout; raise it when
// the stored form of the index changes.
constexpr std::uint32_t kIndexVersion = 1;
// Room kept for Head in front of the bitmaps; a Head grown past it would run into used_.
constexpr std::size_t kHeadBytes = 64;
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// Rounds up: 20000 slots need 313 words, and the last of them uses only 32 of its bits.
std::size_t Words(std::size_t bits) { return (bits + 63) / 64; }

// Byte sizes of the parts in the order in which they lie after the head. The constructor steps
// over them in this order and IndexBytes adds them up, so a new part has to enter all three
// places.
struct Sizes {
    std::size_t used, full, nodes, scratch;
};

Sizes SizesOf(const TableLayout& l) {
    const std::size_t words = Words(l.slots);
    // Each tree has a node for every slot, and the 12 must equal sizeof(Node). The scratch is two
    // arrays of one 64-bit pair per slot, between which RebuildTree sorts.
    return {Align64(words * 8), Align64(Words(words) * 8), Align64(l.indexCount * l.slots * 12), 2 * l.slots * 8};
}

// Priorities of the treap: a bijection of the node number, so that no two
// nodes tie and the shape does not follow the order of the keys.
std::uint32_t Prio(std::uint32_t id) {
    // Odd multipliers and xors with a right shift can each be undone in 32 bits, which is what
    // keeps the results distinct. 0 maps to 0, so real nodes, numbered from 1, have priorities
    // above 0.
    std::uint32_t x = id * 0x9e3779b1u;
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return x;
}

// Keeps the order of signed values among unsigned ones.
std::uint32_t IntKey(std::int32_t v) { return static_cast<std::uint32_t>(v) ^ 0x80000000u; }
// Undoes IntKey: 0x7fffffff gives back -1 and 0x80000000 gives back 0.
std::int32_t IntValue(std::uint32_t key) { return static_cast<std::int32_t>(key ^ 0x80000000u); }

// Hashes the 15 bytes through two 8-byte loads that overlap in byte 7 (0 to 7 and 7 to 14). Equal
// texts have equal keys, but different texts may share one, so a match has to be confirmed on the
// row itself.
std::uint32_t TextKey(const std::uint8_t* text15) {
    std::uint64_t a, b;
    std::memcpy(&a, text15, 8);
    std::memcpy(&b, text15 + 7, 8);
    std::uint64_t h = (a ^ (b * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h);
}

std::int32_t IntAt(const std::uint8_t* p, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

}  // namespace

std::size_t IndexBytes(const TableLayout& l) {
    const Sizes s = SizesOf(l);
    return kHeadBytes + s.used + s.full + s.nodes + s.scratch;
}

// Control block, a journal buffer for one row, then the index; the constructor skips the same
// Align64(slotSize) to find the head.
std::size_t TableExtensionBytes(const TableLayout& l) {
    return sizeof(AreaControl) + Align64(l.slotSize) + IndexBytes(l);
}

// Each mixing step can be undone for a given value, so two layouts that differ in just one of the
// mixed numbers get different words.
std::uint32_t TableLayoutWord(const TableLayout& l) {
    std::uint32_t h = 2166136261u;
    auto mix = [&](std::size_t v) {
        h ^= static_cast<std::uint32_t>(v);
        h *= 16777619u;
    };
    mix(kIndexVersion);
    mix(l.slotSize);
    mix(l.slots);
    mix(l.occupancyOffset);
    mix(l.occupancyIsByte);
    mix(l.indexCount);
    for (std::size_t t = 0; t < l.indexCount; ++t) {
        mix(l.indexes[t].offset);
        mix(l.indexes[t].text);
    }
    return h;
}

// Only computes pointers into the area, without checks: the area must be attached and have its
// control block. The slots begin after the busy byte.
TableIndex::TableIndex(const Area& area, const TableLayout& l)
    : area_(area), l_(l), slots_(area.base + 1), words_(Words(l.slots)), fullWords_(Words(words_)) {
    std::uint8_t* p = JournalBytes(area.control) + Align64(l.slotSize);
    const Sizes s = SizesOf(l);
    head_ = reinterpret_cast<Head*>(p);
    p += kHeadBytes;
    used_ = reinterpret_cast<std::uint64_t*>(p);
    p += s.used;
    full_ = reinterpret_cast<std::uint64_t*>(p);
    p += s.full;
    nodes_ = reinterpret_cast<Node*>(p);
    p += s.nodes;
    scratch_ = reinterpret_cast<std::uint64_t*>(p);
}

// Occupied is narrower than used: a slot with any non-zero byte is used and stands in the trees,
// but only one whose occupancy field is not zero counts as a row.
bool TableIndex::Occupied(const std::uint8_t* row) const {
    if (l_.occupancyIsByte) return row[l_.occupancyOffset] != 0;
    return IntAt(row, l_.occupancyOffset) != 0;
}

std::uint32_t TableIndex::KeyOf(std::size_t tree, const std::uint8_t* row) const {
    const IndexField& f = l_.indexes[tree];
    return f.text ? TextKey(row + f.offset) : IntKey(IntAt(row, f.offset));
}

// The kind must match as well as the offset, since text trees are ordered by hash and int trees by
// value. On -1 the lookups walk the slots instead.
int TableIndex::TreeOf(std::size_t offset, bool text) const {
    for (std::size_t t = 0; t < l_.indexCount; ++t)
        if (l_.indexes[t].offset == offset && l_.indexes[t].text == text) return static_cast<int>(t);
    return -1;
}

// ---- the bitmap of slots that are not free ----

void TableIndex::SetUsed(std::size_t s, bool used) {
    // Each bit of full_ stands for one word of used_ and is set only while that word is all ones.
    // Both levels change together here, because FirstFree trusts the summary.
    std::uint64_t& word = used_[s >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (s & 63);
    word = used ? word | bit : word & ~bit;
    const std::size_t w = s >> 6;
    const std::uint64_t fullBit = std::uint64_t{1} << (w & 63);
    full_[w >> 6] = word == kAllOnes ? full_[w >> 6] | fullBit : full_[w >> 6] & ~fullBit;
}

// Takes the lowest zero bit of the summary, then the lowest zero bit of that word: with used_[0]
// at binary 1011 the answer is slot 2.
std::size_t TableIndex::FirstFree() const {
    for (std::size_t f = 0; f < fullWords_; ++f) {
        if (full_[f] == kAllOnes) continue;
        const std::size_t w = f * 64 + static_cast<std::size_t>(__builtin_ctzll(~full_[f]));
        // With 8000 slots there are 125 words, so a full table leaves bit 61 of the second summary
        // word as the first zero, which means word 125, past the end.
        if (w >= words_) return kNone;
        const std::size_t s = w * 64 + static_cast<std::size_t>(__builtin_ctzll(~used_[w]));
        // A partly used last word never counts as full: with 20000 slots taken its first zero bit
        // is 32, giving 312 * 64 + 32 = 20000, which is no slot.
        return s < l_.slots ? s : kNone;
    }
    return kNone;
}

std::size_t TableIndex::LastUsed() const {
    for (std::size_t w = words_; w-- > 0;)
        if (used_[w]) return w * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(used_[w]));
    return kNone;
}

// ---- the treaps ----

bool TableIndex::Less(std::size_t t, std::uint32_t a, std::uint32_t key, std::uint32_t id) const {
    // Orders by key, then by node number. The second part makes equal keys distinct and lets a
    // search find the lowest slot among them.
    const Node& n = node(t, a);
    return n.key < key || (n.key == key && a < id);
}

// The treap's operations walk down by links instead of recursing: a first
// load inserts at the far end of a tree on every put, and the calls and the
// priorities recomputed at every level cost more than the walk itself. The
// shapes are those of the recursive split and merge (a treap's shape follows
// from its keys and priorities alone), so processes of either build agree.

void TableIndex::Split(std::size_t t, std::uint32_t root, std::uint32_t key, std::uint32_t id, std::uint32_t& l,
                       std::uint32_t& r) {
    // Both pointers name the link where the next node of their side belongs. A node that goes left
    // keeps its left subtree, and only its right link stays open; the other side mirrors this.
    std::uint32_t* left = &l;
    std::uint32_t* right = &r;
    while (root) {
        Node& n = node(t, root);
        if (Less(t, root, key, id)) {
            *left = root;
            left = &n.right;
            root = n.right;
        } else {
            *right = root;
            right = &n.left;
            root = n.left;
        }
    }
    *left = *right = 0;
}

// Every node of a must come before every node of b, as the two subtrees of one node do. The higher
// priority goes on top, and the walk goes on along the inner edges.
std::uint32_t TableIndex::Merge(std::size_t t, std::uint32_t a, std::uint32_t b) {
    std::uint32_t result = 0;
    std::uint32_t* link = &result;
    std::uint32_t pa = a ? Prio(a) : 0, pb = b ? Prio(b) : 0;
    while (a && b) {
        if (pa > pb) {
            *link = a;
            link = &node(t, a).right;
            a = *link;
            if (a) pa = Prio(a);
        } else {
            *link = b;
            link = &node(t, b).left;
            b = *link;
            if (b) pb = Prio(b);
        }
    }
    *link = a ? a : b;
    return result;
}

// Goes down past the nodes of higher priority, then splits the subtree found there into the new
// node's two children. The node's key must be set before, and it must not be in the tree already;
// its old links are overwritten.
std::uint32_t TableIndex::Insert(std::size_t t, std::uint32_t root, std::uint32_t id) {
    Node& n = node(t, id);
    const std::uint32_t prio = Prio(id);
    std::uint32_t* link = &root;
    std::uint32_t cur = root;
    while (cur && Prio(cur) > prio) {
        Node& c = node(t, cur);
        link = Less(t, cur, n.key, id) ? &c.right : &c.left;
        cur = *link;
    }
    Split(t, cur, n.key, id, n.left, n.right);
    *link = id;
    return root;
}

// Finds the node by the key stored in it, not by the row, so that key must still be the one it was
// inserted with. A node that is not in the tree leaves the root as it was.
std::uint32_t TableIndex::Erase(std::size_t t, std::uint32_t root, std::uint32_t id) {
    const Node& n = node(t, id);
    std::uint32_t* link = &root;
    for (std::uint32_t cur = root; cur != id; cur = *link) {
        if (!cur) return root;
        Node& c = node(t, cur);
        link = Less(t, id, c.key, cur) ? &c.left : &c.right;
    }
    *link = Merge(t, n.left, n.right);
    return root;
}

// The first node not below (key, id), or 0 when there is none. Node numbers start at 1, so id 0
// asks for the lowest slot with that key.
std::uint32_t TableIndex::LowerBound(std::size_t t, std::uint32_t key, std::uint32_t id) const {
    std::uint32_t best = 0;
    for (std::uint32_t cur = head_->roots[t]; cur;) {
        if (Less(t, cur, key, id)) {
            cur = node(t, cur).right;
        } else {
            best = cur;
            cur = node(t, cur).left;
        }
    }
    return best;
}

void TableIndex::InsertSlot(std::size_t t, std::size_t s, std::uint32_t key) {
    const auto id = static_cast<std::uint32_t>(s + 1);
    node(t, id).key = key;
    head_->roots[t] = Insert(t, head_->roots[t], id);
}

void TableIndex::EraseSlot(std::size_t t, std::size_t s) {
    head_->roots[t] = Erase(t, head_->roots[t], static_cast<std::uint32_t>(s + 1));
}

// The field's values of the slots that are not free, sorted by (value, slot)
// (a stable radix sort of pairs gathered in slot order), become a treap in
// one pass: each node pops the nodes of lower priority off the right spine.
void TableIndex::RebuildTree(std::size_t t) {
    std::uint64_t* src = scratch_;
    std::uint64_t* dst = scratch_ + l_.slots;
    std::size_t n = 0;
    for (std::size_t w = 0; w < words_; ++w) {
        for (std::uint64_t bits = used_[w]; bits; bits &= bits - 1) {
            const std::size_t s = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            // Value in the upper half, node number in the lower. The slots are gathered in rising
            // order, so only the four bytes of the value need sorting.
            src[n++] = std::uint64_t{KeyOf(t, slot(s))} << 32 | (s + 1);
        }
    }
    for (int shift = 32; shift < 64; shift += 8) {
        std::size_t counts[256] = {};
        for (std::size_t i = 0; i < n; ++i) ++counts[(src[i] >> shift) & 255];
        // With int values from 1 to 200 the upper three bytes agree, and only the first pass moves
        // anything.
        if (n == 0 || counts[(src[0] >> shift) & 255] == n) continue;  // one bucket: already in order
        std::size_t at = 0;
        // Turns the counts into start positions: 2, 0, 3 become 0, 2, 2.
        for (std::size_t& c : counts) {
            const std::size_t k = c;
            c = at;
            at += k;
        }
        for (std::size_t i = 0; i < n; ++i) dst[counts[(src[i] >> shift) & 255]++] = src[i];
        std::swap(src, dst);
    }
    // After the last swap dst is the spare array; at most n numbers of 4 bytes fit easily into its
    // 8 bytes per slot.
    auto* stack = reinterpret_cast<std::uint32_t*>(dst);
    std::size_t top = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto id = static_cast<std::uint32_t>(src[i]);
        Node& x = node(t, id);
        x.key = static_cast<std::uint32_t>(src[i] >> 32);
        x.right = 0;
        // The last node popped is the top of all those popped and becomes the left child, its
        // values being lower. With priorities 5, 3, 4 the third node pops the second, takes it as
        // left child and replaces it as right child of the first.
        std::uint32_t last = 0;
        while (top > 0 && Prio(stack[top - 1]) < Prio(id)) last = stack[--top];
        x.left = last;
        if (top > 0) node(t, stack[top - 1]).right = id;
        stack[top++] = id;
    }
    head_->roots[t] = top > 0 ? stack[0] : 0;
}

void TableIndex::RebuildTrees() {
    for (std::size_t t = 0; t < l_.indexCount; ++t) RebuildTree(t);
}

// Reads nothing of the old index, so it works from whatever state a killed holder left. The bitmap
// has to be complete before RebuildTrees, which gathers its slots from it.
void TableIndex::Rebuild() {
    BeginIndexChange(area_.control);
    std::memset(used_, 0, words_ * 8);
    std::memset(full_, 0, fullWords_ * 8);
    std::int32_t count = 0;
    for (std::size_t s = 0; s < l_.slots; ++s) {
        const std::uint8_t* row = slot(s);
        if (AllZero(row, l_.slotSize)) continue;
        SetUsed(s, true);
        count += Occupied(row);
    }
    head_->count = count;
    RebuildTrees();
    EndIndexChange(area_.control);
}

// ---- the operations ----

std::size_t TableIndex::FirstWithInt(std::size_t t, std::int32_t value) const {
    const std::uint32_t key = IntKey(value);
    const std::uint32_t id = LowerBound(t, key, 0);
    std::size_t s = id && node(t, id).key == key ? id - 1 : kNone;
    // The trees hold no free slots, yet the zeros of a free slot match the value 0 as well. The
    // min needs kNone to compare above every slot number.
    if (value == 0) s = std::min(s, FirstFree());
    return s;
}

std::size_t TableIndex::FirstWithText(std::size_t t, const std::uint8_t* text15) const {
    const std::uint32_t key = TextKey(text15);
    const std::size_t offset = l_.indexes[t].offset;
    std::size_t s = kNone;
    // Steps through the slots that share the hash, lowest first: when slot 4 (node 5) has another
    // text, the search goes on from node 6 and may find slot 9 (node 10).
    for (std::uint32_t id = LowerBound(t, key, 0); id && node(t, id).key == key; id = LowerBound(t, key, id + 1)) {
        if (std::memcmp(slot(id - 1) + offset, text15, 15) == 0) {
            s = id - 1;
            break;
        }
    }
    if (AllZero(text15, 15)) s = std::min(s, FirstFree());
    return s;
}

void TableIndex::CopyOut(std::size_t s, void* out) const {
    if (s < l_.slots)
        std::memcpy(out, slot(s), l_.slotSize);
    else
        std::memset(out, 0, l_.slotSize);
}

void TableIndex::PrepareSlot(std::size_t s) {
    if (!area_.pages) return;
    area_.pages->Prepare(SlotOffset(s), l_.slotSize);
    for (std::size_t t = 0; t < l_.indexCount; ++t)
        area_.pages->Prepare(static_cast<std::size_t>(
                                 reinterpret_cast<const std::uint8_t*>(&node(t, static_cast<std::uint32_t>(s + 1))) -
                                 area_.base),
                             sizeof(Node));
}

// Every put ends here. The record may be all zeros, in which case the slot leaves the trees and
// becomes free.
void TableIndex::Write(std::size_t s, const std::uint8_t* record) {
    PrepareSlot(s);
    const bool wasUsed = Used(s);
    const bool nowUsed = !AllZero(record, l_.slotSize);
    // Taken before the row is overwritten: a new row gives 1, an occupied row replaced by another
    // gives 0.
    const int delta = int{Occupied(record)} - int{wasUsed && Occupied(slot(s))};
    BeginIndexChange(area_.control);
    for (std::size_t t = 0; t < l_.indexCount; ++t) {
        const std::uint32_t key = KeyOf(t, record);
        // An unchanged key keeps the node's place in the tree, so an update that touches no
        // indexed field changes no tree.
        const bool same = wasUsed && nowUsed && node(t, static_cast<std::uint32_t>(s + 1)).key == key;
        if (same) continue;
        if (wasUsed) EraseSlot(t, s);
        if (nowUsed) InsertSlot(t, s, key);
    }
    JournaledWrite(area_, SlotOffset(s), record, l_.slotSize);
    SetUsed(s, nowUsed);
    head_->count += delta;
    EndIndexChange(area_.control);
}

std::int8_t TableIndex::PutSinglePass(const void* record) {
    const auto* r = static_cast<const std::uint8_t*>(record);
    // Whichever comes first wins: with slot 2 free and the key in slot 5, slot 2 is written,
    // whereas PutTwoPass writes slot 5.
    const std::size_t s = std::min(FirstWithInt(0, IntAt(r, l_.keyOffset)), FirstFree());
    if (s == kNone) return 1;
    Write(s, r);
    return 0;
}

std::int8_t TableIndex::PutTwoPass(const void* record) {
    const auto* r = static_cast<const std::uint8_t*>(record);
    std::size_t s = FirstWithInt(0, IntAt(r, l_.keyOffset));
    if (s == kNone) s = FirstFree();
    if (s == kNone) return 1;
    Write(s, r);
    return 0;
}

std::int32_t TableIndex::Count() const { return head_->count; }

void TableIndex::ByNum(std::int32_t n, void* out) const {
    // The number is the slot number itself. The unsigned comparison turns away negative numbers
    // too, as -1 becomes 4294967295.
    CopyOut(static_cast<std::uint32_t>(n) < static_cast<std::uint32_t>(head_->count) ? static_cast<std::size_t>(n) : kNone,
            out);
}

void TableIndex::FindInt(std::size_t offset, std::int32_t value, void* out) const {
    const int t = TreeOf(offset, false);
    if (t < 0)
        SlotRun(slots_, l_).FindInt(offset, value, out);
    else
        CopyOut(FirstWithInt(static_cast<std::size_t>(t), value), out);
}

void TableIndex::FindText(std::size_t offset, const void* text15, void* out) const {
    const int t = TreeOf(offset, true);
    if (t < 0)
        SlotRun(slots_, l_).FindText(offset, text15, out);
    else
        CopyOut(FirstWithText(static_cast<std::size_t>(t), static_cast<const std::uint8_t*>(text15)), out);
}

void TableIndex::Next(std::size_t offset, std::int32_t key, void* out) const {
    const int tree = TreeOf(offset, false);
    if (tree < 0) {
        // Without a tree for this field the slot walk answers, on a copy of the layout that names
        // the field as its key.
        TableLayout byOffset = l_;
        byOffset.keyOffset = offset;
        SlotRun(slots_, byOffset).Next(key, out);
        return;
    }
    const auto t = static_cast<std::size_t>(tree);
    std::size_t best = kNone;
    std::int32_t bestValue = INT32_MAX;
    // Guards key + 1 against overflow; nothing lies above INT32_MAX anyway. For key 4 and rows
    // with 3 and 7 the search starts at 5 and finds 7.
    if (key < INT32_MAX) {
        if (const std::uint32_t id = LowerBound(t, IntKey(key + 1), 0)) {
            best = id - 1;
            bestValue = IntValue(node(t, id).key);
        }
    }
    // Free slots take part with the value 0.
    if (key < 0 && (best == kNone || bestValue > 0 || (bestValue == 0 && FirstFree() < best))) {
        // A free slot wins over a larger value, or over a row with value 0 in a later slot; the
        // caller then receives zeros.
        if (const std::size_t f = FirstFree(); f != kNone) {
            best = f;
            bestValue = 0;
        }
    }
    CopyOut(bestValue == INT32_MAX ? kNone : best, out);
}

// The walk of SlotRun::Clear, step by step through the journal. The trees
// follow each step while the steps are few; past that they are built anew
// once at the end, which costs less than many single changes.
void TableIndex::Clear(std::int32_t threshold) {
    // A table without a registration time is left untouched.
    if (l_.thresholdOffset < 0) return;
    const auto thresholdOffset = static_cast<std::size_t>(l_.thresholdOffset);
    BeginIndexChange(area_.control);
    const std::size_t lastUsed = LastUsed();
    // One past the last occupied row. Only occupied rows are moved or removed; used slots with an
    // empty occupancy field stay where they are.
    std::size_t end = lastUsed == kNone ? 0 : lastUsed + 1;
    while (end > 0 && !Occupied(slot(end - 1))) --end;
    // With 20000 rows the trees follow the first 27 removals (19 + 8). After that they are stale
    // until the end, so nothing in the loop may search them.
    const std::size_t budget = static_cast<std::size_t>(head_->count) / 1024 + 8;
    std::size_t steps = 0;
    // Times 5, 1, 9, 2 with threshold 3: slot 1 takes the last row (2), which is due as well, then
    // takes the 9. Slots 0 and 1 keep 5 and 9, and the count goes from 4 to 2.
    for (std::size_t i = 0; i < end;) {
        const std::uint8_t* row = slot(i);
        if (!Occupied(row) || IntAt(row, thresholdOffset) >= threshold) {
            ++i;
            continue;
        }
        const bool incremental = ++steps <= budget;
        while (end > i + 1 && !Occupied(slot(end - 1))) --end;
        --head_->count;
        if (end > i + 1) {
            const std::size_t last = end - 1;
            if (incremental) {
                for (std::size_t t = 0; t < l_.indexCount; ++t) {
                    // The moved row's key comes from its node, read before the changes. Both nodes
                    // leave the tree, and slot i comes back with that key.
                    const std::uint32_t key = node(t, static_cast<std::uint32_t>(last + 1)).key;
                    EraseSlot(t, i);
                    EraseSlot(t, last);
                    InsertSlot(t, i, key);
                }
            }
            JournaledMove(area_, SlotOffset(i), SlotOffset(last), l_.slotSize);
            SetUsed(last, false);
            --end;
            continue;  // the moved row may be due for removal too
        }
        if (incremental)
            for (std::size_t t = 0; t < l_.indexCount; ++t) EraseSlot(t, i);
        JournaledZero(area_, SlotOffset(i), l_.slotSize);
        SetUsed(i, false);
        ++i;
    }
    // Needs the final rows and bitmap, and has to come before EndIndexChange, which declares the
    // index whole again.
    if (steps > budget) RebuildTrees();
    EndIndexChange(area_.control);
}

// ---- checking ----

bool TableIndex::Check(std::string* why) const {
    auto fail = [&](const std::string& what) {
        if (why) *why = what;
        return false;
    };
    std::int32_t count = 0;
    std::vector<bool> used(l_.slots);
    std::size_t usedCount = 0;
    for (std::size_t s = 0; s < l_.slots; ++s) {
        used[s] = !AllZero(slot(s), l_.slotSize);
        usedCount += used[s];
        if (used[s] != Used(s)) return fail("slot " + std::to_string(s) + ": free bit wrong");
        count += used[s] && Occupied(slot(s));
    }
    for (std::size_t w = 0; w < words_; ++w) {
        const bool full = (full_[w >> 6] >> (w & 63)) & 1;
        if (full != (used_[w] == kAllOnes)) return fail("summary word " + std::to_string(w) + " wrong");
    }
    if (count != head_->count) return fail("count " + std::to_string(head_->count) + ", rows " + std::to_string(count));
    for (std::size_t t = 0; t < l_.indexCount; ++t) {
        std::vector<std::uint32_t> order, stack;
        for (std::uint32_t cur = head_->roots[t]; cur || !stack.empty();) {
            // Nodes visited and nodes waiting are all different in a sound tree, so more of them
            // than slots means that links lead back; without this test the walk might not end.
            if (order.size() + stack.size() > l_.slots) return fail("tree " + std::to_string(t) + " has a cycle");
            if (cur) {
                const Node& n = node(t, cur);
                // A child above its parent in priority would break Insert, which stops its descent
                // at the first lower priority.
                for (std::uint32_t child : {n.left, n.right})
                    if (child && Prio(child) > Prio(cur)) return fail("tree " + std::to_string(t) + ": heap order");
                stack.push_back(cur);
                cur = n.left;
            } else {
                cur = stack.back();
                stack.pop_back();
                order.push_back(cur);
                cur = node(t, cur).right;
            }
        }
        // The walk in order must meet each used slot once; the tests below confirm its value and
        // its place.
        if (order.size() != usedCount) return fail("tree " + std::to_string(t) + " holds " + std::to_string(order.size()));
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::uint32_t id = order[k];
            if (id > l_.slots || !used[id - 1]) return fail("tree " + std::to_string(t) + " holds a free slot");
            if (node(t, id).key != KeyOf(t, slot(id - 1)))
                return fail("tree " + std::to_string(t) + ": stale value of slot " + std::to_string(id - 1));
            // Less is strict, so a repeated node fails here, as do equal values whose slots do not
            // rise.
            if (k > 0 && !Less(t, order[k - 1], node(t, id).key, id))
                return fail("tree " + std::to_string(t) + " out of order");
        }
    }
    return true;
}

}  // namespace trade
