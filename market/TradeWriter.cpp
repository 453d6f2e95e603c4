#include "market/TradeWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>

#include "core/Common.h"
#include "platform/CodePage.h"

void PutRecordText(char* field, std::size_t size, std::string_view utf8) {
    // Plain ASCII is its own 1251 text: the bytes that fill the field are
    // copied. Other texts are converted straight into it (a record is built
    // at every read), never in full.
    std::size_t n = std::min(size, utf8.size());
    if (PlainPrefix(utf8.substr(0, n)) == n)
        std::memcpy(field, utf8.data(), n);
    else
        n = FromUtf8(CodePage::Win1251, utf8, field, size);
    std::memset(field + n, 0, size - n);
}

std::uint64_t RecordHash(const void* data, std::size_t size) {
    // Four lanes, each a chain of steps that wait for their multiply: the
    // lanes' steps overlap, so a record of a kilobyte costs a quarter of the
    // time one chain would. Every step is a bijection of its lane (an xor of
    // the word, an odd multiply, an xor-shift), and so is the fold of the
    // lanes in each of them: one word changed always changes the hash.
    constexpr std::uint64_t K = 0xFF51AFD7ED558CCDull;
    auto step = [](std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * K;
        return h ^ (h >> 32);
    };
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t a = 0xCBF29CE484222325ull ^ size, b = 0x9E3779B97F4A7C15ull, c = 0xC2B2AE3D27D4EB4Full,
                  d = 0x165667B19E3779F9ull;
    auto word = [p](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, p + at, 8);
        return w;
    };
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        a = step(a, word(i));
        b = step(b, word(i + 8));
        c = step(c, word(i + 16));
        d = step(d, word(i + 24));
    }
    if (i + 8 <= size) a = step(a, word(i)), i += 8;
    if (i + 8 <= size) b = step(b, word(i)), i += 8;
    if (i + 8 <= size) c = step(c, word(i)), i += 8;
    for (; i < size; ++i) d = (d ^ p[i]) * 0x100000001B3ull;
    std::uint64_t h = step(step(step(a, b), c), d);
    h ^= h >> 29;
    return h ? h : 1;  // 0 stands for "nothing written"
}

TTradeWriter::TTradeWriter(ITradeLibrary& library) : library_(library) {
    static std::uint64_t made = 0;
    id_ = ++made;
}

void TTradeWriter::NewLogin() { quotListReported_ = false; }

template <class F>
bool TTradeWriter::Stored(F put) {
    try {
        return put() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// A refusal with the system's error number.
void Log(const char* text) { WriteLog(std::string(text) + " #" + std::to_string(errno)); }

// A refusal, once per login.
void Report(bool& reported, const char* text) {
    if (reported) return;
    reported = true;
    Log(text);
}

}  // namespace

bool TTradeWriter::PutInstrument(const InstrumentRecord& record) {
    if (Stored([&] { return library_.putInstrument(record); })) return true;
    // Every refusal is logged, and that is all: raised out of the read, it
    // would leave the instrument out of the terminal.
    Log("putInstrument quots limit reached");
    return false;
}

bool TTradeWriter::PutSystemOfQuotation(std::int32_t instrumentId, std::int32_t code) {
    if (Stored([&] { return library_.putSystemOfQuotation(instrumentId, code); })) return true;
    MsgBox("Не хватает памяти для всех котировок");
    return false;
}

void TTradeWriter::PutShortQuotList(std::span<const TIndexedQuotLine> lines) {
    const ShortQuotRecord empty{};
    library_.putShortQuot(empty, -5);
    // A list the library refuses a line of is never marked ready: the
    // outside program is not handed part of a list as if it were the whole
    // one; its call ends unanswered (0 lines) when it stops waiting.
    for (const TIndexedQuotLine& line : lines)
        if (!Stored([&] { return library_.putShortQuot(line.line, line.index); })) {
            Report(quotListReported_, "putShortQuot error");
            return;
        }
    library_.putShortQuotListStatus();
}

bool TTradeWriter::PutTransit(const TransitRecord& record) {
    if (Stored([&] { return library_.putTransitARM(record); })) return true;
    // Every refusal is logged, and that is all: raised out of the read, it
    // would leave the transit order out of the terminal.
    Log("putTransitARM Transits limit reached");
    return false;
}
