// What libtrade.so offers and needs, read from the built library itself.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/trade/TradeApi.h"

namespace {

// Returns what the command writes to standard output, or an empty string if it cannot be started.
// The exit status is not passed on, so the callers must notice missing output themselves.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

const std::string kLibrary = TRADE_LIBRARY_PATH;

TEST(ExportList, IsExactlyTheHundredFunctionsAndTheAttachError) {
    std::set<std::string> expected(std::begin(kTradeExportNames), std::end(kTradeExportNames));
    // A set drops duplicates, so a name listed twice would make the count fall short of the
    // hundred functions plus tradeAttachError.
    ASSERT_EQ(expected.size(), 101u);
    ASSERT_TRUE(expected.count("tradeAttachError"));

    std::set<std::string> exported;
    std::istringstream lines(Shell("nm -D --defined-only '" + kLibrary + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string field, last;
        while (fields >> field) last = field;
        // nm ends a line with the symbol's name, after its address and type, so the last field is
        // the one to keep.
        if (!last.empty()) exported.insert(last);
    }
    // Equal sets fail both ways: on a name that is missing and on one that is exported without
    // being listed.
    EXPECT_EQ(exported, expected);
}

TEST(ExportList, NeedsNothingButTheCAndCxxRuntime) {
    // The dynamic loader has a different name on each of the two processor types, so both are
    // allowed.
    std::set<std::string> allowed = {"libc.so.6", "libstdc++.so.6", "libm.so.6", "libgcc_s.so.1",
                                     "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"};
#ifdef TRADE_SANITIZED
    allowed.insert({"libasan.so.8", "libubsan.so.1"});
#endif
    const std::string dynamic = Shell("readelf -d '" + kLibrary + "'");
    std::istringstream lines(dynamic);
    int needed = 0;
    std::string soname;
    for (std::string line; std::getline(lines, line);) {
        auto open = line.find('['), close = line.find(']');
        if (open == std::string::npos || close == std::string::npos) continue;
        // readelf puts the name in brackets: from [libc.so.6] this takes the nine characters
        // between them. Lines without brackets were skipped above.
        std::string name = line.substr(open + 1, close - open - 1);
        if (line.find("(NEEDED)") != std::string::npos) {
            ++needed;
            EXPECT_TRUE(allowed.count(name)) << "needs " << name;
        } else if (line.find("(SONAME)") != std::string::npos) {
            soname = name;
        }
    }
    // If readelf gave nothing, the loop would have checked nothing; this makes that a failure.
    EXPECT_GT(needed, 0) << dynamic;
    EXPECT_EQ(soname, "libtrade.so.1");
}

}  // namespace
