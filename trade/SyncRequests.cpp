#include "trade/SyncRequests.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "trade/SlotTable.h"
#include "trade/Wake.h"

namespace trade {

namespace {

constexpr std::size_t kQuestionSlots = 8000;

// Answers of the blocking calls that come from the library itself.
constexpr double kNoSlot = 1.0;
constexpr double kUnknownInstrument = -1.0;

constexpr std::uint8_t kListIdle = TRADE_QUOTLIST_IDLE;
constexpr std::uint8_t kListRequested = TRADE_QUOTLIST_REQUESTED;
constexpr std::uint8_t kListReady = TRADE_QUOTLIST_READY;
constexpr std::uint8_t kListClaiming = TRADE_QUOTLIST_CLAIMING;
constexpr std::size_t kListIndexOffset = 1;
constexpr std::size_t kListLinesOffset = 5;

// Slots of record type R after the busy byte. A slot is written and freed
// through the area's journal: a caller killed on the way leaves it as it was
// or as it was to be, never a question that is half one.
template <class R>
struct Slots {
    const Area& area;
    static std::size_t offset(std::size_t i) { return 1 + i * sizeof(R); }
    std::uint8_t* at(std::size_t i) const { return area.base + offset(i); }
    bool free(std::size_t i) const { return AllZero(at(i), sizeof(R)); }
    R read(std::size_t i) const {
        R r;
        std::memcpy(&r, at(i), sizeof r);
        return r;
    }
    void write(std::size_t i, const R& r) const { JournaledWrite(area, offset(i), &r, sizeof r); }
    void clear(std::size_t i) const { JournaledZero(area, offset(i), sizeof(R)); }
    //! Into the first free slot; its index, or `slots` when there is none.
    std::size_t add(const R& r, std::size_t slots) const {
        for (std::size_t i = 0; i < slots; ++i) {
            if (free(i)) {
                write(i, r);
                return i;
            }
        }
        return slots;
    }
};

bool Complete(const PriceDohodRecord& r) { return r.yieldPresent == 1 && r.pricePresent == 1; }

// The poll's "equals exactly": equal numbers, or the very bits the caller
// wrote, so that a value that is not a number still finds its own question
// (NaN equals nothing) instead of waiting for ever on a slot never freed.
bool SameValue(double stored, double given) {
    return stored == given || std::memcmp(&stored, &given, sizeof stored) == 0;
}

// The question that the terminal's getter last handed to this thread. The
// answer names only the instrument: another question of the same instrument
// may land in a lower free slot between the terminal's get and its answer,
// and must not receive this question's answer.
struct Handed {
    const std::uint8_t* base = nullptr;
    std::size_t index = 0;
};
thread_local Handed tHandedPriceDohod;
thread_local Handed tHandedVolume;

// The first question for which `match` holds; kQuestionSlots when none.
template <class R, class Match>
std::size_t FindQuestion(const Slots<R>& slots, Match match) {
    for (std::size_t i = 0; i < kQuestionSlots; ++i)
        if (!slots.free(i) && match(slots.read(i))) return i;
    return kQuestionSlots;
}

// Its slot, or kQuestionSlots when all are taken. A question posted rings
// the terminal's bell.
template <class R>
std::size_t PostQuestion(const Area& area, const R& question) {
    std::size_t slot;
    {
        AreaLock lock(area);
        slot = Slots<R>{area}.add(question, kQuestionSlots);
    }
    if (slot != kQuestionSlots) Ring(area);
    return slot;
}

// Polls until `answered` takes the answer: the first poll at once, each
// next one when the terminal's answer wakes the area or the pause is over.
template <class Answered>
void AwaitAnswer(const Area& area, Answered answered) {
    WakeWait wait(area.wake, *area.waits);
    wait.Until(answered, -1, area.waits->syncSleepMs);
}

// The poll: a copy of the caller's own question while it is still there,
// else of the first open question that matches. Matching alone could hand
// a blocking caller another question's slot (a question of the other kind
// whose given value equals ours, or one answered long ago for a requester
// that died) and so another question's numbers. Once the answer is
// complete it is collected, and its slot is freed for the next question.
template <class R, class Match, class Done>
R CollectQuestion(const Area& area, std::size_t own, Match match, Done complete) {
    R out{};
    if (!area.base) return out;
    Slots<R> slots{area};
    AreaLock lock(area);
    auto open = [&](const R& r) { return r.collected == 0 && match(r); };
    std::size_t i = own < kQuestionSlots && !slots.free(own) && open(slots.read(own)) ? own
                                                                                      : FindQuestion(slots, open);
    if (i == kQuestionSlots) return out;
    out = slots.read(i);
    if (complete(out)) {
        out.collected = 1;
        slots.clear(i);
    }
    return out;
}

// The terminal's getter: the first question not yet answered.
template <class R, class Answered>
R HandOut(const Area& area, Handed& handed, Answered answered) {
    R out{};
    if (!area.base) return out;
    Slots<R> slots{area};
    AreaLock lock(area);
    std::size_t i = FindQuestion(slots, [&](const R& r) { return r.collected == 0 && !answered(r); });
    if (i == kQuestionSlots) return out;
    handed = {area.base, i};
    return slots.read(i);
}

// The terminal's answer goes to the question it was handed when that still
// waits for an answer of this instrument, else to the first one that does.
template <class R, class Answered, class Fill>
void AnswerQuestion(const Area& area, const Handed& handed, std::int32_t id, Answered answered, Fill fill) {
    if (!area.base) return;
    Slots<R> slots{area};
    {
        AreaLock lock(area);
        auto waiting = [&](const R& r) { return r.instrumentId == id && !answered(r); };
        const bool handedWaits = handed.base == area.base && handed.index < kQuestionSlots &&
                                 !slots.free(handed.index) && waiting(slots.read(handed.index));
        const std::size_t i = handedWaits ? handed.index : FindQuestion(slots, waiting);
        if (i == kQuestionSlots) return;
        R r = slots.read(i);
        fill(r);
        slots.write(i, r);
    }
    // The askers look again at once, the lock already free.
    WakeAll(area.wake);
}

bool VolumeAnswered(const VolumeRecord& r) { return r.answered != 0; }

struct QuotCopy {
    std::int32_t count = 0;
    ShortQuotRecord lines[ShortQuotList::kLines];
};

// The list as this thread last received it: another requester's answer may
// overwrite the shared lines as soon as this one hands the list back.
thread_local std::unique_ptr<QuotCopy> tQuotCopy;

// No exception may leave an export: without memory for a copy, the caller
// reads the shared lines as they stand.
QuotCopy* ThreadQuotCopy() {
    if (!tQuotCopy) tQuotCopy.reset(new (std::nothrow) QuotCopy);
    return tQuotCopy.get();
}

}  // namespace

// ---- price and yield ----

double PriceDohodRequests::Ask(std::int32_t id, double value, bool wantPrice) {
    // No instrument has id 0, and its request would look like the end of
    // the queue to the terminal's service loop, which would then never
    // reach the requests behind it.
    if (id == 0) return kUnknownInstrument;
    if (!area_.base) return kNoSlot;
    PriceDohodRecord question{};
    question.instrumentId = id;
    if (wantPrice) {
        question.yield = value;
        question.yieldPresent = 1;
    } else {
        question.price = value;
        question.pricePresent = 1;
    }
    const std::size_t own = PostQuestion(area_, question);
    if (own == kQuestionSlots) return kNoSlot;
    double result = 0;
    AwaitAnswer(area_, [&] {
        const PriceDohodRecord answer = Poll(id, value, own);
        if (wantPrice && answer.pricePresent == 1) result = answer.price;
        else if (!wantPrice && answer.yieldPresent == 1) result = answer.yield;
        else return false;
        return true;
    });
    return result;
}

PriceDohodRecord PriceDohodRequests::Poll(std::int32_t id, double value, std::size_t own) {
    return CollectQuestion<PriceDohodRecord>(
        area_, own,
        [&](const PriceDohodRecord& r) {
            return r.instrumentId == id && (SameValue(r.price, value) || SameValue(r.yield, value));
        },
        Complete);
}

PriceDohodRecord PriceDohodRequests::NextOpen() {
    return HandOut<PriceDohodRecord>(area_, tHandedPriceDohod, Complete);
}

void PriceDohodRequests::Answer(std::int32_t id, double value) {
    AnswerQuestion<PriceDohodRecord>(area_, tHandedPriceDohod, id, Complete, [&](PriceDohodRecord& r) {
        if (r.pricePresent == 0) {
            r.price = value;
            r.pricePresent = 1;
        }
        if (r.yieldPresent == 0) {
            r.yield = value;
            r.yieldPresent = 1;
        }
    });
}

// ---- volume ----

double VolumeRequests::Ask(std::int32_t id, double price, std::int32_t quantity) {
    if (id == 0) return kUnknownInstrument;  // as for price and yield
    if (!area_.base) return kNoSlot;
    VolumeRecord question{};
    question.instrumentId = id;
    question.price = price;
    question.quantity = quantity;
    const std::size_t own = PostQuestion(area_, question);
    if (own == kQuestionSlots) return kNoSlot;
    double result = 0;
    AwaitAnswer(area_, [&] {
        const VolumeRecord answer = Poll(id, price, quantity, own);
        if (answer.answered != 1) return false;
        result = answer.volume;
        return true;
    });
    return result;
}

VolumeRecord VolumeRequests::Poll(std::int32_t id, double price, std::int32_t quantity, std::size_t own) {
    return CollectQuestion<VolumeRecord>(
        area_, own,
        [&](const VolumeRecord& r) {
            return r.instrumentId == id && SameValue(r.price, price) && r.quantity == quantity;
        },
        [](const VolumeRecord& r) { return r.answered == 1; });
}

VolumeRecord VolumeRequests::NextOpen() { return HandOut<VolumeRecord>(area_, tHandedVolume, VolumeAnswered); }

void VolumeRequests::Answer(std::int32_t id, double volume) {
    AnswerQuestion<VolumeRecord>(area_, tHandedVolume, id, VolumeAnswered, [&](VolumeRecord& r) {
        r.volume = volume;
        r.answered = 1;
    });
}

// ---- system of quotation ----

// The instrument's slot wherever it is, else the first free one: the
// table's index finds both without walking the slots.
std::int8_t QuotSystemTable::Put(std::int32_t id, std::int32_t code) {
    const QuotSystemRecord record{id, code};
    return SlotTable(area_, kQuotSystemRows).PutTwoPass(&record);
}

std::int32_t QuotSystemTable::Get(std::int32_t id) {
    if (!area_.base) return -1;
    if (id == 0) {
        // A free slot holds instrument 0 too, and no slot at all says -1:
        // a lookup's zeros could not tell the two apart.
        Slots<QuotSystemRecord> slots{area_};
        AreaLock lock(area_);
        for (std::size_t i = 0; i < kQuotSystemRows.slots; ++i)
            if (slots.read(i).instrumentId == 0) return slots.read(i).code;
        return -1;
    }
    QuotSystemRecord r{};
    SlotTable(area_, kQuotSystemRows).FindInt(0, id, &r);
    return r.instrumentId == id ? r.code : -1;
}

void QuotSystemTable::Reindex() { SlotTable(area_, kQuotSystemRows).Reindex(); }

// ---- short quote list ----

std::int32_t ShortQuotList::Request(std::int32_t id) {
    if (!area_.base) return 0;
    const Waits& w = *area_.waits;
    std::atomic_ref<std::uint8_t> status(area_.base[0]);
    QuotCopy* copy = ThreadQuotCopy();
    if (copy) copy->count = 0;
    // Every change of the status bumps the list's wake word: a requester
    // waiting for the list, or for its answer, looks again at once.
    const WakeWait wait(area_.wake, w);

    // Claim: 0 -> 3 in one step, so two requesters never both own the list.
    // A status that nobody changes for the whole wait was left by a requester
    // that gave up or died (a late answer, a claim never finished): take it.
    std::uint8_t seen = status.load(std::memory_order_acquire);
    for (int unchanged = 0;; ++unchanged) {
        const std::uint32_t noted = wait.Note();
        std::uint8_t expected = kListIdle;
        if (status.compare_exchange_strong(expected, kListClaiming, std::memory_order_acq_rel)) break;
        if (expected != seen) {
            seen = expected;
            unchanged = 0;
        } else if (unchanged >= w.claimStalePolls) {
            if (status.compare_exchange_strong(expected, kListClaiming, std::memory_order_acq_rel)) break;
            seen = expected;
            unchanged = 0;
        }
        wait.Wait(noted, w.claimSleepMs);
    }
    // The id is in place before the terminal can see status 1.
    std::memcpy(area_.base + kListIndexOffset, &id, sizeof id);
    status.store(kListRequested, std::memory_order_release);
    Ring(area_);

    wait.Until([&] { return status.load(std::memory_order_acquire) == kListReady; }, w.quotPolls, w.quotSleepMs);

    std::uint8_t s = kListRequested;
    if (status.compare_exchange_strong(s, kListIdle, std::memory_order_acq_rel)) {
        WakeAll(area_.wake);
        return 0;  // no answer
    }
    if (s != kListReady) return 0;  // taken from us after all: not ours to reset
    std::int32_t last;
    std::memcpy(&last, area_.base + kListIndexOffset, sizeof last);
    std::int32_t count = last < 0 ? 0 : (last >= kLines ? kLines : last + 1);
    if (copy) {
        std::memcpy(copy->lines, area_.base + kListLinesOffset,
                    static_cast<std::size_t>(count) * sizeof(ShortQuotRecord));
        copy->count = count;
    }
    status.compare_exchange_strong(s, kListIdle, std::memory_order_acq_rel);
    WakeAll(area_.wake);
    return count;
}

ShortQuotRecord ShortQuotList::Line(std::int32_t n) const {
    ShortQuotRecord out{};
    if (tQuotCopy) {
        if (n >= 0 && n < tQuotCopy->count) out = tQuotCopy->lines[n];
    } else if (area_.base && n >= 0 && n < kLines) {
        std::memcpy(&out, area_.base + kListLinesOffset + static_cast<std::size_t>(n) * sizeof out, sizeof out);
    }
    return out;
}

std::int8_t ShortQuotList::Status() const {
    if (!area_.base) return 0;
    return static_cast<std::int8_t>(std::atomic_ref<std::uint8_t>(area_.base[0]).load(std::memory_order_acquire));
}

std::int32_t ShortQuotList::Instrument() const {
    std::int32_t id = 0;
    if (area_.base) std::memcpy(&id, area_.base + kListIndexOffset, sizeof id);
    return id;
}

std::int8_t ShortQuotList::PutLine(const ShortQuotRecord& line, std::int32_t index) {
    if (!area_.base || index >= kLines) return 1;
    if (index < 0) {
        const std::int32_t empty = -1;
        std::memcpy(area_.base + kListIndexOffset, &empty, sizeof empty);
        return 0;
    }
    std::memcpy(area_.base + kListIndexOffset, &index, sizeof index);
    std::memcpy(area_.base + kListLinesOffset + static_cast<std::size_t>(index) * sizeof line, &line, sizeof line);
    return 0;
}

void ShortQuotList::MarkReady() {
    if (!area_.base) return;
    // Only a list that is still requested: a late answer after the requester
    // gave up must not leave "ready" behind for nobody.
    std::uint8_t expected = kListRequested;
    if (std::atomic_ref<std::uint8_t>(area_.base[0]).compare_exchange_strong(expected, kListReady,
                                                                             std::memory_order_acq_rel))
        WakeAll(area_.wake);
}

}  // namespace trade
