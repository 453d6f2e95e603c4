#pragma once
// A stand-in for the terminal's side of the trade library, with canned
// answers, and the canned world that both sides of a test agree on: which
// instruments exist, what the "server" answers, which rows the terminal
// publishes and how their checksums are made.
#include <cstddef>
#include <cstdint>

#include "tests/trade/TradeApi.h"

namespace faketerm {

//! Instruments 1, 2, ... except those ending in 9 exist.
bool KnownInstrument(std::int32_t id);
//! The trading server's answer code for a request key: never 0, 1 or 2.
std::int32_t ServerAnswer(std::int32_t key);
double VolumeAnswer(double price, std::int32_t quantity);
double PriceForYield(double yield);
double YieldForPrice(double price);
//! Quotation lines of an instrument: id % 5 of them, none for unknown ones.
std::int32_t QuotLineCount(std::int32_t id);
ShortQuotRecord QuotLine(std::int32_t id, std::int32_t index);

std::uint32_t Checksum(const void* bytes, std::size_t size);
//! Rows with a checksum over all their other bytes.
OrderRecord OrderRow(std::int32_t exchangeOrderNo, std::int32_t version);
DealRecord DealRow(std::int32_t rowId, std::int32_t version);
InstrumentRecord InstrumentRow(std::int32_t id, std::int32_t version);
bool RowIsWhole(const OrderRecord& row);
bool RowIsWhole(const DealRecord& row);
bool RowIsWhole(const InstrumentRecord& row);
bool LineIsWhole(std::int32_t id, std::int32_t index, const ShortQuotRecord& line);

//! An order request that the fake terminal carries out.
OrderRecord OrderRequest(std::int32_t key, std::int32_t instrumentId);

//! Serves the queues and the questions as the terminal's service pass does,
//! answering every request it takes.
class FakeTerminal {
public:
    explicit FakeTerminal(const TradeApi& api) : api_(api) {}

    //! One service pass; returns how many requests and questions it answered.
    int ServePass();
    int ServeQueues();
    int ServeQuestions();
    int ServeQuotList();
    //! Publishes a few table rows, as the terminal does when its objects change.
    void PublishRows(std::int32_t pass);

private:
    const TradeApi& api_;
};

}  // namespace faketerm
