/*
 * Exercises the store that keeps files by path: it lists one folder, hands a file out in numbered
 * sections, gathers an upload from its parts and fills itself from a JSON scenario. Each test
 * builds its own store, so no state passes between them. A section is checked by reading the
 * written body back through a Reader, so the order of the reads is itself the expected layout.
 */
#include "sim/engine/Files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/engine/Wire.h"

namespace {

TEST(FileStore, ListsTheFilesOfOneFolder) {
    sim::FileStore files;
    files.Put("a/b/one.pdf", "1");
    files.Put("a/b/two.pdf", "2");
    files.Put("a/b/c/deeper.pdf", "3");
    // Begins with "a/b" but not with "a/b/", so the slash must count in the match; deeper.pdf
    // shows that subfolders are not descended into.
    files.Put("a/bb.pdf", "4");
    EXPECT_EQ(files.List("a/b/"), (std::vector<std::string>{"a/b/one.pdf", "a/b/two.pdf"}));
}

TEST(FileStore, SectionsCoverTheFileInOrder) {
    sim::FileStore files;
    // At 10000 characters a section, 20001 gives 10000, 10000 and 1.
    files.Put("f", std::string(20001, 'x'));
    for (int number = 0; number < 3; ++number) {
        sim::Writer w;
        ASSERT_TRUE(files.Section("f", 3, number, w));
        sim::Reader r(w.Body());
        EXPECT_EQ(r.Char(), 23);
        EXPECT_EQ(r.Char(), 15);
        EXPECT_EQ(r.Long(), 3);
        EXPECT_EQ(r.Long(), number);
        const std::int32_t length = r.Long();
        EXPECT_EQ(length, number < 2 ? 10000 : 1);
        EXPECT_EQ(r.Char(), 3);
        EXPECT_EQ(r.Text(), "f");
        r.Long();
        EXPECT_EQ(r.Blob().size(), std::size_t(length));
        EXPECT_TRUE(r.AtEnd());
    }
    sim::Writer w;
    EXPECT_FALSE(files.Section("f", 3, 3, w));
    EXPECT_FALSE(files.Section("none", 3, 0, w));
}

TEST(FileStore, AnUploadMustComeInOrderWithOneSize) {
    sim::FileStore files;
    EXPECT_EQ(files.TakePart("n", 6, 0, "abc"), "");
    EXPECT_EQ(files.TakePart("n", 6, 1, "def"), "upload complete, 6 bytes");
    EXPECT_TRUE(files.Uploads().at("n").complete);
    files.TakePart("m", 6, 0, "abc");
    // Part 2 comes while part 1 is still due.
    EXPECT_NE(files.TakePart("m", 6, 2, "def"), "");
    EXPECT_TRUE(files.Uploads().at("m").broken);
    files.TakePart("k", 6, 0, "abc");
    files.TakePart("k", 7, 1, "def");
    EXPECT_TRUE(files.Uploads().at("k").broken);
}

TEST(FileStore, ScenarioFilesAreTextsOrSizes) {
    sim::FileStore files;
    sim::LoadFiles(files, nlohmann::json::parse(R"({"files": {"a/t.txt": {"text": "hi"}, "a/s.pdf": {"size": 3}}})"));
    ASSERT_TRUE(files.Find("a/t.txt"));
    EXPECT_EQ(*files.Find("a/t.txt"), "hi");
    EXPECT_EQ(files.Find("a/s.pdf")->size(), 3u);
    EXPECT_THROW(sim::LoadFiles(files, nlohmann::json::parse(R"({"files": {"x": {}}})")), std::runtime_error);
}

}  // namespace
