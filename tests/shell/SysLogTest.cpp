/*
 * Tests the day's system log from both ends, writing it and verifying it. A run builds the
 * settings and then a log over them, in a data folder of its own and under a fake clock, so whole
 * lines with time, number and checksum can be compared exactly. The numbering can be picked up
 * from the settings file or from the day file, and the run tests follow how it carries over
 * between runs, days and failed writes. The verifier tests write a real log, damage its lines and
 * expect marks in front of those that no longer fit.
 */
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "shell/SysLog.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "tests/support/TestEnv.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Fills the eight digits from the right, lowest four bits first, so small values keep their
// leading zeros: 0x1A2B gives "00001A2B".
std::string Hex8(uint32_t v) {
    char buf[9];
    for (int i = 7; i >= 0; --i, v >>= 4) buf[i] = "0123456789ABCDEF"[v & 15];
    buf[8] = 0;
    return buf;
}

// The checksum covers the time, the number and the text, but neither the " :" in front of it nor
// the line end.
std::string WithCrc(const std::string& body) { return body + " :" + Hex8(Crc32(body)); }

class SysLogTest : public ::testing::Test {
protected:
    // The fake clock must be in place before a log is built, because building one already names
    // the day file and stamps the start line.
    void SetUp() override {
        previousClock_ = InstallPart(&TProgramParts::Clock, &clock);
        At(2026, 1, 10, 10, 0, 0);
    }
    // Puts the earlier clock back while the fixture's own still exists, so the program is not left
    // with a pointer to a destroyed member.
    void TearDown() override { InstallPart(&TProgramParts::Clock, previousClock_); }

    void At(int y, int mo, int d, int h, int mi, int s) { clock.Set({y, mo, d, h, mi, s, 0}); }
    static std::string DayFile(const char* name) { return AppDataDir() + name; }
    static std::vector<std::string> Lines(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
        return SplitLogLines(bytes);
    }
    // Opens the settings file anew, so a test sees what reached the disk and not a value held in
    // memory; -1 means that no number is stored.
    static int32_t StoredReference() {
        return TIniFile(TSettings::DefaultFileName()).ReadInteger("System", "Reference", -1);
    }
    //! One program run: the settings and the log over them.
    static void RunWith(const std::function<void(TSysLog&)>& work = {}) {
        // The log works over the settings, so they are built first and destroyed last. Even a run
        // without work writes the start line.
        TSettings settings;
        TSysLog log(settings);
        if (work) work(log);
    }

    testenv::DataHome home_;
    FakeClock clock;

private:
    IClock* previousClock_ = nullptr;
};

const std::string kStart = "================ System started ================";

TEST_F(SysLogTest, FirstStartOfTheDay) {
    RunWith([](TSysLog& log) {
        EXPECT_EQ(log.FileName(), AppDataDir() + "20260110.tsl");
        // The counter is the number the next line will take; the start line has used 1.
        EXPECT_EQ(log.Counter(), 2);
    });
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(DayFile("20260110.tsl"), bytes));
    EXPECT_EQ(bytes, WithCrc("10:00:00 0001 " + kStart) + "\r\n");
    EXPECT_EQ(StoredReference(), 2);
}

TEST_F(SysLogTest, NumberingContinuesAcrossRunsOfTheDay) {
    RunWith([](TSysLog& log) { log.AddLine("first run"); });
    At(2026, 1, 10, 11, 30, 5);
    // The first run used 1 and 2 and stored 3, which this run's start line takes.
    RunWith([](TSysLog& log) { log.AddLine("second run"); });
    EXPECT_EQ(Lines(DayFile("20260110.tsl")),
              (std::vector<std::string>{WithCrc("10:00:00 0001 " + kStart), WithCrc("10:00:00 0002 first run"),
                                        WithCrc("11:30:05 0003 " + kStart), WithCrc("11:30:05 0004 second run")}));
    EXPECT_EQ(StoredReference(), 5);
}

TEST_F(SysLogTest, ANewDayStartsAtOne) {
    RunWith([](TSysLog& log) { log.AddLine("x"); });
    // The stored number is 3 by now, but the 11th has no day file yet, so the count restarts at 1.
    At(2026, 1, 11, 9, 0, 0);
    RunWith();
    EXPECT_EQ(Lines(DayFile("20260111.tsl")), std::vector<std::string>{WithCrc("09:00:00 0001 " + kStart)});
    EXPECT_EQ(StoredReference(), 2);
}

TEST_F(SysLogTest, NumbersGrowPastFourDigits) {
    // The empty day file makes this a later run of the same day, so the stored number is used;
    // without it the count would restart at 1.
    ASSERT_TRUE(WriteFileAtomically(DayFile("20260110.tsl"), ""));
    {
        TSettings settings;
        settings.IniFile().WriteInteger("System", "Reference", 12345);
    }
    RunWith();
    EXPECT_EQ(Lines(DayFile("20260110.tsl")), std::vector<std::string>{WithCrc("10:00:00 12345 " + kStart)});
}

// With no file for the 10th yet, the first run cleans the data folder. A .tsl name goes if exactly
// six characters stand before "10", counted as characters and not bytes: the six Cyrillic letters
// take twelve bytes. A .log name goes if it is exactly eight digits. The file in the current
// directory shows that only the data folder is cleaned.
TEST_F(SysLogTest, NewDayRemovesTheSameDayOfEarlierMonthsAndOldLogs) {
    testenv::TempDir cwd;
    const std::string before = CurrentDir();
    ASSERT_EQ(::chdir(cwd.path().c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(cwd.path() + "87654321.log", "not ours to delete"));
    // Any six characters before the day number go, letters too.
    const char* removed[] = {"20251210.tsl", "20251110.tsl", "20250310.tsl", "notes_10.tsl", "абвгде10.tsl",
                             "12345678.log"};
    // Near misses: another day, five or seven characters before the day number, seven or nine
    // digits, letters in a .log name, another extension.
    const char* kept[] = {"20251211.tsl", "20260109.tsl", "2025121.tsl", "1234510.tsl", "abcdefg10.tsl",
                          "1234567.log", "abcdefgh.log", "20251210.txt", "123456789.log"};
    for (const char* name : removed) ASSERT_TRUE(WriteFileAtomically(DayFile(name), "x"));
    for (const char* name : kept) ASSERT_TRUE(WriteFileAtomically(DayFile(name), "x"));

    RunWith();
    for (const char* name : removed) EXPECT_FALSE(Exists(DayFile(name))) << name;
    for (const char* name : kept) EXPECT_TRUE(Exists(DayFile(name))) << name;
    EXPECT_TRUE(Exists(cwd.path() + "87654321.log"));

    // A later run of the same day leaves the day files alone.
    ASSERT_TRUE(WriteFileAtomically(DayFile("20251010.tsl"), "x"));
    RunWith();
    EXPECT_TRUE(Exists(DayFile("20251010.tsl")));
    // The current directory belongs to the whole process, so it is put back before the temporary
    // folder goes out of scope.
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

TEST_F(SysLogTest, PassingMidnightKeepsTheFileAndTheNumbering) {
    At(2026, 1, 10, 23, 59, 58);
    RunWith([this](TSysLog& log) {
        // The file name is fixed when the log is built, while the time is read for each line, so
        // 00:00:05 lands in the file of the 10th.
        At(2026, 1, 11, 0, 0, 5);
        log.AddLine("after midnight");
    });
    EXPECT_FALSE(Exists(DayFile("20260111.tsl")));
    EXPECT_EQ(Lines(DayFile("20260110.tsl")),
              (std::vector<std::string>{WithCrc("23:59:58 0001 " + kStart), WithCrc("00:00:05 0002 after midnight")}));
}

TEST_F(SysLogTest, WriteLogReachesItAndTheSinkSeesLinesWithoutTheSuffix) {
    testenv::FakeSystemLog outer;
    std::vector<std::string> screen;
    {
        TSettings settings;
        // While it lives, this log takes WriteLog over from the outer one, and its destruction
        // hands it back.
        TSysLog log(settings, [&](const std::string& line) { screen.push_back(line); });
        WriteLog("Вход выполнен");
    }
    EXPECT_EQ(screen, (std::vector<std::string>{"10:00:00 0001 " + kStart, "10:00:00 0002 Вход выполнен"}));
    EXPECT_EQ(Lines(DayFile("20260110.tsl")).back(), WithCrc("10:00:00 0002 Вход выполнен"));
    EXPECT_TRUE(outer.lines.empty());
    WriteLog("after the log has gone");
    EXPECT_EQ(outer.lines, std::vector<std::string>{"after the log has gone"});
}

TEST_F(SysLogTest, UnwritableFileLeavesTheScreenAndStillCounts) {
    testenv::TempDir dir;
    std::vector<std::string> screen;
    TSettings settings;
    // The folder "gone/" does not exist, so the day file cannot be written; the settings lie
    // elsewhere and still take the counter.
    TSysLog log(settings, [&](const std::string& line) { screen.push_back(line); }, dir.path() + "gone/");
    log.AddLine("screen only");
    EXPECT_EQ(screen.size(), 2u);
    EXPECT_EQ(screen.back(), "10:00:00 0002 screen only");
    EXPECT_EQ(log.Counter(), 3);
    EXPECT_EQ(StoredReference(), 3);
    EXPECT_FALSE(Exists(log.FileName()));
}

// The counter is in the settings file after every line.
TEST_F(SysLogTest, EveryLineWritesTheCounterToTheSettingsFile) {
    TSettings settings;
    TSysLog log(settings);
    EXPECT_EQ(StoredReference(), 2);
    log.AddLine("one");
    EXPECT_EQ(StoredReference(), 3);
    log.AddLine("two");
    EXPECT_EQ(StoredReference(), 4);
    EXPECT_FALSE(settings.IniFile().Dirty());
}

TEST_F(SysLogTest, ARunThatEndedWithoutWritingTheCounterIsContinued) {
    // The day file of a run that wrote lines 1 to 7 into a settings file
    // that could not take its counter, which still says 3.
    std::string bytes;
    for (int i = 1; i <= 7; ++i) bytes += WithCrc("09:00:00 000" + std::to_string(i) + " line") + "\r\n";
    ASSERT_TRUE(WriteFileAtomically(DayFile("20260110.tsl"), bytes));
    {
        TSettings settings;
        settings.IniFile().WriteInteger("System", "Reference", 3);
    }
    // The file's last number, 7, outweighs the stored 3: the start line takes 8 and leaves the
    // counter at 9, so no number is used twice.
    RunWith([](TSysLog& log) { EXPECT_EQ(log.Counter(), 9); });
    EXPECT_EQ(Lines(DayFile("20260110.tsl")).back(), WithCrc("10:00:00 0008 " + kStart));
    EXPECT_EQ(StoredReference(), 9);
}

TEST(LastSystemLogNumberTest, ReadsTheLastNumberedLineOfTheTail) {
    testenv::TempDir dir;
    const std::string path = dir.path() + "day.tsl";
    EXPECT_EQ(LastSystemLogNumber(path), 0);
    std::string bytes;
    for (int i = 1; i <= 500; ++i) bytes += WithCrc("10:00:00 " + std::to_string(1000 + i) + " text of the line") + "\r\n";
    // The last line carries no number, so the search has to step back past it to 1500.
    bytes += "a piece of a broken line\r\n";
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
    EXPECT_EQ(LastSystemLogNumber(path), 1500);
}

TEST_F(SysLogTest, ATextWithLineBreaksIsWrittenUnchangedAndItsPiecesAreMarked) {
    RunWith([](TSysLog& log) {
        log.AddLine("first piece of it\r\nsecond part here");
        log.AddLine("next");
    });
    std::vector<std::string> lines;
    ASSERT_TRUE(VerifySystemLogFile(DayFile("20260110.tsl"), lines));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], WithCrc("10:00:00 0001 " + kStart));
    EXPECT_TRUE(lines[1].starts_with("CRC ERROR! 10:00:00 0002 first")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("CRC ERROR! WRONG IND! second part here :")) << lines[2];
    EXPECT_EQ(lines[3], "WRONG IND! " + WithCrc("10:00:00 0003 next"));
}

struct Tamper {
    const char* name;
    std::function<void(std::vector<std::string>&)> change;
    std::vector<std::string> marks;  // expected prefix of each line after the change
};

class VerifierTest : public SysLogTest, public ::testing::WithParamInterface<Tamper> {};

TEST_P(VerifierTest, FlagsTheLinesThatDoNotFit) {
    RunWith([](TSysLog& log) {
        for (const char* text : {"two", "три", "four", "five"}) log.AddLine(text);
    });
    auto lines = Lines(DayFile("20260110.tsl"));
    ASSERT_EQ(lines.size(), 5u);
    GetParam().change(lines);
    // Copied after the damage and before the check, which marks the lines in place; the comparison
    // thus also shows that marks are only put in front.
    const auto original = lines;
    CheckSystemLog(lines);
    const auto& marks = GetParam().marks;
    ASSERT_EQ(lines.size(), marks.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], marks[i] + original[i]) << i;
}

// The untouched lines are numbered 1 to 5. A number is compared with that of the line before, so
// checking resumes from whatever was found: with 3 removed, 4 is marked and 5 fits again, while 4
// turned into 9 marks 5 too. The forged 3 fits by number and fails by checksum, and the real 3
// after it counts as a repeat. A line too short to hold a number, "abc", leaves the expected
// number alone, so 3 still fits. Offset 9 is where the number starts and 14 the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerifierTest,
    ::testing::Values(
        Tamper{"Untouched", [](auto&) {}, {"", "", "", "", ""}},
        Tamper{"Changed", [](auto& l) { l[2].replace(14, 2, "tr"); }, {"", "", "CRC ERROR! ", "", ""}},
        Tamper{"Removed", [](auto& l) { l.erase(l.begin() + 2); }, {"", "", "WRONG IND! ", ""}},
        Tamper{"RepeatedInserted", [](auto& l) { l.insert(l.begin() + 2, l[1]); },
               {"", "", "WRONG IND! ", "", "", ""}},
        Tamper{"ForgedInserted",
               [](auto& l) { l.insert(l.begin() + 2, "10:00:00 0003 forged :00000000"); },
               {"", "", "CRC ERROR! ", "WRONG IND! ", "", ""}},
        Tamper{"ShortInserted", [](auto& l) { l.insert(l.begin() + 2, "abc"); },
               {"", "", "CRC ERROR! WRONG IND! ", "", "", ""}},
        Tamper{"Renumbered", [](auto& l) { l[3].replace(9, 4, "0009"); },
               {"", "", "", "CRC ERROR! WRONG IND! ", "WRONG IND! "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemLogFileNameTest, DateFormat) {
    EXPECT_EQ(SystemLogFileName(2026, 1, 5), "20260105.tsl");
    EXPECT_EQ(SystemLogFileName(1999, 12, 31), "19991231.tsl");
}

TEST(SplitLogLinesTest, EveryLineEndCounts) {
    EXPECT_EQ(SplitLogLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // An empty line in the middle is kept, but the final line end does not add one.
    EXPECT_EQ(SplitLogLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(SplitLogLines("").empty());
}

TEST(VerifySystemLogFileTest, MissingFileIsAnError) {
    std::vector<std::string> lines{"kept"};
    EXPECT_FALSE(VerifySystemLogFile("/nonexistent/20260110.tsl", lines));
}

}  // namespace
