#pragma once
// The trading objects and the desktop program, bound both ways:
//
//   TTradeLibraryLink     what the objects publish goes into the loaded trade
//                         library (ITradeLibrary over the binding)
//   TSessionFeedMarket    the trade library's feed reaches the instruments and
//                         transit orders the session holds (ITradeFeedMarket)
//   TSessionOrderHost     orders, deals and repo obligations reach the
//                         library's tables and the protocol log (IOrderHost)
//   TSessionMarketHost    the objects reach the session: the logged-in user,
//                         the calendar, the valuation rows, the library's
//                         writer, the user's signature (IMarketHost)
//
// The main window makes the feed's market (and its desk, shell/MainFormDesk.h);
// the engine of the running program makes the market host and the order
// host for its session.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "market/MarketHost.h"
#include "market/OrderHost.h"
#include "market/TradeWriter.h"
#include "shell/TradeFeed.h"

class IDocumentsEngine;
class ISessionFacts;
class TInstrument;
class TMpriceList;
class TSession;
class TWorkDLL;
struct KeyState;

class TTradeLibraryLink final : public ITradeLibrary {
public:
    explicit TTradeLibraryLink(TWorkDLL& dll) : dll_(dll) {}
    int8_t putInstrument(const InstrumentRecord& record) override;
    int8_t putSystemOfQuotation(int32_t instrumentId, int32_t code) override;
    int8_t putShortQuot(const ShortQuotRecord& line, int32_t index) override;
    void putShortQuotListStatus() override;
    int8_t putTransitARM(const TransitRecord& record) override;
    void putDelOrderStatus(int32_t key, int32_t value) override;
    void putConfOrderStatus(int32_t key, int32_t value) override;

private:
    TWorkDLL& dll_;
};

class TTradeTablesLink final : public ITradeTables {
public:
    explicit TTradeTablesLink(TWorkDLL& dll) : dll_(dll) {}
    int8_t putOrderARM(const OrderRecord& record) override;
    int8_t putDealARM(const DealRecord& record) override;
    int8_t putRepoInfoARM(const RepoInfoRecord& record) override;
    void putDelOrderStatus(int32_t key, int32_t status) override;
    void putDealConfirmStatus(int32_t key, int32_t status) override;
    void putRepoConfirmStatus(int32_t key, int32_t status) override;

private:
    TWorkDLL& dll_;
};

//! The program as orders, deals and repo obligations see it; installs
//! itself for its lifetime. The quotation windows' captions wait for the
//! grid windows.
class TSessionOrderHost final : public IOrderHost {
public:
    //! Runs work once the letters at hand have been handled.
    using AfterLetters = std::function<void(std::function<void()> work)>;
    //! `library`: the trade library in use, none when there is none.
    //! `afterLetters`: the connection's; none: the event loop's next pass.
    explicit TSessionOrderHost(std::function<TWorkDLL*()> library, AfterLetters afterLetters = {});
    ~TSessionOrderHost() override;
    TSessionOrderHost(const TSessionOrderHost&) = delete;
    TSessionOrderHost& operator=(const TSessionOrderHost&) = delete;

    ITradeTables* TradeTables() override;
    //! The flush runs after the letters at hand: at the end of the
    //! connection's batch of them, without a pass of the event loop; one
    //! that is to wait runs on a timer.
    void ScheduleTradeFlush(int delayMs) override;
    //! The record of its kind in the protocol log (its sentence in the system log).
    void WriteTradeLog(const TTradeLogRecord& record) override;

private:
    std::function<TWorkDLL*()> library_;
    AfterLetters afterLetters_;
    TWorkDLL* linked_ = nullptr;
    std::unique_ptr<TTradeTablesLink> link_;
    IOrderHost* previous_;
};

//! The session as the trading objects see it; installs itself for its
//! lifetime. The library's writer follows the library in use.
class TSessionMarketHost final : public IMarketHost {
public:
    struct Parts {
        TSession& session;
        //! The valuation groups' list of the session, outliving every item.
        const TMpriceList& valuation;
        //! The session's keys, which sign the user's texts.
        KeyState& keys;
        //! The trade library in use, none when there is none.
        std::function<TWorkDLL*()> library;
    };
    explicit TSessionMarketHost(Parts parts);
    ~TSessionMarketHost() override;
    TSessionMarketHost(const TSessionMarketHost&) = delete;
    TSessionMarketHost& operator=(const TSessionMarketHost&) = delete;

    //! A new login: the library's tables are written afresh.
    void NewLogin();

    std::uint32_t UserFirmId() const override;
    void LoadFirmFizikFlag() override;
    void UsersChanged() override;
    bool IsDllUser() const override;
    TTradeWriter* TradeWriter() override;
    bool FirstLoad() const override;
    //! The clock's call and the items' both: the table is rebuilt at once.
    void RebuildValuationTable() override;
    std::int32_t WorkingDayAfter(std::int32_t date, int n) const override;
    std::span<const TValuationRow> ValuationRows() const override;
    void ResetGrafGroup() override;
    TSignatureParts SignText(const std::string& text) override;

private:
    Parts parts_;
    // The writer of the library in use.
    TWorkDLL* writerLibrary_ = nullptr;
    std::unique_ptr<TTradeLibraryLink> libraryLink_;
    std::unique_ptr<TTradeWriter> writer_;
    IMarketHost* previous_;
};

//! The instrument of a number in the instruments list, none when absent.
TInstrument* FindListedInstrument(int32_t id);

//! The feed's market over the session's objects: finds what the requests
//! name and lets the objects carry out withdrawals and confirmations. The
//! orders of every kind, the acceptances and the transit orders go to the
//! order entry (ITradeFeedEntry); the document list to the session's file
//! transfer.
class TSessionFeedMarket final : public ITradeFeedMarket {
public:
    TSessionFeedMarket(const ISessionFacts& facts, IDocumentsEngine& documents) : facts_(facts), documents_(documents) {}
    bool IsDllUser() const override;
    bool FirstUpdatePending() const override;
    bool InstrumentExists(int32_t id) const override;
    std::optional<int32_t> FindOrderInstrument(const std::string& name, int32_t id) const override;
    bool IsRepoMarket(int32_t instrumentId) const override;
    void PutShortQuots(int32_t instrumentId) override;
    void RemoveDllOrder(int32_t instrumentId, int32_t key, int32_t code) override;
    double CalcVolume(int32_t instrumentId, double price, int32_t quantity) override;
    bool HasYieldData(int32_t instrumentId) const override;
    double DohodFromPrice(int32_t instrumentId, double price) override;
    double PriceFromDohod(int32_t instrumentId, double yield) override;
    void ConfirmDllOrder(int32_t instrumentId, int32_t key, int32_t code) override;
    bool DoRepoDllRequest(int32_t instrumentId, int32_t key, int32_t code) override;
    bool DoDealConfirm(int32_t instrumentId, int32_t key, int32_t code) override;
    //! Code 1 submits the transit order, code 2 withdraws it; any other
    //! code, or one that sends nothing, is answered "not carried out".
    std::optional<int32_t> DoTransitConfirm(int32_t instrumentId, int32_t key, int32_t code) override;
    //! The session's file transfer lists and fetches the documents.
    void RequestDocList(int32_t packedDate) override;
    bool IsDocListPending() const override;

private:
    const ISessionFacts& facts_;
    IDocumentsEngine& documents_;
};
