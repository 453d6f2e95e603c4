// The positions file's reader: entries and the messages of refused ones in
// file order, the strict number syntax with every decimal kept, texts in any of
// the encodings a file may come in, and files that cannot be read at all.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "documents/model/PositionsFile.h"

namespace {

using positions::Parse;
using positions::TEntry;
using positions::TFileState;
using positions::TStep;
using positions::ValueOf;

// The step for an accepted entry: its message stays empty. The text is the value as the file
// writes it, and value is the number read from it.
TStep Entry(const char* code, const char* name, const char* text, double value) {
    return {TEntry{code, name, text, value}, {}};
}
// The step for something refused: a message and no entry beside it.
TStep Message(const std::string& text) { return {std::nullopt, text}; }

// The name and value go in unescaped, which lets the tests pass CDATA sections, entities and bytes
// of another encoding.
std::string Instrument(const std::string& name, const std::string& value) {
    return "<Instrument><Name>" + name + "</Name><InPosition>" + value + "</InPosition></Instrument>";
}

struct ValueCase {
    std::string text;
    std::optional<double> value;
};

// gtest finds this by the argument's type and uses it to print a case; the cut to 24 characters
// keeps the 400-digit one short.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << '"' << c.text.substr(0, 24) << '"'; }

class Values : public ::testing::TestWithParam<ValueCase> {};

// The optionals are compared exactly: a refused text (nullopt) differs from an accepted 0, and no
// tolerance hides a lost decimal.
TEST_P(Values, AreTakenOnlyWhenPlainlyANumber) { EXPECT_EQ(ValueOf(GetParam().text), GetParam().value); }

// A minus sign after the start ends the number without refusing it: 12-3 gives 12, 5- gives 5, and
// --5 gives 0 because no digit came before the second minus. A lone minus or point also counts as
// 0. A blank, an exponent, a second point or an empty text is refused, and so are 400 nines, which
// lie beyond the range of a double.
INSTANTIATE_TEST_SUITE_P(
    Texts, Values,
    ::testing::Values(ValueCase{"1000.50", 1000.5}, ValueCase{"-12", -12.0}, ValueCase{"0", 0.0},
                      ValueCase{".5", 0.5}, ValueCase{"5.", 5.0}, ValueCase{"1.005", 1.005}, ValueCase{"-0", 0.0},
                      ValueCase{"1000000.123456", 1000000.123456}, ValueCase{"-0.000001", -0.000001},
                      ValueCase{"12-3", 12.0}, ValueCase{"-", 0.0}, ValueCase{"--5", 0.0}, ValueCase{"5-", 5.0},
                      ValueCase{"1 000", std::nullopt}, ValueCase{"", std::nullopt}, ValueCase{"1.2.3", std::nullopt},
                      ValueCase{"1e5", std::nullopt}, ValueCase{" 5", std::nullopt}, ValueCase{".", 0.0},
                      ValueCase{"10000000000000", 1e13}, ValueCase{"9999999999999.99", 9999999999999.99},
                      ValueCase{std::string(400, '9'), std::nullopt}));

TEST(PositionsFile, EntriesAndRefusalsComeInFileOrder) {
    const std::string file = "<?xml version=\"1.0\"?><Root>"
                             "<Account><Code>ACC1</Code>" + Instrument("KZT", "1000.50") +
                             "<Instrument><Name>MOF5Y</Name></Instrument>" + Instrument("MOF5Y", "1 000") +
                             Instrument("MOF5Y", "-3") + "</Account>"
                             "<Account><Instrument><Name>KZT</Name><InPosition>1</InPosition></Instrument></Account>"
                             "<Other/><Account><Code>ACC2</Code>" + Instrument("KZT_ISMT", "7") + "</Account></Root>";
    const positions::TParsed p = Parse(file);
    ASSERT_EQ(p.state, TFileState::Read);
    // A refused instrument costs one message and the reading goes on with the next, so ACC1 yields
    // two entries around two messages. The account without a Code gives a single message and no
    // entry for its KZT instrument, and the Other element leaves no step at all.
    EXPECT_EQ(p.steps, (std::vector<TStep>{
                           Entry("ACC1", "KZT", "1000.50", 1000.5),
                           Message("По торговому счету ACC1 неверное описание инструмента MOF5Y"),
                           Message("По торговому счету ACC1 у инструмента MOF5Y неверное значение входящей 1 000"),
                           Entry("ACC1", "MOF5Y", "-3", -3),
                           Message("Неверное описание счета"),
                           Entry("ACC2", "KZT_ISMT", "7", 7),
                       }));
}

TEST(PositionsFile, TextsAreTakenExactlyAndComeOutAsUtf8InEveryEncoding) {
    // All of it is ASCII, which the UTF-16 copy below relies on. The blanks around A1 must
    // survive, the CDATA wrapper must go, and the escaped ampersand must come out as a plain one.
    const std::string body = "<Root><Account><Code> A1 </Code>" + Instrument("<![CDATA[KZT]]>", "5") +
                             Instrument("&amp;x", "1") + "</Account></Root>";
    const std::vector<TStep> expected{Entry(" A1 ", "KZT", "5", 5), Entry(" A1 ", "&x", "1", 1)};
    EXPECT_EQ(Parse(body).steps, expected);
    // The UTF-8 byte order mark must not count as text before the root.
    EXPECT_EQ(Parse("\xEF\xBB\xBF" + body).steps, expected);
    std::string utf16 = "\xFF\xFE";
    // Little-endian UTF-16, as the mark FF FE announces: each ASCII character becomes its byte and
    // a zero, so A is 41 00.
    for (char c : body) utf16 += std::string{c, '\0'};
    EXPECT_EQ(Parse(utf16).steps, expected);
    // Windows-1251 bytes, declared or not: "СЧЕТ" and "АКЦИЯ".
    const std::string cp1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Root><Account><Code>\xD1\xD7\xC5\xD2</Code>" +
                               Instrument("\xC0\xCA\xD6\xC8\xDF", "10") + "</Account></Root>";
    EXPECT_EQ(Parse(cp1251).steps, (std::vector<TStep>{Entry("СЧЕТ", "АКЦИЯ", "10", 10)}));
}

TEST(PositionsFile, FilesThatCannotBeReadSayWhy) {
    EXPECT_EQ(Parse("<Root><Account><Code>A</Code><Instr").state, TFileState::NotLoadable);
    EXPECT_EQ(Parse("not xml at all").state, TFileState::NotLoadable);
    // This is well-formed XML, but element names are case-sensitive: root is not Root.
    EXPECT_EQ(Parse("<root><Account><Code>A</Code></Account></root>").state, TFileState::NoRoot);
    EXPECT_EQ(Parse(std::string(positions::MaxFileBytes + 1, ' ')).state, TFileState::NotLoadable);
    // A root without accounts yields no steps, neither entries nor messages.
    EXPECT_TRUE(Parse("<Root/>").steps.empty());
    EXPECT_EQ(positions::FileMessage(TFileState::NotLoadable, "/tmp/p.xml"), "Не удалось загрузить файл /tmp/p.xml");
    // This message leaves the path out, unlike the one above.
    EXPECT_EQ(positions::FileMessage(TFileState::NoRoot, "p.xml"), "Неверный формат файла");
    // An entity the file declares stays as it is written.
    const auto p = Parse("<!DOCTYPE Root [<!ENTITY b \"BIG\">]><Root><Account><Code>&b;</Code>" + Instrument("KZT", "1") +
                         "</Account></Root>");
    // Ends the test if the count is wrong, since the next line indexes the first step.
    ASSERT_EQ(p.steps.size(), 1u);
    EXPECT_NE(p.steps[0].entry->code, "BIG");
}

}  // namespace
