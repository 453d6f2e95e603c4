// What the writer makes of a record for the trade library: its texts in
// Windows-1251 cut at their field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "market/TradeWriter.h"
#include "platform/CodePage.h"
#include "trade/trade.h"

namespace {

// Plain ASCII is copied as it stands, any other text converted: wherever
// the first byte that is not ASCII lies within the field's width.
TEST(RecordText, IsWindows1251CutAtTheField) {
    struct Case {
        const char* text;
        std::size_t size;
    };
    for (const Case& c : {Case{"", 15}, Case{"ALFA-01", 15}, Case{"ABCDEFGHIJKLMNO", 15}, Case{"ABCDEFGHIJKLMNOP", 15},
                          Case{"Ж", 15}, Case{"ABCЖ", 15}, Case{"ABCDEFGЖ", 15}, Case{"ABCDEFGHIJЖ", 15},
                          Case{"ABCDEFGHIJKLMNЖ", 15}, Case{"ABCDEFGHIJKLMNOЖ", 15}, Case{"ABCDEFGHIJKLMNOPQRSTUVЖ", 25},
                          Case{"Облигация", 25}}) {
        std::string field(c.size, '\x55');
        PutRecordText(field.data(), field.size(), c.text);
        std::string expected = FromUtf8(CodePage::Win1251, c.text).substr(0, c.size);
        expected.resize(c.size, '\0');
        EXPECT_EQ(field, expected) << c.text;
    }
}

}  // namespace
