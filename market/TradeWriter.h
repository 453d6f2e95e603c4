#pragma once
// What the trading objects write into the trade library, where outside
// trading programs read it: instrument records, systems of quotation, the
// short quote list, transit records and the answers to withdrawal and
// confirmation requests. The library is reached through ITradeLibrary (the
// program's binding, or the real library in tests).
//
// A library that refuses (a full table) never stops the terminal: the item
// that was to be written stays as it is in the terminal. A refused
// instrument or transit record is written to the system log at every
// refusal, a refused system of quotation is told to the user at every
// refusal, and the refusals of the short quote list once per login.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "trade/trade.h"

//! The library calls the terminal makes to publish; 0 stored, else refused.
class ITradeLibrary {
public:
    virtual ~ITradeLibrary() = default;
    virtual std::int8_t putInstrument(const InstrumentRecord& record) = 0;
    virtual std::int8_t putSystemOfQuotation(std::int32_t instrumentId, std::int32_t code) = 0;
    virtual std::int8_t putShortQuot(const ShortQuotRecord& line, std::int32_t index) = 0;
    virtual void putShortQuotListStatus() = 0;
    virtual std::int8_t putTransitARM(const TransitRecord& record) = 0;
    virtual void putDelOrderStatus(std::int32_t key, std::int32_t value) = 0;
    virtual void putConfOrderStatus(std::int32_t key, std::int32_t value) = 0;
};

//! A line of the short quote list under its index (its position in the
//! instrument's quotation group).
struct TIndexedQuotLine {
    std::int32_t index;
    ShortQuotRecord line;
};
//! The answer to a withdrawal or confirmation of an order the terminal does not hold.
constexpr std::int32_t NoSuchOrderStatus = 1720;

//! A text written into a record field: Windows-1251, cut to the field's
//! bytes, zero-padded, no terminating zero when it fills the field.
void PutRecordText(char* field, std::size_t size, std::string_view utf8);
template <std::size_t N>
void PutRecordText(char (&field)[N], std::string_view utf8) {
    PutRecordText(field, N, utf8);
}

class TTradeWriter {
public:
    explicit TTradeWriter(ITradeLibrary& library);
    TTradeWriter(const TTradeWriter&) = delete;
    TTradeWriter& operator=(const TTradeWriter&) = delete;

    //! A new login: the refusals reported once per login are reported again.
    void NewLogin();
    //! Tells one writer from any other the program made: what was given to
    //! another writer (another library) is not held by this one's library.
    std::uint64_t Id() const { return id_; }

    //! False when the library refused the record.
    bool PutInstrument(const InstrumentRecord& record);
    //! Every refusal shows "Не хватает памяти для всех котировок".
    bool PutSystemOfQuotation(std::int32_t instrumentId, std::int32_t code);
    //! Empties the list, writes each line under its index and marks it
    //! ready; an empty span answers with an empty list. When the library
    //! refuses a line (an index past its room), the lines after it are not
    //! written and the list is not marked ready.
    void PutShortQuotList(std::span<const TIndexedQuotLine> lines);
    bool PutTransit(const TransitRecord& record);
    void DelOrderStatus(std::int32_t key, std::int32_t value) { library_.putDelOrderStatus(key, value); }
    void ConfOrderStatus(std::int32_t key, std::int32_t value) { library_.putConfOrderStatus(key, value); }

private:
    //! The library's answer, a thrown refusal counting as one.
    template <class F>
    bool Stored(F put);

    ITradeLibrary& library_;
    std::uint64_t id_;
    bool quotListReported_ = false;
};
