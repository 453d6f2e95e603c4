// Log messages: the sentence and the coded form of every record kind, the
// field order of each kind, the round trip through the coded form, and
// values that would break the coded form.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/ProgramParts.h"
#include "core/SessionContext.h"
#include "shell/LogMsg.h"
#include "shell/MarketBindings.h"
#include "tests/support/ContextSession.h"
#include "tests/support/SessionState.h"
#include "tests/support/TestEnv.h"

namespace {

// Follows a log message from Set or ParseLogLine to its two outputs, the readable sentence and the
// coded line. Written messages are caught at both ends: FakeSystemLog keeps the sentences, and
// RecordingProtocolLog keeps the coded records by taking the program's ProtocolLog slot while it
// lives. Parameterised tables then run over field codes, whole sentences and records handed to the
// order host. A written record begins with a colon, while ParseLogLine wants the kind number
// first, so the tests add or strip that colon between the two.
class RecordingProtocolLog : public IProtocolLog {
public:
    RecordingProtocolLog() : previous_(InstallPart(&TProgramParts::ProtocolLog, this)) {}
    ~RecordingProtocolLog() override { InstallPart(&TProgramParts::ProtocolLog, previous_); }
    void AddRecord(const std::string& coded) override { records.push_back(coded); }
    std::vector<std::string> records;

private:
    // Borrowed, never deleted here: what InstallPart handed back for the slot. Two recorders alive
    // at once must end in reverse order, or the slot is left pointing at one that is gone.
    IProtocolLog* previous_;
};

// Members are built before SetUp runs, so both logs already catch output when a test body starts.
// They go in reverse order, the protocol recorder first, which gives the slot back while the
// session still stands.
class LogMsgTest : public ::testing::Test {
protected:
    // The expected sentences and records spell this nick out as "User N" and ":N:".
    void SetUp() override { testenv::SetLoginNick("N"); }
    //! The acting user is the login nick of the session in force.
    testenv::ContextSession session;
    testenv::FakeSystemLog sysLog;
    RecordingProtocolLog protocol;
};

// Direction 0 reads as "buy". Set takes the quantity before the account, but the coded record puts
// the account first: Set(0, "I", "10", "A", "99.5") is written as ":2:N:0:I:A:10:99.5".
TEST_F(LogMsgTest, ALimitOrderGivesItsSentenceAndItsCodedRecord) {
    TCrtLimOrdLogMsg msg;
    msg.Set(0, "I", "10", "A", "99.5");
    msg.Write();
    EXPECT_EQ(sysLog.lines, std::vector<std::string>{"(!) User N creates LimOrder (buy I, 'A', 10, 99.5)"});
    EXPECT_EQ(protocol.records, std::vector<std::string>{":2:N:0:I:A:10:99.5"});
}

// The user field of an error record stays empty although a nick is logged in. That is why two
// colons stand together in the code and two spaces follow "User" in the sentence.
TEST_F(LogMsgTest, AnErrorRecordGoesToTheProtocolLogOnly) {
    TErrLogMsg msg;
    msg.Set(8001, "T");
    msg.Write();
    EXPECT_TRUE(sysLog.lines.empty());
    EXPECT_EQ(protocol.records, std::vector<std::string>{":20::8001:T"});
    EXPECT_EQ(msg.Text(), "User  receives error msg # 8001 (T)");
}

// The codes of each kind's fields, in list order (the action field 2 is in
// every record and codes nothing).
struct KindCase {
    int kind;
    // Read with the sentence cases below: 1 is the user, 11 the serial number, 12 the direction,
    // 13 the instrument, 14 the account, 15 the quantity, 16 the price, 17 the firm, 18 the other
    // user, 19 the close date and 20 the close price.
    std::vector<int> codes;
};

class LogMsgKinds : public ::testing::TestWithParam<KindCase> {};

// Coded() leaves the kind out, so the comparison at the end puts it back in front on both sides.
// For kind 1 the line built is "1:v1:1:v13:v14:v15", and it must come back unchanged.
TEST_P(LogMsgKinds, HaveTheirFieldsInCodeOrderAndSurviveTheRoundTrip) {
    auto msg = NewLogMsg(GetParam().kind);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->Kind(), GetParam().kind);
    // A fresh record codes one ":" per field but the action.
    const std::string coded = msg->Coded();
    // An empty field still writes its colon, which keeps the later fields in place. Kind 1 has six
    // codes, one of them the action, so five colons are expected.
    EXPECT_EQ(std::count(coded.begin(), coded.end(), ':'), long(GetParam().codes.size()) - 1) << coded;
    // Fill every token field with its own code, then read the coded line back.
    std::string line = std::to_string(GetParam().kind);
    for (int code : GetParam().codes) {
        if (code == 2) continue;
        // Direction and close date are not free text, so a "v12" or "v19" could not survive the
        // trip. They get a value already in its coded form: 1 for a sell, and day, month and
        // two-digit year for the date.
        if (code == 12) line += ":1";
        else if (code == 19) line += ":311225";
        else line += ":v" + std::to_string(code);
    }
    auto parsed = ParseLogLine(line);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(":" + line, ":" + std::to_string(parsed->Kind()) + parsed->Coded());
}

// Kinds 1 to 21 each appear once. Kinds 7 and 11, the declines, are the trading kinds without code
// 14, as a declined order names no account. A field added to a kind has to be added here too, or
// the colon count fails.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LogMsgKinds,
    ::testing::Values(KindCase{1, {1, 2, 12, 13, 14, 15}}, KindCase{2, {1, 2, 12, 13, 14, 15, 16}},
                      KindCase{3, {1, 2, 11, 12, 13, 14, 15, 16}}, KindCase{12, {1, 2, 11, 12, 13, 14, 15, 16}},
                      KindCase{13, {1, 2, 11, 12, 13, 14, 15, 16}}, KindCase{4, {1, 2, 12, 13, 14, 15, 16, 17}},
                      KindCase{5, {1, 2, 11, 12, 13, 14, 15, 16, 17, 18}},
                      KindCase{6, {1, 2, 11, 12, 13, 14, 15, 16, 17, 18}},
                      KindCase{14, {1, 2, 11, 12, 13, 14, 15, 16, 17, 18}},
                      KindCase{15, {1, 2, 11, 12, 13, 14, 15, 16, 17, 18}},
                      KindCase{7, {1, 2, 11, 12, 13, 15, 16, 17, 18}},
                      KindCase{8, {1, 2, 12, 13, 14, 15, 16, 17, 19, 20}},
                      KindCase{18, {1, 2, 12, 13, 14, 15, 16, 17, 19, 20}},
                      KindCase{19, {1, 2, 12, 13, 14, 15, 16, 17, 19, 20}},
                      KindCase{9, {1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
                      KindCase{10, {1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
                      KindCase{16, {1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
                      KindCase{17, {1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
                      KindCase{11, {1, 2, 11, 12, 13, 15, 16, 17, 18, 19, 20}}, KindCase{20, {1, 2, 21, 100}},
                      KindCase{21, {1, 2, 100}}),
    [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

struct SentenceCase {
    const char* name;
    // A function rather than a finished message: the table is built before a test's SetUp has set
    // the nick, whereas the call in the test body comes after it.
    std::function<std::unique_ptr<TLogMsg>()> make;
    const char* text;
    const char* coded;
    const char* parsedText = nullptr;  //!< the text read back, when it differs
};

class LogMsgSentences : public LogMsgTest, public ::testing::WithParamInterface<SentenceCase> {};

// Checks both directions from one row: the built message gives the sentence and the code, then the
// expected code, less its leading colon, is parsed and must give the sentence again.
TEST_P(LogMsgSentences, ReadAsTheRecordSays) {
    auto msg = GetParam().make();
    EXPECT_EQ(msg->Text(), GetParam().text);
    EXPECT_EQ(":" + std::to_string(msg->Kind()) + msg->Coded(), GetParam().coded);
    auto back = ParseLogLine(std::string(GetParam().coded).substr(1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Text(), GetParam().parsedText ? GetParam().parsedText : GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Records, LogMsgSentences,
    ::testing::Values(
        SentenceCase{"DeclineHasNoAccount",
                     [] {
                         // The serial number is the sixth argument of Set but stands before the
                         // direction in the code: "77" ends up right after the user.
                         auto m = std::make_unique<TDclnDirOrdLogMsg>();
                         m->Set(1, "KZTK", "5", "100.25", "BETA", "77", "trader2");
                         return m;
                     },
                     "User N declines DirOrder (sn: 77 - sell KZTK, 5, 100.25 with BETA, trader2)",
                     ":7:N:77:1:KZTK:5:100.25:BETA:trader2"},
        SentenceCase{"RepoOrderWithCloseDate",
                     [] {
                         // The sentence shows the close date with its full year, 05/02/2026, while
                         // the code keeps two digits of it, 050226.
                         auto m = std::make_unique<TCrtRepOrdLogMsg>();
                         m->Set(0, "BOND", "3", "ACC", "99", "ALFA", TDate1(MakeDate1(5, 2, 2026)), "101");
                         return m;
                     },
                     "User N creates RepoOrder (buy BOND, 'ACC', 3, 99 with ALFA till 05/02/2026, 101)",
                     ":8:N:0:BOND:ACC:3:99:ALFA:050226:101"},
        SentenceCase{"EmptyCloseDateComesBackAsTheYear2000",
                     [] {
                         // An empty date is coded as 000000. Two digits cannot tell year 0 from
                         // year 2000, and reading adds the century, so the sentence read back says
                         // 00/00/2000 where the original says 00/00/0000.
                         auto m = std::make_unique<TExecRepInfoLogMsg>();
                         m->Set(0, "B", "1", "A", "2", "F", TDate1(), "3");
                         return m;
                     },
                     "User N executes RepoTrust (buy B, 'A', 1, 2 with F till 00/00/0000, 3)",
                     ":18:N:0:B:A:1:2:F:000000:3",
                     "User N executes RepoTrust (buy B, 'A', 1, 2 with F till 00/00/2000, 3)"},
        SentenceCase{"SystemMessageKeepsItsColons",
                     [] {
                         // The message text is the last field and is taken whole to the end of the
                         // line, so its colons are written as they are and need no escape.
                         auto m = std::make_unique<TSysLogMsg>();
                         m->Set("Msg from the server (10:15:00): hello");
                         return m;
                     },
                     "User  receives system msg (Msg from the server (10:15:00): hello)",
                     ":21::Msg from the server (10:15:00): hello"},
        SentenceCase{"ColonsAndPercentsInTokensAreEscaped",
                     [] {
                         // Tokens are split at colons, so a colon inside one is written as %3A.
                         // The percent sign needs its own escape, %25, or a token that really
                         // holds "%3A" would be read back as a colon. The sentence shows the plain
                         // values.
                         auto m = std::make_unique<TCrtLimOrdLogMsg>();
                         m->Set(0, "A:B", "1", "acc:1%", "5");
                         return m;
                     },
                     "User N creates LimOrder (buy A:B, 'acc:1%', 1, 5)", ":2:N:0:A%3AB:acc%3A1%25:1:5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero is the one value that reads as a buy, so -3 has to give "sell" just as 1 does.
TEST(LogMsgParse, AnyNonZeroDirectionIsASell) {
    auto back = ParseLogLine("1:N:-3:I:A:1");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Text(), "User N creates TrdOrder (sell I, 'A', 1)");
}

// 0 and 22 lie just outside the family of 1 to 21. The others have no number to read, or one too
// large for a 32-bit integer; they must give null rather than wrap round to some valid kind.
TEST(LogMsgParse, KindsOutsideTheFamilyGiveNoRecord) {
    for (const char* line : {"0:N", "22:N", "x:N", "", ":N", "99999999999:N"})
        EXPECT_EQ(ParseLogLine(line), nullptr) << line;
}

// Leading zeros change nothing, however many there are, so the length of the token alone must not
// decide that a number is too large. "0022" would be 18, a valid kind, if it were read as octal;
// null shows that it is read as 22.
TEST(LogMsgParse, TheKindIsReadAsADecimalNumber) {
    for (const char* line : {"0001:N:0:I:A:1", "01:N:0:I:A:1", "000000000001:N:0:I:A:1"}) {
        auto back = ParseLogLine(line);
        ASSERT_NE(back, nullptr) << line;
        EXPECT_EQ(back->Kind(), 1) << line;
        EXPECT_EQ(back->Text(), "User N creates TrdOrder (buy I, 'A', 1)") << line;
    }
    EXPECT_EQ(ParseLogLine("0000:N"), nullptr);
    EXPECT_EQ(ParseLogLine("0022:N"), nullptr);
}

// The limits count characters, whatever number of bytes each one takes.
TEST(LogMsgParse, TextsAreCutTo1023Characters) {
    // Counts the bytes that do not continue a UTF-8 sequence, that is, those whose top bits are
    // not 10. Each character has just one such byte.
    const auto characters = [](const std::string& text) {
        return std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    // Letters of one, two and three bytes, so that a limit counted in bytes would fail on the last
    // two.
    for (const std::string letter : {"x", "ж", "€"}) {
        std::string longText;
        for (int i = 0; i < 3000; ++i) longText += letter;
        TSysLogMsg msg;
        msg.Set(longText);
        EXPECT_EQ(characters(msg.AllText.Value()), long(LogTextLimit)) << letter;
        // The cut falls between characters, never inside one: with 1023 characters of "€" the
        // value is exactly 3069 bytes long.
        EXPECT_EQ(msg.AllText.Value().size(), LogTextLimit * letter.size()) << letter;
        // The sentence adds words around a text already at the limit, so it is cut once more as a
        // whole. The coded form likewise counts its colons within the limit.
        EXPECT_EQ(characters(msg.Text()), long(LogTextLimit)) << letter;
        EXPECT_EQ(characters(msg.Coded()), long(LogTextLimit)) << letter;
        std::string_view cursor = longText;
        EXPECT_EQ(NextLogToken(cursor), longText.substr(0, LogTextLimit * letter.size())) << letter;
        TSysLogMsg back;
        // The leading colon ends an empty user field; what follows it is the message text.
        back.Parse(":" + longText);
        EXPECT_EQ(back.AllText.Value(), msg.AllText.Value()) << letter;
    }
}

// The view is moved past each token and its colon. Two colons in a row give an empty token, not a
// skipped one, and the last token leaves the view empty.
TEST(NextLogTokenTest, ReadsUpToTheNextColon) {
    std::string_view cursor = "a:bc::d";
    EXPECT_EQ(NextLogToken(cursor), "a");
    EXPECT_EQ(NextLogToken(cursor), "bc");
    EXPECT_EQ(NextLogToken(cursor), "");
    EXPECT_EQ(NextLogToken(cursor), "d");
    EXPECT_TRUE(cursor.empty());
}

// The program's order host writes each trading action's record as its
// kind's message: the record's fields where that kind keeps them.
struct TradeRecordCase {
    int kind;
    const char* coded;
};

class TradeLogRecords : public LogMsgTest, public ::testing::WithParamInterface<TradeRecordCase> {};

// The same full record is used for all kinds, with a different value in each field, so a field
// that is misplaced, or kept by a kind that has no room for it, shows in the coded line. A
// sentence must reach the system log as well.
TEST_P(TradeLogRecords, BecomeTheMessagesOfTheirKinds) {
    TSessionOrderHost host({});
    TTradeLogRecord r;
    r.kind = GetParam().kind;
    r.direction = 1;
    r.instrument = "I";
    r.quantity = "Q";
    r.account = "A";
    r.price = "P";
    r.serNum = "S";
    r.firmWith = "F";
    r.userFrom = "U";
    r.closeDate = MakeDate1(5, 2, 2026);
    r.closePrice = "C";
    OrderHost().WriteTradeLog(r);
    EXPECT_EQ(protocol.records, std::vector<std::string>{GetParam().coded});
    EXPECT_EQ(sysLog.lines.size(), 1u);
}

// Kinds 8, 18 and 19 drop the serial number S and the user U, and the declines, 7 and 11, drop the
// account A. The close date and price appear in the repo kinds alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TradeLogRecords,
    ::testing::Values(
                      TradeRecordCase{tlRemoveLimOrder, ":3:N:S:1:I:A:Q:P"},
                      TradeRecordCase{tlRemoveDirOrder, ":5:N:S:1:I:A:Q:P:F:U"},
                      TradeRecordCase{tlDeclineDirOrder, ":7:N:S:1:I:Q:P:F:U"},
                      TradeRecordCase{tlCreateRepoOrder, ":8:N:1:I:A:Q:P:F:050226:C"},
                      TradeRecordCase{tlRemoveRepoOrder, ":9:N:S:1:I:A:Q:P:F:U:050226:C"},
                      TradeRecordCase{tlAcceptRepoOrder, ":10:N:S:1:I:A:Q:P:F:U:050226:C"},
                      TradeRecordCase{tlDeclineRepoOrder, ":11:N:S:1:I:Q:P:F:U:050226:C"},
                      TradeRecordCase{tlConfirmTrdDeal, ":12:N:S:1:I:A:Q:P"},
                      TradeRecordCase{tlRejectTrdDeal, ":13:N:S:1:I:A:Q:P"},
                      TradeRecordCase{tlConfirmDirDeal, ":14:N:S:1:I:A:Q:P:F:U"},
                      TradeRecordCase{tlRejectDirDeal, ":15:N:S:1:I:A:Q:P:F:U"},
                      TradeRecordCase{tlConfirmRepoDeal, ":16:N:S:1:I:A:Q:P:F:U:050226:C"},
                      TradeRecordCase{tlRejectRepoDeal, ":17:N:S:1:I:A:Q:P:F:U:050226:C"},
                      TradeRecordCase{tlExecuteRepoInfo, ":18:N:1:I:A:Q:P:F:050226:C"},
                      TradeRecordCase{tlDenyRepoInfo, ":19:N:1:I:A:Q:P:F:050226:C"}),
    [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

// 20 is a valid message kind, the error record, but not a trading one, so it is refused like 0 and
// 99. The check after the loop shows that nothing was recorded before the throw.
TEST_F(LogMsgTest, ATradingRecordOfNoKnownKindIsRefused) {
    TSessionOrderHost host({});
    for (const int kind : {0, 20, 99}) {
        TTradeLogRecord r;
        r.kind = kind;
        EXPECT_THROW(OrderHost().WriteTradeLog(r), Exception) << kind;
    }
    EXPECT_TRUE(protocol.records.empty());
}

}  // namespace
