// Speed of the field codec over a full body (the largest a frame carries),
// next to a plain copy of the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Mask.h"
#include "core/Packet.h"

namespace {

// Plan casts slots 0 to 4 straight to the first five kinds and makes the later slots Text, so the
// order here must match its slot numbers.
enum class Kind { Long, Word, Char, Double, Mask, Text };

// Kept small, so that walking the plan costs little next to the codec.
struct Field {
    Kind kind;
    std::int32_t number;  // also the text's index in kTexts
    double real;
};

TMask SampleMask() {
    TMask m;
    for (int bit : {0, 3, 9, 40, 77, 127}) {
        m.SetPos(bit);
        m.Set();
    }
    return m;
}

const std::string kTexts[] = {
    "Сбербанк ао",
    "ОФЗ 26238 (выпуск 2041)",
    "Limit order #1234567, account A-0042",
    std::string(60, 'x') + "Облигации федерального займа с постоянным купонным доходом",
};

// Plan stops by the sum of these sizes, so each must match what Encode writes for the kind, or the
// body would pass the limit or fall short of it.
std::size_t WireSize(const Field& f) {
    switch (f.kind) {
    case Kind::Long: return 5;
    case Kind::Word: return 3;
    case Kind::Char: return 2;
    case Kind::Double: return 9;
    case Kind::Mask: return 3 + 6;
    case Kind::Text: break;
    }
    std::size_t chars = 0;  // Windows-1251 bytes: one per code point here
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the others counts characters:
    // "Сбербанк ао" has 21 bytes but 11 characters, and its size comes to 13.
    for (unsigned char c : kTexts[f.number]) chars += (c & 0xC0) != 0x80;
    return chars + 2;
}

// Fields in a repeating pattern, as many as fit a full body.
std::vector<Field> Plan(bool withTexts) {
    std::vector<Field> plan;
    std::size_t size = 0;
    for (int i = 0;; ++i) {
        Field f;
        // Slots 5 and 6 are the texts. At i = 12 the slot is 5 and the text is 12 % 4 = 0; that 4
        // is the length of kTexts and must follow it.
        const int slot = i % (withTexts ? 7 : 5);
        f.kind = slot < 5 ? static_cast<Kind>(slot) : Kind::Text;
        f.number = f.kind == Kind::Text ? i % 4 : i * 7919;
        f.real = i * 0.25;
        // The loop's only way out: the first field that doesn't fit ends the plan, even if a
        // shorter one would.
        if (size + WireSize(f) > PacketWriteLimit) break;
        size += WireSize(f);
        plan.push_back(f);
    }
    return plan;
}

void Encode(TPacket& p, const std::vector<Field>& plan, const TMask& mask) {
    for (const Field& f : plan) {
        switch (f.kind) {
        case Kind::Long: p.PutLong(f.number); break;
        // The cast keeps the low 16 bits: field 11 of the plan without texts holds 11 * 7919 =
        // 87109 and goes out as 21573.
        case Kind::Word: p.PutWord(static_cast<std::uint16_t>(f.number)); break;
        case Kind::Char: p.PutChar(static_cast<char>(f.number)); break;
        case Kind::Double: p.PutDouble(f.real); break;
        case Kind::Mask: p.PutMask(mask); break;
        case Kind::Text: p.PutText(kTexts[f.number]); break;
        }
    }
}

void BM_Encode(benchmark::State& state, bool withTexts) {
    const auto plan = Plan(withTexts);
    const TMask mask = SampleMask();
    TData block;
    TPacket p;
    for (auto _ : state) {
        // Binding the block again starts the body over, so that a pass doesn't add to what the
        // last one wrote.
        p.SetBody(&block);
        Encode(p, plan, mask);
        benchmark::DoNotOptimize(block.Body());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.BodyLength()));
    state.counters["fields"] = static_cast<double>(plan.size());
}

void BM_Decode(benchmark::State& state, bool withTexts) {
    const auto plan = Plan(withTexts);
    TData block;
    TPacket p;
    p.SetBody(&block);
    Encode(p, plan, SampleMask());
    TMask mask;
    std::string text;
    std::int64_t sum = 0;
    for (auto _ : state) {
        p.SetBody(&block);
        // The Get calls must follow the plan that wrote the body, field by field. Summing gives
        // the numbers read a use, so the compiler can't drop them.
        for (const Field& f : plan) {
            switch (f.kind) {
            case Kind::Long: sum += p.GetLong(); break;
            case Kind::Word: sum += p.GetWord(); break;
            case Kind::Char: sum += p.GetChar(); break;
            case Kind::Double: sum += static_cast<std::int64_t>(p.GetDouble()); break;
            case Kind::Mask: p.GetMask(mask); break;
            case Kind::Text: text = p.GetText(); break;
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.BodyLength()));
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> from(PacketWriteLimit, 0x5A), to(PacketWriteLimit);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as read by someone, so that it can't leave the
        // copy out.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(from.size()));
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK_CAPTURE(BM_Encode, numbers, false);
BENCHMARK_CAPTURE(BM_Decode, numbers, false);
BENCHMARK_CAPTURE(BM_Encode, with_texts, true);
BENCHMARK_CAPTURE(BM_Decode, with_texts, true);
