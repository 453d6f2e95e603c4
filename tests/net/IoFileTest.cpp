/*
 * Checks the file helpers and the file images built on them against real files in a temporary
 * folder. The disk tests look at the result from outside, through hard links, modes and folder
 * listings, and compare the exact exception texts. The image tests fill an image from memory, from
 * disk or from a received letter, then check its lines, its header and where it may be saved. A
 * name that came from the server has to be reduced to a bare name before it can reach the disk,
 * and the last part covers that rule and its length limits.
 */
#include "net/IoFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <functional>
#include <string>

#include "core/Exceptions.h"
#include "core/Packet.h"
#include "net/Letter.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "tests/support/ReceivedLetter.h"
#include "tests/support/TestEnv.h"

namespace {

// A failed read is reported with the path, but the test goes on with whatever bytes were read.
std::string Slurp(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

// The ASSERT returns from Put only. A test whose file could not be written still runs on, so look
// at the first failure reported.
void Put(const std::string& path, const std::string& bytes) { ASSERT_TRUE(WriteFileAtomically(path, bytes)); }

// Only the permission bits are kept, without the file type. The zeroed struct makes the result 0
// when stat fails.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

std::string Vector(const char* name) { return testenv::DataPath() + "vectors/security/" + name; }

// ---- path utilities

struct PathCase {
    const char* what;
    // The call is stored rather than its result, so the helper runs inside the test and not while
    // the list of cases is being built.
    std::function<std::string()> call;
    const char* expected;
};
// gtest finds this overload through the argument's namespace and prints the label; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.what; }

class PathPartsTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathPartsTest, GivesThePart) { EXPECT_EQ(GetParam().call(), GetParam().expected); }

// Parts are counted from the end, so 1 is the file name and 2 the folder holding it; a number
// beyond the path gives the path back whole. The folder and the text before the last delimiter
// keep that delimiter, and both are empty when there is none.
INSTANTIATE_TEST_SUITE_P(
    Utilities, PathPartsTest,
    testing::Values(PathCase{"ext of report", [] { return getFileExt("report"); }, ""},
                    PathCase{"ext of a.b.pdf", [] { return getFileExt("a.b.pdf"); }, "pdf"},
                    PathCase{"part 1", [] { return getPathPart("/x/y/z.txt", 1); }, "z.txt"},
                    PathCase{"part 2", [] { return getPathPart("/x/y/z.txt", 2); }, "y"},
                    PathCase{"part of a bare name", [] { return getPathPart("z.txt", 1); }, "z.txt"},
                    PathCase{"part beyond the path", [] { return getPathPart("x/z.txt", 3); }, "x/z.txt"},
                    PathCase{"folder", [] { return getFolderOfPath("/x/y/z.txt"); }, "/x/y/"},
                    PathCase{"folder of a bare name", [] { return getFolderOfPath("z.txt"); }, ""},
                    PathCase{"after last", [] { return afterLastDelimiter("a/b\\c", "/\\"); }, "c"},
                    PathCase{"after none", [] { return afterLastDelimiter("abc", "/"); }, "abc"},
                    PathCase{"before last", [] { return beforeLastDelimiter("a/b/c", "/"); }, "a/b/"},
                    PathCase{"before none", [] { return beforeLastDelimiter("abc", "/"); }, ""}));

// ---- files on disk

class FilesTest : public testing::Test {
protected:
    testenv::TempDir dir_{"iofile"};
    // The name is appended directly, which relies on the folder's path ending in a slash.
    std::string Path(const char* name) const { return dir_.path() + name; }
};

TEST_F(FilesTest, AbsolutelyRemoveOverwritesEveryByteBeforeDeleting) {
    // A second link to the file shows what the wipe left in its blocks.
    for (const std::string& content : {std::string("ab"), std::string("secret key bytes")}) {
        Put(Path("key.p8"), content);
        // A hard link names the same file data, so it outlives the removal of key.p8. It would
        // still show the old content if the wipe wrote a new file instead of overwriting in place.
        // It is unlinked after each round because link fails on a name that exists.
        ASSERT_EQ(::link(Path("key.p8").c_str(), Path("peek").c_str()), 0);
        AbsolutelyRemove(Path("key.p8"));
        EXPECT_FALSE(fileExists(Path("key.p8")));
        // One dash for each byte of content: "ab" leaves "--", the second text leaves 16 dashes. A
        // shorter or longer result would mean the wipe missed bytes or changed the length.
        EXPECT_EQ(Slurp(Path("peek")), std::string(content.size(), '-'));
        ::unlink(Path("peek").c_str());
    }
}

TEST_F(FilesTest, AbsolutelyRemoveDeletesALinkWithoutTouchingItsTarget) {
    Put(Path("target"), "keep");
    ASSERT_EQ(::symlink(Path("target").c_str(), Path("link").c_str()), 0);
    AbsolutelyRemove(Path("link"));
    EXPECT_EQ(Slurp(Path("target")), "keep");
    // access follows links, but the target was just read, so a failure here can only mean that the
    // link itself is gone.
    EXPECT_NE(::access(Path("link").c_str(), F_OK), 0);
}

// Each step of the wipe fails with its own text, and what failed is left
// where it was.
struct WipeFailure {
    const char* name;
    std::function<void(const std::string& path)> make;  // nothing: the path stays missing
    const char* message;
};
void PrintTo(const WipeFailure& c, std::ostream* os) { *os << c.name; }

class AbsolutelyRemoveFails : public FilesTest, public testing::WithParamInterface<WipeFailure> {};

TEST_P(AbsolutelyRemoveFails, NamingTheStep) {
    const WipeFailure& c = GetParam();
    const std::string path = Path("wiped");
    if (c.make) c.make(path);
    testenv::FakeSystemLog log;
    try {
        AbsolutelyRemove(path);
        FAIL() << "the wipe must fail";
    } catch (const IOFileException& e) {
        EXPECT_EQ(e.Message(), c.message);
    }
    ASSERT_FALSE(log.lines.empty());
    // The log line carries the class name before the same text. The last line is taken, so earlier
    // lines do not matter.
    EXPECT_EQ(log.lines.back(), std::string("IOFileException: ") + c.message);
    if (c.make) {
        struct stat st {};
        // lstat looks at the entry itself, whatever its type, and does not open it; opening the
        // pipe for reading alone could block.
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << "left where it was";
        // The cleanup depends on the type because unlink does not remove a folder.
        if (S_ISDIR(st.st_mode)) ::rmdir(path.c_str());
        else ::unlink(path.c_str());
    }
}

// A missing file and a folder both fail at the opening and so share a text. The pipe gets past the
// opening and fails one step later, at the positioning.
INSTANTIATE_TEST_SUITE_P(
    Steps, AbsolutelyRemoveFails,
    testing::Values(WipeFailure{"Missing", nullptr, "AbsolutelyRemove: !stream"},
                    WipeFailure{"AFolder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
                                "AbsolutelyRemove: !stream"},
                    // A pipe opens for reading and writing but cannot be positioned.
                    WipeFailure{"APipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                                "AbsolutelyRemove: fseek"}),
    [](const auto& info) { return std::string(info.param.name); });

// A write the system refuses half way (the file-size limit below the
// file's length) stops the wipe at "fwrite".
TEST_F(FilesTest, AbsolutelyRemoveStopsWhereTheWriteFails) {
    const std::string path = Path("big");
    // Written before the limit is lowered, since the limit would stop this write as well.
    Put(path, std::string(10000, 'k'));
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit
    // returns an error, which the wipe can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit low = saved;
    // Only the soft limit changes. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    low.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    // The text is kept and compared after the limit and the signal are restored, so that a failed
    // check leaves neither behind for later tests and its own output is not cut short.
    std::string message;
    try {
        AbsolutelyRemove(path);
    } catch (const IOFileException& e) {
        message = e.Message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(message, "AbsolutelyRemove: fwrite");
    EXPECT_TRUE(fileExists(path));
}

TEST_F(FilesTest, CopyFileKeepsAnExistingTargetWithoutOverwrite) {
    Put(Path("a"), "new");
    Put(Path("b"), "old");
    // The third argument allows overwriting and the fourth deletes the source. An existing target
    // without permission to overwrite is no error: the call returns and both files stay as they
    // were.
    CopyFile(Path("a"), Path("b"), false, false);
    EXPECT_EQ(Slurp(Path("a")), "new");
    EXPECT_EQ(Slurp(Path("b")), "old");
}

// The old target is given mode 0644 first, so the 0600 found afterwards shows that its looser mode
// was not carried over to the new content.
TEST_F(FilesTest, CopyFileOverwritesWithAPrivateFileAndCanDeleteTheSource) {
    const std::string big(200000, 'x');
    Put(Path("a"), big);
    Put(Path("b"), "old");
    ::chmod(Path("b").c_str(), 0644);
    CopyFile(Path("a"), Path("b"), true, true);
    EXPECT_EQ(Slurp(Path("b")), big);
    EXPECT_EQ(ModeOf(Path("b")), 0600u);
    EXPECT_FALSE(fileExists(Path("a")));
    // Index 0 is the copy itself, the source being deleted, so an empty answer at index 1 means
    // that nothing else lies in the folder.
    EXPECT_EQ(getFileByIndex(dir_.path(), 1), "") << "no temporary file is left";
}

TEST_F(FilesTest, CopyFileOfAMissingSourceRaisesItsMessage) {
    try {
        CopyFile(Path("none"), Path("b"), false, true);
        FAIL();
    } catch (const IOFileException& e) {
        // The text ends with the full path of the source, not just its name.
        EXPECT_EQ(e.Message(), "CopyFile: !ifs. sourcefilename = " + Path("none"));
    }
}

// The files are created out of order, so creation order cannot pass for name order. The subfolder
// would sort last, and the empty answer at index 3 shows that folders are not counted.
TEST_F(FilesTest, GetFileByIndexWalksInNameOrder) {
    for (const char* name : {"0002", "0010", "0001"}) Put(Path(name), name);
    ::mkdir(Path("sub").c_str(), 0700);
    EXPECT_EQ(getFileByIndex(dir_.path(), 0), Path("0001"));
    EXPECT_EQ(getFileByIndex(dir_.path(), 1), Path("0002"));
    EXPECT_EQ(getFileByIndex(dir_.path(), 2), Path("0010"));
    EXPECT_EQ(getFileByIndex(dir_.path(), 3), "");
}

TEST_F(FilesTest, GetFileSizeOfAMissingFileRaises) {
    Put(Path("a"), "12345");
    EXPECT_EQ(getFileSize(Path("a")), 5);
    EXPECT_THROW(getFileSize(Path("none")), IOFileException);
}

// Tries both sides of the limit: a file of exactly MaxLength bytes (160500) loads, one byte more
// is refused with the path in the text. Loading also splits the path into folder and name.
TEST_F(FilesTest, AnImageHoldsAtMostItsBufferFromDisk) {
    Put(Path("fits"), std::string(iofile::MaxLength, 'a'));
    Put(Path("big"), std::string(iofile::MaxLength + 1, 'a'));
    outgoingfile fits(Path("fits"));
    EXPECT_EQ(fits.Length(), 160500);
    EXPECT_EQ(fits.Folder(), dir_.path());
    EXPECT_EQ(fits.Name(), "fits");
    try {
        outgoingfile big(Path("big"));
        FAIL();
    } catch (const IOFileException& e) {
        EXPECT_EQ(e.Message(), "outgoingfile: File too big: " + Path("big"));
    }
    EXPECT_THROW(outgoingfile(Path("none")), IOFileException);
}

TEST_F(FilesTest, SaveNeedsAFolderAndWritesAPrivateFile) {
    iofile image;
    image.SetName("alice.p8");
    image.SetData("key");
    // There is a name and data but no folder yet, and save must refuse rather than write to the
    // current directory.
    EXPECT_THROW(image.save(), IOFileException);
    image.setFolder(dir_.path());
    image.save();
    EXPECT_EQ(Slurp(Path("alice.p8")), "key");
    EXPECT_EQ(ModeOf(Path("alice.p8")), 0600u);
    image.remove();
    EXPECT_FALSE(fileExists(Path("alice.p8")));
    // The file is already gone, so a second removal is an error and not a silent success.
    EXPECT_THROW(image.remove(), IOFileException);
}

// ---- lines and headers

struct LinesCase {
    const char* what;
    std::string bytes;
    bool dropEmpty;
    std::vector<std::string> lines;
};
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.what; }

class LinesTest : public testing::TestWithParam<LinesCase> {};

TEST_P(LinesTest, SplitsAtLineEnds) {
    iofile image;
    image.SetData(GetParam().bytes);
    image.getLines(GetParam().dropEmpty);
    EXPECT_EQ(image.Lines(), GetParam().lines);
}

// A line end closes a line and does not open another, so "a\r\nb\r\n" gives two lines, not three.
// A carriage return is dropped only in front of a line feed, and no bytes at all give no lines
// rather than one empty line.
INSTANTIATE_TEST_SUITE_P(
    Lines, LinesTest,
    testing::Values(LinesCase{"crlf", "a\r\nb\r\n", false, {"a", "b"}},
                    LinesCase{"empty dropped", "a\n\nb", true, {"a", "b"}},
                    LinesCase{"empty kept", "a\n\nb", false, {"a", "", "b"}},
                    LinesCase{"no bytes", "", false, {}},
                    LinesCase{"cr kept without lf", "a\r", false, {"a\r"}},
                    // The 866 frame reads as plain signs, the letters as 1251.
                    LinesCase{"866 frame", "\xDA\xC4\xBF\n\xB3\xCD\xB3\n\x80\xE0\xFC", false,
                              {"|-|", "|=|", "\xC0\xF0\xB9"}}));

// Taking the header removes the first line from the data. Later blanks belong to the value, and a
// line without a blank comes back as a value with an empty name.
TEST(HeaderTest, SplitsAtTheFirstBlank) {
    iofile image;
    image.SetData("name value1 value2\nline");
    EXPECT_EQ(image.takeHeader(), std::make_pair(std::string("name"), std::string("value1 value2")));
    EXPECT_EQ(image.Data(), "line");
    image.SetData("nospace\n");
    EXPECT_EQ(image.takeHeader(), std::make_pair(std::string(), std::string("nospace")));
}

TEST(HeaderTest, AnImageWithoutLinesRaisesAFileError) {
    iofile image;
    image.SetData("\n\n");
    EXPECT_THROW(image.takeHeader(), IOFileException);
}

// putHeader places a line with the two words before the key, and the result must match the stored
// token byte for byte. takeHeader then undoes it, except that the key's last line end is not
// restored, so the comparison adds it.
TEST(HeaderTest, TokenImageOfAKeyFileIsByteExact) {
    iofile image;
    image.loadF(Vector("alice.p8"));
    ASSERT_EQ(image.Length(), 993);
    image.putHeader("ca.cert", "alice.p8");
    std::string expected;
    ASSERT_TRUE(ReadWholeFile(Vector("token_alice_p8.bin"), expected));
    EXPECT_EQ(image.Data(), expected);
    EXPECT_EQ(image.takeHeader(), std::make_pair(std::string("ca.cert"), std::string("alice.p8")));
    std::string key;
    ASSERT_TRUE(ReadWholeFile(Vector("alice.p8"), key));
    EXPECT_EQ(std::string(image.Data()) + "\n", key) << "the key without its final line end";
}

// ---- images in letters

using ReceivedImage = testenv::ReceivedLetter;

struct NameCase {
    const char* sent;
    const char* kept;  // empty: refused
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.sent << '"'; }

class IncomingNameTest : public testing::TestWithParam<NameCase> {};

// The letter carries folder, name and bytes in that order, the order in which the image reads
// them. A name with no usable last part is refused while the image is being built, so no
// half-filled image exists.
TEST_P(IncomingNameTest, NamesFromTheServerAreMadeBare) {
    ReceivedImage in([](TPacket& p) {
        p.PutText("../../etc/");
        p.PutText(GetParam().sent);
        p.PutBlob("abc", 3);
    });
    if (!*GetParam().kept) {
        EXPECT_THROW(incomingfile{in.letter()}, IOFileException);
        return;
    }
    incomingfile image(in.letter());
    EXPECT_EQ(image.Name(), GetParam().kept);
    EXPECT_EQ(image.Data(), "abc");
    EXPECT_EQ(image.ServerFolder(), "../../etc/");
    EXPECT_EQ(image.Folder(), "") << "the server's folder never decides where the image goes";
    // The image has no folder of its own yet, so it cannot be saved until the program sets one.
    EXPECT_THROW(image.save(), IOFileException);
}

// What follows the last slash or backslash is kept: "../../x.pdf" gives "x.pdf". "a/" has nothing
// after it, and ".." names a folder, so both are refused.
INSTANTIATE_TEST_SUITE_P(Names, IncomingNameTest,
                         testing::Values(NameCase{"alice.cert", "alice.cert"}, NameCase{"../../x.pdf", "x.pdf"},
                                         NameCase{"..", ""}, NameCase{"C:\\a.pdf", "a.pdf"}, NameCase{"", ""},
                                         NameCase{"a/", ""}));

// The local name of a server's file: its bare name while it fits with what
// the program puts around it; a longer one its start (whole letters), a
// digest of the whole and its extension; none for a name that can be no file.
TEST(LocalFileNameTest, IsTheBareNameOrAShorterOneOfItsOwn) {
    EXPECT_EQ(LocalFileName("report.pdf"), "report.pdf");
    EXPECT_EQ(LocalFileName("..\\..\\x.pdf"), "x.pdf");
    // The explicit length 7 keeps the zero byte inside the last name; built from the literal alone
    // the string would end after "a".
    for (const std::string& none : {std::string(".."), std::string("."), std::string(), std::string("dir/"),
                                    std::string("a\0b.pdf", 7)})
        EXPECT_EQ(LocalFileName(none), "") << none;
    // The longest name that is kept unchanged; with more bytes behind it the same text is
    // shortened in the loop below.
    const std::string fits(MaxLocalNameBytes, 'a');
    EXPECT_EQ(LocalFileName(fits), fits);
    std::string cyrillic;
    // This letter takes two bytes in UTF-8, so the name has 300 bytes for 150 letters and a cut at
    // a byte count may fall inside a letter.
    for (int i = 0; i < 150; ++i) cyrillic += "Ж";
    for (const std::string& name : {fits + "b.pdf", cyrillic + ".pdf", cyrillic + "x.pdf", std::string(240, 'a')}) {
        const std::string local = LocalFileName(name);
        EXPECT_LE(local.size(), MaxLocalNameBytes) << name;
        EXPECT_EQ(local.find('/'), std::string::npos);
        EXPECT_NE(local.find('~'), std::string::npos) << local;
        EXPECT_EQ(LocalFileName(name), local) << "the same name always gets the same local name";
        // Whole letters only: what is left is UTF-8 still.
        EXPECT_EQ(ToUtf8(CodePage::Win1251, FromUtf8(CodePage::Win1251, local)), local) << local;
    }
    // The two names have the same first 150 letters and the same extension, so only the digest of
    // the whole name keeps their local files apart.
    EXPECT_NE(LocalFileName(cyrillic + ".pdf"), LocalFileName(cyrillic + "x.pdf"));
    EXPECT_EQ(LocalFileName(cyrillic + ".pdf").substr(LocalFileName(cyrillic + ".pdf").size() - 4), ".pdf");
}

// The letter announces 160501 bytes, one more than the buffer holds, and carries none. The refusal
// has to come from the number alone, and it is the packet's exception, not the file one.
TEST(IncomingImageTest, ALengthBeyondTheBufferIsRefusedBeforeCopying) {
    ReceivedImage in([](TPacket& p) {
        p.PutText("");
        p.PutText("big");
        p.PutLong(160501);
    });
    EXPECT_THROW(incomingfile{in.letter()}, EPacketOutOfSpace);
}

}  // namespace
