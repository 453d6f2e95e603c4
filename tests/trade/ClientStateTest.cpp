// The terminal's shared state fields.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/trade/TradeTestSupport.h"

namespace {

// Gives the tests below a look at the raw bytes of the client state area, beside what the getters
// report, so that a put and a get that agree on a wrong place still fail.
class ClientStateTest : public tradetest::LibraryTest {
protected:
    // Copies the four bytes out because the offsets in use, such as 1 and 5, are not aligned for a
    // 32-bit read through a pointer.
    std::int32_t FieldAt(std::size_t offset) {
        std::int32_t v;
        std::memcpy(&v, lib->area(trade::kClientState).base + offset, sizeof v);
        return v;
    }
};

// One field with its byte offset from the start of the area, where byte 0 is the busy byte, and
// the exported pair that writes and reads it.
struct FieldCase {
    const char* name;
    std::size_t offset;
    void (*put)(std::int32_t);
    std::int32_t (*get)();
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class StateFieldTest : public ClientStateTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(StateFieldTest, RoundTripsAtItsOffset) {
    const FieldCase& c = GetParam();
    // The four bytes all differ (0x07E80C1F), so a lost, swapped or shifted byte changes the
    // value.
    const std::int32_t value = 2024 << 16 | 12 << 8 | 31;
    c.put(value);
    EXPECT_EQ(c.get(), value);
    EXPECT_EQ(FieldAt(c.offset), value);
    // Neither call may leave the busy byte set, nor may the field's bytes spill over it.
    EXPECT_EQ(lib->area(trade::kClientState).base[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Fields, StateFieldTest,
                         ::testing::Values(FieldCase{"ClientVersion", 1, &putClientVersion, &getClientVersion},
                                           FieldCase{"Time", 5, &putTime, &getTime},
                                           FieldCase{"Date", 9, &putDate, &getDate},
                                           FieldCase{"LoadStatus", 13, &putLoadStatus, &getLoadStatus},
                                           FieldCase{"FilesStatus", 21, &putFilesStatus, &getFilesStatus}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientStateTest, ClientVersionGoesWithoutTheBusyByte) {
    // Nobody clears the byte during the two calls, so a put or get that waited for it could not go
    // on.
    lib->area(trade::kClientState).base[0] = 1;  // held by somebody else
    api.putClientVersion(731);
    EXPECT_EQ(api.getClientVersion(), 731);
    lib->area(trade::kClientState).base[0] = 0;
}

TEST_F(ClientStateTest, AskFilesIsHandedOverOnce) {
    api.askFiles(2024 << 16 | 3 << 8 | 15);
    EXPECT_EQ(api.getFilesStatus(), 1);
    EXPECT_EQ(api.getAskFiles(), 2024 << 16 | 3 << 8 | 15);
    // The first take cleared the date, so a second one finds 0, while the status stays at 1 until
    // it is put back explicitly.
    EXPECT_EQ(api.getAskFiles(), 0);
    EXPECT_EQ(api.getFilesStatus(), 1);  // until the terminal has fetched the list
    api.putFilesStatus(0);
    EXPECT_EQ(api.getFilesStatus(), 0);
}

TEST_F(ClientStateTest, NickOfFifteenBytesAndShorter) {
    // All fifteen bytes are letters with no terminator, so the getters have to add one themselves.
    const char full[15] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O'};
    api.putUserNick(full);
    EXPECT_EQ(std::string(api.getUserNickChr()), "ABCDEFGHIJKLMNO");
    char buf[32];
    EXPECT_EQ(api.getUserNick(buf, sizeof buf), 15u);
    EXPECT_EQ(std::string(buf), "ABCDEFGHIJKLMNO");
    // Four bytes hold three characters and the terminator; the result is still 15, from which a
    // caller can tell that the text was cut.
    EXPECT_EQ(api.getUserNick(buf, 4), 15u);  // cut to fit, the full length told
    EXPECT_EQ(std::string(buf), "ABC");
    EXPECT_EQ(api.getUserNick(nullptr, 0), 15u);

    const char shorter[15] = {'\xc8', '\xe2', '\xe0', '\xed'};  // "Иван" in Windows-1251
    api.putUserNick(shorter);
    EXPECT_EQ(std::string(api.getUserNickChr()), "\xc8\xe2\xe0\xed");
    EXPECT_EQ(api.getUserNick(buf, sizeof buf), 4u);
    // All fifteen bytes are compared: the zeros after the four letters must have replaced the rest
    // of the longer nick put before.
    EXPECT_EQ(std::memcmp(lib->area(trade::kClientState).base + 25, shorter, 15), 0);
}

TEST(ClientStateUnattached, DllVersionNeedsNoAttach) {
    // With no current library the exported getters still answer, with 0 or an empty string instead
    // of a null pointer.
    trade::SetCurrent(nullptr);
    EXPECT_EQ(getDllVersion(), 2371);
    EXPECT_EQ(getClientVersion(), 0);
    EXPECT_STREQ(getUserNickChr(), "");
}

}  // namespace
