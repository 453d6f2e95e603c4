// The building blocks of the item indexes: the ordered list of items (with
// its marks and the owner's records) and the flat hash map, each checked
// against a plain model under random operations at sizes that cross every
// threshold (one small chunk, the item map, chunk splits and merges).
#include "core/ItemList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/FlatMap.h"

namespace {

// Items are only compared by address here: a block of storage stands in.
struct Fake {
    char byte;
};

TItem* ItemAt(std::vector<Fake>& pool, size_t i) { return reinterpret_cast<TItem*>(&pool[i]); }

struct Record {
    uint32_t tag = 0;
};

// The model: the entries in order, each with its mark and record.
struct Model {
    struct Entry {
        TItem* item;
        bool marked;
        uint32_t tag;
    };
    std::vector<Entry> entries;

    long IndexOf(const TItem* item) const {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].item == item) return static_cast<long>(i);
        return -1;
    }
    size_t Marked() const {
        auto marked = [](const Entry& e) { return e.marked; };
        return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), marked));
    }
};

void ExpectSame(TItemList<Record>& list, const Model& model, std::vector<Fake>& pool) {
    ASSERT_EQ(list.size(), model.entries.size());
    ASSERT_EQ(list.MarkedCount(), model.Marked());
    size_t i = 0;
    for (TItem* item : list) ASSERT_EQ(item, model.entries[i++].item) << i;
    ASSERT_EQ(i, model.entries.size());
    size_t marked = 0;
    for (size_t k = 0; k < model.entries.size(); ++k) {
        const auto& e = model.entries[k];
        ASSERT_EQ(list[k], e.item) << k;
        ASSERT_EQ(list.IndexOf(e.item), static_cast<long>(k)) << k;
        ASSERT_EQ(list.MarkedIndexOf(e.item), static_cast<long>(marked)) << k;
        ASSERT_EQ(list.ExtraOf(e.item)->tag, e.tag) << k;
        if (e.marked) {
            ASSERT_EQ(list.MarkedAt(marked++), e.item) << k;
        }
    }
    EXPECT_EQ(list.MarkedAt(marked), nullptr);
    // Items not in the list are not found.
    for (size_t k = 0; k < pool.size(); k += 97)
        if (model.IndexOf(ItemAt(pool, k)) < 0) {
            EXPECT_FALSE(list.Contains(ItemAt(pool, k)));
            EXPECT_EQ(list.IndexOf(ItemAt(pool, k)), -1);
            EXPECT_EQ(list.MarkedIndexOf(ItemAt(pool, k)), -1);
            EXPECT_EQ(list.ExtraOf(ItemAt(pool, k)), nullptr);
        }
}

// One random change of the list and the model alike: an insertion of an
// item from outside (mostly while `grow`), a removal by position or by
// item, a mark or a record changed.
void RandomChange(TItemList<Record>& list, Model& model, std::vector<Fake>& pool, std::vector<size_t>& outside,
                  std::mt19937& random, bool grow) {
    const unsigned op = random() % (grow ? 4 : 7);
    if ((op < 3 || model.entries.empty()) && !outside.empty()) {
        const size_t pick = random() % outside.size();
        TItem* item = ItemAt(pool, outside[pick]);
        outside[pick] = outside.back();
        outside.pop_back();
        const size_t pos = random() % (model.entries.size() + 1);
        const bool marked = random() % 3 != 0;
        const auto tag = static_cast<uint32_t>(random());
        list.Insert(pos, item, marked, Record{tag});
        model.entries.insert(model.entries.begin() + static_cast<long>(pos), {item, marked, tag});
    } else if (model.entries.empty()) {
        return;
    } else if (op == 3 || op == 4) {
        const size_t pos = random() % model.entries.size();
        const auto entry = model.entries[pos];
        if (op == 3) {
            EXPECT_EQ(list.EraseAt(pos), entry.marked);
        } else {
            EXPECT_TRUE(list.Erase(entry.item));
        }
        model.entries.erase(model.entries.begin() + static_cast<long>(pos));
        outside.push_back(static_cast<size_t>(reinterpret_cast<Fake*>(entry.item) - pool.data()));
    } else if (op == 5) {
        auto& entry = model.entries[random() % model.entries.size()];
        const bool marked = random() % 2 != 0;
        EXPECT_EQ(list.SetMark(entry.item, marked), marked != entry.marked);
        entry.marked = marked;
    } else {
        auto& entry = model.entries[random() % model.entries.size()];
        entry.tag = static_cast<uint32_t>(random());
        list.ExtraOf(entry.item)->tag = entry.tag;
    }
}

// A list and its model over a pool of stand-in items, those outside the
// list ready to go in; the parameter is how many the list holds at most.
class ItemListFixture : public ::testing::TestWithParam<size_t> {
protected:
    void Start(unsigned seed) {
        top = GetParam();
        pool.resize(top * 2);
        for (size_t i = 0; i < pool.size(); ++i) outside.push_back(i);
        random.seed(static_cast<unsigned>(top) + seed);
    }
    size_t top = 0;
    std::vector<Fake> pool;
    std::vector<size_t> outside;
    std::mt19937 random;
    TItemList<Record> list;
    Model model;
};

class ItemListTest : public ItemListFixture {};

TEST_P(ItemListTest, AgreesWithAPlainListUnderRandomChanges) {
    Start(0);
    const int steps = static_cast<int>(top) * 6 + 200;
    for (int step = 0; step < steps; ++step) {
        // Grow towards the top first, then wander.
        RandomChange(list, model, pool, outside, random, step < static_cast<int>(top) * 2);
        if (step % 97 == 0 || step == steps - 1) {
            ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool)) << step;
        }
    }
    // Taking the entries of one kind (a group's, say) near hinted items: with
    // every such item hinted it always succeeds; with only the first hinted
    // it succeeds exactly when they all share that item's chunk, and else
    // changes nothing. Either way what goes comes out in list order.
    auto kind = [](uint32_t k) { return [k](const TItem*, const Record& r) { return r.tag % 5 == k; }; };
    auto takeFromModel = [this](uint32_t k) {
        std::vector<TItem*> taken;
        for (const auto& e : model.entries)
            if (e.tag % 5 == k) taken.push_back(e.item);
        std::erase_if(model.entries, [k](const Model::Entry& e) { return e.tag % 5 == k; });
        return taken;
    };
    {
        std::vector<TItem*> hints;
        for (const auto& e : model.entries)
            if (e.tag % 5 == 0) hints.push_back(e.item);
        std::vector<TItem*> taken;
        ASSERT_TRUE(list.TakeNear(hints, hints.size(), kind(0), taken));
        EXPECT_EQ(taken, takeFromModel(0));
        ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
    }
    {
        std::vector<TItem*> all;
        for (const auto& e : model.entries)
            if (e.tag % 5 == 1) all.push_back(e.item);
        std::vector<TItem*> taken;
        const std::vector<TItem*> first(all.begin(), all.begin() + (all.empty() ? 0 : 1));
        if (list.TakeNear(first, all.size(), kind(1), taken)) {
            EXPECT_EQ(taken, takeFromModel(1));
        } else {
            EXPECT_TRUE(taken.empty());
            EXPECT_GT(all.size(), 1u);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
        std::vector<TItem*> none;
        EXPECT_FALSE(list.TakeNear(first, all.size() + 1, kind(1), none)) << "a count that does not match changes nothing";
        EXPECT_TRUE(none.empty());
        ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
    }
    {
        std::vector<TItem*> taken;
        list.TakeAll(kind(2), taken);
        EXPECT_EQ(taken, takeFromModel(2));
        ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
    }
    // One pass that keeps every third entry.
    auto keep = [this](const TItem* item) { return (reinterpret_cast<const Fake*>(item) - pool.data()) % 3 == 0; };
    list.Retain(keep);
    std::erase_if(model.entries, [&keep](const Model::Entry& e) { return !keep(e.item); });
    ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
    list.Clear();
    model.entries.clear();
    ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ItemListTest, ::testing::Values(5, 40, 700, 3000));

// Taking a list apart kind by kind with the item-to-chunk map left loose (as
// a market's teardown does), while other changes go on between the takes:
// taken items come back (at the same address), chunks empty, split and
// merge. Throughout, the list agrees with the plain one and finds no item it
// does not hold; after Settle too, and it goes on changing as before.
TEST_P(ItemListTest, TakingWithTheMapLeftLooseAgreesWithAPlainList) {
    Start(7);
    for (size_t i = 0; i < top * 2; ++i) RandomChange(list, model, pool, outside, random, true);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
    struct Take {
        const char* how;
        uint32_t kind;
        bool near;       // TakeNear with every such item hinted, else TakeAll
        int changesAfter;  // random changes before the next take
    };
    const Take takes[] = {
        {"near, then nothing", 0, true, 0},
        {"all, then inserts and removals", 1, false, static_cast<int>(top)},
        {"near, then many changes", 2, true, static_cast<int>(top) * 2},
        {"all of a kind again", 0, false, 3},
        {"near the rest", 3, true, static_cast<int>(top)},
        {"all, the list nearly empty", 4, false, 0},
    };
    for (const Take& t : takes) {
        SCOPED_TRACE(t.how);
        auto ofKind = [&t](const TItem*, const Record& r) { return r.tag % 5 == t.kind; };
        std::vector<TItem*> expected;
        for (const auto& e : model.entries)
            if (e.tag % 5 == t.kind) expected.push_back(e.item);
        std::vector<TItem*> taken;
        if (t.near)
            ASSERT_TRUE(list.TakeNear(expected, expected.size(), ofKind, taken, true));
        else
            list.TakeAll(ofKind, taken, true);
        EXPECT_EQ(taken, expected);
        std::erase_if(model.entries, [&t](const Model::Entry& e) { return e.tag % 5 == t.kind; });
        for (TItem* item : taken) outside.push_back(static_cast<size_t>(reinterpret_cast<Fake*>(item) - pool.data()));
        ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
        for (int i = 0; i < t.changesAfter; ++i) RandomChange(list, model, pool, outside, random, i % 2 == 0);
        ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
    }
    list.Settle();
    ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
    for (size_t i = 0; i < top * 2; ++i) RandomChange(list, model, pool, outside, random, i % 3 != 0);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool));
}

// The place Insert answers finds the item again at once: asked with it, the
// position is the item's and the place stays as it was. Places kept while
// other entries come and go before them in their chunk, or their chunk is
// split or merged, still find the item (by a look through its chunk) and
// are corrected to its new place.
class ItemListHintTest : public ItemListFixture {};

TEST_P(ItemListHintTest, PlacesFromInsertFindTheItemEvenWhenStale) {
    Start(1);
    std::unordered_map<const TItem*, size_t> hints;  // as Insert or the last look answered them
    auto expectFound = [&](const TItem* item) {
        size_t& hint = hints.at(item);
        const long expected = model.IndexOf(item);
        ASSERT_EQ(list.IndexOf(item, hint), expected);
        const size_t corrected = hint;
        ASSERT_EQ(list.IndexOf(item, hint), expected);
        ASSERT_EQ(hint, corrected) << "a place just found is exact";
    };
    const int steps = static_cast<int>(top) * 6 + 200;
    for (int step = 0; step < steps; ++step) {
        // Grow first (appending, prepending and anywhere, which splits
        // chunks), then wander (erasures merge them).
        const unsigned op = random() % (step < static_cast<int>(top) * 2 ? 4 : 6);
        if ((op < 4 || model.entries.empty()) && !outside.empty()) {
            const size_t pick = random() % outside.size();
            TItem* item = ItemAt(pool, outside[pick]);
            outside[pick] = outside.back();
            outside.pop_back();
            const size_t n = model.entries.size();
            const size_t pos = op == 0 ? n : op == 1 ? 0 : random() % (n + 1);
            const size_t place = list.Insert(pos, item, random() % 2 != 0);
            model.entries.insert(model.entries.begin() + static_cast<long>(pos), {item, true, 0});
            size_t hint = place;
            ASSERT_EQ(list.IndexOf(item, hint), static_cast<long>(pos)) << step;
            ASSERT_EQ(hint, place) << step << ": the place Insert answered is the item's";
            hints[item] = place;
        } else {
            const size_t pos = random() % model.entries.size();
            TItem* item = model.entries[pos].item;
            list.EraseAt(pos);
            model.entries.erase(model.entries.begin() + static_cast<long>(pos));
            hints.erase(item);
            size_t stale = 0;
            EXPECT_EQ(list.IndexOf(item, stale), -1) << "an item gone is not found";
            outside.push_back(static_cast<size_t>(reinterpret_cast<Fake*>(item) - pool.data()));
        }
        if (!model.entries.empty()) {
            ASSERT_NO_FATAL_FAILURE(expectFound(model.entries[random() % model.entries.size()].item)) << step;
        }
    }
    for (const auto& entry : model.entries) ASSERT_NO_FATAL_FAILURE(expectFound(entry.item));
    // A place beyond any chunk's end is looked through as well.
    if (!model.entries.empty()) {
        size_t far = TItemList<Record>::ChunkMax * 4;
        EXPECT_EQ(list.IndexOf(model.entries.back().item, far), static_cast<long>(model.entries.size() - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ItemListHintTest, ::testing::Values(5, 40, 700, 3000));

// Insertions into a long list in runs: into one stretch, back and forth
// between two stretches far apart (the later one first, or the earlier
// one), with marks changed and entries erased between the runs. After each
// step every position, index, mark count and record is what the plain list
// says.
struct RunCase {
    const char* name;
    std::vector<double> places;  // where each insertion goes, as a share of the list
    int changeEvery;             // a mark change and an erasure every so many insertions (0: none)
};

std::ostream& operator<<(std::ostream& out, const RunCase& c) { return out << c.name; }

class ItemListRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ItemListRunTest, EveryReaderAgreesAfterEachInsertion) {
    const RunCase& c = GetParam();
    std::vector<Fake> pool(4000);
    TItemList<Record> list;
    Model model;
    size_t next = 0;
    for (; next < 2400; ++next) {
        const bool marked = next % 3 != 0;
        list.Insert(next, ItemAt(pool, next), marked, Record{static_cast<uint32_t>(next)});
        model.entries.push_back({ItemAt(pool, next), marked, static_cast<uint32_t>(next)});
    }
    for (size_t step = 0; step < c.places.size(); ++step) {
        const size_t pos = static_cast<size_t>(c.places[step] * static_cast<double>(model.entries.size()));
        const bool marked = step % 2 == 0;
        TItem* item = ItemAt(pool, next);
        list.Insert(pos, item, marked, Record{static_cast<uint32_t>(next)});
        model.entries.insert(model.entries.begin() + static_cast<long>(pos), {item, marked, static_cast<uint32_t>(next)});
        ++next;
        if (c.changeEvery && step % static_cast<size_t>(c.changeEvery) == 0) {
            auto& flipped = model.entries[(step * 37) % model.entries.size()];
            flipped.marked = !flipped.marked;
            EXPECT_TRUE(list.SetMark(flipped.item, flipped.marked));
            const size_t gone = (step * 53) % model.entries.size();
            list.EraseAt(gone);
            model.entries.erase(model.entries.begin() + static_cast<long>(gone));
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSame(list, model, pool)) << step;
    }
}

std::vector<double> Runs(std::initializer_list<std::pair<double, int>> runs) {
    std::vector<double> places;
    for (const auto& [place, count] : runs)
        for (int i = 0; i < count; ++i) places.push_back(place);
    return places;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ItemListRunTest,
    ::testing::Values(RunCase{"one_stretch", Runs({{0.5, 60}}), 0},
                      RunCase{"later_then_earlier", Runs({{0.8, 5}, {0.2, 5}, {0.8, 5}, {0.2, 5}, {0.5, 5}, {0.9, 5}}), 0},
                      RunCase{"earlier_then_later", Runs({{0.1, 5}, {0.7, 5}, {0.1, 5}, {0.99, 5}, {0.0, 5}, {1.0, 5}}), 0},
                      RunCase{"with_marks_and_erasures", Runs({{0.3, 10}, {0.6, 10}, {0.3, 10}, {1.0, 10}, {0.0, 10}}), 4},
                      RunCase{"growing_one_stretch_past_a_split", Runs({{0.4, 700}}), 50}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries appended one after another fill the chunks, and every position
// stays exact; erasing them from the front empties and merges chunks.
TEST(ItemList, AppendsAndEmptiesInOrder) {
    std::vector<Fake> pool(5000);
    TItemList<> list;
    for (size_t i = 0; i < pool.size(); ++i) list.Insert(i, ItemAt(pool, i), i % 2 == 0);
    EXPECT_EQ(list.MarkedCount(), 2500u);
    for (size_t i = 0; i < pool.size(); i += 123) {
        EXPECT_EQ(list.IndexOf(ItemAt(pool, i)), static_cast<long>(i));
        EXPECT_EQ(list.MarkedIndexOf(ItemAt(pool, i)), static_cast<long>((i + 1) / 2));
    }
    EXPECT_EQ(list.back(), ItemAt(pool, pool.size() - 1));
    for (size_t i = 0; i < pool.size(); ++i) {
        ASSERT_EQ(list.front(), ItemAt(pool, i));
        list.EraseAt(0);
    }
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
}

// The flat map against the standard one: number keys (0 included) and
// pointer keys, insertions that find the key taken, removals that shift
// the entries after them back.
template <class K>
void FlatMapAgrees(K (*key)(uint32_t)) {
    std::mt19937 random(7);
    TFlatMap<K, uint32_t> map;
    std::unordered_map<K, uint32_t> model;
    for (int step = 0; step < 20000; ++step) {
        const K k = key(static_cast<uint32_t>(random() % 3000));
        const unsigned op = random() % 3;
        if (op == 0) {
            const auto value = static_cast<uint32_t>(random());
            const auto [slot, inserted] = map.Insert(k, value);
            const auto [it, expected] = model.emplace(k, value);
            ASSERT_EQ(inserted, expected);
            ASSERT_EQ(*slot, it->second);
        } else if (op == 1) {
            ASSERT_EQ(map.Erase(k), model.erase(k) == 1);
        } else {
            const uint32_t* found = map.Find(k);
            auto it = model.find(k);
            ASSERT_EQ(found != nullptr, it != model.end());
            if (found) {
                ASSERT_EQ(*found, it->second);
            }
        }
        ASSERT_EQ(map.size(), model.size());
    }
    size_t seen = 0;
    map.ForEach([&](K k, uint32_t value) {
        ++seen;
        EXPECT_EQ(model.at(k), value);
    });
    EXPECT_EQ(seen, model.size());
    map[key(5000)] += 3;
    EXPECT_EQ(*map.Find(key(5000)), 3u);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.Find(key(5000)), nullptr);
}

TEST(FlatMap, NumberKeysAgreeWithTheStandardMap) {
    FlatMapAgrees<uint32_t>([](uint32_t n) { return n * 4096u; });  // keys that share their low bits
}

TEST(FlatMap, PointerKeysAgreeWithTheStandardMap) {
    static std::vector<Fake> pool(6000);
    FlatMapAgrees<const Fake*>([](uint32_t n) -> const Fake* { return &pool[n]; });
}

// Growth moves the entries a few at a time: while they move, the map
// answers as the standard one does for keys still in the old array, keys
// already moved and keys added or removed meanwhile.
struct GrowthCase {
    const char* name;
    int insertEvery;  // of each 8 steps during the move: insertions
    int eraseEvery;   // removals of keys inserted before the growth
};

template <class K>
void GrowsInSteps(K (*key)(uint32_t), const GrowthCase& c) {
    SCOPED_TRACE(c.name);
    TFlatMap<K, std::vector<uint32_t>> map;
    std::unordered_map<K, std::vector<uint32_t>> model;
    auto check = [&] {
        ASSERT_EQ(map.size(), model.size());
        for (const auto& [k, v] : model) {
            const std::vector<uint32_t>* found = map.Find(k);
            ASSERT_NE(found, nullptr);
            ASSERT_EQ(*found, v);
        }
        size_t seen = 0;
        map.ForEach([&](K k, const std::vector<uint32_t>& v) {
            ++seen;
            EXPECT_EQ(model.at(k), v);
        });
        ASSERT_EQ(seen, model.size());
    };
    uint32_t next = 0;
    auto insert = [&] {
        const K k = key(next);
        std::vector<uint32_t> value{next, next * 3};
        ++next;
        ASSERT_TRUE(map.Insert(k, value).second);
        model.emplace(k, std::move(value));
    };
    // Up to the insertion that doubles the array.
    while (!map.Growing() || map.size() < 500) {
        ASSERT_LT(next, 100000u);
        insert();
    }
    const uint32_t before = next;
    ASSERT_GT(map.size(), 500u);
    check();
    int steps = 0;
    uint32_t erased = 0;
    while (map.Growing()) {
        ASSERT_LT(steps, 100000);
        if (steps % 8 < c.insertEvery) insert();
        if (steps % 8 < c.eraseEvery && erased < before) {
            ASSERT_TRUE(map.Erase(key(erased)));
            model.erase(key(erased));
            ASSERT_FALSE(map.Erase(key(erased)));
            ASSERT_EQ(map.Find(key(erased)), nullptr);
            ++erased;
        }
        // A key already there is found, not stored twice.
        const K some = key(before - 1);
        if (model.count(some)) {
            ASSERT_FALSE(map.Insert(some, {}).second);
        }
        ++steps;
        if (steps % 16 == 0) check();
    }
    // The move took many steps, none of them the whole map.
    EXPECT_GT(steps, 10);
    check();
    // Removed keys come back.
    for (uint32_t i = 0; i < erased; i += 7) {
        ASSERT_TRUE(map.Insert(key(i), {i}).second);
        model.emplace(key(i), std::vector<uint32_t>{i});
    }
    check();
    map.clear();
    EXPECT_FALSE(map.Growing());
    EXPECT_EQ(map.Find(key(1)), nullptr);
}

const GrowthCase kGrowthCases[] = {
    {"insertions only", 8, 0},
    {"insertions and removals", 4, 4},
    {"mostly removals", 1, 8},
};

TEST(FlatMap, NumberKeysGrowInSteps) {
    for (const GrowthCase& c : kGrowthCases) GrowsInSteps<uint32_t>([](uint32_t n) { return n * 4096u; }, c);
}

TEST(FlatMap, PointerKeysGrowInSteps) {
    static std::vector<Fake> pool(200000);
    for (const GrowthCase& c : kGrowthCases)
        GrowsInSteps<const Fake*>([](uint32_t n) -> const Fake* { return &pool[n]; }, c);
}

// A value that counts the values made: an insertion makes one or two of
// its own, and a doubling that readies its whole array at once makes one
// for each of its slots.
struct CountedValue {
    static inline std::size_t made = 0;
    CountedValue() { ++made; }
    CountedValue(const CountedValue&) = default;
    CountedValue(CountedValue&&) = default;
    CountedValue& operator=(const CountedValue&) = default;
    CountedValue& operator=(CountedValue&&) = default;
    std::vector<uint32_t> items;
};

// No insertion readies a doubled array in one go: the next array is made
// ready a few slots per insertion beforehand, so that the insertion that
// needs it (in a list of 200 000 deals, tens of megabytes) costs no more
// than any other. Every entry stays found across the doublings.
template <class K>
void NoInsertionMakesTheWholeArray(K (*key)(uint32_t), uint32_t count) {
    TFlatMap<K, CountedValue> map;
    std::size_t most = 0;
    int growths = 0;
    bool growing = false;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t before = CountedValue::made;
        CountedValue value;
        value.items = {i};
        ASSERT_TRUE(map.Insert(key(i), std::move(value)).second);
        if (i >= 1000) most = std::max(most, CountedValue::made - before);
        if (map.Growing() && !growing) ++growths;
        growing = map.Growing();
        if (i % 97 == 0 && i > 0) {
            // Removals between insertions leave the readying behind: the
            // growth makes what it lacks, and nothing is lost.
            ASSERT_TRUE(map.Erase(key(i - 1)));
            ASSERT_TRUE(map.Insert(key(i - 1), {}).second);
            map.Find(key(i - 1))->items = {i - 1};
        }
    }
    EXPECT_GE(growths, 4);
    EXPECT_LE(most, 64u);
    ASSERT_EQ(map.size(), count);
    for (uint32_t i = 0; i < count; ++i) {
        const CountedValue* found = map.Find(key(i));
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(found->items, std::vector<uint32_t>{i});
    }
}

TEST(FlatMap, NumberKeysReadyTheDoubledArrayAhead) {
    NoInsertionMakesTheWholeArray<uint64_t>([](uint32_t n) { return uint64_t{n} << 32 | 7u; }, 60000);
}

TEST(FlatMap, PointerKeysReadyTheDoubledArrayAhead) {
    static std::vector<Fake> pool(60000);
    NoInsertionMakesTheWholeArray<const Fake*>([](uint32_t n) -> const Fake* { return &pool[n]; }, 60000);
}

}  // namespace
