#pragma once
// The chart data the server streams to one session at a time: operation 26
// starts or stops the points of an instrument's deals (object type 99 in
// root group 16: the deals so far, then each new one), operation 27 asks for
// the days of a period (type 101 in root group 17). A chart's data goes to
// the session that asked for it only, never through the shared store.
// Internal to the server's own files.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "sim/engine/Catalogue.h"

namespace sim {

struct Object;
class Store;

//! One earlier session day of an instrument.
struct HistoryDay {
    std::int32_t date = 0;  //!< packed year<<16|month<<8|day
    double high = 0, low = 0, open = 0, close = 0, average = 0;
    std::uint32_t volume = 0;
};

class ChartStreams {
public:
    //! Starts or stops a session's stream of an instrument.
    void Toggle(int conn, std::uint32_t instrument, bool on);
    //! The session has gone.
    void Forget(int conn);
    bool Watches(int conn, std::uint32_t instrument) const;
    //! The sessions that watch an instrument.
    std::vector<int> Watchers(std::uint32_t instrument) const;
    //! Notes that a session got the point of a trade; false when it had
    //! (a trade makes two deals, one a side, and draws one point).
    bool FirstSide(int conn, std::uint32_t serial);
    //! A number for a chart object, apart from the store's.
    std::uint32_t NextId() { return nextId_++; }

private:
    std::map<int, std::set<std::uint32_t>> watched_;
    std::map<int, std::unordered_set<std::uint32_t>> sent_;
    std::uint32_t nextId_ = 0x60000000u;
};

//! The instrument of a deal (the owner of its deal group), 0 for none.
std::uint32_t DealInstrument(const Store& store, const Object& deal);
//! Whether the object is an exchange deal that a chart draws.
bool ChartedDeal(const Object& o);

//! The letter that creates a chart point of a deal in root group 16.
std::string GrafLetter(const Catalogue& catalogue, std::uint32_t id, std::uint32_t version, std::uint32_t instrument,
                       const Object& deal);
//! The letter that creates a history day in root group 17.
std::string GrafHistLetter(const Catalogue& catalogue, std::uint32_t id, std::uint32_t version,
                           std::uint32_t instrument, const HistoryDay& day);

//! The working days (Monday to Friday) from `from` to `to` (packed dates,
//! both included, at most ten years), each made up the same way every time
//! from the instrument's number and the day around `price`.
std::vector<HistoryDay> HistoryDays(std::uint32_t instrument, std::int32_t from, std::int32_t to, double price);

}  // namespace sim
