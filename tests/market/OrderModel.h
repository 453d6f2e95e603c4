#pragma once
// The golden bond in its tree with the session's trading lists installed
// and the order dialogs and host recorded: orders, quotation lines, deals
// and repo obligations arrive as the simulator writes them (by field name,
// through its catalogue), and their records, requests, protocol-log records
// and captions are looked at.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/SessionContext.h"
#include "market/Deals.h"
#include "market/DirectOrders.h"
#include "market/Orders.h"
#include "market/Quot.h"
#include "market/RepoInfo.h"
#include "market/RepoOrders.h"
#include "market/TradingLists.h"
#include "market/TradingSupport.h"
#include "tests/market/InstrumentModel.h"
#include "tests/support/CatalogueLetters.h"
#include "tests/support/NullMarket.h"
#include "tests/support/OrderFakes.h"

namespace markettest {

using catletters::Field;

class OrderModel : public InstrumentModel {
protected:
    // The bond's groups.
    static constexpr std::uint32_t DealGid = 2001, OrderGid = 2002, QuotGid = 2003, InactiveGid = 2004;

    void SetUp() override;
    void TearDown() override;

    //! A new item of a type in a group, with the fields given.
    template <class T = TItem>
    T* Create(std::uint32_t gid, std::uint32_t id, int type, std::initializer_list<Field> fields) {
        ApplyObject(catletters::Create(gid, id, type, fields));
        return dynamic_cast<T*>(FindAgain(gid, id));  // B-orders too
    }
    //! A change of an item with exactly the fields given.
    template <class T = TItem>
    T* Change(std::uint32_t gid, std::uint32_t id, int type, std::initializer_list<Field> fields) {
        return dynamic_cast<T*>(ApplyObject(catletters::Change(gid, id, type, fields)));
    }
    void Delete(std::uint32_t gid, std::uint32_t id) { ApplyObject(catletters::Delete(gid, id)); }

    //! A live limit order of the bond.
    TLimOrder* Limit(std::uint32_t id, double price, std::uint32_t quantity, std::uint32_t rest, int state = osLimit,
                     std::uint32_t quot = 0, int direction = 0);
    //! A quotation line of the bond.
    TQuot* Line(std::uint32_t id, double price, std::uint32_t sell, std::uint32_t buy, int mark = 0);
    //! A trade account of the root group 19 (name, firm, confirmation).
    TItem* Account(std::uint32_t id, const std::string& name, std::uint32_t firm, bool reqConfirm = false);
    //! A trade account of the account classes, as the server writes it, with
    //! its position group `positionsGid`.
    TItem* TradeAccount(std::uint32_t id, const std::string& name, std::uint32_t positionsGid, bool reqConfirm = false);
    //! A firm of the root group 4 (name, nick, broker firm of its organisation).
    TItem* Firm(std::uint32_t id, const std::string& name, const std::string& nick, std::uint32_t broker = 0);
    //! Two firms, Alfa (7) and Beta Invest (8, of broker `betaBroker`), with
    //! an account each: ALFA-01 (12) and BETA-01 (13).
    void TwoFirms(std::uint32_t betaBroker = 0);
    //! Writes what waits into the library.
    void Flush() { lists.Flush(); }
    //! The first full update of the session in force ends (a test begins
    //! while it runs), or a new login starts another.
    static void EndFirstUpdate();
    static void NewLogin();
    //! The fields a recorded change request carries after its mask: a
    //! reader positioned at the first of them.
    struct Sent {
        explicit Sent(const marketfakes::Protocol::Change& change);
        std::int32_t Long() { return packet.GetLong(); }
        char Char() { return packet.GetChar(); }
        TData block;
        TPacket packet;
    };
    //! The only field of change request `index`, which must carry bit alone.
    std::int32_t SentLong(int bit, std::size_t index = 0);
    int SentChar(int bit, std::size_t index = 0);

    orderfakes::Host orderHost;
    orderfakes::Tables& tables = orderHost.tables;
    TTradingLists lists;
};

//! A fixture under order dialogs that bind none of the fakes' controls, as
//! the application's leave the dialogs it does not have.
template <class Base>
class WithPlainDialogs : public Base {
protected:
    void SetUp() override {
        previous_ = InstallPart(&TSessionParts::OrderDialogs, &plain_);
        Base::SetUp();
    }
    void TearDown() override {
        Base::TearDown();
        InstallPart(&TSessionParts::OrderDialogs, previous_);
    }

private:
    testenv::NullOrderDialogs plain_;
    IOrderDialogs* previous_ = nullptr;
};

}  // namespace markettest
