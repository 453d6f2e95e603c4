#pragma once
// The terminal's binding of the trade library. The terminal does not link
// libtrade: it loads "libtrade.so.1" at start-up (found through the
// program's run path) and looks up the 93 functions it uses by name, in a
// fixed order, so that a missing library or function stops the start with a
// text that names it. Every call goes through the table and thin wrappers;
// six of them turn a full table into an Exception.
//
// The library's blocking questions (getPriceFromDohod, getDohodFromPrice,
// getVolume, getQuotList) are bound but never called: they wait for the
// terminal's own answer, which a call on the UI thread would never let come.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Exceptions.h"
#include "platform/DynLib.h"
#include "shell/WorkDLLNames.h"
#include "trade/trade.h"

//! The name the terminal loads the library by.
extern const char* const TradeLibraryName;  // "libtrade.so.1"
//! The number of functions bound.
constexpr int WorkDLLFunctionCount = 93;

//! A binding or wrapper failure: the text ends in the error number; the
//! loader's own words, when it had any, are kept beside it.
class WorkDLLError : public Exception {
public:
    WorkDLLError(std::string message, std::string loaderText)
        : Exception(std::move(message)), loaderText_(std::move(loaderText)) {}
    const std::string& LoaderText() const { return loaderText_; }

private:
    std::string loaderText_;
};

//! A text field of a library record as UTF-8: read up to its first zero
//! byte or its whole length (a full field has no terminating zero).
std::string TradeText(const char* field, std::size_t size);
template <std::size_t N>
std::string TradeText(const char (&field)[N]) {
    return TradeText(field, N);
}

//! A text as the nick field: Windows-1251, cut to 15 bytes, zero-padded.
struct TradeNick {
    explicit TradeNick(std::string_view utf8);
    char bytes[TRADE_KEY_TEXT] = {};
};

class TWorkDLL {
public:
    //! Loads the library and binds the functions in order; raises
    //! WorkDLLError "LoadLibrary #n" or "GetProcAddress _<name> #n" (n the
    //! error number) for the missing library or the first missing function.
    explicit TWorkDLL(const std::string& library = TradeLibraryName);
    TWorkDLL(const TWorkDLL&) = delete;
    TWorkDLL& operator=(const TWorkDLL&) = delete;

    //! Raises WorkDLLError with the message followed by the current errno in decimal.
    [[noreturn]] static void Fail(const std::string& message, const std::string& loaderText = {});

    //! Why the library could not map its areas; empty when it did (or when the
    //! library has no such export).
    std::string AttachError() const;

    // Wrappers. The ARM puts and putInstrument raise on a full table.
    int8_t putOrderARM(const OrderRecord& record);
    int8_t putInstrument(const InstrumentRecord& record);
    int8_t putShortQuot(const ShortQuotRecord& line, int32_t index);
    int8_t putRepoInfoARM(const RepoInfoRecord& record);
    int8_t putDealARM(const DealRecord& record);
    int8_t putTransitARM(const TransitRecord& record);
    int8_t putSystemOfQuotation(int32_t instrumentId, int32_t code);
    void putShortQuotListStatus();

    OrderRecord getOrder();
    void putOrderStatus(int32_t key, int32_t value);
    PriceDohodRecord getPriceDohod();
    void putPriceOrDohod(int32_t instrumentId, double value);
    VolumeRecord getStructVolume();
    void putVolume(int32_t instrumentId, double value);
    int8_t getShortQuotListStatus();
    int32_t getInstrForList();
    RequestRecord getConfOrder();
    void putConfOrderStatus(int32_t key, int32_t value);
    SatisfyRecord getSatisfyOrder();
    void putSatisfyOrderStatus(int32_t key, int32_t value);
    RequestRecord getDelOrder();
    void putDelOrderStatus(int32_t key, int32_t value);
    RequestRecord getRepoConfirm();
    void putRepoConfirmStatus(int32_t key, int32_t value);
    RequestRecord getDealConfirm();
    void putDealConfirmStatus(int32_t key, int32_t value);
    RequestRecord getTransitConfirm();
    void putTransitConfirmStatus(int32_t key, int32_t value);
    TransitRecord getTransit();
    void putTransitStatus(int32_t key, int32_t value);
    void putClientVersion(int32_t version);
    void putTime(int32_t packedTime);
    void putDate(int32_t packedDate);
    void putLoadStatus(int32_t status);
    int32_t getAskFiles();
    void putFilesStatus(int32_t status);
    //! Passes exactly 15 bytes: the library reads that many from the pointer.
    void putUserNick(std::string_view nick);

    //! The bound table, in binding order (for the outside side of tests).
    struct Table {
// NOLINTNEXTLINE(bugprone-macro-parentheses): the parameter is a name
#define ZARQ_WORKDLL_SLOT(name) decltype(&::name) name = nullptr;
        ZARQ_WORKDLL_FUNCTIONS(ZARQ_WORKDLL_SLOT, ZARQ_WORKDLL_SLOT)
#undef ZARQ_WORKDLL_SLOT
    };
    const Table& Functions() const { return fn_; }

private:
    DynamicLibrary library_;
    Table fn_;
    decltype(&::tradeAttachError) attachError_ = nullptr;
};

