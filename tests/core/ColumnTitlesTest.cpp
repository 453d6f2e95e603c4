/*
 * Checks the texts that ColumnTitle and ColumnHint give for column codes, both inside the valid
 * range and beyond it. The language comes from the global LangRus, which the title tests set
 * through a LangGuard, 1 for Russian and 0 for English, so that the old value returns when the
 * guard leaves its scope. English titles are compared one by one with a table indexed by code
 * minus one; Russian titles are checked for presence in full and for wording on a few samples. The
 * two functions differ at the edges: an unknown code makes ColumnTitle throw, while ColumnHint
 * answers with an empty string.
 */
#include "core/Column.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "tests/core/ColumnTestItems.h"

using columntest::LangGuard;

namespace {

// The English title of every column code, from 1 to 246.
const char* const kEnglishTitles[MaxColumnCode] = {
    "ID",  // 1
    "Name",  // 2
    "ID",  // 3
    "Code",  // 4
    "Number",  // 5
    "Market",  // 6
    "Sector",  // 7
    "Group",  // 8
    "Instrument",  // 9
    "Cash Position",  // 10
    "Trade Account",  // 11
    "Disabled",  // 12
    "Full Name",  // 13
    "Firm",  // 14
    "Organization",  // 15
    "Address",  // 16
    "Registration number",  // 17
    "Depo account",  // 18
    "External Code",  // 19
    "Currency",  // 20
    "Message text",  // 21
    "From",  // 22
    "To",  // 23
    "User Name",  // 24
    "Short Code",  // 25
    "Reg code",  // 26
    "Object",  // 27
    "OP Limit",  // 28
    "Buy Limit",  // 29
    "Sell Limit",  // 30
    "Bid",  // 31
    "Ask",  // 32
    "Days left",  // 33
    "OP",  // 34
    "Max plan OP",  // 35
    "IP address",  // 36
    "View",  // 37
    "Modf",  // 38
    "Apnd",  // 39
    "SpVw",  // 40
    "Mngr",  // 41
    "Close",  // 42
    "B/S",  // 43
    "Price",  // 44
    "Quantity",  // 45
    "Volume",  // 46
    "Buy",  // 47
    "Sell",  // 48
    "Rest Volume",  // 49
    "Quantity (beg.)",  // 50
    "Quantity (rest)",  // 51
    "Volume (beg.)",  // 52
    "Rest",  // 53
    "Your Volume",  // 54
    "Real Volume",  // 55
    "Order",  // 56
    "Status",  // 57
    "Blocked",  // 58
    "Own",  // 59
    "Show Positions",  // 60
    "Check Positions",  // 61
    "Managed Position",  // 62
    "Initial",  // 63
    "Current",  // 64
    "Plan increase",  // 65
    "Plan decrease",  // 66
    "Plan rest",  // 67
    "Plan",  // 68
    "Type",  // 69
    "Date",  // 70
    "Time",  // 71
    "Pre-time",  // 72
    "Opening Time",  // 73
    "Close Time",  // 74
    "Expiration Time",  // 75
    "Expiration Date",  // 76
    "Sent",  // 77
    "Received",  // 78
    "Orders",  // 79
    "Deals",  // 80
    "SWIFT №",  // 81
    "Note",  // 82
    "Pay date",  // 83
    "Settlements",  // 84
    "Min",  // 85
    "Min Qty",  // 86
    "Min Vol",  // 87
    "Max",  // 88
    "Max Qty",  // 89
    "Max Vol",  // 90
    "Open",  // 91
    "First",  // 92
    "First Qty",  // 93
    "First Vol",  // 94
    "Last",  // 95
    "Last Qty",  // 96
    "Last Vol",  // 97
    "Avg",  // 98
    "PrevAvg",  // 99
    "TotOP Qty",  // 100
    "TotOP Vol",  // 101
    "Market Price",  // 102
    "Mkt Prc Qty",  // 103
    "Mkt Prc Vol",  // 104
    "Action",  // 105
    "Total Qty",  // 106
    "Total Vol.",  // 107
    "Нетто/СумТОП",  // 108
    "Объем нетто",  // 109
    "МО",  // 110
    "Мо (кредит)",  // 111
    "Block(T+2)",  // 112
    "Т0",  // 113
    "Т1",  // 114
    "Т2",  // 115
    "Покупка(Т+2)",  // 116
    "Продажа(Т+2)",  // 117
    "COP",  // 118
    "Limit",  // 119
    "Ср.знач.цены",  // 120
    "Firms-orders",  // 121
    "Firms-deals",  // 122
    "уч-ки за 30 дней",  // 123
    "Registered",  // 124
    "D.Ask",  // 125
    "D.Bid",  // 126
    "RNN",  // 127
    "Settled",  // 128
    "Clearing Firm",  // 129
    "Removed",  // 130
    "Who removed",  // 131
    "Partner",  // 132
    "Partner firm",  // 133
    "Avg Buy",  // 134
    "Avg Sell",  // 135
    "Bought Т0/T2",  // 136
    "Sold Т0/T2",  // 137
    "Buy Volume Т0/T2",  // 138
    "Sell Volume Т0/T2",  // 139
    "Buy Volume",  // 140
    "Sell Volume",  // 141
    "Opening Price",  // 142
    "Close Price",  // 143
    "Opening Date",  // 144
    "Close Date",  // 145
    "Repo Tax",  // 146
    "Support Koefficient",  // 147
    "Additional risk level",  // 148
    "Close Volume (repo)",  // 149
    "Repo Tax (real)",  // 150
    "Buyer obligation on compensatory payment",  // 151
    "Seller obligation on compensatory payment",  // 152
    "Revaluation (%)",  // 153
    "paid compensatory payment of the buyer",  // 154
    "paid compensatory payment of the seller",  // 155
    "% for payment of the buyer",  // 156
    "% for payment of the seller",  // 157
    "Opening Deal",  // 158
    "Close Deal",  // 159
    "Buy Account",  // 160
    "Buy Status",  // 161
    "Who Bought",  // 162
    "When Bought",  // 163
    "Sell Account",  // 164
    "Sell Status",  // 165
    "Who Solt",  // 166
    "When Solt",  // 167
    "Buying Firm",  // 168
    "Selling Firm",  // 169
    "Repo Yield",  // 170
    "Yield",  // 171
    "Clearing",  // 172
    "Установленный курс",  // 173
    "Cupon",  // 174
    "Yield",  // 175
    "CtrVolume",  // 176
    "Limit,%",  // 177
    "Client Account",  // 178
    "Tran",  // 179
    "Account",  // 180
    "Diskont 30,%",  // 181
    "Diskont 30-60,%",  // 182
    "Diskont 60-90,%",  // 183
    "Deposit",  // 184
    "Deposit quantity",  // 185
    "Client sign",  // 186
    "Days from close date",  // 187
    "Market/Aver.",  // 188
    "Market price(with diskont)",  // 189
    "Deposit price",  // 190
    "Deposit open price",  // 191
    "Deposit close price",  // 192
    "Deposit close volume",  // 193
    "Deposit open volume",  // 194
    "Initial rate",  // 195
    "Password setup",  // 196
    "SSL",  // 197
    "Act. passw",  // 198
    "Price deviation",  // 199
    "NeedConf",  // 200
    "Avtomat",  // 201
    "ChkLim",  // 202
    "CheckObj",  // 203
    "V пок.закр.авторепо",  // 204
    "V прод.закр.авторепо",  // 205
    "Current RO+RC",  // 206
    "Qualification",  // 207
    "Spread, %",  // 208
    "Spread, YTM",  // 209
    "Spread",  // 210
    "Min. spread, %",  // 211
    "Min. spread, YTM",  // 212
    "Min. spread",  // 213
    "Sell netto",  // 214
    "Buy netto",  // 215
    "Sell netto, volume",  // 216
    "Buy netto, volume",  // 217
    "Exchange module",  // 218
    "Speed",  // 219
    " Response time",  // 220
    "duty MM",  // 221
    "Opening price",  // 222
    "Opening volume",  // 223
    "Closing price",  // 224
    "Closing volume",  // 225
    "Is Swap",  // 226
    "Last price",  // 227
    "Active",  // 228
    "Net change",  // 229
    "Last deal date",  // 230
    "Current market price",  // 231
    "Reference",  // 232
    "Pair Reference",  // 233
    "Days in repo",  // 234
    "Violation status",  // 235
    "Start Day",  // 236
    "End Day",  // 237
    "Sell Trade Account",  // 238
    "Buy Trade Account",  // 239
    " Registered",  // 240
    " Registrator",  // 241
    " Message type",  // 242
    " Comment",  // 243
    " Opeartion type",  // 244
    "Status CSD(T+2)",  // 245
    "Timeout",  // 246
};

// Pins the exact English wording, including the entries whose text is Cyrillic even in English
// mode. A changed title must be changed in kEnglishTitles too.
TEST(ColumnTitles, EveryCodeHasItsEnglishTitle) {
    LangGuard eng(0);
    // Codes start at 1 and the array at 0, so code 1 reads element 0 ("ID") and code 246 reads
    // element 245 ("Timeout"). If MaxColumnCode grows, the table needs a row for each new code:
    // C++ fills missing elements with null pointers, which cannot be compared as text.
    for (int code = 1; code <= MaxColumnCode; ++code)
        EXPECT_EQ(ColumnTitle(code), kEnglishTitles[code - 1]) << "code " << code;
}

// Only the presence of a title is required here, not its language, so codes with one fixed text
// for both languages pass as well.
TEST(ColumnTitles, EveryCodeHasARussianTitle) {
    LangGuard rus(1);
    for (int code = 1; code <= MaxColumnCode; ++code) {
        const std::string title = ColumnTitle(code);
        // The expectations are non-fatal, so one run reports each failing code instead of stopping
        // at the first.
        EXPECT_FALSE(title.empty()) << "code " << code;
        EXPECT_NE(title, "???") << "code " << code;
    }
}

// Guards against a title being cached in the language of its first use: the same code is asked
// twice, with LangRus switched in between.
TEST(ColumnTitles, FollowTheLanguageAtEachCall) {
    struct Case {
        int code;
        const char* rus;
        const char* eng;
    };
    // Mixes codes that have two wordings, such as 44 ("Цена" and "Price"), with codes whose text
    // must stay the same after the switch, such as 81 and 108.
    const Case cases[] = {
        {2, "Наименование", "Name"},
        {1, "ID", "ID"},                    // fixed texts
        {81, "SWIFT №", "SWIFT №"},
        {204, "V пок.закр.авторепо", "V пок.закр.авторепо"},
        {205, "V прод.закр.авторепо", "V прод.закр.авторепо"},
        {44, "Цена", "Price"},
        {9, "Инструмент", "Instrument"},
        {108, "Нетто/СумТОП", "Нетто/СумТОП"},
    };
    for (const Case& c : cases) {
        // Created inside the loop, so each case starts in Russian again although the previous one
        // ended in English.
        LangGuard rus(1);
        EXPECT_EQ(ColumnTitle(c.code), c.rus) << c.code;
        // Plain assignment is enough here, because the guard still holds the value from before the
        // case and puts it back at the end of the iteration.
        LangRus = 0;
        EXPECT_EQ(ColumnTitle(c.code), c.eng) << c.code;
    }
}

// The leading blank is part of these titles, so trimming them would break this test and the full
// table comparison.
TEST(ColumnTitles, SomeEnglishTitlesBeginWithABlank) {
    LangGuard eng(0);
    for (int code : {220, 240, 241, 242, 243, 244}) EXPECT_EQ(ColumnTitle(code).front(), ' ') << code;
}

TEST(ColumnTitles, CodesOutsideTheTableRaise) {
    // 0 and 247 are the nearest neighbours of the valid range 1 to 246; -1 and 256 lie outside
    // what an unsigned byte can hold.
    for (int code : {0, 247, 255, -1, 256}) {
        try {
            (void)ColumnTitle(code);
            // Reached only if the call returned normally. ADD_FAILURE records the failure and lets
            // the loop go on to the remaining codes.
            ADD_FAILURE() << "no exception for " << code;
        } catch (const EColumnUnknown& e) {
            // The message is the same for each bad code and does not contain the code itself.
            EXPECT_EQ(e.Message(), "Unknown column index");
        }
    }
}

TEST(ColumnHints, RussianHintsOfTheNetPositionColumns) {
    EXPECT_EQ(ColumnHint(110), "Маржевое обеспечение");
    EXPECT_EQ(ColumnHint(118), "Текущая открытая позиция по инструменту Т+2");
    EXPECT_EQ(ColumnHint(108),
              "Нетто позиция по гросс-расчетам за день / Суммарная позиция участника по итогам всех дней неттинга");
    // The run 110 to 118 has no gaps, whereas 108 stands apart from it, since 109 has no hint.
    for (int code = 110; code <= 118; ++code) EXPECT_FALSE(ColumnHint(code).empty()) << code;
    // From here on the language is English, and the hint for 111 must still come back in Russian.
    // The checks above run in whatever language is already set.
    LangGuard eng(0);  // no English form
    EXPECT_EQ(ColumnHint(111), "Маржевое обеспечение, предоставляемое брокером");
}

TEST(ColumnHints, OtherCodesHaveNone) {
    // 107, 109 and 119 border the codes that have hints, and 0 and 247 are not valid columns at
    // all, yet they must give an empty string without throwing.
    for (int code : {0, 1, 2, 107, 109, 119, 246, 247}) EXPECT_EQ(ColumnHint(code), "") << code;
}

}  // namespace
