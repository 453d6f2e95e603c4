// Run-time loading: a library of the system and its functions, a missing
// library and a missing function keep the loader's words.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/DynLib.h"

TEST(DynamicLibrary, FindsAFunctionOfALoadedLibrary) {
    DynamicLibrary lib;
    ASSERT_TRUE(lib.Open("libm.so.6")) << lib.ErrorText();
    auto cosine = lib.Function<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(lib.ErrorText().empty());
}

TEST(DynamicLibrary, AMissingLibraryIsRefusedWithTheLoadersText) {
    DynamicLibrary lib;
    EXPECT_FALSE(lib.Open("libzarq-no-such-library.so.7"));
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_NE(lib.ErrorText().find("libzarq-no-such-library.so.7"), std::string::npos) << lib.ErrorText();
}

TEST(DynamicLibrary, AMissingFunctionIsNullWithTheLoadersText) {
    DynamicLibrary lib;
    ASSERT_TRUE(lib.Open("libm.so.6"));
    EXPECT_EQ(lib.Symbol("zarq_no_such_function"), nullptr);
    EXPECT_NE(lib.ErrorText().find("zarq_no_such_function"), std::string::npos) << lib.ErrorText();
    // A later lookup that succeeds leaves the library usable.
    EXPECT_NE(lib.Symbol("sin"), nullptr);
}

TEST(DynamicLibrary, NothingIsFoundBeforeALibraryIsLoadedOrAfterItIsClosed) {
    DynamicLibrary lib;
    EXPECT_EQ(lib.Symbol("cos"), nullptr);
    ASSERT_TRUE(lib.Open("libm.so.6"));
    DynamicLibrary moved(std::move(lib));
    EXPECT_TRUE(moved.IsOpen());
    EXPECT_FALSE(lib.IsOpen());  // NOLINT(bugprone-use-after-move): what a move leaves
    moved.Close();
    EXPECT_EQ(moved.Symbol("cos"), nullptr);
}
