/*
 * Appends time-stamped text to a log file that opens on the first write and is flushed after each
 * one; switching off writes a last line before closing, and a later write opens the file again.
 */
#include "net/SocketLog.h"

#include "core/DateTime.h"
#include "core/Folders.h"
#include "platform/Paths.h"

namespace {

std::string DefaultPath() {
    std::string dir = DataDir();
    if (dir.empty()) dir = AppDataDir();
    return dir + "socket.log";
}

}  // namespace

SocketLog::SocketLog(std::string path) : path_(path.empty() ? DefaultPath() : std::move(path)) {}

SocketLog::~SocketLog() {
    if (file_) std::fclose(file_);
}

void SocketLog::Write(const std::string& text) {
    // Append mode keeps earlier entries; a failed open drops this text, and the next write tries
    // again.
    if (!file_) file_ = std::fopen(path_.c_str(), "ae");
    if (!file_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

void SocketLog::SetLog(bool on) {
    on_ = on;
    Write(SysTimeText() + (on ? " - Log open\n" : " - Log closed\n"));
    if (!on && file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void SocketLog::LogData(const std::uint8_t* bytes, std::size_t count, bool sent) {
    if (!on_) return;
    std::string text = SysTimeText() + (sent ? " - Data sent\n" : " - Data received\n");
    text.reserve(text.size() + count * 3 + 1);
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        text += ' ';
        // As a negative char widened to a 32-bit int prints in hex: 0x9c gives " ffffff9c", 0x0a
        // just " a".
        if (b >= 0x80) text += "ffffff";
        if (b >= 0x10) text += digits[b >> 4];
        text += digits[b & 15];
    }
    text += '\n';
    Write(text);
}
