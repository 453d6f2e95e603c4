#include "core/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldHome_ = std::getenv("XDG_DATA_HOME");
        setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
        data_ = home_.path() + "Zarq Terminal/";
    }
    void TearDown() override { setenv("XDG_DATA_HOME", oldHome_.c_str(), 1); }
    testenv::TempDir home_;
    std::string oldHome_;
    std::string data_;
};

const char* const kAll[] = {"Incoming", "NotPrinted", "Printed", "DealSign", "Protocol", "Outgoing",
                            "Protocol/ssl", "Protocol/tmp", "OutgoingTmp", "IncomingPDF", "SignedPDF",
                            "CommonFiles", "DistFiles", "OldVerFiles", "ActVerFiles", "OrderFiles",
                            "Protocol/ssl/ca"};

TEST_F(FoldersTest, MissingDataFolderGetsAllSeventeenFolders) {
    ASSERT_FALSE(fs::exists(data_));
    CreateDataFolders();
    EXPECT_EQ(DataDir(), data_);
    for (int i = 0; i < DF_Count; ++i) {
        EXPECT_TRUE(fs::is_directory(data_ + kAll[i])) << kAll[i];
        EXPECT_EQ(DataFolderPath(DataFolder(i)), data_ + kAll[i] + "/");
    }
    for (const char* keys : {"Protocol", "Protocol/ssl", "Protocol/tmp", "Protocol/ssl/ca"}) {
        struct stat st {};
        ASSERT_EQ(::stat((data_ + keys).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << keys;
    }
}

TEST_F(FoldersTest, PresentFoldersAreKeptAndTemporaryKeyFoldersEmptied) {
    CreateDataFolders();
    std::ofstream(data_ + "Incoming/keep.pdf") << "doc";
    std::ofstream(data_ + "Protocol/keep.p10") << "request";
    for (const char* tmp : {"Protocol/tmp/k.p8", "Protocol/ssl/s.cert", "Protocol/ssl/ca/ca.cert"})
        std::ofstream(data_ + tmp) << "secret";
    ::chmod((data_ + "Protocol/tmp").c_str(), 0755);
    CreateDataFolders();
    EXPECT_TRUE(fs::exists(data_ + "Incoming/keep.pdf"));
    EXPECT_TRUE(fs::exists(data_ + "Protocol/keep.p10"));
    EXPECT_TRUE(fs::is_empty(data_ + "Protocol/tmp"));
    EXPECT_TRUE(fs::is_empty(data_ + "Protocol/ssl/ca"));
    EXPECT_FALSE(fs::exists(data_ + "Protocol/ssl/s.cert"));
    struct stat st {};
    ASSERT_EQ(::stat((data_ + "Protocol/tmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Key copies a crash left behind are overwritten before they go: another
// name of the same file (a hard link) sees only dashes; a link out of the
// folder goes without touching its target.
TEST_F(FoldersTest, TemporaryKeyFilesAreWipedWholeNotOnlyDeleted) {
    CreateDataFolders();
    testenv::TempDir outside("outside");
    const std::string target = outside.path() + "target";
    std::ofstream(target) << "not ours";
    std::vector<std::string> seen;
    for (const char* copy : {"Protocol/tmp/0001", "Protocol/ssl/u.p8", "Protocol/ssl/ca/ca.cert"}) {
        std::ofstream(data_ + copy) << "-----BEGIN ENCRYPTED PRIVATE KEY-----";
        seen.push_back(outside.path() + std::to_string(seen.size()));
        ASSERT_EQ(::link((data_ + copy).c_str(), seen.back().c_str()), 0);
    }
    ASSERT_EQ(::symlink(target.c_str(), (data_ + "Protocol/ssl/link").c_str()), 0);
    ClearTempFolders();
    for (const std::string& other : seen) {
        std::ifstream in(other);
        const std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(left, std::string(37, '-')) << other;
    }
    EXPECT_TRUE(fs::is_empty(data_ + "Protocol/tmp"));
    EXPECT_TRUE(fs::is_empty(data_ + "Protocol/ssl/ca"));
    EXPECT_FALSE(fs::exists(data_ + "Protocol/ssl/u.p8"));
    EXPECT_FALSE(fs::is_symlink(data_ + "Protocol/ssl/link"));
    std::ifstream in(target);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "not ours");
}

TEST_F(FoldersTest, WorkDirStaysTheStartFolder) {
    const std::string start = fs::current_path().string() + "/";
    CreateDataFolders();
    ASSERT_EQ(::chdir(home_.path().c_str()), 0);
    EXPECT_EQ(WorkDir(), start);
    ASSERT_EQ(::chdir(start.c_str()), 0);
}

TEST(ServerFolders, NamesTheServerExpects) {
    EXPECT_STREQ(ServerActualDocsDir, "docs_pdf/actual/");
    EXPECT_STREQ(ServerArchiveDocsDir, "docs_pdf/arhive/");
    EXPECT_STREQ(ServerCommonDir, "docs_pdf/common/");
    EXPECT_STREQ(ServerDistDir, "docs_pdf/dist/");
    EXPECT_STREQ(ServerInvoiceDir, "docs_pdf/invoice/");
}

}  // namespace
