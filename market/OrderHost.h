#pragma once
// What orders, quotation lines, deals, repo obligations and payments need of
// the program beyond the market's own seams: the trade library's order,
// deal and repo tables with their answers, and the protocol log of trading
// actions. The desktop
// program implements it; tests install a recording fake. The bodies answer
// as a program without library, log or windows would, and do nothing.
#include <cstdint>
#include <string>

#include "trade/trade.h"

//! The library calls that publish orders, deals and repo obligations and
//! answer the requests outside programs queued about them: 0 stored, else
//! refused (a full table).
class ITradeTables {
public:
    virtual ~ITradeTables() = default;
    virtual std::int8_t putOrderARM(const OrderRecord& record) = 0;
    virtual std::int8_t putDealARM(const DealRecord& record) = 0;
    virtual std::int8_t putRepoInfoARM(const RepoInfoRecord& record) = 0;
    //! The final status of a withdrawal request (key: the request's key).
    virtual void putDelOrderStatus(std::int32_t key, std::int32_t status) = 0;
    //! The final status of a deal confirmation request (key: the deal's serial number).
    virtual void putDealConfirmStatus(std::int32_t key, std::int32_t status) = 0;
    //! The final status of a repo confirmation request (key: the opening deal number).
    virtual void putRepoConfirmStatus(std::int32_t key, std::int32_t status) = 0;
};

//! The local answer to a library request that names nothing the terminal
//! can do (no such deal or obligation, or a code that asks for nothing).
inline constexpr std::int32_t NothingToDoStatus = 2000;

//! The kinds of the protocol-log records of trading actions.
enum TTradeLogKind : int {
    tlCreateTrdOrder = 1,
    tlCreateLimOrder = 2,
    tlRemoveLimOrder = 3,
    tlCreateDirOrder = 4,
    tlRemoveDirOrder = 5,
    tlAcceptDirOrder = 6,
    tlDeclineDirOrder = 7,
    tlCreateRepoOrder = 8,
    tlRemoveRepoOrder = 9,
    tlAcceptRepoOrder = 10,
    tlDeclineRepoOrder = 11,
    tlConfirmTrdDeal = 12,
    tlRejectTrdDeal = 13,
    tlConfirmDirDeal = 14,
    tlRejectDirDeal = 15,
    tlConfirmRepoDeal = 16,
    tlRejectRepoDeal = 17,
    tlExecuteRepoInfo = 18,
    tlDenyRepoInfo = 19,
};

//! One protocol-log record of a trading action, its texts ready ("???" in
//! place of an item that was not found). A kind uses the fields its record
//! has and leaves the others empty.
struct TTradeLogRecord {
    int kind = 0;
    //! 0 buy, 1 sell (repo obligations: 1 when the seller acted).
    std::int8_t direction = 0;
    std::string instrument;
    std::string quantity;
    std::string account;
    std::string price;
    //! The order or deal number.
    std::string serNum;
    //! The firm on the other side.
    std::string firmWith;
    //! The user who entered the order, or the deal's partner.
    std::string userFrom;
    std::int32_t closeDate = 0;
    std::string closePrice;
};

class IOrderHost {
public:
    virtual ~IOrderHost() = default;
    //! The trade library's tables; none while no library is bound.
    virtual ITradeTables* TradeTables() = 0;
    //! Records wait to be written into the library: run FlushTradeTables
    //! once on the UI thread, after the letters at hand and no sooner than
    //! `delayMs` from now.
    virtual void ScheduleTradeFlush(int delayMs) = 0;
    //! Writes a record into the protocol log.
    virtual void WriteTradeLog(const TTradeLogRecord& record) = 0;
};

//! No session: no trade library is bound and no trade is logged.
class TNoSessionOrderHost : public IOrderHost {
public:
    ITradeTables* TradeTables() override { return nullptr; }
    void ScheduleTradeFlush(int) override {}
    void WriteTradeLog(const TTradeLogRecord&) override {}
};

//! The host of the context in force: no session's until the session or a
//! test installs its own.
IOrderHost& OrderHost();
