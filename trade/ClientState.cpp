/*
 * Reads and writes the terminal's fields at fixed byte offsets in a shared area, through memcpy
 * because offsets such as 1 and 5 are unaligned. Apart from the version, each access holds the
 * area's lock for its copy. Without an attached area, writes do nothing and reads give zeros.
 */
#include "trade/ClientState.h"

#include <cstring>

namespace trade {

std::int32_t ClientState::Read(std::size_t field) const {
    std::int32_t v;
    std::memcpy(&v, area_.base + field, sizeof v);
    return v;
}

void ClientState::Write(std::size_t field, std::int32_t value) {
    std::memcpy(area_.base + field, &value, sizeof value);
}

void ClientState::PutVersion(std::int32_t version) {
    if (area_.base) Write(kVersion, version);
}

std::int32_t ClientState::Version() const { return area_.base ? Read(kVersion) : 0; }

void ClientState::Put(std::size_t field, std::int32_t value) {
    if (!area_.base) return;
    AreaLock lock(area_);
    Write(field, value);
}

std::int32_t ClientState::Get(std::size_t field) {
    if (!area_.base) return 0;
    AreaLock lock(area_);
    return Read(field);
}

void ClientState::AskFiles(std::int32_t date) {
    if (!area_.base) return;
    {
        AreaLock lock(area_);
        Write(kAskFiles, date);
        Write(kFilesStatus, 1);
    }
    Ring(area_);
}

std::int32_t ClientState::TakeAskFiles() {
    if (!area_.base) return 0;
    AreaLock lock(area_);
    std::int32_t date = Read(kAskFiles);
    // Cleared under the same lock as the read, so one caller gets the date and the next gets 0.
    Write(kAskFiles, 0);
    return date;
}

void ClientState::PutNick(const char* nick15) {
    if (!area_.base || !nick15) return;
    AreaLock lock(area_);
    // Copies 15 bytes whatever the text's length, so the source must have that many readable.
    std::memcpy(area_.base + kNick, nick15, kNickSize);
}

void ClientState::Nick(char (&out)[kNickSize + 1]) {
    std::memset(out, 0, sizeof out);
    if (!area_.base) return;
    AreaLock lock(area_);
    std::memcpy(out, area_.base + kNick, kNickSize);
}

}  // namespace trade
