/*
 * Pins down how TIniFile reads, changes and rewrites an INI file, by laying down exact bytes,
 * running calls on an object and comparing both its answers and the bytes left on disk. The
 * fixture gives each test its own temporary folder, and a second TIniFile on the same path plays
 * the part of a restart, since it knows just what reached the disk. Parameterised cases cover
 * paths whose content cannot be taken as settings. Two free functions, for integers and for name
 * matching, are tested without a file.
 */
#include "shell/IniFile.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/Str.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "tests/support/TestEnv.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Joined with no separator, so dir.path() has to end in one.
    std::string Path() const { return dir.path() + "test.ini"; }
    // Returns void because ASSERT_TRUE leaves its function with a plain return.
    void Put(const std::string& bytes) const { ASSERT_TRUE(WriteFileAtomically(Path(), bytes)); }
    // Goes round TIniFile to the raw bytes, so a change held in memory can be told from one
    // already written.
    std::string OnDisk() const {
        std::string bytes;
        ReadWholeFile(Path(), bytes);
        return bytes;
    }
    testenv::TempDir dir;
};

// Mixes CRLF and LF endings, gives Host twice under one header, and comes back to the first
// section in another letter case after a different section. Tests count on these oddities, so an
// edit here shifts the expected lists and values below.
const char* const kSample =
    "; written by hand\r\n"
    "[ System ]\r\n"
    "  Host = exchange.example \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Equation=a=b=c\r\n"
    "Empty=\r\n"
    "Host=second host is never read\r\n"
    "stray text without equals\r\n"
    "\r\n"
    "[trader7_Tabs]\n"
    "Forex=1\n"
    "Equities=0\n"
    "[system]\n"
    "Late=yes\n";

// The default "<def>" occurs nowhere in the sample, which keeps a missing key apart from one that
// is present but empty: Missing gives "<def>", Empty gives "". Quotes come off only as a pair, so
// Half keeps its lone one, and a line splits at its first equals sign, so Equation yields "a=b=c".
TEST_F(IniFileTest, ReadsValuesByTrimmedCaseInsensitiveNames) {
    Put(kSample);
    TIniFile ini(Path());
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"System", "Host", "exchange.example"},
        {"SYSTEM", "host", "exchange.example"},
        {" system ", " HOST ", "exchange.example"},
        {"System", "Quoted", "  spaced  "},
        {"System", "Single", "x"},
        {"System", "Half", "\"open"},
        {"System", "Equation", "a=b=c"},
        {"System", "Empty", ""},
        {"System", "Late", "yes"},  // a repeated header continues its section
        {"System", "Missing", "<def>"},
        {"Nowhere", "Host", "<def>"},
        {"TRADER7_tabs", "forex", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, EnumeratesSectionsAndKeysInFileOrder) {
    Put(kSample);
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"System", "trader7_Tabs"}));
    // Host is listed once despite its two lines, the stray line gives no key, and Late comes last
    // because its header is met again further down.
    EXPECT_EQ(ini.ReadSection("system"),
              (std::vector<std::string>{"Host", "Quoted", "Single", "Half", "Equation", "Empty", "Late"}));
    EXPECT_EQ(ini.ReadSection("trader7_Tabs"), (std::vector<std::string>{"Forex", "Equities"}));
    EXPECT_TRUE(ini.ReadSection("Nowhere").empty());
}

// Decimal text must fit a signed 32-bit number, while hex may fill all 32 bits and is taken as a
// bit pattern: $FFFFFFFF gives -1, yet 2147483648 is refused. A ninth significant hex digit, as in
// $100000000, is refused too.
TEST(IniIntegerTest, FollowsTheIntegerRule) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"+3", true, 3},
        {" 5 ", true, 5},
        {"007", true, 7},
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"0X10", true, 16},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"$100000000", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"12a", false, 0},
        {"1.5", false, 0},
        {"1 2", false, 0},
        {"true", false, 0},
        {"$G1", false, 0},
    };
    for (const auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(ParseIniInteger(c.text, v), c.ok) << c.text;
        // The value left behind by a failed parse is not part of the rule, so it goes unchecked.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(IniFileTest, IntegersAndBooleansFallBackToTheDefault) {
    Put("[S]\nN=12\nHex=$A\nText=abc\nB1=1\nB0=0\nB5=5\nBTrue=true\nQ=\"8\"\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("S", "N", -1), 12);
    EXPECT_EQ(ini.ReadInteger("S", "Hex", -1), 10);
    EXPECT_EQ(ini.ReadInteger("S", "Text", -1), -1);
    EXPECT_EQ(ini.ReadInteger("S", "None", -1), -1);
    EXPECT_EQ(ini.ReadInteger("S", "Q", -1), 8);
    EXPECT_TRUE(ini.ReadBool("S", "B1", false));
    EXPECT_FALSE(ini.ReadBool("S", "B0", true));
    EXPECT_TRUE(ini.ReadBool("S", "B5", false));
    // BTrue is asked for with both defaults, since one answer alone could not show that the text
    // "true" is ignored and the default returned.
    EXPECT_FALSE(ini.ReadBool("S", "BTrue", false));
    EXPECT_TRUE(ini.ReadBool("S", "BTrue", true));
    EXPECT_TRUE(ini.ReadBool("S", "None", true));
}

TEST_F(IniFileTest, WritesThroughToDiskAndReadsBackAfterRestart) {
    {
        TIniFile ini(Path());  // no file yet
        EXPECT_TRUE(ini.ReadSections().empty());
        EXPECT_TRUE(ini.WriteString("System", "Host", "h.example"));
        EXPECT_TRUE(ini.WriteInteger("System", "Port", -15));
        EXPECT_TRUE(ini.WriteBool("user", "On", true));
        EXPECT_TRUE(ini.WriteBool("user", "Off", false));
        EXPECT_TRUE(ini.WriteString("SYSTEM", "HOST", "other"));  // same key, spelling kept
    }
    // Host keeps its place before Port though it was written again last, and a blank line parts
    // the sections.
    EXPECT_EQ(OnDisk(), "[System]\nHost=other\nPort=-15\n\n[user]\nOn=1\nOff=0\n");
    TIniFile again(Path());
    EXPECT_EQ(again.ReadString("System", "Host", ""), "other");
    EXPECT_EQ(again.ReadInteger("System", "Port", 0), -15);
    EXPECT_TRUE(again.ReadBool("user", "On", false));
    EXPECT_FALSE(again.ReadBool("user", "Off", true));
}

TEST_F(IniFileTest, KeepsCommentsAndStrayLinesWhenRewriting) {
    Put(kSample);
    TIniFile ini(Path());
    ini.WriteString("System", "Host", "new");
    const std::string disk = OnDisk();
    // The sample ends this line with CRLF, so finding the text directly before LF also shows that
    // line endings are rewritten.
    EXPECT_NE(disk.find("; written by hand\n"), std::string::npos);
    EXPECT_NE(disk.find("stray text without equals\n"), std::string::npos);
    EXPECT_EQ(disk.find("second host"), std::string::npos);  // the unreadable repeat is gone
    EXPECT_EQ(TIniFile(Path()).ReadString("System", "Late", ""), "yes");
}

TEST_F(IniFileTest, EraseDeleteAndExistence) {
    Put("[A]\nk=1\nEmptyValue=\n[B]\nonly=1\n[C]\n");
    TIniFile ini(Path());
    EXPECT_TRUE(ini.SectionExists("a"));
    EXPECT_FALSE(ini.SectionExists("C"));  // a bare header holds nothing
    EXPECT_FALSE(ini.SectionExists("D"));
    EXPECT_TRUE(ini.ValueExists("A", "EMPTYVALUE"));
    EXPECT_FALSE(ini.ValueExists("A", "none"));

    ini.DeleteKey("b", "ONLY");
    // Removing the last key leaves B as a bare header at most, which counts as no section.
    EXPECT_FALSE(ini.SectionExists("B"));
    ini.EraseSection("a");
    EXPECT_FALSE(ini.ValueExists("A", "k"));
    ini.DeleteKey("Nowhere", "k");
    ini.EraseSection("Nowhere");

    TIniFile again(Path());
    EXPECT_FALSE(again.SectionExists("A"));
    EXPECT_FALSE(again.ValueExists("B", "only"));
}

TEST_F(IniFileTest, ReadsAWindows1251File) {
    const std::string utf8 = "[Пользователь_Tabs]\r\nАкции=0\r\nОблигации=1\r\nИмя=Иван Петров\r\n";
    bool lossless = false;
    Put(FromUtf8(CodePage::Win1251, utf8, &lossless));
    // Stops here if a letter has no Windows-1251 form, as the reads below would then fail because
    // of the sample and not the reader.
    ASSERT_TRUE(lossless);
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("пользователь_tabs", "имя", ""), "Иван Петров");
    EXPECT_EQ(ini.ReadInteger("ПОЛЬЗОВАТЕЛЬ_TABS", "ОБЛИГАЦИИ", -1), 1);
    EXPECT_EQ(ini.ReadSection("Пользователь_Tabs"), (std::vector<std::string>{"Акции", "Облигации", "Имя"}));
    // Written back, the file is UTF-8.
    ini.WriteString("Пользователь_Tabs", "Имя", "Пётр");
    EXPECT_TRUE(IsValidUtf8(OnDisk()));
    EXPECT_EQ(TIniFile(Path()).ReadString("Пользователь_Tabs", "ИМЯ", ""), "Пётр");
}

TEST_F(IniFileTest, UtfEightWithByteOrderMarkIsReadAsIs) {
    // The mark stands before the bracket, so the section is found only if those three bytes are
    // not taken as part of the header line.
    Put("\xEF\xBB\xBF[Ёлка]\nключ=значение\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("ёЛКА", "КЛЮЧ", ""), "значение");
}

// Each refused name or value would read back as something else. Key "a=b" with value 1 would
// become the line "a=b=1", which reads as key a holding "b=1".
TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheFile) {
    Put("[S]\nk=1\n");
    TIniFile ini(Path());
    EXPECT_FALSE(ini.WriteString("S", "a=b", "1"));
    EXPECT_FALSE(ini.WriteString("S", "line\nbreak", "1"));
    EXPECT_FALSE(ini.WriteString("S", "[fake]", "1"));
    EXPECT_FALSE(ini.WriteString("S", ";comment", "1"));
    EXPECT_FALSE(ini.WriteString("S", "  ", "1"));
    EXPECT_FALSE(ini.WriteString("S", "k", "two\r\nlines"));
    EXPECT_FALSE(ini.WriteString("a]b", "k", "1"));
    EXPECT_FALSE(ini.WriteString("", "k", "1"));
    EXPECT_EQ(OnDisk(), "[S]\nk=1\n");
    EXPECT_EQ(ini.ReadSection("S"), std::vector<std::string>{"k"});
}

TEST_F(IniFileTest, BatchWritesOnceWhenTheOutermostEnds) {
    Put("[S]\nk=1\n");
    TIniFile ini(Path());
    {
        TIniFile::Batch outer(ini);
        ini.WriteInteger("S", "k", 2);
        {
            TIniFile::Batch inner(ini);
            ini.WriteInteger("S", "j", 3);
        }
        // The inner batch has ended by now, but the outer one still holds the write back; reads
        // already see the new values.
        EXPECT_EQ(OnDisk(), "[S]\nk=1\n");
        EXPECT_EQ(ini.ReadInteger("S", "j", 0), 3);
    }
    EXPECT_EQ(OnDisk(), "[S]\nk=2\nj=3\n");
}

TEST_F(IniFileTest, UnwritableFileKeepsChangesInMemory) {
    TIniFile ini(dir.path() + "missing-folder/test.ini");
    ini.WriteString("S", "k", "v");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
    EXPECT_FALSE(ini.UpdateFile());
}

TEST_F(IniFileTest, ReloadDropsUnwrittenChanges) {
    Put("[S]\nk=1\n");
    TIniFile ini(Path());
    {
        TIniFile::Batch batch(ini);
        ini.WriteString("S", "k", "2");
        // Reload must also clear the pending write, or the end of the batch would put k=2 on disk.
        ini.Reload();
    }
    EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
    EXPECT_EQ(OnDisk(), "[S]\nk=1\n");
}

// A file that is there but holds no settings one can read: nothing of it
// is taken, it is never written over, and ReadError says why. A line at the
// limit is still read.
struct Unreadable {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* why;  // the start of the reason
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Unreadable.
void PrintTo(const Unreadable& c, std::ostream* os) { *os << c.what; }

// WithParamInterface is used because IniFileTest already derives from Test; TestWithParam would
// bring in a second Test base.
class UnreadableIniTest : public IniFileTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableIniTest, GivesNothingAndIsNeverWrittenOver) {
    // The expected reasons are Russian text, so the language is set before the file is read.
    LangRus = 1;
    GetParam().make(Path());
    std::string before;
    // Kept and compared later instead of asserted, because one case puts a folder at the path.
    const bool file = ReadWholeFile(Path(), before);
    TIniFile ini(Path());
    // rfind from position 0 is a prefix test, which leaves the rest of the message free to vary.
    EXPECT_EQ(ini.ReadError().rfind(GetParam().why, 0), 0u) << ini.ReadError();
    EXPECT_TRUE(ini.ReadSections().empty());
    // Success here means accepted in memory; the refusal to touch the file shows in UpdateFile.
    EXPECT_TRUE(ini.WriteString("S", "k", "v"));
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v") << "kept in memory";
    EXPECT_FALSE(ini.UpdateFile());
    std::string after;
    EXPECT_EQ(ReadWholeFile(Path(), after), file);
    EXPECT_EQ(after, before);
}

// With "k=" in front, the line comes to two characters over the limit.
const std::string kLongValue(TIniFile::MaxLineLength, 'x');

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableIniTest,
    ::testing::Values(
        Unreadable{"a folder", [](const std::string& p) { ASSERT_TRUE(MakeDir(p)); }, "на его месте не файл"},
        Unreadable{"UTF-16 with its mark",
                   [](const std::string& p) {
                       // The length is passed because the text holds zero bytes, and the last
                       // literal is split off so that "\0" and "1" do not merge into one octal
                       // escape.
                       ASSERT_TRUE(WriteFileAtomically(p, std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0" "1\0", 16)));
                   },
                   "это не текст"},
        Unreadable{"UTF-16 without a mark",
                   [](const std::string& p) { ASSERT_TRUE(WriteFileAtomically(p, std::string("[\0S\0]\0", 6))); },
                   "это не текст"},
        Unreadable{"a line beyond the limit",
                   [](const std::string& p) { ASSERT_TRUE(WriteFileAtomically(p, "[S]\nk=" + kLongValue + "\nj=1\n")); },
                   "строка 2 длиннее"},
        Unreadable{"a line of 20 MB",
                   [](const std::string& p) {
                       // Its single line is too long as well, yet the reason expected is the
                       // file's size, so that check has to come first.
                       ASSERT_TRUE(WriteFileAtomically(p, "[S]\nk=" + std::string(20 << 20, 'x') + "\n"));
                   },
                   "файл больше"}));

TEST_F(IniFileTest, ALineAtTheLimitIsRead) {
    // Two less than the limit leaves room for "k=", making the line exactly as long as allowed.
    // The final line has no line ending and must still be read.
    const std::string value(TIniFile::MaxLineLength - 2, 'x');
    Put("[S]\nk=" + value + "\nj=1");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadError(), "");
    EXPECT_EQ(ini.ReadString("S", "k", ""), value);
    EXPECT_EQ(ini.ReadInteger("S", "j", 0), 1);
}

TEST(IniNamesTest, MatchAsTheFileDoes) {
    EXPECT_TRUE(IniNamesEqual(" Tabs ", "TABS"));
    EXPECT_TRUE(IniNamesEqual("Облигации", "облигации"));
    EXPECT_TRUE(IniNamesEqual("Ёж", "ёЖ"));
    EXPECT_FALSE(IniNamesEqual("Tabs", "Tab"));
    // Neither byte is valid UTF-8; they must stay different and not be folded into one common
    // replacement.
    EXPECT_FALSE(IniNamesEqual("\xFF", "\xFE"));
}

}  // namespace
