// The trade library's binding: the failure texts of a missing library and of
// the first missing function, the checking wrappers, the bounded text reads
// and the exact nick field, against stand-ins and against the real library.
#include <cstring>

#include <gtest/gtest.h>

#include "shell/WorkDLL.h"
#include "tests/shell/TradeLibraryFixture.h"

namespace {

// Turns the constructor's outcome into text: the message of the error it throws, or "bound" when
// it throws nothing. A library that binds by mistake then fails the prefix comparison instead of
// passing unnoticed. An exception of another type is not caught here and fails the test on its
// own.
std::string BindingFailure(const std::string& library) {
    try {
        TWorkDLL binding(library);
    } catch (const WorkDLLError& e) {
        return e.Message();
    }
    return "bound";
}

}  // namespace

struct BindingCase {
    const char* library;
    const char* prefix;
};

class WorkDLLBinding : public ::testing::TestWithParam<BindingCase> {};

// The text is the prefix and the error number; the number is whatever the
// system left, so only its digits are checked.
TEST_P(WorkDLLBinding, StopsWithTheTextOfTheFirstFailure) {
    const std::string text = BindingFailure(GetParam().library);
    const std::string prefix = GetParam().prefix;
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    // Needed before the digit check: with nothing after the prefix, that search would start at the
    // end of the text, find no foreign character and pass.
    ASSERT_GT(text.size(), prefix.size()) << text;
    EXPECT_EQ(text.find_first_not_of("0123456789", prefix.size()), std::string::npos) << text;
}

// The prefixes are compared byte for byte up to the #, so the two spaces in the last one count.
INSTANTIATE_TEST_SUITE_P(
    Failures, WorkDLLBinding,
    ::testing::Values(BindingCase{"libzarq-missing-trade.so.1", "LoadLibrary #"},
                      BindingCase{ZARQ_TRADE_STUB_NO_SATISFY, "GetProcAddress _putSatisfyOrder #"},
                      BindingCase{ZARQ_TRADE_STUB_NO_INSTRFORLIST, "GetProcAddress _getInstrForList  #"}));

TEST(WorkDLLBinding, TheLoadersWordsStayBesideTheText) {
    try {
        TWorkDLL binding("libzarq-missing-trade.so.1");
        FAIL() << "bound a missing library";
    } catch (const WorkDLLError& e) {
        // The loader's own words are read apart from Message(), which has to end with the digits
        // of the error number.
        EXPECT_NE(e.LoaderText().find("libzarq-missing-trade.so.1"), std::string::npos) << e.LoaderText();
    }
}

TEST(WorkDLLBinding, AStandInWithEveryFunctionBindsAndHasNoAttachReport) {
    TWorkDLL binding(ZARQ_TRADE_STUB_FULL);
    EXPECT_EQ(binding.AttachError(), "");
}

// A plain function pointer is enough because the lambdas below capture nothing; one with a capture
// would not convert.
struct FullTableCase {
    const char* text;
    void (*call)(TWorkDLL&);
};

class WorkDLLFullTable : public ::testing::TestWithParam<FullTableCase> {};

// The stand-in answers 1 everywhere: a full table for the six checking wrappers.
TEST_P(WorkDLLFullTable, RaisesItsTextWithTheErrorNumber) {
    TWorkDLL binding(ZARQ_TRADE_STUB_FULL);
    try {
        GetParam().call(binding);
        FAIL() << "no exception";
    } catch (const WorkDLLError& e) {
        const std::string prefix = GetParam().text;
        // Compared only up to the #, as the number after it is not fixed.
        EXPECT_EQ(e.Message().compare(0, prefix.size(), prefix), 0) << e.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wrappers, WorkDLLFullTable,
    ::testing::Values(
        FullTableCase{"putOrderARM Unreaded orders limit reached #", [](TWorkDLL& b) { b.putOrderARM({}); }},
        FullTableCase{"putInstrument quots limit reached #", [](TWorkDLL& b) { b.putInstrument({}); }},
        FullTableCase{"putShortQuot error #", [](TWorkDLL& b) { b.putShortQuot({}, 0); }},
        FullTableCase{"putRepoInfoARM RepoInfos limit reached #", [](TWorkDLL& b) { b.putRepoInfoARM({}); }},
        FullTableCase{"putDealARM Deals limit reached #", [](TWorkDLL& b) { b.putDealARM({}); }},
        FullTableCase{"putTransitARM Transits limit reached #", [](TWorkDLL& b) { b.putTransitARM({}); }}));

// The 15 letters fill firm with no terminator, and next follows it directly, so a read past the
// field would bring X's into the result. The eighth byte copied into next is its terminating zero.
TEST(TradeText, AFullFieldIsReadToItsLengthAndNoFurther) {
    struct {
        char firm[15];
        char next[8];
    } record;
    std::memcpy(record.firm, "ABCDEFGHIJKLMNO", 15);
    std::memcpy(record.next, "XXXXXXX", 8);
    EXPECT_EQ(TradeText(record.firm), "ABCDEFGHIJKLMNO");
    // Five bytes of text and ten zeros: here the read has to stop at the first zero, not at the
    // field's length.
    char shortField[15] = "\xC0\xEB\xFC\xF4\xE0";  // "Альфа" in Windows-1251
    EXPECT_EQ(TradeText(shortField), "Альфа");
}

TEST(TradeNick, IsExactlyFifteenZeroPaddedWindows1251Bytes) {
    const TradeNick shortNick("trader");
    EXPECT_EQ(std::string(shortNick.bytes, 6), "trader");
    for (int i = 6; i < TRADE_KEY_TEXT; ++i) EXPECT_EQ(shortNick.bytes[i], 0) << i;
    // 19 letters, one byte each in Windows-1251, so the cut at 15 keeps the first 12 and "Дли".
    const TradeNick longNick("ПользовательДлинный");
    EXPECT_EQ(TradeText(longNick.bytes), "ПользовательДли");
}

TEST_F(TradeLibraryFixture, TheRealLibraryBindsAndKeepsTheNickAndTheClock) {
    EXPECT_EQ(dll().AttachError(), "");
    EXPECT_EQ(dll().Functions().getDllVersion(), TRADE_DLL_VERSION);
    dll().putUserNick("trader");
    dll().putTime(0x0A1B2C);
    dll().putDate(0x07EA0105);
    dll().putLoadStatus(2);
    dll().putClientVersion(731);
    char nick[32] = {};
    // Read back through the library's raw functions, so the values must have reached the library
    // itself.
    dll().Functions().getUserNick(nick, sizeof nick);
    EXPECT_STREQ(nick, "trader");
    EXPECT_EQ(dll().Functions().getTime(), 0x0A1B2C);
    EXPECT_EQ(dll().Functions().getDate(), 0x07EA0105);
    EXPECT_EQ(dll().Functions().getLoadStatus(), 2);
    EXPECT_EQ(dll().Functions().getClientVersion(), 731);
    DealRecord deal{};
    deal.dealNo = 7;
    deal.rowId = 7;
    EXPECT_EQ(dll().putDealARM(deal), 0);
}
