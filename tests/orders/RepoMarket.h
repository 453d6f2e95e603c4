#pragma once
// Two repo markets beside EntryModel's stock market, as the simulator writes
// them: "Repo" (an ordinary repo; instrument KZTK 1501, two decimals, its
// current market price given) and "REPO" (automatic repo; instrument
// KZTK_7 1502 with a term of 7 days), their deals in the groups 2104 and
// 2204, the firms ALFA (1010, the user's) and BETA (1020), and the trade
// account ALFA-01 (1601) of the repo markets' kind 0.
#include <cstdint>

#include "core/Item.h"
#include "core/Session.h"
#include "market/Valuation.h"
#include "tests/orders/EntryModel.h"

namespace entrytest {

inline constexpr std::uint32_t RepoAlfa = 1010, RepoBeta = 1020;
inline constexpr std::uint32_t Kztk = 1501, Kztk7 = 1502, RepoOrders = 2102, AutoOrders = 2202, AlfaRepo = 1601;
inline constexpr std::uint32_t RepoDeals = 2104, AutoDeals = 2204;

inline void CreateRepoMarkets(double marketPrice) {
    if (!FindItem(wtFirms, RepoAlfa)) EntryMarket::Create(4, RepoAlfa, 34, {{"NickName", "ALFA"}});
    if (!FindItem(wtFirms, RepoBeta)) EntryMarket::Create(4, RepoBeta, 34, {{"NickName", "BETA"}});
    EntryMarket::Create(2, 200, 17, {{"Name", "Repo"}, {"ChildGroup", 201}});
    EntryMarket::Create(201, 210, 15, {{"Name", "RP"}, {"ChildGroup", 211}, {"VisualPrecision", 2}});
    EntryMarket::Create(211, 220, 46, {{"Name", "RG"}, {"ChildGroup", 221}});
    EntryMarket::Create(221, Kztk, 48,
                        {{"Name", "KZTK"}, {"State", 3}, {"OrderGroup", static_cast<int>(RepoOrders)}, {"DealGroup", static_cast<int>(RepoDeals)},
                         {"QuotGroup", 2103}, {"VisualPrecision", 2}, {"Atom", 1}, {"Kurs", 1.0},
                         {"KorrSwiftCnt", 1.0}, {"KorrSwiftPrc", 1.0}, {"Spare8", marketPrice}});
    EntryMarket::Create(2, 300, 17, {{"Name", "REPO"}, {"Kred", 1}, {"ChildGroup", 301}});
    EntryMarket::Create(301, 310, 15, {{"Name", "AUTOREPO"}, {"ChildGroup", 311}, {"VisualPrecision", 2}});
    EntryMarket::Create(311, 320, 46, {{"Name", "REPO-GS"}, {"ChildGroup", 321}});
    EntryMarket::Create(321, Kztk7, 48,
                        {{"Name", "KZTK_7"}, {"State", 3}, {"OrderGroup", static_cast<int>(AutoOrders)}, {"DealGroup", static_cast<int>(AutoDeals)},
                         {"QuotGroup", 2203}, {"VisualPrecision", 2}, {"Atom", 1}, {"Kurs", 1.0},
                         {"KorrSwiftCnt", 1.0}, {"KorrSwiftPrc", 1.0}, {"KredDays", 7}});
    EntryMarket::Create(19, AlfaRepo, 23, {{"Name", "ALFA-01"}, {"MarktType", 0}, {"PosAccGroup", 3101}});
}

//! The bonds a repo of KZTK_7 may be pledged with, on a market "DEBT" of
//! their own, each valued at its weighted average price 100 by a valuation
//! group of the automatic-repo sector (BOND100, 100 days to maturity;
//! BOND8, 8 days, one more than the repo's term and the group's day;
//! BONDEND, circulating until 17.03.2025 only) or of its own sector (BONDX);
//! the valuation table is built from them.
inline constexpr std::uint32_t Bond100 = 1511, Bond8 = 1512, BondX = 1513, BondEnd = 1514;

inline void CreatePledgeBonds() {
    EntryMarket::Create(11, 9001, 84,
                        {{"NGroup", 5}, {"Nway", 2}, {"Rdays", 1}, {"SectorId", 310}, {"GroupId", 0}});
    EntryMarket::Create(11, 9002, 84,
                        {{"NGroup", 6}, {"Nway", 2}, {"Rdays", 1}, {"SectorId", 410}, {"GroupId", 0}});
    EntryMarket::Create(2, 400, 17, {{"Name", "DEBT"}, {"ChildGroup", 401}});
    EntryMarket::Create(401, 410, 15, {{"Name", "GOVT"}, {"ChildGroup", 411}, {"Clearing", 1}});
    EntryMarket::Create(411, 420, 46, {{"Name", "BONDS"}, {"ChildGroup", 421}});
    const auto bond = [](std::uint32_t id, const char* name, int group, std::int32_t close, std::int32_t stop) {
        EntryMarket::Create(421, id, 48,
                            {{"Name", name}, {"State", 3}, {"VisualPrecision", 4}, {"Atom", 1}, {"Kurs", 1.0},
                             {"KorrSwiftCnt", 1.0}, {"KorrSwiftPrc", 1.0}, {"AverPrice", 100.0},
                             {"MarketGroupI", group}, {"CloseDate", close}, {"StopDate", stop}});
    };
    bond(Bond100, "BOND100", 5, 2025 << 16 | 6 << 8 | 22, 0);
    bond(Bond8, "BOND8", 5, 2025 << 16 | 3 << 8 | 22, 0);
    bond(BondX, "BONDX", 6, 2025 << 16 | 6 << 8 | 22, 0);
    bond(BondEnd, "BONDEND", 5, 2025 << 16 | 6 << 8 | 22, 2025 << 16 | 3 << 8 | 17);
    RebuildValuationTable(CurrentSession()->RootGroups);
}

}  // namespace entrytest
