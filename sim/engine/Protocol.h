#pragma once
// Letter kinds of the trading connection and the pieces of the login
// exchange, as the server sees them. The oper codes are the enums below;
// each letter's name and the decoder of its fields are one entry of a table
// in Protocol.cpp, which the transcript reads.
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/engine/Store.h"

namespace sim {

// Letters from the server.
enum ServerOper : std::uint8_t {
    kPasswordRequest = 1,
    kLoginAnswer = 2,
    kUpdate = 4,
    kRefreshItem = 5,
    kRefreshDeleted = 6,
    kRefreshEnd = 7,
    kRefreshRestart = 8,
    kNothing = 9,
    kAskAnswers = 12,
    kAnswers = 13,
    kTime = 15,
    kDebugQuestion = 16,
    kErrorNotice = 18,
    kVersion = 19,
    kSuperUpdate = 22,
    kFile = 23,
    kNotice = 24,
    kKeyInfo = 30,
    kTradeAccounts = 34,
    kErrorBit = 0x80,
};

// Letters from the terminal.
enum ClientOper : std::uint8_t {
    kHello = 1,
    kGroupRequest = 3,
    kItemRequest = 4,
    kDeleteRequest = 6,
    kCreateRequest = 10,
    kChangeRequest = 11,
    kAskForAnswers = 13,
    kLoginConfirm = 14,
    kClockTick = 15,
    kShutDown = 17,
    kUpdateCalendar = 20,
    kDisconnectUser = 21,
    kSuperUpdateRequest = 22,
    kFileOperation = 23,
    kChartData = 26,
    kChartHistory = 27,
    kTraffic = 28,
    kRoundTrip = 29,
    kClearAccounts = 31,
    kPrivateData = 32,
    kTradeAccountRequest = 33,
};

// Update codes of an item update letter.
enum UpdateCode : std::uint8_t { kUpdVersion = 0, kUpdCreate = 1, kUpdChange = 2, kUpdDelete = 3 };

// Types of the login-stage notice (server letter 24).
enum NoticeType : std::uint8_t {
    kNoticeSslOnly = 0,
    kNoticeExpired = 1,
    kNoticeAlreadyIn = 2,
    kNoticeDeprecatedKeys = 3,
    kNoticeSslError = 4,
    kNoticeWrongData = 5,
    kNoticeTcpOnly = 6,
    kNoticeOrganBlocked = 7,
    kNoticeNoCertificate = 8,
    kNoticeLocked = 9,
};

// Error codes the simulator gives on its own.
enum ServerError : std::uint16_t {
    kErrNoRights = 1000,
    kErrWrongGid = 1001,
    kErrWrongId = 1002,
    kErrOrderDenied = 1400,
    kErrWrongVolumeLot = 1402,
    kErrWrongPriceStep = 1404,
    kErrInstrumentBlocked = 1414,
    kErrAccountBlocked = 1503,
    kErrInstrumentClosed = 2402,
    kErrWrongTradeAccount = 1700,
    kErrNoAccountRights = 1702,
    kErrNoPairOrder = 1800,
    kErrInvalidOper = 7000,
    kErrConstField = 7001,
    kErrInvalidType = 7002,
    kErrMayNotCreate = 7003,
    kErrMayNotChange = 7004,
    kErrMayNotDelete = 7005,
    kErrPairMismatch = 7008,
    kErrQuoteFirm = 7009,
    kErrPacket = 8000,
};

//! The user kind of the login answer for a user object type (0 when the
//! type is not a user).
int UserKindOfType(int objType);
//! Whether an object type is one of the user classes.
inline bool IsUserType(int objType) { return UserKindOfType(objType) != 0; }

//! What the next bare letter of the login exchange is.
enum class Bare { None, SessionKind, Digest, Nick };

//! The name of a letter from the terminal, null for an oper code it does
//! not send.
const char* FromClientName(std::uint8_t oper);
//! One line of a letter to the terminal, every field named (secret ones
//! hidden); undecodable bodies are shown in hex with the reason.
std::string DescribeToClient(std::string_view body, const Store& store);
//! One line of a letter from the terminal; the password digest is never
//! shown.
std::string DescribeFromClient(std::string_view body, const Store& store, Bare bare);
//! Lower-case hex of bytes, blank-separated.
std::string Hex(std::string_view bytes, std::size_t max = 64);

}  // namespace sim
