#pragma once
// The statuses the order entries answer outside programs with, besides the
// server's own codes. The trading objects answer some of them too (a
// request that could not go out).
#include <cstdint>

enum TExternStatus : std::int32_t {
    esNoAccount = 1700,
    esBadDate = 1710,
    esBadTime = 1711,
    esBadDirection = 1713,
    //! A buy on an automatic-repo market without a pledge that values.
    esNoPledge = 1716,
    //! The counterparty firm is not known.
    esNoFirm = 1717,
    esZeroQuantity = 1718,
    esBadDepoSection = 1719,
    //! The request was not carried out and its fate is not known: it was
    //! not sent (the terminal is not connected), or it was sent but the
    //! connection was lost before the answer. Look at the order table.
    esNotCarriedOut = 2001,
};
