#pragma once
// The trade library's feed: one tick of serving the queues that outside
// trading programs post into (every 200 ms on the UI thread). Each request
// that is taken is handed to the object or the order dialog that carries it
// out, or answered at once with a local code when what it names does not
// exist. The market objects and the order dialogs are reached through
// ITradeFeedMarket; the library through its binding.
//
// A request counts as taken by the status of its copy (2), not by its kind
// or price: an order of kind 0 or a transit order at price 0 is a request
// like any other and gets its answer. The quotation list is served only when
// asked for (status 1). The library's blocking questions are never called.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "trade/trade.h"

class TWorkDLL;

//! Local answers of the feed.
enum TradeFeedCode : int32_t {
    tfUnknownObject = 2000,   //!< the instrument, order, deal, transit order or repo obligation does not exist
    tfWrongOrderKind = 1401,  //!< kind outside 1..4, or not a repo order on the repo market
    tfNoDirectOrder = 1712,   //!< the direct order to accept does not exist
    //! nothing carries the request out (the order entries' esNotCarriedOut)
    tfNotCarriedOut = 2001,
};

//! An order request as the order dialogs take it: the fields of the
//! record, texts read within their fields' lengths, direction already less one.
struct ExternOrder {
    int32_t key = 0;
    int32_t instrumentId = 0;
    int8_t kind = 0;
    int8_t direction = 0;
    double price = 0;
    int32_t quantity = 0;
    std::string account, firm;
    int32_t clientId = 0;
    int8_t currencyGroup = 0;
    int32_t closeDate = 0, collateralId = 0;
    int8_t marketMakerDuty = 0;
    double repoRate = 0, supportCoefficient = 0, riskLevel = 0;
    int32_t expiryOrPayDate = 0, expiryTime = 0;
    int8_t depoSection = 0, periodic = 0, settlement = 0;
};

//! What the feed needs of the market objects and of the order dialogs.
//! Instruments, orders, deals and the rest are named by their numbers.
class ITradeFeedMarket {
public:
    virtual ~ITradeFeedMarket() = default;
    //! The logged-in user may use the library (true while no user is known).
    virtual bool IsDllUser() const = 0;
    virtual bool FirstUpdatePending() const = 0;
    virtual bool InstrumentExists(int32_t id) const = 0;
    //! The first instrument whose name is the text and that is not blocked,
    //! or whose number is the id.
    virtual std::optional<int32_t> FindOrderInstrument(const std::string& name, int32_t id) const = 0;
    //! The instrument's market shows "Repo" in its column 2.
    virtual bool IsRepoMarket(int32_t instrumentId) const = 0;
    //! The instrument writes its quotation list into the library.
    virtual void PutShortQuots(int32_t instrumentId) = 0;
    virtual void RemoveDllOrder(int32_t instrumentId, int32_t key, int32_t code) = 0;
    virtual double CalcVolume(int32_t instrumentId, double price, int32_t quantity) = 0;
    virtual bool HasYieldData(int32_t instrumentId) const = 0;
    virtual double DohodFromPrice(int32_t instrumentId, double price) = 0;
    //! The price from the yield, less the instrument's accrued interest.
    virtual double PriceFromDohod(int32_t instrumentId, double yield) = 0;
    //! False when no repo obligation of the instrument has that opening deal.
    virtual bool DoRepoDllRequest(int32_t instrumentId, int32_t key, int32_t code) = 0;
    virtual void ConfirmDllOrder(int32_t instrumentId, int32_t key, int32_t code) = 0;
    //! False when the instrument has no deal of that number.
    virtual bool DoDealConfirm(int32_t instrumentId, int32_t key, int32_t code) = 0;
    //! The status to answer now (tfUnknownObject when the instrument has no
    //! transit order of that number), none when the server's answer to what
    //! was sent will be it.
    virtual std::optional<int32_t> DoTransitConfirm(int32_t instrumentId, int32_t key, int32_t code) = 0;
    virtual void RequestDocList(int32_t packedDate) = 0;
    virtual bool IsDocListPending() const = 0;
};

//! The order entry that carries out orders of every kind, the acceptances
//! of direct orders and transit orders.
class ITradeFeedEntry {
public:
    virtual ~ITradeFeedEntry() = default;
    //! A user is logged in. Without one nothing the requests name is known:
    //! they are answered at once, never kept for a later login.
    virtual bool LoggedIn() const = 0;
    //! Carries out a limit, repo, direct or market order request; the status
    //! to answer now, none when the server's answer to the request will be it.
    virtual std::optional<int32_t> PutExternOrder(const ExternOrder& order) = 0;
    //! Carries out the acceptance of the direct order of a serial number
    //! (tfNoDirectOrder when there is none); the status to answer now, none
    //! when the server's answer will be it.
    virtual std::optional<int32_t> PutExternSatisfy(int32_t orderNo, int8_t direction, int32_t quantity,
                                                    int8_t depoSection, const std::string& account, double price) = 0;
    //! Carries out a transit order request (the account by its code); the
    //! status to answer now, none when the server's answer will be it.
    virtual std::optional<int32_t> PutExternTransit(int32_t instrumentId, int8_t direction, int32_t quantity,
                                                    int32_t key, const std::string& account, double price) = 0;
};

class TTradeFeed {
public:
    TTradeFeed(TWorkDLL& dll, ITradeFeedMarket& market) : dll_(dll), market_(market) {}
    //! The order entry. Until there is one (the order dialogs are made after
    //! the feed), order, acceptance, transit and repo confirmation requests
    //! stay queued.
    void SetEntry(ITradeFeedEntry* entry) { entry_ = entry; }

    //! One tick. False when the user logged in may not use the library:
    //! nothing is taken then, and the next tick asks again (another login
    //! may be of a user who may). A tick that comes while one runs (from a
    //! dialog's modal loop inside it) serves the queues as any other.
    bool UpdateDLL();
    //! The questions alone (the short quote list, volumes, prices and
    //! yields), which read the market and write the library's answers: safe
    //! between two letters of the server. False when they were not looked at
    //! (a tick under way, or a user who may not use the library).
    bool AnswerQuestions();

private:
    void QuoteList();
    void Withdrawals();
    void Volumes();
    double VolumeOf(const VolumeRecord& r);
    void PricesAndYields();
    void Orders();
    void RepoConfirmations();
    void OrderConfirmations();
    void Acceptances();
    void DealConfirmations();
    void TransitConfirmations();
    void TransitOrders();
    void DocumentList();
    //! Answers a request under its key. The records that wait are written
    //! first: the program that reads the answer finds what it names.
    void Answer(void (TWorkDLL::*answer)(int32_t, int32_t), int32_t key, int32_t status);
    //! Takes requests of one confirmation queue until none waits; each is
    //! answered with the status carryOut gives, if any.
    void ServeRequests(RequestRecord (TWorkDLL::*take)(), void (TWorkDLL::*answer)(int32_t, int32_t),
                       const std::function<std::optional<int32_t>(const RequestRecord&)>& carryOut);

    //! What becomes of the requests that the order entry carries out.
    enum class Intake { Take, Hold, Refuse };
    Intake OrderIntake() const;

    TWorkDLL& dll_;
    ITradeFeedMarket& market_;
    ITradeFeedEntry* entry_ = nullptr;
    //! The ticks under way, nested ones counted.
    int running_ = 0;
};
