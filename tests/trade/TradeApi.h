#pragma once
// Every export of libtrade.so as a table of function pointers: bound to the
// functions linked into a test program, or looked up with dlsym in a library
// that a process loaded with dlopen, as outside programs do.
#include <string>

#include <dlfcn.h>

#include "trade/trade.h"

// The 100 functions of the export table and the attach-error function.
#define TRADE_EXPORTS(X) \
    X(putOrderARM) \
    X(getOrderCount) \
    X(getOrderByNum) \
    X(getOrderById) \
    X(getOrderByOrderNum) \
    X(getNextOrder) \
    X(clearOrderList) \
    X(putInstrument) \
    X(getInstrumentCount) \
    X(getInstrumentByNum) \
    X(getInstrumentById) \
    X(getInstrumentByIdPtr) \
    X(getInstrumentByName) \
    X(getInstrumentByNamePtr) \
    X(getInstrumentByNin) \
    X(putDealARM) \
    X(getDealCount) \
    X(getDealByNum) \
    X(getDealById) \
    X(getNextDeal) \
    X(clearDealList) \
    X(putRepoInfoARM) \
    X(getRepoInfoCount) \
    X(getRepoInfoByNum) \
    X(getRepoInfoById) \
    X(getRepoInfoByCloseId) \
    X(putTransitARM) \
    X(getTransitCount) \
    X(getTransitByNum) \
    X(getTransitById) \
    X(getNextTransit) \
    X(clearTransitList) \
    X(putOrder) \
    X(putOrderPtr) \
    X(getOrder) \
    X(putOrderStatus) \
    X(getOrderStatus) \
    X(putDelOrder) \
    X(putDelOrderPtr) \
    X(getDelOrder) \
    X(putDelOrderStatus) \
    X(getDelOrderStatus) \
    X(putConfOrder) \
    X(getConfOrder) \
    X(putConfOrderStatus) \
    X(getConfOrderStatus) \
    X(putSatisfyOrder) \
    X(getSatisfyOrder) \
    X(putSatisfyOrderStatus) \
    X(getSatisfyOrderStatus) \
    X(putRepoConfirm) \
    X(getRepoConfirm) \
    X(putRepoConfirmStatus) \
    X(getRepoConfirmStatus) \
    X(putDealConfirm) \
    X(getDealConfirm) \
    X(putDealConfirmStatus) \
    X(getDealConfirmStatus) \
    X(putTransitConfirm) \
    X(getTransitConfirm) \
    X(putTransitConfirmStatus) \
    X(getTransitConfirmStatus) \
    X(putTransit) \
    X(putTransitPtr) \
    X(getTransit) \
    X(putTransitStatus) \
    X(getTransitStatus) \
    X(getPriceFromDohod) \
    X(getDohodFromPrice) \
    X(getPriceDohodID) \
    X(getPriceDohod) \
    X(putPriceOrDohod) \
    X(getVolume) \
    X(getVolumeID) \
    X(getStructVolume) \
    X(putVolume) \
    X(putSystemOfQuotation) \
    X(getSystemOfQuotation) \
    X(getQuotList) \
    X(getQuot) \
    X(getShortQuotListStatus) \
    X(getInstrForList) \
    X(putShortQuot) \
    X(putShortQuotListStatus) \
    X(getDllVersion) \
    X(putClientVersion) \
    X(getClientVersion) \
    X(putTime) \
    X(getTime) \
    X(putDate) \
    X(getDate) \
    X(putLoadStatus) \
    X(getLoadStatus) \
    X(askFiles) \
    X(getAskFiles) \
    X(putFilesStatus) \
    X(getFilesStatus) \
    X(putUserNick) \
    X(getUserNick) \
    X(getUserNickChr) \
    X(tradeAttachError)

// The macros' parameter is a name, which no parentheses can wrap.
// NOLINTBEGIN(bugprone-macro-parentheses)
struct TradeApi {
#define X(name) decltype(&::name) name = nullptr;
    TRADE_EXPORTS(X)
#undef X

    //! Looks every export up in a dlopen handle; false (and the first name
    //! missing) when one is not there.
    bool Load(void* handle, std::string* missing = nullptr) {
#define X(name)                                                        \
    name = reinterpret_cast<decltype(name)>(::dlsym(handle, #name));   \
    if (!name) {                                                       \
        if (missing) *missing = #name;                                 \
        return false;                                                  \
    }
        TRADE_EXPORTS(X)
#undef X
        return true;
    }
};
// NOLINTEND(bugprone-macro-parentheses)

//! The export names, in the order of the table above.
inline const char* const kTradeExportNames[] = {
#define X(name) #name,
    TRADE_EXPORTS(X)
#undef X
};
