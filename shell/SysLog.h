#pragma once
// The system log: the program's running journal. One numbered line per
// event is appended to the day's file "yyyymmdd.tsl" in the data folder as
// "hh:mm:ss nnnn text :CCCCCCCC" (CRC-32 of everything before " :"), so that
// altered, removed or inserted lines can be found later. The numbering
// continues across the runs of a day through the settings key "Reference".
// The window that shows the lines is fed through a callback.
//
// The counter is written to the settings file after every line. Should the
// stored counter still lag behind the day file (a settings file that could
// not be written), the numbering goes on from the file's last number.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Common.h"
#include "shell/Settings.h"

//! The first line of every run.
extern const char* const SystemStartedText;  // "================ System started ================"

//! "%04d%02d%02d.tsl" of a date.
std::string SystemLogFileName(int year, int month, int day);

class TSysLog : public ISystemLog {
public:
    //! Receives every line as shown on screen (without the CRC suffix).
    using LineSink = std::function<void(const std::string& line)>;

    //! Fixes the day's file by today's date in `dataDir` (ending in "/";
    //! the data folder when empty), tidies old files, writes the start line
    //! and installs itself as the target of WriteLog until it goes.
    explicit TSysLog(TSettings& settings, LineSink sink = {}, std::string dataDir = {});
    ~TSysLog() override;
    TSysLog(const TSysLog&) = delete;
    TSysLog& operator=(const TSysLog&) = delete;

    //! Appends one line to the day's file and hands it to the sink. A file
    //! that cannot be written leaves the line on screen only; the counter
    //! advances either way.
    void AddLine(const std::string& text) override;

    //! Writes the counter into the settings file now.
    void Flush();

    void SetLineSink(LineSink sink) { sink_ = std::move(sink); }
    const std::string& FileName() const { return path_; }
    //! The number the next line receives.
    int32_t Counter() const { return counter_; }

private:
    void RemoveOldFiles(const std::string& dataDir, int day) const;

    TSettings& settings_;
    LineSink sink_;
    int32_t counter_ = 1;
    TIntVar reference_;
    std::string path_;
    ISystemLog* previous_ = nullptr;
};

//! "%08X" of the standard CRC-32 of the bytes.
std::string CrcText(std::string_view bytes);

//! Appends bytes to a file (made 0600 when missing) and closes it again;
//! false when it cannot be opened or written.
bool AppendToFile(const std::string& path, std::string_view bytes);

//! Lines of a text: CR LF, LF and a lone CR each end one.
std::vector<std::string> SplitLogLines(std::string_view text);

//! Marks system-log lines in place: "CRC ERROR! " when the CRC suffix does
//! not match, "WRONG IND! " when the number breaks the sequence (which
//! starts at 1 and follows each line's own number), both in that order. A
//! line too short to hold a number gets both marks and leaves the sequence.
void CheckSystemLog(std::vector<std::string>& lines);

//! The line number of the last numbered line of a day file; 0 when the file
//! is missing or holds none. Reads only the file's tail.
int64_t LastSystemLogNumber(const std::string& path);

//! Reads a day file into checked lines; false when it cannot be read.
bool VerifySystemLogFile(const std::string& path, std::vector<std::string>& lines);
