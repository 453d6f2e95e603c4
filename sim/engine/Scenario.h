#pragma once
// Scenario files (JSON): the server's settings, its users and objects; and
// a generator of large markets for benchmarks.
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "sim/engine/Server.h"

namespace sim {

//! Reads a JSON file; throws std::runtime_error naming the file.
nlohmann::json ReadJsonFile(const std::string& path);

//! Loads a scenario into a server that no terminal uses yet (or pushes its
//! objects to the sessions there are); quotation lines are made from the
//! limit orders. Dates written "today", "today+N" or "today-N" count from
//! the server's date at the load, so a scenario fits any day. Throws
//! std::runtime_error naming the object and field at fault. Answers the ids
//! given to the objects' keys.
std::map<std::string, std::uint32_t> LoadScenario(Server& server, const nlohmann::json& scenario);
//! LoadScenario() of a scenario file read with ReadJsonFile().
std::map<std::string, std::uint32_t> LoadScenarioFile(Server& server, const std::string& path);

//! Field values of a type from a JSON object {"Field": value, ...}: numbers,
//! texts, arrays for fields of several wire parts, "YYYY-MM-DD" or
//! "today[+-N]" for packed dates and "HH:MM[:SS]" for packed times of day
//! (in any long field). `resolve` turns "@..." references into numbers;
//! `today` is the packed date "today" stands for (0: the local date).
//! Throws std::runtime_error.
Values ValuesFromJson(const TypeDef& t, const nlohmann::json& fields,
                      const std::function<std::int64_t(const std::string&)>& resolve, Mask* given = nullptr,
                      std::int32_t today = 0);

//! Packed forms of "YYYY-MM-DD" or "today[+-N]" (N days from `today`, 0 for
//! the local date) and "HH:MM[:SS]"; throw std::runtime_error.
std::int32_t ParseDate(const std::string& text, std::int32_t today = 0);
std::int32_t ParseTime(const std::string& text);
//! A packed date moved by a number of days.
std::int32_t AddDays(std::int32_t packedDate, int days);
//! The day of the week of a packed date, 0 for Sunday to 6 for Saturday.
int Weekday(std::int32_t packedDate);

struct MarketSize {
    int instruments = 10000;
    int orders = 100000;       // limit orders, spread evenly over the instruments
    int tradeAccounts = 10;
    int positionsPerAccount = 5;
    int deals = 0;             // exchange deals, spread evenly over the instruments, in pairs
    bool quoted = false;       // the orders' quotation lines made (and the orders' QuotId set)
};

//! What the generator made.
struct GeneratedMarket {
    std::uint32_t market = 0;
    std::uint32_t tradeAccount = 0;  // the first one
    std::uint32_t firstInstrument = 0;
    std::uint32_t user = 0;          // trader "bench", password "bench"
};

//! Adds a market of the given size (one market, one sector, groups of 100
//! instruments trading in tenge at a conversion rate and corrections of 1,
//! resting orders that do not cross with their quotation lines when asked
//! for, deals, trade accounts with positions, a firm, an organisation and
//! the trader "bench" who may use the terminal).
GeneratedMarket GenerateMarket(Server& server, const MarketSize& size);

}  // namespace sim
