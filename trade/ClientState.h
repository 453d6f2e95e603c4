#pragma once
// The terminal's shared state fields: client version, server time and date,
// load status, the document-list hand-over and the logged-in user's nick.
#include <cstddef>
#include <cstdint>

#include "trade/BusyByte.h"

namespace trade {

class ClientState {
public:
    static constexpr std::size_t kVersion = 1;
    static constexpr std::size_t kTime = 5;
    static constexpr std::size_t kDate = 9;
    static constexpr std::size_t kLoadStatus = 13;
    static constexpr std::size_t kAskFiles = 17;
    static constexpr std::size_t kFilesStatus = 21;
    static constexpr std::size_t kNick = 25;
    static constexpr std::size_t kNickSize = 15;

    explicit ClientState(const Area& area) : area_(area) {}

    //! The client version goes without the busy byte, as one 4-byte copy.
    void PutVersion(std::int32_t version);
    std::int32_t Version() const;

    void Put(std::size_t field, std::int32_t value);
    std::int32_t Get(std::size_t field);
    void AskFiles(std::int32_t date);
    std::int32_t TakeAskFiles();
    void PutNick(const char* nick15);
    //! The nick up to its first zero byte, at most 15 bytes, and a zero.
    void Nick(char (&out)[kNickSize + 1]);

private:
    std::int32_t Read(std::size_t field) const;
    void Write(std::size_t field, std::int32_t value);

    Area area_;
};

}  // namespace trade
