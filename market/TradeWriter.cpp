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
