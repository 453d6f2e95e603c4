#pragma once
// The socket log: "socket.log" in the data folder, a trace of every byte sent
// and received while it is switched on. The file stays open while the log is
// on and every entry is flushed as it is written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class SocketLog {
public:
    //! The log at the given path; empty: "socket.log" in the data folder.
    explicit SocketLog(std::string path = {});
    ~SocketLog();
    SocketLog(const SocketLog&) = delete;
    SocketLog& operator=(const SocketLog&) = delete;

    //! Switches the log on or off, then writes "hh:mm:ss - Log open" or
    //! "hh:mm:ss - Log closed" (in both cases, whatever it was before).
    void SetLog(bool on);
    bool On() const { return on_; }

    //! While on: "hh:mm:ss - Data sent" (or "- Data received"), then a line
    //! of the bytes, each as a blank and lower-case hex without leading
    //! zeros; a byte from 0x80 up is written sign-extended ("ffffff80").
    void LogData(const std::uint8_t* bytes, std::size_t count, bool sent);

    const std::string& Path() const { return path_; }

private:
    void Write(const std::string& text);

    std::string path_;
    std::FILE* file_ = nullptr;
    bool on_ = false;
};
