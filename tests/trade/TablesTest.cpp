// The five trading tables: placement, counts, lookups, next-key enumeration
// and the clean-up, against a plain reference model and on their edge cases.
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/trade/FakeTerminal.h"
#include "tests/trade/TradeTestSupport.h"
#include "trade/SlotTable.h"
#include "trade/TableIndex.h"

namespace {

using trade::TableLayout;
using Bytes = std::vector<std::uint8_t>;

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The caller
// must leave four bytes after it.
std::int32_t IntAt(const Bytes& b, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

void SetInt(Bytes& b, std::size_t offset, std::int32_t v) { std::memcpy(b.data() + offset, &v, sizeof v); }

// This is the test for a free slot, and it is stricter than "not occupied": a row whose occupancy
// field is 0 but which has another byte set is not counted, yet its slot is not free.
bool Zero(const Bytes& b) {
    for (auto c : b)
        if (c) return false;
    return true;
}

// The table rules written as plainly as they read, clean-up included (one
// full walk for every emptied slot). Only slots below `used` can be other
// than free; slot `used` stands for the free slots above it.
class RefTable {
public:
    // Keeps its own copy of the layout, and its slots start out free, as the tables under test
    // must.
    explicit RefTable(const TableLayout& l) : l_(l), slots_(l.slots, Bytes(l.slotSize, 0)) {}

    // Takes the first slot that either holds the key or is free, whichever comes first. With keys
    // 1, a hole, 3, putting key 3 fills the hole and leaves two rows with key 3. Returns 0 when
    // written, 1 when the table is full.
    std::int8_t PutSinglePass(const Bytes& r) {
        for (std::size_t i = 0; i < span(); ++i) {
            if (IntAt(slots_[i], l_.keyOffset) == IntAt(r, l_.keyOffset) || Zero(slots_[i])) return Write(i, r);
        }
        return 1;
    }
    // Looks for the key in all used slots before it accepts a free one, so a key behind a hole is
    // overwritten in place. A record with key 0 matches a free slot already in the first pass,
    // since its key bytes are 0 too.
    std::int8_t PutTwoPass(const Bytes& r) {
        for (std::size_t i = 0; i < span(); ++i)
            if (IntAt(slots_[i], l_.keyOffset) == IntAt(r, l_.keyOffset)) return Write(i, r);
        for (std::size_t i = 0; i < span(); ++i)
            if (Zero(slots_[i])) return Write(i, r);
        return 1;
    }
    std::int32_t Count() const {
        std::int32_t n = 0;
        for (std::size_t i = 0; i < used_; ++i) n += Occupied(i);
        return n;
    }
    // The limit is the count of occupied rows, but n indexes the slot itself, not the nth occupied
    // row. With ten slots used and a hole at slot 4 the count is 9, so slot 9 can't be reached by
    // number.
    Bytes ByNum(std::int32_t n) const {
        if (n < 0 || n >= Count()) return Bytes(l_.slotSize, 0);
        return slots_[static_cast<std::size_t>(n)];
    }
    // Searching for 0 can stop at a free slot, which gives the same zero record as a miss; a row
    // holding 0 in a lower slot wins over it.
    Bytes FindInt(std::size_t offset, std::int32_t v) const {
        for (std::size_t i = 0; i < span(); ++i)
            if (IntAt(slots_[i], offset) == v) return slots_[i];
        return Bytes(l_.slotSize, 0);
    }
    // Compares 15 bytes with no stop at a zero byte, so text must have 15 readable bytes and
    // whatever follows a terminator counts.
    Bytes FindText(std::size_t offset, const char* text) const {
        for (std::size_t i = 0; i < span(); ++i)
            if (std::memcmp(slots_[i].data() + offset, text, 15) == 0) return slots_[i];
        return Bytes(l_.slotSize, 0);
    }
    // Finds the smallest key above the given one. Both comparisons are strict, so among equal keys
    // the lowest slot wins, and a key of INT32_MAX is never found because best starts there. From
    // a negative key a free slot counts as key 0 and can end the search with a zero record.
    Bytes Next(std::size_t keyOffset, std::int32_t key) const {
        std::int32_t best = INT32_MAX;
        std::size_t found = span();
        for (std::size_t i = 0; i < span(); ++i) {
            std::int32_t k = IntAt(slots_[i], keyOffset);
            if (k > key && k < best) {
                best = k;
                found = i;
            }
        }
        return found < span() ? slots_[found] : Bytes(l_.slotSize, 0);
    }
    // Step 2 runs only for a slot that step 1 has just emptied.
    void Clear(std::int32_t threshold) {
        const auto t = static_cast<std::size_t>(l_.thresholdOffset);
        for (std::size_t i = 0; i < used_; ++i) {
            // A loop and not a single test, because the row moved in from the end may be below the
            // threshold itself and must then go too. With times 10, 50, 20, 60, 30, 40 and
            // threshold 25, slot 0 takes the 40 and slot 2 the 30, which leaves 40, 50, 30, 60.
            while (Occupied(i) && IntAt(slots_[i], t) < threshold) {
                slots_[i].assign(l_.slotSize, 0);
                // 0 can stand for "no row found", since j starts at 1 or higher.
                std::size_t last = 0;
                for (std::size_t j = i + 1; j < used_; ++j)
                    if (Occupied(j)) last = j;
                if (last == 0) break;
                slots_[i] = slots_[last];
                // The source slot must be emptied after the copy, or the row would exist twice and
                // be counted twice.
                slots_[last].assign(l_.slotSize, 0);
            }
        }
    }

    std::size_t used() const { return used_; }
    const Bytes& slot(std::size_t i) const { return slots_[i]; }

private:
    // Includes one free slot above the used ones, so searches and puts meet it as they would in
    // the full table. With 12 slots, 3 used gives 4, while 12 used gives 12: a full table has no
    // free slot to offer.
    std::size_t span() const { return std::min(used_ + 1, l_.slots); }
    bool Occupied(std::size_t i) const {
        return l_.occupancyIsByte ? slots_[i][l_.occupancyOffset] != 0 : IntAt(slots_[i], l_.occupancyOffset) != 0;
    }
    // Raises used_ even when r is all zeros, so slots below used_ may be free.
    std::int8_t Write(std::size_t i, const Bytes& r) {
        slots_[i] = r;
        used_ = std::max(used_, i + 1);
        return 0;
    }

    TableLayout l_;
    std::vector<Bytes> slots_;
    // One more than the highest slot ever written; Clear does not lower it.
    std::size_t used_ = 0;
};

// A table as the code under test offers it.
struct TableUnderTest {
    std::function<std::int8_t(const Bytes&)> put;
    std::function<std::int32_t()> count;
    std::function<Bytes(std::int32_t)> byNum;
    // Each pair holds the offset the reference model searches and the lookup that must give the
    // same row. An offset may appear twice when two calls serve the same field.
    std::vector<std::pair<std::size_t, std::function<Bytes(std::int32_t)>>> findInt;
    std::vector<std::pair<std::size_t, std::function<Bytes(const char*)>>> findText;
    // The field by which the model orders rows for next; it may differ from the layout's key, as a
    // put and an enumeration can use different fields.
    std::size_t nextKeyOffset = 0;
    std::function<Bytes(std::int32_t)> next;  // empty: the table has none
    std::function<void(std::int32_t)> clear;  // empty: the table has none
    // Gives the address of slot 0, past any leading byte of the area, for the final comparison
    // slot by slot.
    std::function<const std::uint8_t*()> slots;
};

struct TableCase {
    const char* name;
    TableLayout layout;
    // Chooses the put rule, both in the model and, in the small and indexed tests, in the code
    // under test.
    bool twoPass;
    std::vector<std::size_t> intLookups;   // besides the key
    std::vector<std::size_t> textLookups;
    int nextKeyOffset;                     // -1: none
};

// GoogleTest finds this by argument lookup and prints the name in place of a dump of the bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// The first five entries must keep their order: the test over the exports pairs them by index with
// its own array of tables. The last one takes part in the small and indexed tests alone.
const TableCase kTables[] = {
    {"orders", trade::kOrderRows, false, {32, 36}, {}, 32},
    {"instruments", trade::kInstrumentRows, true, {0}, {49, 428}, -1},
    {"deals", trade::kDealRows, false, {0}, {}, 0},
    {"repoInfo", trade::kRepoInfoRows, false, {64, 68}, {}, -1},
    {"transits", trade::kTransitRows, false, {0}, {}, 0},
    {"quotSystems", trade::kQuotSystemRows, true, {}, {}, -1},
};

// The last name begins with a zero byte, so strlen gives 0 for it; the places that copy names take
// 3 bytes in that case. It shows whether a comparison wrongly stops at the first zero byte.
const char* const kNames[] = {"AAA", "BBB", "SU26207RMFS9", "\0ZZ"};

// A random record whose key, occupancy, threshold and lookup fields come from
// small ranges, so that keys repeat and lookups hit.
Bytes RandomRecord(std::mt19937& rng, const TableCase& c) {
    const TableLayout& l = c.layout;
    Bytes r(l.slotSize, 0);
    // Stray bytes anywhere in the record, so that a row copied in part or from the wrong slot is
    // likely to differ. The fields set below may overwrite them.
    for (int i = 0; i < 4; ++i) r[rng() % l.slotSize] = static_cast<std::uint8_t>(rng());
    // Gives -3 to 36, so zero and negative keys occur as well as repeats.
    auto small = [&] { return static_cast<std::int32_t>(rng() % 40) - 3; };
    for (std::size_t off : c.intLookups) SetInt(r, off, small());
    SetInt(r, l.keyOffset, small());
    if (c.nextKeyOffset >= 0) SetInt(r, static_cast<std::size_t>(c.nextKeyOffset), small());
    for (std::size_t off : c.textLookups) {
        // Removes stray bytes from the 15 that are compared; otherwise a lookup by the same name
        // could miss.
        std::memset(r.data() + off, 0, 15);
        const char* name = kNames[rng() % 4];
        std::memcpy(r.data() + off, name, name[0] ? std::strlen(name) : 3);
    }
    if (l.thresholdOffset >= 0) SetInt(r, static_cast<std::size_t>(l.thresholdOffset), static_cast<std::int32_t>(rng() % 100));
    // About one record in ten gets occupancy 0 here: a row that is stored but not counted, unless
    // a field with the same bytes says otherwise.
    if (!l.occupancyIsByte) SetInt(r, l.occupancyOffset, rng() % 10 == 0 ? 0 : small());
    // One in fifty is all zeros, which a put accepts although the slot stays free.
    if (rng() % 50 == 0) r.assign(l.slotSize, 0);
    return r;
}

// Random operations on both; every result and, at the end, every slot agree.
void RunDifferential(const TableCase& c, RefTable& ref, TableUnderTest& t, int operations, unsigned seed) {
    // A fixed seed gives the same sequence on each run, so the operation number in the trace is
    // enough to find a failure again.
    std::mt19937 rng(seed);
    const TableLayout& l = c.layout;
    for (int op = 0; op < operations; ++op) {
        SCOPED_TRACE(testing::Message() << c.name << " operation " << op);
        // Three cases in eight are puts. Case 7 falls to default, where one in four clears the
        // table, so about one operation in 32 does; more would keep the table nearly empty.
        switch (rng() % 8) {
        case 0:
        case 1:
        case 2: {
            Bytes r = RandomRecord(rng, c);
            ASSERT_EQ(t.put(r), c.twoPass ? ref.PutTwoPass(r) : ref.PutSinglePass(r));
            break;
        }
        case 3:
            ASSERT_EQ(t.count(), ref.Count());
            break;
        case 4: {
            // Runs from -2 to used + 1, so it goes past both ends of the valid row numbers.
            auto n = static_cast<std::int32_t>(rng() % (ref.used() + 4)) - 2;
            ASSERT_EQ(t.byNum(n), ref.ByNum(n)) << "n " << n;
            break;
        }
        case 5: {
            // Runs from -4 to 39, one below and three above what RandomRecord puts in these
            // fields, so misses are tried too.
            auto v = static_cast<std::int32_t>(rng() % 44) - 4;
            for (auto& [off, find] : t.findInt) ASSERT_EQ(find(v), ref.FindInt(off, v)) << "offset " << off << " value " << v;
            for (auto& [off, find] : t.findText) {
                // The 15 bytes start as zeros, as the whole width is compared.
                char text[15] = {};
                const char* name = kNames[rng() % 4];
                std::copy_n(name, name[0] ? std::strlen(name) : 3, text);
                ASSERT_EQ(find(text), ref.FindText(off, text)) << "offset " << off;
            }
            break;
        }
        case 6:
            if (t.next) {
                // Mostly -6 to 43. One in twenty is INT32_MAX - 1, above which the one possible
                // key is the one that next must not return.
                std::int32_t key = rng() % 20 == 0 ? INT32_MAX - 1 : static_cast<std::int32_t>(rng() % 50) - 6;
                ASSERT_EQ(t.next(key), ref.Next(t.nextKeyOffset, key)) << "key " << key;
            }
            break;
        default:
            if (t.clear && rng() % 4 == 0) {
                // Runs from -5 to 104 against stored values of 0 to 99, so a clear may remove
                // nothing, some rows or every occupied row.
                auto threshold = static_cast<std::int32_t>(rng() % 110) - 5;
                t.clear(threshold);
                ref.Clear(threshold);
            }
            break;
        }
    }
    const std::uint8_t* slots = t.slots();
    for (std::size_t i = 0; i < l.slots; ++i) {
        const std::uint8_t* s = slots + i * l.slotSize;
        // The model's slot at index used is still free and can be compared like the others. Above
        // it the model is all zeros, so a test for zeros does and no copy is made. A failed ASSERT
        // leaves this function but not the calling test.
        if (i <= ref.used())
            ASSERT_EQ(Bytes(s, s + l.slotSize), ref.slot(i)) << c.name << " slot " << i;
        else
            ASSERT_TRUE(trade::AllZero(s, l.slotSize)) << c.name << " slot " << i;
    }
}

// ---- the table algorithms on small tables, where "full" and the clean-up
// come round all the time ----

class SmallTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(SmallTableTest, AgreesWithTheReferenceModel) {
    TableCase c = GetParam();
    // Changes the local copy; kTables keeps the real sizes. With up to 40 different keys for 12
    // slots, puts are soon refused.
    c.layout.slots = 12;
    std::vector<std::uint8_t> buffer(c.layout.slots * c.layout.slotSize, 0);
    trade::SlotRun run(buffer.data(), c.layout);
    // The output starts as 0xee, so a lookup that writes nothing, or less than a whole record,
    // differs from the model even when the right answer is zeros.
    auto read = [&](auto fill) {
        Bytes out(c.layout.slotSize, 0xee);
        fill(out.data());
        return out;
    };
    TableUnderTest t;
    t.put = [&](const Bytes& r) { return c.twoPass ? run.PutTwoPass(r.data()) : run.PutSinglePass(r.data()); };
    t.count = [&] { return run.Count(); };
    t.byNum = [&](std::int32_t n) { return read([&](void* o) { run.ByNum(n, o); }); };
    t.findInt.emplace_back(c.layout.keyOffset,
                           [&](std::int32_t v) { return read([&](void* o) { run.FindInt(c.layout.keyOffset, v, o); }); });
    // off is captured by value, because the loop variable is gone by the time the lambda runs.
    for (std::size_t off : c.intLookups)
        t.findInt.emplace_back(off, [&, off](std::int32_t v) { return read([&](void* o) { run.FindInt(off, v, o); }); });
    for (std::size_t off : c.textLookups)
        t.findText.emplace_back(off, [&, off](const char* s) { return read([&](void* o) { run.FindText(off, s, o); }); });
    // SlotRun's Next takes no offset and goes by the layout's key, so the model is given that
    // offset here and nextKeyOffset of the case is not used.
    t.nextKeyOffset = c.layout.keyOffset;
    t.next = [&](std::int32_t k) { return read([&](void* o) { run.Next(k, o); }); };
    // A negative offset means that the rows have no threshold; clear then stays empty and the
    // random run skips it.
    if (c.layout.thresholdOffset >= 0) t.clear = [&](std::int32_t th) { run.Clear(th); };
    t.slots = [&] { return buffer.data(); };

    RefTable ref(c.layout);
    RunDifferential(c, ref, t, 20000, 12345);
}

INSTANTIATE_TEST_SUITE_P(Tables, SmallTableTest, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.name); });

// The same on the index, on a buffer laid out as an area: after every change
// the index must agree with the rows. 12 slots bring "full" round; 300 bring
// clean-ups both small (the trees follow each step) and large (rebuilt).
struct IndexedCase {
    // The slot count of this layout is replaced by the one below before use.
    TableCase table;
    std::size_t slots;
};

void PrintTo(const IndexedCase& c, std::ostream* os) { *os << c.table.name << c.slots; }

class IndexedTableTest : public ::testing::TestWithParam<IndexedCase> {};

TEST_P(IndexedTableTest, AgreesWithTheReferenceModel) {
    TableCase c = GetParam().table;
    c.layout.slots = GetParam().slots;
    // The rows start at base + 1, so this covers the byte before them, the rows and one byte
    // after.
    const std::size_t rowsEnd = 2 + c.layout.slots * c.layout.slotSize;
    // 64-bit words give the control block behind the rows an aligned start to count from. The
    // division rounds down and the 1 makes up for it: 100 bytes give 13 words, or 104 bytes.
    std::vector<std::uint64_t> words((trade::ControlOffset(rowsEnd) + trade::TableExtensionBytes(c.layout)) / 8 + 1, 0);
    auto* base = reinterpret_cast<std::uint8_t*>(words.data());
    auto* control = reinterpret_cast<trade::AreaControl*>(base + trade::ControlOffset(rowsEnd));
    trade::ResetControl(base, control, trade::TableLayoutWord(c.layout), rowsEnd, c.layout.slotSize);
    control->dirty = 0;  // rows and index of zeros agree
    trade::TableIndex index(trade::Area{base, control, nullptr}, c.layout);
    // Reports without stopping, so put can still return its result for comparison, and the trace
    // set in RunDifferential names the operation after which the index went wrong.
    auto checked = [&] {
        std::string why;
        if (!index.Check(&why)) ADD_FAILURE() << why;
    };
    auto read = [&](auto fill) {
        Bytes out(c.layout.slotSize, 0xee);
        fill(out.data());
        return out;
    };
    TableUnderTest t;
    t.put = [&](const Bytes& r) {
        // The result is held back so that the index is checked before the model is compared, also
        // after a put that was refused.
        const std::int8_t rc = c.twoPass ? index.PutTwoPass(r.data()) : index.PutSinglePass(r.data());
        checked();
        return rc;
    };
    t.count = [&] { return index.Count(); };
    t.byNum = [&](std::int32_t n) { return read([&](void* o) { index.ByNum(n, o); }); };
    t.findInt.emplace_back(c.layout.keyOffset,
                           [&](std::int32_t v) { return read([&](void* o) { index.FindInt(c.layout.keyOffset, v, o); }); });
    for (std::size_t off : c.intLookups)
        t.findInt.emplace_back(off, [&, off](std::int32_t v) { return read([&](void* o) { index.FindInt(off, v, o); }); });
    for (std::size_t off : c.textLookups)
        t.findText.emplace_back(off, [&, off](const char* s) { return read([&](void* o) { index.FindText(off, s, o); }); });
    if (c.nextKeyOffset >= 0) {
        // Unlike SlotRun, the index is told which field to go by, so tables without such a field
        // leave next empty.
        const auto offset = static_cast<std::size_t>(c.nextKeyOffset);
        t.nextKeyOffset = offset;
        t.next = [&, offset](std::int32_t k) { return read([&](void* o) { index.Next(offset, k, o); }); };
    }
    if (c.layout.thresholdOffset >= 0) {
        t.clear = [&](std::int32_t th) {
            index.Clear(th);
            checked();
        };
    }
    t.slots = [&] { return base + 1; };

    RefTable ref(c.layout);
    RunDifferential(c, ref, t, 20000, 4242);
    // After the last operation no change may be left half done, neither marked dirty nor waiting
    // in the journal.
    EXPECT_EQ(control->dirty, 0u);
    EXPECT_EQ(control->journalState, 0u);
}

// Pairs every table with both sizes: six tables give twelve cases.
std::vector<IndexedCase> IndexedCases() {
    std::vector<IndexedCase> cases;
    for (const TableCase& c : kTables)
        for (std::size_t slots : {12, 300}) cases.push_back({c, slots});
    return cases;
}

// The slot count is part of the name because each table appears twice and test names must be
// unique, as in orders12 and orders300.
INSTANTIATE_TEST_SUITE_P(Tables, IndexedTableTest, ::testing::ValuesIn(IndexedCases()), [](const auto& info) {
    return std::string(info.param.table.name) + std::to_string(info.param.slots);
});

// ---- the exports over the real areas ----

class TableExportsTest : public tradetest::LibraryTest {
protected:
    // Takes the bytes of a record as they lie in memory, so it can be compared with a slot of the
    // model. Rec is the way back and needs at least sizeof(R) bytes.
    template <class R>
    static Bytes B(const R& r) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
        return Bytes(p, p + sizeof r);
    }
    template <class R>
    static R Rec(const Bytes& b) {
        R r;
        std::memcpy(&r, b.data(), sizeof r);
        return r;
    }
    // The first byte of an area is not part of the rows; CheckBusyBytesFree looks at it.
    const std::uint8_t* Slots(trade::AreaId id) const { return lib->area(id).base + 1; }

    TableUnderTest Orders() {
        TableUnderTest t;
        t.put = [this](const Bytes& b) { return api.putOrderARM(Rec<OrderRecord>(b)); };
        t.count = api.getOrderCount;
        t.byNum = [this](std::int32_t n) { return B(api.getOrderByNum(n)); };
        // The offsets tie each export to the field the model searches: 32 for the exchange's
        // number and 36 for the other order number.
        t.findInt = {{32, [this](std::int32_t v) { return B(api.getOrderById(v)); }},
                     {36, [this](std::int32_t v) { return B(api.getOrderByOrderNum(v)); }}};
        t.nextKeyOffset = 32;
        t.next = [this](std::int32_t k) { return B(api.getNextOrder(k)); };
        t.clear = api.clearOrderList;
        t.slots = [this] { return Slots(trade::kOrderTable); };
        return t;
    }
    TableUnderTest Instruments() {
        TableUnderTest t;
        t.put = [this](const Bytes& b) { return api.putInstrument(Rec<InstrumentRecord>(b)); };
        t.count = api.getInstrumentCount;
        t.byNum = [this](std::int32_t n) { return B(api.getInstrumentByNum(n)); };
        // Offset 0 is listed twice so that the call returning a record and the one filling a
        // pointer are both held against the model. The second starts from 0xee, so an untouched
        // output is noticed.
        t.findInt = {{0, [this](std::int32_t v) { return B(api.getInstrumentById(v)); }},
                     {0, [this](std::int32_t v) {
                          InstrumentRecord r;
                          std::memset(&r, 0xee, sizeof r);
                          api.getInstrumentByIdPtr(v, &r);
                          return B(r);
                      }}};
        t.findText = {{49, [this](const char* s) { return B(api.getInstrumentByName(s)); }},
                      {49,
                       [this](const char* s) {
                           InstrumentRecord r;
                           std::memset(&r, 0xee, sizeof r);
                           api.getInstrumentByNamePtr(s, &r);
                           return B(r);
                       }},
                      {428, [this](const char* s) { return B(api.getInstrumentByNin(s)); }}};
        // next and clear stay empty for this table, so the random run passes over those
        // operations.
        t.slots = [this] { return Slots(trade::kInstrumentTable); };
        return t;
    }
    TableUnderTest Deals() {
        TableUnderTest t;
        t.put = [this](const Bytes& b) { return api.putDealARM(Rec<DealRecord>(b)); };
        t.count = api.getDealCount;
        t.byNum = [this](std::int32_t n) { return B(api.getDealByNum(n)); };
        t.findInt = {{0, [this](std::int32_t v) { return B(api.getDealById(v)); }}};
        t.nextKeyOffset = 0;  // getNextDeal orders by the deal number
        t.next = [this](std::int32_t k) { return B(api.getNextDeal(k)); };
        t.clear = api.clearDealList;
        t.slots = [this] { return Slots(trade::kDealTable); };
        return t;
    }
    TableUnderTest RepoInfo() {
        TableUnderTest t;
        t.put = [this](const Bytes& b) { return api.putRepoInfoARM(Rec<RepoInfoRecord>(b)); };
        t.count = api.getRepoInfoCount;
        t.byNum = [this](std::int32_t n) { return B(api.getRepoInfoByNum(n)); };
        t.findInt = {{64, [this](std::int32_t v) { return B(api.getRepoInfoById(v)); }},
                     {68, [this](std::int32_t v) { return B(api.getRepoInfoByCloseId(v)); }}};
        t.slots = [this] { return Slots(trade::kRepoInfoTable); };
        return t;
    }
    TableUnderTest Transits() {
        TableUnderTest t;
        t.put = [this](const Bytes& b) { return api.putTransitARM(Rec<TransitRecord>(b)); };
        t.count = api.getTransitCount;
        t.byNum = [this](std::int32_t n) { return B(api.getTransitByNum(n)); };
        t.findInt = {{0, [this](std::int32_t v) { return B(api.getTransitById(v)); }}};
        t.nextKeyOffset = 0;
        t.next = [this](std::int32_t k) { return B(api.getNextTransit(k)); };
        t.clear = api.clearTransitList;
        t.slots = [this] { return Slots(trade::kTransitTable); };
        return t;
    }

    // Once the exports have returned, the first byte of each area but kQuotList must be 0 again.
    void CheckBusyBytesFree() {
        for (int i = 0; i < trade::kAreaCount; ++i) {
            if (i != trade::kQuotList) {
                EXPECT_EQ(lib->area(static_cast<trade::AreaId>(i)).base[0], 0) << "area " << i;
            }
        }
    }
};

TEST_F(TableExportsTest, AgreeWithTheReferenceModel) {
    TableUnderTest tables[] = {Orders(), Instruments(), Deals(), RepoInfo(), Transits()};
    for (int i = 0; i < 5; ++i) {
        // Uses the real slot count. 1500 operations can't fill the 20000 order slots, so "full" is
        // left to the small tables and to a test of its own.
        RefTable ref(kTables[i].layout);
        RunDifferential(kTables[i], ref, tables[i], 1500, 777u + static_cast<unsigned>(i));
    }
    CheckBusyBytesFree();
}

// The third put has the key of the first, so the count stays 2 and row 0 changes its quantity from
// 1 to 2 without moving.
TEST_F(TableExportsTest, SameKeyOverwritesInPlace) {
    ASSERT_EQ(api.putOrderARM(faketerm::OrderRow(5, 1)), 0);
    ASSERT_EQ(api.putOrderARM(faketerm::OrderRow(6, 1)), 0);
    ASSERT_EQ(api.putOrderARM(faketerm::OrderRow(5, 2)), 0);
    EXPECT_EQ(api.getOrderCount(), 2);
    EXPECT_EQ(api.getOrderByNum(0).quantity, 2);
    EXPECT_EQ(api.getOrderById(5).quantity, 2);
}

TEST_F(TableExportsTest, TwoPassPlacementFindsAKeyBehindAHole) {
    for (std::int32_t id = 1; id <= 10; ++id) ASSERT_EQ(api.putInstrument(faketerm::InstrumentRow(id, 1)), 0);
    for (std::int32_t row = 1; row <= 10; ++row) ASSERT_EQ(api.putDealARM(faketerm::DealRow(row, 1)), 0);
    // Free the fifth slot of both tables.
    std::memset(lib->area(trade::kInstrumentTable).base + 1 + 4 * sizeof(InstrumentRecord), 0, sizeof(InstrumentRecord));
    std::memset(lib->area(trade::kDealTable).base + 1 + 4 * sizeof(DealRecord), 0, sizeof(DealRecord));
    // The memsets went past the index, which would still list the two erased rows; it must be
    // rebuilt before the next call relies on it.
    tradetest::ReindexTables(*lib);

    // The key search reaches id 10 in slot 9 before the hole in slot 4 is considered, so the count
    // stays 9.
    ASSERT_EQ(api.putInstrument(faketerm::InstrumentRow(10, 2)), 0);
    EXPECT_EQ(api.getInstrumentCount(), 9);
    InstrumentRecord tenth;
    // Read straight from the area, because slot 9 lies beyond the count and can't be reached by
    // number.
    std::memcpy(&tenth, lib->area(trade::kInstrumentTable).base + 1 + 9 * sizeof tenth, sizeof tenth);
    EXPECT_EQ(double(tenth.lastPrice), 2.0);  // overwritten in place
    EXPECT_EQ(api.getInstrumentByNum(9).id, 0);  // beyond the count of 9

    // One pass meets the hole in slot 4 first and writes there, so the count goes from 9 to 10 and
    // slot 9 keeps its old row.
    ASSERT_EQ(api.putDealARM(faketerm::DealRow(10, 2)), 0);
    EXPECT_EQ(api.getDealCount(), 10);                    // a second row with row id 10
    EXPECT_EQ(api.getDealByNum(4).rowId, 10);
    EXPECT_EQ(api.getDealByNum(9).rowId, 10);
}

TEST_F(TableExportsTest, FullTableRefusesANewKeyAndKeepsEveryRow) {
    std::uint8_t* slots = lib->area(trade::kOrderTable).base + 1;
    // Fills the slots directly with keys 1 to 20000, then rebuilds the index, in place of 20000
    // puts.
    for (std::int32_t i = 0; i < 20000; ++i) {
        OrderRecord row = faketerm::OrderRow(i + 1, 1);
        std::memcpy(slots + static_cast<std::size_t>(i) * sizeof row, &row, sizeof row);
    }
    tradetest::ReindexTables(*lib);
    const Bytes before(slots, slots + 20000 * sizeof(OrderRecord));
    // Key 20001 has no row to overwrite and no free slot, so the put returns 1 and must not change
    // a single byte.
    EXPECT_EQ(api.putOrderARM(faketerm::OrderRow(20001, 1)), 1);
    EXPECT_EQ(Bytes(slots, slots + before.size()), before);
    EXPECT_EQ(api.getOrderCount(), 20000);
    EXPECT_EQ(api.putOrderARM(faketerm::OrderRow(20000, 7)), 0);  // a known key still lands
    EXPECT_EQ(api.getOrderById(20000).quantity, 7);
}

TEST_F(TableExportsTest, OutOfRangeNumbersGiveZeroRecords) {
    TransitRecord t{};
    t.id = 1;
    t.instrumentId = 3;
    ASSERT_EQ(api.putTransitARM(t), 0);
    const Bytes zero(sizeof(TransitRecord), 0);
    // With one row stored, 1 is the first number out of range; the others try negative numbers and
    // one far above.
    for (std::int32_t n : {1, -1, INT32_MIN, 100000}) EXPECT_EQ(B(api.getTransitByNum(n)), zero) << n;
    EXPECT_EQ(api.getTransitByNum(0).id, 1);
}

TEST_F(TableExportsTest, NextKeyEnumeratesInOrderAndNeverReturnsTheSentinel) {
    // Stored out of order, with INT32_MAX among them. The walk goes 10, 20, 30 and ends there,
    // because the largest key is never returned.
    for (std::int32_t id : {30, 10, INT32_MAX, 20}) {
        TransitRecord t{};
        t.id = id;
        t.instrumentId = 1;
        ASSERT_EQ(api.putTransitARM(t), 0);
    }
    std::vector<std::int32_t> seen;
    for (TransitRecord t = api.getNextTransit(0); t.id != 0; t = api.getNextTransit(t.id)) seen.push_back(t.id);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_EQ(B(api.getNextTransit(INT32_MAX - 1)), Bytes(sizeof(TransitRecord), 0));
    // A negative start meets a free slot (key 0) first: a zero record.
    EXPECT_EQ(api.getNextTransit(-5).id, 0);

    // The two rows of one deal share the deal number: the first slot wins.
    ASSERT_EQ(api.putDealARM(faketerm::DealRow(7, 1)), 0);  // deal 4
    // Now slots 0 and 1 both have deal number 4 but different row ids, so the put added a row; the
    // walk and the lookup must both pick row 7.
    ASSERT_EQ(api.putDealARM(faketerm::DealRow(8, 1)), 0);  // deal 4
    DealRecord d = api.getNextDeal(0);
    EXPECT_EQ(d.dealNo, 4);
    EXPECT_EQ(d.rowId, 7);
    EXPECT_EQ(api.getDealById(4).rowId, 7);
}

TEST_F(TableExportsTest, NameLookupComparesExactlyFifteenBytes) {
    InstrumentRecord row = faketerm::InstrumentRow(3, 1);
    std::memset(row.name, 0, sizeof row.name);
    std::memcpy(row.name, "ABC", 3);
    ASSERT_EQ(api.putInstrument(row), 0);
    InstrumentRecord full = faketerm::InstrumentRow(4, 1);
    std::memset(full.name, 'N', sizeof full.name);  // 25 bytes, no terminator
    ASSERT_EQ(api.putInstrument(full), 0);

    char key[15] = {'A', 'B', 'C'};
    EXPECT_EQ(api.getInstrumentByName(key).id, 3);
    char longer[15] = {'A', 'B', 'C', 'D'};
    EXPECT_EQ(api.getInstrumentByName(longer).id, 0);
    // Equal to the stored name as a C string, but the byte after the terminator differs, so there
    // must be no match.
    char padded[15] = {'A', 'B', 'C', 0, 'x'};
    EXPECT_EQ(api.getInstrumentByName(padded).id, 0);
    char fifteen[15];
    std::memset(fifteen, 'N', sizeof fifteen);  // the rest of the 25 bytes is not compared
    InstrumentRecord found = api.getInstrumentByName(fifteen);
    EXPECT_EQ(found.id, 4);
    EXPECT_EQ(std::string(found.name, sizeof found.name), std::string(25, 'N'));
    InstrumentRecord out;
    // Filled first, so the id of 0 below shows that a null name still writes the output.
    std::memset(&out, 0xee, sizeof out);
    api.getInstrumentByNamePtr(nullptr, &out);
    EXPECT_EQ(out.id, 0);
}

TEST_F(TableExportsTest, AnAllZeroRecordOccupiesNothing) {
    // The put reports success, yet the slot it wrote still counts as free; the next deal must land
    // in slot 0.
    ASSERT_EQ(api.putDealARM(DealRecord{}), 0);
    EXPECT_EQ(api.getDealCount(), 0);
    ASSERT_EQ(api.putDealARM(faketerm::DealRow(9, 1)), 0);
    EXPECT_EQ(api.getDealByNum(0).rowId, 9);
}

struct ClearCase {
    const char* name;
    std::int32_t threshold;
    std::vector<std::int32_t> kept;  // row ids left, in any order
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

// Adds a parameter to a fixture that already has a base test class, which is what
// WithParamInterface is for; TestWithParam would bring in a second one.
class ClearTest : public TableExportsTest, public ::testing::WithParamInterface<ClearCase> {};

// Rows 1..6 registered at times 10, 50, 20, 60, 30, 40.
TEST_P(ClearTest, RemovesTheOlderRowsAndKeepsTheOthersPacked) {
    const std::int32_t times[] = {10, 50, 20, 60, 30, 40};
    for (std::int32_t row = 1; row <= 6; ++row) {
        DealRecord d = faketerm::DealRow(row, 1);
        d.regTime = times[row - 1];
        ASSERT_EQ(api.putDealARM(d), 0);
    }
    // At threshold 60, slot 0 takes rows 6, 5 and 4 in turn, since the first two are too old as
    // well; slot 1 then takes row 3 and drops it, so row 4 is left. The comparison is strict: a
    // row registered at exactly the threshold stays.
    api.clearDealList(GetParam().threshold);
    const std::int32_t count = api.getDealCount();
    ASSERT_EQ(count, static_cast<std::int32_t>(GetParam().kept.size()));
    std::vector<std::int32_t> left;
    for (std::int32_t n = 0; n < count; ++n) left.push_back(api.getDealByNum(n).rowId);
    // Moving rows changes their order, so the ids are sorted first; the kept lists must therefore
    // be written in ascending order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, GetParam().kept);
    // Every kept row is whole; the slots after them are free.
    for (std::int32_t n = 0; n < count; ++n) {
        DealRecord d = api.getDealByNum(n);
        DealRecord expected = faketerm::DealRow(d.rowId, 1);
        expected.regTime = times[d.rowId - 1];
        EXPECT_EQ(B(d), B(expected)) << "row " << d.rowId;
    }
    // Checks the bytes of the slots freed out of the six written; when nothing was removed the
    // length is 0.
    EXPECT_TRUE(trade::AllZero(lib->area(trade::kDealTable).base + 1 + count * sizeof(DealRecord),
                               (6 - count) * sizeof(DealRecord)));
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, ClearTest,
    ::testing::Values(ClearCase{"BelowEveryRow", 10, {1, 2, 3, 4, 5, 6}},
                      // A slot whose row stays is never written over: only
                      // the slots emptied here take the last rows.
                      ClearCase{"TheOldestTwo", 25, {2, 4, 5, 6}},
                      ClearCase{"AllButOne", 60, {4}},
                      ClearCase{"AboveEveryRow", 61, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableExportsTest, ClearingAFullDealTableIsOnePass) {
    std::uint8_t* slots = lib->area(trade::kDealTable).base + 1;
    for (std::int32_t i = 0; i < 100000; ++i) {
        DealRecord d = faketerm::DealRow(i + 1, 1);
        // Odd row ids get time 0 and are removed by threshold 1. Slot 0 takes the last row, which
        // stays; slot 2 then gets a row that is due itself and needs another, so refilling from
        // the end is tried in both ways.
        d.regTime = i % 2;  // every other row is due
        std::memcpy(slots + static_cast<std::size_t>(i) * sizeof d, &d, sizeof d);
    }
    tradetest::ReindexTables(*lib);
    api.clearDealList(1);
    ASSERT_EQ(api.getDealCount(), 50000);
    // Row ids run from 1 to 100000, hence one extra element. Together with the count, no id seen
    // twice and each time equal to 1 show that no kept row was lost or doubled.
    std::vector<bool> seen(100001, false);
    for (std::int32_t n = 0; n < 50000; ++n) {
        DealRecord d;
        std::memcpy(&d, slots + static_cast<std::size_t>(n) * sizeof d, sizeof d);
        ASSERT_EQ(d.regTime, 1);
        ASSERT_FALSE(seen[static_cast<std::size_t>(d.rowId)]);
        seen[static_cast<std::size_t>(d.rowId)] = true;
    }
    EXPECT_TRUE(trade::AllZero(slots + 50000 * sizeof(DealRecord), 50000 * sizeof(DealRecord)));
}

}  // namespace
