#pragma once
// The protocol log "events.sys" in the data folder: one coded record per
// line, each with the server's date and time, the number of the system-log
// line written for the same event, the record and a CRC-32, and each stored
// line transformed byte by byte with a key stream driven by a running CRC,
// so that the file does not read as text and a changed line shows. The
// viewer's two loads live here too: the system-log file of a day, checked
// line by line, and the protocol records of a day, checked and rendered.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/LogMsg.h"

//! The file name of the protocol log.
extern const char* const ProtocolLogFileName;  // "events.sys"
//! The access codes of the viewer: three letters for the system log, eight
//! for the protocol log. Compared exactly.
extern const char* const SystemLogCode;
extern const char* const ProtocolLogCode;

//! Transforms a line in place (scrambling, or back with `unscramble`).
//! Plain bytes of 0x20 and above stay 0x20 and above when stored. The key
//! stream follows the stored bytes, so one changed stored byte changes every
//! plain byte after it.
void ProtocolLineScrambling(std::string& line, bool unscramble);

//! The plain line of a record: hundredths, the server's seconds, minutes,
//! hours, day, month and two-digit year (00 00 00 for a date out of range),
//! the system-log number, the record, "#" and the CRC-32 of all before it.
//! Control bytes of the record become blanks and the line is cut to 1023
//! bytes (never half a character), so that a stored line is always one line.
std::string ProtocolPlainLine(int hundredths, int32_t serverDate, int32_t serverTime, int64_t sysLogNumber,
                              std::string_view coded);

//! True when the line is damaged; a sound line loses its "#" and CRC.
bool CheckProtocolLine(std::string& line);

//! Appends records to a protocol log file.
class TProtocolLog : public IProtocolLog {
public:
    struct Sources {
        std::function<int32_t()> serverDate;
        std::function<int32_t()> serverTime;
        //! The number of the system-log line written last.
        std::function<int64_t()> lastSysLogLine;
    };
    //! `path`: the file; empty for "events.sys" in the data folder.
    TProtocolLog(Sources sources, std::string path = {});
    //! A file that cannot be opened loses the record without a word.
    void AddRecord(const std::string& coded) override;
    const std::string& Path() const { return path_; }

private:
    Sources sources_;
    std::string path_;
};

//! The system-log file of the day typed as "dd/mm/yy" (any separators),
//! every line checked (see CheckSystemLog). Nothing for a text shorter than
//! eight characters. False with `error` when the file cannot be read.
bool LoadSystemLog(const std::string& dataDir, std::string_view date, std::vector<std::string>& lines,
                   std::string& error);

//! The protocol records of the day typed as "dd/mm/yy": each as
//! "hh:mm:ss nnnn " and its sentence, a damaged one as "CRC ERROR: " and
//! what is left of it. False with `error` when the file cannot be read.
bool LoadProtocol(const std::string& path, std::string_view date, std::vector<std::string>& lines,
                  std::string& error);
