#pragma once
// The accounts the positions tests match files with: stock trade accounts
// ST1 and ST2 of clients and OWN1 of the firm, futures accounts FT1 and FT2
// of clients and FTOWN of the firm, with money positions (and ST1 a bond
// position, ST2 an ISMT one), in the golden stock market's tree with three bonds.
#include <cstdint>
#include <string>

#include "tests/market/MarketModel.h"

class TPosAcc;
class TTrdAcc;

namespace positionstest {

class PositionsFixture : public markettest::MarketModel {
protected:
    void SetUp() override;

    TTrdAcc* TradeAccount(std::uint32_t id, const std::string& code, std::uint32_t positionsGid, int marketKind,
                          char own);
    //! A position read from its create letter; money: 1 KZT, 2 KZT_CLNT,
    //! 3 KZT_ISMT, 4 KZT_CLNTISMT.
    TPosAcc* Position(std::uint32_t gid, std::uint32_t id, const std::string& code, double inPos, int money = 0);
    TPosAcc* PositionById(std::uint32_t id);
};

}  // namespace positionstest
