#pragma once
// The 93 functions of the trade library that the terminal binds, in the
// order it binds them. Plain preprocessor text with no includes, so that
// stand-ins of the library can be made from the same list. X1 takes a plain
// name, X2 one whose failure text carries two blanks before the "#".
#define ZARQ_WORKDLL_FUNCTIONS(X1, X2)                                                                        \
    X1(putOrder) X1(putOrderPtr) X1(getOrderStatus) X1(getOrderCount) X1(getOrderByNum) X1(getOrderById)       \
    X1(putOrderStatus) X1(putOrderARM) X1(getOrder) X1(getNextOrder) X1(getOrderByOrderNum)                    \
    X1(getInstrumentCount) X1(getInstrumentByNum) X1(getInstrumentByName) X1(getInstrumentByNamePtr)           \
    X1(getInstrumentById) X1(putInstrument) X1(getInstrumentByNin) X1(putSystemOfQuotation)                    \
    X1(getPriceFromDohod) X1(getDohodFromPrice) X1(getPriceDohod) X1(putPriceOrDohod) X1(getVolume)            \
    X1(getStructVolume) X1(putVolume) X1(getQuotList) X1(getQuot) X2(getShortQuotListStatus)                   \
    X2(getInstrForList) X2(putShortQuot) X2(putShortQuotListStatus) X1(putConfOrder) X1(getConfOrderStatus)    \
    X1(getConfOrder) X1(putConfOrderStatus) X1(putSatisfyOrder) X1(getSatisfyOrderStatus) X1(getSatisfyOrder)  \
    X1(putSatisfyOrderStatus) X1(putDelOrder) X1(getDelOrderStatus) X1(getDelOrder) X1(putDelOrderStatus)      \
    X1(putRepoConfirm) X1(getRepoConfirmStatus) X1(getRepoConfirm) X1(putRepoConfirmStatus)                    \
    X1(getRepoInfoCount) X1(getRepoInfoByNum) X1(getRepoInfoById) X1(getRepoInfoByCloseId) X1(putRepoInfoARM) \
    X1(getDealCount) X1(getDealByNum) X1(getDealById) X1(putDealARM) X1(getTransitCount) X1(getTransitByNum)   \
    X1(getTransitById) X1(putTransitARM) X1(getNextTransit) X1(putTransit) X1(putTransitPtr)                   \
    X1(getTransitStatus) X1(putTransitStatus) X1(getTransit) X1(getClientVersion) X1(putClientVersion)         \
    X1(getDllVersion) X1(getTime) X1(putTime) X1(getDate) X1(putDate) X1(getLoadStatus) X1(putLoadStatus)      \
    X1(askFiles) X1(getAskFiles) X1(getFilesStatus) X1(putFilesStatus) X1(getUserNick) X1(putUserNick)         \
    X1(clearOrderList) X1(clearTransitList) X1(clearDealList) X1(putDealConfirm) X1(getDealConfirmStatus)      \
    X1(getDealConfirm) X1(putDealConfirmStatus) X1(putTransitConfirm) X1(getTransitConfirmStatus)             \
    X1(getTransitConfirm) X1(putTransitConfirmStatus)
