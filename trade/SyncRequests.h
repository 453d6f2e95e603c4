#pragma once
// Questions that only the terminal can answer: price from yield, yield from
// price, volume, and the short quote list of an instrument; and the system of
// quotation that the terminal publishes per instrument.
//
// A blocking question writes a request into a free slot, rings the
// terminal's bell and polls for the answer, holding the busy byte only
// inside each step; between polls it sleeps on the area's wake word, which
// the terminal's answer bumps, so it looks again as soon as the answer is
// there (and at the latest after its pause, for a terminal that bumps
// nothing). The poll that collects a complete answer frees the slot, so the
// slots never run out; the terminal's getters hand out only questions not
// yet answered, so its service loop always moves on, and its answer goes to
// the question it was handed.
#include <cstddef>
#include <cstdint>

#include "trade/BusyByte.h"
#include "trade/trade.h"

namespace trade {

//! A blocking call's own question: the slot it posted into (none: the
//! exported poll, which takes the first question that matches).
constexpr std::size_t kNoOwnQuestion = static_cast<std::size_t>(-1);

class PriceDohodRequests {
public:
    explicit PriceDohodRequests(const Area& area) : area_(area) {}

    double PriceFromYield(std::int32_t id, double yield) { return Ask(id, yield, true); }
    double YieldFromPrice(std::int32_t id, double price) { return Ask(id, price, false); }
    PriceDohodRecord Poll(std::int32_t id, double value, std::size_t own = kNoOwnQuestion);
    PriceDohodRecord NextOpen();
    void Answer(std::int32_t id, double value);

private:
    double Ask(std::int32_t id, double value, bool wantPrice);

    Area area_;
};

class VolumeRequests {
public:
    explicit VolumeRequests(const Area& area) : area_(area) {}

    double Ask(std::int32_t id, double price, std::int32_t quantity);
    VolumeRecord Poll(std::int32_t id, double price, std::int32_t quantity, std::size_t own = kNoOwnQuestion);
    VolumeRecord NextOpen();
    void Answer(std::int32_t id, double volume);

private:
    Area area_;
};

class QuotSystemTable {
public:
    explicit QuotSystemTable(const Area& area) : area_(area) {}

    std::int8_t Put(std::int32_t id, std::int32_t code);
    std::int32_t Get(std::int32_t id);  // -1 when there is none
    //! Builds the table's index anew (after rows were written by other means).
    void Reindex();

private:
    Area area_;
};

//! The short quote list. Byte 0 is its status, not a busy byte: 0 idle,
//! 3 being claimed, 1 requested, 2 ready. An int32 at 1 holds the instrument
//! asked for, then the index of the last line; 2000 lines of 20 bytes from 5.
class ShortQuotList {
public:
    static constexpr std::int32_t kLines = 2000;

    explicit ShortQuotList(const Area& area) : area_(area) {}

    std::int32_t Request(std::int32_t id);
    ShortQuotRecord Line(std::int32_t n) const;
    std::int8_t Status() const;
    std::int32_t Instrument() const;
    std::int8_t PutLine(const ShortQuotRecord& line, std::int32_t index);
    void MarkReady();

private:
    Area area_;
};

}  // namespace trade
