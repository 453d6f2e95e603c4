// The protocol log: the line transformation, the plain line with its CRC,
// records written and read back through the viewer's load, marks of damaged
// lines, and record texts that would split a stored line.
#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "shell/ProtocolLog.h"
#include "shell/Settings.h"
#include "shell/SysLog.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"
#include "tests/support/TestEnv.h"

namespace {

// Checks the protocol log from the single line up to the whole file. The line tests call
// ProtocolPlainLine, ProtocolLineScrambling and CheckProtocolLine directly; the fixture's tests
// write records through a TProtocolLog into a temporary directory and read them back with
// LoadProtocol as sentences. The log takes its date, time and line number from callbacks on the
// fixture's fields, so a test sets serverDate and the next record carries it. SetUp installs a
// fixed clock and TearDown puts the previous one back.
class ProtocolLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousClock_ = InstallPart(&TProgramParts::Clock, &clock);
        clock.Set({2025, 12, 10, 9, 30, 0, 470});
        testenv::SetLoginNick("trader");
    }
    void TearDown() override { InstallPart(&TProgramParts::Clock, previousClock_); }
    //! The acting user of a record is the login nick of the session in force.
    testenv::ContextSession session;
    TProtocolLog Log() {
        // The callbacks capture this, so the log returned must not outlive the fixture.
        return TProtocolLog({[this] { return serverDate; }, [this] { return serverTime; }, [this] { return sysLine; }},
                            dir.path() + ProtocolLogFileName);
    }
    std::vector<std::string> Load(std::string_view date) {
        std::vector<std::string> lines;
        std::string error;
        EXPECT_TRUE(LoadProtocol(dir.path() + ProtocolLogFileName, date, lines, error)) << error;
        return lines;
    }
    std::vector<std::string> Stored() {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(dir.path() + ProtocolLogFileName, bytes));
        return SplitLogLines(bytes);
    }
    void Store(const std::vector<std::string>& lines) {
        std::string bytes;
        for (const auto& l : lines) bytes += l + "\r\n";
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(WriteFileAtomically(dir.path() + ProtocolLogFileName, bytes));
    }

    testenv::TempDir dir;
    FakeClock clock;
    int32_t serverDate = MakeDate1(10, 12, 2025);
    // Hour, minute and second take one byte each: 14:05:09, which a stored line carries reversed
    // as 090514.
    int32_t serverTime = (14 << 16) | (5 << 8) | 9;
    int64_t sysLine = 42;

private:
    IClock* previousClock_ = nullptr;
};

TEST(ProtocolLineScramblingTest, RestoresThePlainLineAndStoresNoControlBytes) {
    for (const std::string& plain : {std::string("47091405101225" "42:2:trader:0:KZTK:A1:10:99.5#0123ABCD"),
                              std::string("Ёлки-палки, кириллица и \x7f"), std::string(1000, ' '), std::string()}) {
        std::string line = plain;
        ProtocolLineScrambling(line, false);
        // Stored lines are parted by CR and LF, so a scrambled byte below 0x20 could end a record
        // early.
        for (unsigned char c : line) EXPECT_GE(c, 0x20) << plain;
        if (!plain.empty()) {
            EXPECT_NE(line, plain);
        }
        ProtocolLineScrambling(line, true);
        EXPECT_EQ(line, plain);
    }
}

TEST(ProtocolLineScramblingTest, OneChangedStoredByteChangesTheRestAndBreaksTheCrc) {
    std::string line = ProtocolPlainLine(47, MakeDate1(10, 12, 2025), 0, 42, ":2:trader:0:KZTK:A1:10:99.5");
    const std::string plain = line;
    ProtocolLineScrambling(line, false);
    // Writes 'a', or 'b' where 'a' already stands, so the stored byte differs whatever the
    // scrambling gave.
    line[20] = static_cast<char>(line[20] == 'a' ? 'b' : 'a');
    ProtocolLineScrambling(line, true);
    EXPECT_EQ(line.substr(0, 20), plain.substr(0, 20));
    int same = 0;
    // Restoring a byte depends on the stored bytes before it: the 20 ahead of the change come back
    // intact, those after it turn to noise. A few may still match by chance, hence the limit of
    // fewer than 4.
    for (size_t i = 21; i < line.size(); ++i) same += line[i] == plain[i];
    EXPECT_LT(same, 4) << line;
    // True means damaged: CheckProtocolLine returns false for a line whose CRC agrees.
    EXPECT_TRUE(CheckProtocolLine(line));
}

TEST(ProtocolPlainLineTest, FieldsInOrderWithTheCrc) {
    const std::string line = ProtocolPlainLine(47, MakeDate1(10, 12, 2025), (14 << 16) | (5 << 8) | 9, 42, ":2:x");
    // The last nine characters are '#' and the eight digits of the CRC. Before them stand the
    // first argument, second, minute, hour, day, month, two-digit year, line number and the text.
    EXPECT_EQ(line.substr(0, line.size() - 9), "47" "09" "05" "14" "10" "12" "25" "42" ":2:x");
    std::string checked = line;
    EXPECT_FALSE(CheckProtocolLine(checked));
    // The check also cuts the CRC off the string it is given, leaving the bare fields.
    EXPECT_EQ(checked, line.substr(0, line.size() - 9));
}

TEST(ProtocolPlainLineTest, ADateOutOfRangeIsWrittenAsZeros) {
    // The year sits above the month byte and the day byte, so these are no date at all, a day of
    // 0, and month 13 (0x0D) of 2025 (0x07E9).
    for (int32_t date : {0, MakeDate1(10, 12, 2025) & ~0xFF, int32_t(0x07E90D01)}) {
        const std::string line = ProtocolPlainLine(0, date, 0, 1, ":21:");
        // The date starts at offset 8, after two digits each for the first argument, second,
        // minute and hour.
        EXPECT_EQ(line.substr(8, 6), "000000") << std::hex << date;
    }
}

TEST(ProtocolPlainLineTest, ControlBytesBecomeBlanksAndTheLineIsCut) {
    const std::string line = ProtocolPlainLine(0, 0, 0, 1, ":20::8001:first\r\nsecond\x01");
    EXPECT_EQ(line.find_first_of("\r\n\x01"), std::string::npos);
    // CR and LF each become a blank of their own, hence two blanks between the words and one for
    // the final \x01.
    EXPECT_NE(line.find("first  second "), std::string::npos);
    const std::string longLine = ProtocolPlainLine(0, 0, 0, 1, ":21::" + std::string(3000, 'y'));
    EXPECT_EQ(longLine.size(), 1023u);
    std::string cyrillic = ProtocolPlainLine(0, 0, 0, 1, ":21::" + std::string(1001, 'y') + "жжжж");
    EXPECT_LE(cyrillic.size(), 1023u);
    // The limit of 1023 bytes includes the CRC, which is taken over the text as cut, so a
    // shortened line still passes the check.
    EXPECT_FALSE(CheckProtocolLine(cyrillic));
    EXPECT_TRUE(IsValidUtf8(cyrillic));
}

TEST_F(ProtocolLogTest, RecordsOfTheTypedDayAreShownAsSentences) {
    auto log = Log();
    // The messages' Write takes no log; it reaches this one through the installed part.
    InstallPart(&TProgramParts::ProtocolLog, &log);
    TCrtLimOrdLogMsg order;
    order.Set(0, "KZTK", "10", "A1", "99.5");
    testenv::FakeSystemLog sys;
    order.Write();
    // The date is asked for at each record, so the second one falls under the 11th although the
    // log object is the same.
    serverDate = MakeDate1(11, 12, 2025);
    TErrLogMsg error;
    error.Set(8001, "Нет денег:\nвообще");
    error.Write();
    // The log is a local of this test, so the part must not go on pointing at it.
    InstallPart(&TProgramParts::ProtocolLog, nullptr);

    EXPECT_EQ(Load("10/12/25"), std::vector<std::string>{"14:05:09 0042 User trader creates LimOrder (buy KZTK, 'A1', 10, 99.5)"});
    // Other separators read the same day.
    EXPECT_EQ(Load("11.12.25"),
              std::vector<std::string>{"14:05:09 0042 User  receives error msg # 8001 (Нет денег: вообще)"});
    EXPECT_TRUE(Load("12/12/25").empty());
    // Both days share one file, and the line feed inside the error text has not made a third line.
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(ProtocolLogTest, ARecordBeforeTheServerDateIsFoundUnderZeros) {
    serverDate = 0;
    auto log = Log();
    log.AddRecord(":21::hello");
    EXPECT_EQ(Load("00/00/00"), std::vector<std::string>{"14:05:09 0042 User  receives system msg (hello)"});
}

TEST_F(ProtocolLogTest, DamagedAndUnknownLinesAreMarkedNotDropped) {
    auto log = Log();
    log.AddRecord(":21::first");
    log.AddRecord(":99:unknown kind");
    log.AddRecord(":21::third");
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 3u);
    // Change the CRC's last digit of the third line: only the CRC is wrong.
    std::string plain = stored[2];
    ProtocolLineScrambling(plain, true);
    // The CRC ends the plain line, so back() is its last digit; '0' turns into '1' and anything
    // else into '0', which is a change in every case.
    plain.back() = plain.back() == '0' ? '1' : '0';
    ProtocolLineScrambling(plain, false);
    stored[2] = plain;
    Store(stored);
    // An unknown kind keeps its time and line number with no sentence after them; a line with a
    // bad CRC shows its raw text behind the mark.
    EXPECT_EQ(Load("10/12/25"), (std::vector<std::string>{"14:05:09 0042 User  receives system msg (first)",
                                                         "14:05:09 0042 ", "CRC ERROR: 14:05:09 0042 21::third"}));
}

TEST_F(ProtocolLogTest, AMissingFileIsAnError) {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_FALSE(LoadProtocol(dir.path() + "none.sys", "10/12/25", lines, error));
    EXPECT_NE(error.find("none.sys"), std::string::npos);
}

TEST_F(ProtocolLogTest, TheSystemLogOfATypedDayIsCheckedLineByLine) {
    testenv::DataHome home;
    {
        TSettings settings;
        // The inner block destroys the log before its file is read.
        TSysLog sys(settings);
        sys.AddLine("two");
    }
    std::vector<std::string> lines;
    std::string error;
    ASSERT_TRUE(LoadSystemLog(AppDataDir(), "10.12.25", lines, error)) << error;
    // The log has put in a line of its own before "two", which is why that one is numbered 0002.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("09:30:00 0002 two :")) << lines[1];
    EXPECT_FALSE(LoadSystemLog(AppDataDir(), "11/12/25", lines, error));
    EXPECT_TRUE(LoadSystemLog(AppDataDir(), "1/12/25", lines, error));
    // The same vector held two lines after the first load, so a load that finds none must not
    // leave them there.
    EXPECT_TRUE(lines.empty());
}

}  // namespace
