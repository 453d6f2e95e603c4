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
    if (std::all_of(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(n),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        std::memcpy(field, utf8.data(), n);
    else
        n = FromUtf8(CodePage::Win1251, utf8, field, size);
    std::memset(field + n, 0, size - n);
}

void TTradeWriter::NewLogin() {
    instrumentsReported_ = quotSystemReported_ = quotListReported_ = transitsReported_ = false;
}

template <class F>
bool TTradeWriter::Stored(F put) {
    try {
        return put() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// A refusal, once per login, with the system's error number.
void Report(bool& reported, const char* text) {
    if (reported) return;
    reported = true;
    WriteLog(std::string(text) + " #" + std::to_string(errno));
}

}  // namespace

bool TTradeWriter::PutInstrument(const InstrumentRecord& record) {
    if (Stored([&] { return library_.putInstrument(record); })) return true;
    Report(instrumentsReported_, "putInstrument quots limit reached");
    return false;
}

bool TTradeWriter::PutSystemOfQuotation(std::int32_t instrumentId, std::int32_t code) {
    if (Stored([&] { return library_.putSystemOfQuotation(instrumentId, code); })) return true;
    if (!quotSystemReported_) {
        quotSystemReported_ = true;
        MsgBox("Не хватает памяти для всех котировок");
    }
    return false;
}

void TTradeWriter::PutShortQuotList(std::span<const ShortQuotRecord> lines) {
    const ShortQuotRecord empty{};
    library_.putShortQuot(empty, -5);
    // A longer list gives its first lines: the outside program is answered
    // with what the list can hold instead of waiting for nothing.
    if (lines.size() > ShortQuotLines) {
        Report(quotListReported_, "putShortQuot error");
        lines = lines.first(ShortQuotLines);
    }
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!Stored([&] { return library_.putShortQuot(lines[i], static_cast<std::int32_t>(i)); })) {
            Report(quotListReported_, "putShortQuot error");
            break;
        }
    library_.putShortQuotListStatus();
}

bool TTradeWriter::PutTransit(const TransitRecord& record) {
    if (Stored([&] { return library_.putTransitARM(record); })) return true;
    Report(transitsReported_, "putTransitARM Transits limit reached");
    return false;
}
