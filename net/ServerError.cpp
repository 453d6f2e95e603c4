/*
 * Finds the message-table id of a 16-bit error code by binary search in a constant table and
 * fetches the text through Str. A number goes into that text by plain replacement of its first
 * "%g"; a text without the mark ignores the number. The functions keep no state of their own, so
 * they can be called in any order.
 */
#include "net/ServerError.h"

#include <algorithm>
#include <iterator>
#include <charconv>

#include "core/Str.h"

namespace {

struct CodeText {
    uint16_t code;
    int16_t str;
};

// Ascending by code.
constexpr CodeText kCodes[] = {
    {1000, 819}, {1001, 820}, {1002, 821}, {1003, 822}, {1004, 823}, {1005, 811}, {1006, 812},
    {1100, 824}, {1101, 825}, {1102, 826}, {1103, 827}, {1200, 828}, {1201, 829},
    {1300, 830}, {1301, 831}, {1302, 832}, {1303, 833}, {1304, 913},
    {1400, 834}, {1401, 835}, {1402, 836}, {1403, 837}, {1404, 838}, {1405, 839}, {1406, 841},
    {1408, 842}, {1409, 843}, {1410, 844}, {1411, 845}, {1412, 846}, {1413, 863}, {1414, 864},
    {1415, 866}, {1416, 848}, {1417, 849}, {1418, 850}, {1419, 841},
    {1500, 847}, {1501, 854}, {1502, 855}, {1503, 856}, {1504, 857},
    {1550, 858}, {1551, 859}, {1552, 860}, {1553, 861}, {1554, 862},
    {1600, 867}, {1601, 868}, {1602, 869},
    {1700, 870}, {1701, 871}, {1702, 872}, {1703, 873}, {1704, 805}, {1705, 806}, {1706, 807},
    {1707, 808}, {1708, 809}, {1709, 810}, {1710, 874},
    {1800, 908}, {1801, 851}, {1802, 852}, {1803, 853}, {1900, 883}, {1901, 884},
    {2000, 885}, {2100, 886}, {2200, 887}, {2300, 888}, {2400, 889}, {2401, 890}, {2402, 891},
    {2500, 892}, {2501, 893}, {2502, 894}, {2503, 895}, {2504, 896},
    {7000, 897}, {7001, 898}, {7002, 899}, {7003, 900}, {7004, 901}, {7005, 902}, {7006, 904},
    {7007, 905}, {7008, 909}, {7009, 910}, {7010, 911}, {7011, 912}, {8000, 907},
};

// "%g" in the C locale: six significant digits, trailing zeros dropped.
std::string GText(double value) {
    char buffer[64];
    // No locale plays a part here: 0.5 gives "0.5" and 1234567 gives "1.23457e+06". Six digits
    // with a sign and an exponent stay far below 64 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

}  // namespace

int ServerErrorStrId(uint16_t code) {
    // The search relies on the order of kCodes: a new row put in the wrong place can hide itself
    // and others.
    const auto it = std::lower_bound(std::begin(kCodes), std::end(kCodes), code,
                                     [](const CodeText& row, uint16_t c) { return row.code < c; });
    // The row found may belong to the next higher code: 1407 lands on the row of 1408, and the
    // comparison turns that into 0.
    return it != std::end(kCodes) && it->code == code ? it->str : 0;
}

std::string ServerErrorText(uint16_t code, double value) {
    const int id = ServerErrorStrId(code);
    if (id == 0) return Str(818) + std::to_string(code);
    std::string text = Str(id);
    // The value is put in by hand: a message-table text is never a format.
    if (const size_t at = text.find("%g"); at != std::string::npos) text.replace(at, 2, GText(value));
    return text;
}
