/*
 * Checks the functions that turn state and type codes into column texts, and the columns that show
 * those texts from a field. Tables pair a code with its Russian and English text, and ExpectTexts
 * runs a row through a text function under both values of the global LangRus. Codes in gaps and
 * beyond the ends of the tables are checked as well as known ones. The later tests build columns
 * over local variables, change the variables and ask again, so the variables must outlive the
 * columns.
 */
#include "core/ColumnStates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/Str.h"
#include "tests/core/ColumnTestItems.h"
#include "tests/support/TestEnv.h"

using columntest::LangGuard;

namespace {

// One row of expected results. The texts are compared in full, so spacing, tabs and letter case in
// a row matter; a row whose text ignores the language repeats the same string in both fields.
struct StateCase {
    int code;
    const char* rus;
    const char* eng;
};

using TextOf = std::string (*)(int);

// Takes the text function as a plain pointer, so one checker serves the different code tables. The
// code is added to the failure message because rows run in a loop and many of them share a text.
void ExpectTexts(TextOf textOf, const StateCase& c) {
    LangGuard rus(1);
    EXPECT_EQ(textOf(c.code), c.rus) << "code " << c.code;
    // Switches the global for the rest of the function, so the Russian comparison has to come
    // first.
    LangRus = 0;
    EXPECT_EQ(textOf(c.code), c.eng) << "code " << c.code;
}

// Order states: every bit combination the server sends, in both languages.
const StateCase kOrderStates[] = {
    {0, "Активная", "Active"},
    {1, "Лимитированная", "osLimit"},
    {2, "Рыночная", "osTrade"},
    {3, "Лимитированная*", "osLimit+ osTrade"},
    {8, "Удалена пользователем", "osUserRemoved"},
    {9, "Удалена пользователем", "osUserRemoved + osLimit"},
    {10, "Удалена пользователем", "osUserRemoved + osTrade"},
    {11, "Удалена пользователем", "osUserRemoved + osLimit + osTrade"},
    {16, "Удалена оператором", "osOperRemoved"},
    {17, "Удалена оператором", "osOperRemoved + osLimit"},
    {18, "Удалена оператором", "osOperRemoved + osTrade"},
    {19, "Удалена оператором", "osOperRemoved + osLimit+ osTrade"},
    {32, "Удалена торговой системой", "osSysRemoved"},
    {33, "Удалена торговой системой", "osSysRemoved + osLimit"},
    {35, "Удалена торговой системой", "osSysRemoved + osLimit+ osTrade"},
    {64, "Удовлетворена частично", "osDeal"},
    {65, "Удовлетворена частично", "osDeal + osLimit"},
    {66, "Удовлетворена частично", "osDeal + osTrade"},
    {67, "Удовлетворена частично", "osDeal + osLimit + osTrade"},
    {72, "Удовлетворена частично и удалена пользователем", "osDeal + osUserRemoved"},
    {73, "Удовлетворена частично и удалена пользователем", "osDeal + osUserRemoved + osLimit"},
    {74, "Удовлетворена частично и удалена пользователем", "osDeal + osUserRemoved + + osTrade"},
    {75, "Удовлетворена частично и удалена пользователем", "osDeal + osUserRemoved + osLimit + osTrade"},
    {80, "Удовлетворена частично и удалена оператором", "osDeal + osOperRemoved"},
    {81, "Удовлетворена частично и удалена оператором", "osDeal + osOperRemoved + osLimit"},
    {82, "Удовлетворена частично и удалена оператором", "osDeal + osOperRemoved + osTrade"},
    {83, "Удовлетворена частично и удалена оператором", "osDeal + osOperRemoved + osLimit + osTrade"},
    {96, "Удовлетворена частично и удалена торговой системой", "osDeal + osSysRemoved"},
    {97, "Удовлетворена частично и удалена торговой системой", "osDeal + osSysRemoved + osLimit"},
    {99, "Удовлетворена частично и удалена торговой системой", "osDeal + osSysRemoved + osLimit + osTrade"},
    {136, "Удалена брокером", "osBrokRemoved + osUserRemoved"},
    {137, "Удалена брокером", "osBrokRemoved + osUserRemoved + osLimit"},
    {138, "Удалена брокером", "osBrokRemoved + osUserRemoved + osTrade"},
    {139, "Удалена брокером", "osBrokRemoved + osUserRemoved + osLimit + osTrade"},
    {200, "Удовлетворена частично и удалена брокером", "osBrokRemoved + osDeal + osUserRemoved"},
    {201, "Удовлетворена частично и удалена брокером", "osBrokRemoved + osDeal + osUserRemoved + osLimit"},
    {202, "Удовлетворена частично и удалена брокером", "osBrokRemoved + osDeal + osUserRemoved + osTrade"},
    {203, "Удовлетворена частично и удалена брокером", "osBrokRemoved + osDeal + osUserRemoved + osLimit + osTrade"},
    {257, "Ожидает подтверждения", "osLimit+osWaitsConf"},
    {258, "Ожидает подтверждения", "osWaitsConf + osUserRemoved + osTrade"},
    {265, "ожидала подтверждения и удалена пользователем", "osWaitsConf + osUserRemoved + osLimit"},
    {266, "ожидала подтверждения и удалена пользователем", "osWaitsConf + osUserRemoved + osTrade"},
    {273, "Ожидала подтверждения и удалена оператором", "osWaitsConf + osOperatorRemoved + osLimit"},
    {274, "Ожидала подтверждения и удалена оператором", "osWaitsConf + osOperatorRemoved + osTrade"},
    {393, "Ожидала подтверждения и удалена брокером", "osWaitsConf + osBrokRemoved + osUserRemoved + osLimit"},
    {394, "Ожидала подтверждения и удалена брокером", "osWaitsConf + osBrokRemoved + osUserRemoved + osTrade"},
    {513, "Отвергнута пользователем системы подтверждения", "osRejectedConf + osLimit"},
    {514, "Отвергнута пользователем системы подтверждения", "osRejectedConf + osTrade"},
    {529, "Отвергнута пользователем системы подтверждения и удалена оператором", "osRejectedConf + osOperatorRemoved + osLimit"},
    {530, "Отвергнута пользователем системы подтверждения и удалена оператором", "osRejectedConf + osOperatorRemoved + osTrade"},
};

// The codes are sums of bits, but the text belongs to the whole sum and is not built up for
// unlisted ones. For example 35 is 32 + 2 + 1 and 99 is 64 + 32 + 2 + 1. In Russian, 32, 33 and 35
// share one text, while the English text tells them apart, so a slip between neighbouring codes
// shows up only in the English half.
TEST(ColumnStates, OrderStatesInBothLanguages) {
    for (const StateCase& c : kOrderStates) ExpectTexts(OrderStateText, c);
}

TEST(ColumnStates, OrderStatesOutsideTheTableAreIllegal) {
    // Bits that are known one by one do not make a known sum: 34 is 32 + 2 and 98 is 64 + 32 + 2,
    // yet neither has a text, although 35 and 99 do. 256 alone is unknown too, while 257 and 258
    // are known. 32767 and -32768 are the ends of the 16-bit range.
    for (int code : {4, 34, 98, 256, 1000, -1, 32767, -32768, 531})
        ExpectTexts(OrderStateText, {code, "Illegal state", "Illegal state"});
}

// English-only tables: the same text in both languages.
struct EnglishTable {
    // Names the table in the failure trace, since the same code occurs in several tables.
    const char* name;
    TextOf textOf;
    // Both bounds are inclusive: the sweep in the test runs up to and including last.
    int first, last;
    // Exact texts for a few codes, among them both ends of the range, so a table shifted by one
    // entry fails.
    std::vector<StateCase> samples;
    // Codes that must give the illegal text: the neighbours just outside the range, and for the
    // deal table also the gap at 14 and the ends of the int8_t range.
    std::vector<int> illegal;
};

const EnglishTable kEnglishTables[] = {
    {"deal", DealStateText, 0, 29,
     {{0, "Done", "Done"},
      {13, "Waits for agreement", "Waits for agreement"},
      {15, "Rejected by CD(cash problem)", "Rejected by CD(cash problem)"},
      {22, "Deal is rejected (not confirmed in time)", "Deal is rejected (not confirmed in time)"},
      {23, "Rejected by Buyer", "Rejected by Buyer"},
      {29, "Wait for Clearing", "Wait for Clearing"}},
     {14, -1, 30, 127, -128}},
    {"transit", TransitStateText, 0, 13,
     {{0, "Waits for Broker", "Waits for Broker"},
      {7, "Deleted balance by Broker", "Deleted balance by Broker"},
      {13, "Deal(Chg)", "Deal(Chg)"}},
     {-1, 14, 100}},
    {"repo payment", RepoKPStateText, 0, 8,
     {{0, "Waits for User", "Waits for User"},
      {5, "Rejected by CD (cash problem)", "Rejected by CD (cash problem)"},
      {8, "Not need", "Not need"}},
     {-1, 9}},
};

// Three checks complement each other: samples fix exact texts, illegal codes fix the edges, and
// the sweep shows that the codes between them have some text. A new code therefore needs last
// raised and the old upper neighbour dropped from illegal.
TEST(ColumnStates, EnglishOnlyTablesWithTheirBounds) {
    for (const EnglishTable& t : kEnglishTables) {
        SCOPED_TRACE(t.name);
        for (const StateCase& c : t.samples) ExpectTexts(t.textOf, c);
        for (int code : t.illegal) ExpectTexts(t.textOf, {code, "Illegal state", "Illegal state"});
        for (int code = t.first; code <= t.last; ++code) {
            // The deal table has a hole inside its range, so 14 is left out here and expected
            // among the illegal codes instead. Comparing the function pointers limits the
            // exception to that table; 14 lies past the end of the other two.
            if (t.textOf == DealStateText && code == 14) continue;
            EXPECT_NE(t.textOf(code), "Illegal state") << code;
        }
    }
}

// The result follows the letters of the texts: "Done" sorts before "Rejected by Buyer" because D
// comes before R. Both directions are asked so that the sign is seen to flip.
TEST(ColumnStates, DealStatesCompareAsTexts) {
    int8_t done = 0, rejected = 23;
    TDealStateColumn a(&done, ColShowAlways), b(&rejected, ColShowAlways);
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
}

// Unknown codes give "Illegal" here, not the "Illegal state" of the other tables, and 2 is a known
// code shown as a dash. 255 is the largest value of the uint8_t field the column reads.
TEST(ColumnStates, SettlementKinds) {
    const StateCase cases[] = {{0, "Депозитарий", "Depository"},
                               {1, "Регистратор", "Registrar"},
                               {2, "-", "-"},
                               {3, "Illegal", "Illegal"},
                               {255, "Illegal", "Illegal"}};
    for (const StateCase& c : cases) ExpectTexts(SettlementText, c);
}

// Code 0 is known and has an empty text, which must stay distinct from the illegal text of 4 and
// 255.
TEST(ColumnStates, TradeAccountStatusRussianInBothLanguages) {
    const StateCase cases[] = {{0, "", ""},
                               {1, "Ожидает подтверждения", "Ожидает подтверждения"},
                               {2, "Позиция подтверждена", "Позиция подтверждена"},
                               {3, "Позиция отклонена", "Позиция отклонена"},
                               {4, "Illegal state", "Illegal state"},
                               {255, "Illegal state", "Illegal state"}};
    for (const StateCase& c : cases) ExpectTexts(TrdAccStatusText, c);
}

// An empty English text marks a known code, while an unknown code still gives "Illegal state" in
// English. Testing for an empty string would therefore not find unknown codes.
TEST(ColumnStates, PositionOperationTypesEmptyInEnglish) {
    const StateCase cases[] = {{1, "Установка входящей позиции по ведомости от ЦД", ""},
                               {3, "Списание по запросу на уменьшение количества от ЦД", ""},
                               {6, "Изменение через Терминал", ""},
                               {0, "Illegal state", "Illegal state"},
                               {7, "Illegal state", "Illegal state"},
                               {-1, "Illegal state", "Illegal state"}};
    for (const StateCase& c : cases) ExpectTexts(PosAccOperTypeText, c);
}

// The text under LangRus 0 is Russian as well, but differs in small ways: type 2 loses a space
// after the dash and type 30 has a tab there. The two columns of a row must not be merged.
TEST(ColumnStates, DepositoryMessageTypes) {
    const StateCase cases[] = {
        {1, "MT534 - уведомление о блокировании финансовых инструментов на торги",
         "MT534 - уведомление о блокировании финансовых инструментов на торги"},
        {2, "MT553 - приказ на разблокирование финансовых инструментов, заблокированных на торги",
         "MT553 -приказ на разблокирование финансовых инструментов, заблокированных на торги"},
        {30, "MT599(подформат 990) - уведомление о закрытии торгов ",
         "MT599(подформат 990) -\tуведомление о закрытии торгов "},
        {36, "M598(подформат 800) - запрос ведомости субсчетов с признаком \"субсчет организованного рынка\"",
         "MT598(подформат 800) -\tзапрос ведомости субсчетов с признаком \"субсчет организованного рынка\""},
        {37, "MT598(подформат 810) - ведомость субсчетов с признаком \"субсчет организованного рынка\"",
         "MT598(подформат 810) -\tведомость субсчетов с признаком \"субсчет организованного рынка\""},
        // The message table has no text for these types.
        {3, "Illegal state", "Illegal state"},
        {17, "Illegal state", "Illegal state"},
        {18, "Illegal state", "Illegal state"},
        {28, "Illegal state", "Illegal state"},
        {0, "Illegal state", "Illegal state"},
        {38, "Illegal state", "Illegal state"},
        {-1, "Illegal state", "Illegal state"},
    };
    for (const StateCase& c : cases) ExpectTexts(DepoMsgTypeText, c);
    LangGuard rus(1);
    // Sweeps the whole range, including types such as 3, 17, 18 and 28 that have no text. Those
    // must return the illegal text and not let an exception out of the lookup.
    for (int type = 1; type <= 37; ++type) EXPECT_NO_THROW((void)DepoMsgTypeText(type)) << type;
}

// The codes are sparse and partly negative: -2 and -1 are known, 32 and 77 fall into gaps, and 999
// stands alone far above 157. A range check alone could not tell known codes from unknown ones.
TEST(ColumnStates, DepositoryResultCodes) {
    const StateCase cases[] = {
        {-2, "Ожидает отправки", "Ожидает отправки"},
        {-1, "...", "..."},
        {0, "Ok", "Ok"},
        {31, "Отвергнуто УИВУ или банком-кастодианом", "Отвергнуто УИВУ или банком-кастодианом"},
        {70, "Ошибка в формате", "Ошибка в формате"},
        {88, "Сведения в пути", "Сведения в пути"},
        {157, "Субсчёт открыт", "Субсчёт открыт"},
        {999, "No money", "No money"},
        {-3, "Illegal state", "Illegal state"},
        {32, "Illegal state", "Illegal state"},
        {77, "Illegal state", "Illegal state"},
        {158, "Illegal state", "Illegal state"},
        {1000, "Illegal state", "Illegal state"},
    };
    for (const StateCase& c : cases) ExpectTexts(DepoErrorText, c);
}

TEST(ColumnStates, CommandActionsFromTheMessageTable) {
    struct Action {
        int code;
        int strId;
        // Null where the row checks the text only through its message id.
        const char* eng;
    };
    // Several codes may share one message, as 18, 19, 20, 25 and 26 do with 637. Codes 24 and 32
    // have the same English text under different ids, so the id has to be listed beside the text.
    const Action actions[] = {
        {1, 636, "Close session"},   {3, 638, "Open trade (secondary placing)"},
        {18, 637, "Auction"},        {19, 637, "Auction"},
        {20, 637, "Auction"},        {25, 637, "Auction"},
        {26, 637, "Auction"},        {21, 641, "Break auction"},
        {23, 641, "Break auction"},  {24, 645, "Prior orders"},
        {32, 646, "Prior orders"},   {47, 682, nullptr},
        {49, 684, "Transfer Rejected Deals"}, {50, 685, "Auto Confirm Pos"},
    };
    for (const Action& a : actions) {
        for (int lang : {1, 0}) {
            // Both calls on the next line run under this one guard, so the action text and the
            // message are taken in the same language.
            LangGuard guard(lang);
            EXPECT_EQ(ActionText(a.code), Str(a.strId)) << a.code;
        }
        // The comparison with Str would also pass if the message itself were wrong, so the English
        // wording is checked against a literal too.
        LangGuard eng(0);
        if (a.eng) {
            EXPECT_EQ(ActionText(a.code), a.eng) << a.code;
        }
    }
    ExpectTexts(ActionText, {1, "Закрыть сессию", "Close session"});
    ExpectTexts(ActionText, {32, "Открыть франкфурт закрытия", "Prior orders"});
    for (int code : {0, 2, 4, 8, 9, 11, 12, 14, 28, 34, 44, 51, -1, 127})
        ExpectTexts(ActionText, {code, "Illegal state", "Illegal state"});
}

// An action code the table lacks leaves the text the column showed (none
// for a new column) and is written to the log once, however often the
// column is asked for its text.
TEST(ColumnStates, AnUnknownActionLeavesTheTextShownAndIsLoggedOnce) {
    testenv::FakeSystemLog log;
    LangGuard eng(0);
    int8_t action = 44;
    TActionColumn col(&action, ColShowAlways);
    struct Step {
        int8_t code;
        const char* text;
        size_t logLines;
    };
    // The column is one object through all steps. Code 44 first shows nothing and adds a log line;
    // asked again it adds none. Code 1 sets "Close session", and going back to 44 keeps that text
    // without a new line, so an earlier report is remembered across a valid code. 51 is a
    // different unknown code and brings the count to 2, and 32 replaces the text again.
    const Step steps[] = {{44, "", 1}, {44, "", 1}, {1, "Close session", 1}, {44, "Close session", 1},
                          {51, "Close session", 2}, {32, "Prior orders", 2}};
    for (const Step& step : steps) {
        action = step.code;
        // The cast makes a failure print the code as a number; int8_t would be streamed as a
        // character.
        EXPECT_EQ(col.Text(), step.text) << int(step.code);
        EXPECT_EQ(log.lines.size(), step.logLines) << int(step.code);
    }
    // Looks for a part of the line only, so anything the log puts around the message does not
    // matter.
    EXPECT_NE(log.lines[0].find("Wrong Action in TActionColumn::Contents(): 44"), std::string::npos);
    EXPECT_NE(log.lines[1].find("Wrong Action in TActionColumn::Contents(): 51"), std::string::npos);
}

TEST(ColumnStates, ColumnsReadTheirFieldsWithCodeWidthAndAlignment) {
    int32_t order = 35;
    int16_t depo = 0;
    int8_t deal = 0, transit = 1, repo = 1, msg = 1, oper = 6, action = 1;
    uint8_t settle = 1, trd = 2;
    struct Case {
        // Columns are held through the base, so Align, Text and PlainText are reached as callers
        // with a mixed list of columns would reach them.
        std::unique_ptr<TColumn1> col;
        int code, width, align;
        std::string rus;
    };
    Case cases[] = {
        {std::make_unique<TOrderStateColumn>(&order, ColShowAlways), 57, 20, ColAlignLeft, "Удалена торговой системой"},
        {std::make_unique<TDealStateColumn>(&deal, ColShowAlways), 57, 20, ColAlignLeft, "Done"},
        {std::make_unique<TTransitStateColumn>(&transit, ColShowAlways), 57, 20, ColAlignLeft, "Active"},
        {std::make_unique<TRepoKPStateColumn>(&repo, ColShowAlways), 57, 20, ColAlignLeft, "Paid"},
        {std::make_unique<TSettlementColumn>(&settle, ColShowAlways), 84, 12, ColAlignCenter, "Регистратор"},
        {std::make_unique<TTrdAccStatusColumn>(&trd, ColShowAlways), 245, 20, ColAlignLeft, "Позиция подтверждена"},
        {std::make_unique<TDepoMsgTypeColumn>(&msg, ColShowAlways), 242, 20, ColAlignLeft,
         "MT534 - уведомление о блокировании финансовых инструментов на торги"},
        {std::make_unique<TPosAccOperTypeColumn>(&oper, ColShowAlways), 244, 20, ColAlignLeft, "Изменение через Терминал"},
        {std::make_unique<TDepoErrorColumn>(&depo, ColShowAlways), 57, 12, ColAlignCenter, "Ok"},
        {std::make_unique<TPosAccOperationErrorColumn>(&depo, ColShowAlways), 57, 12, ColAlignCenter, "Ok"},
        {std::make_unique<TActionColumn>(&action, ColShowAlways), 105, 20, ColAlignLeft, "Закрыть сессию"},
    };
    // Set after the columns are built: the language counts when the text is asked for, not at
    // construction.
    LangGuard rus(1);
    for (const Case& c : cases) {
        EXPECT_EQ(c.col->ColId, c.code) << c.rus;
        EXPECT_EQ(c.col->Width, c.width) << c.rus;
        EXPECT_EQ(c.col->Kind, ColKindText) << c.rus;
        EXPECT_EQ(c.col->Align(), c.align) << c.rus;
        EXPECT_EQ(c.col->Text(), c.rus);
        EXPECT_EQ(c.col->PlainText(), c.rus);
    }
    // Changes the variable under a finished column. 34 has no text, so the answer shows that the
    // field is read again at the next call.
    order = 34;
    EXPECT_EQ(cases[0].col->Text(), "Illegal state");
}

// An order's state is a 32-bit set of bits: a value whose low half is a
// known state is no known state.
TEST(ColumnStates, OrderStateReadsAllThirtyTwoBits) {
    int32_t state = 1;
    TOrderStateColumn col(&state, ColShowAlways);
    LangGuard rus(1);
    EXPECT_EQ(col.Text(), "Лимитированная");
    // In 65537, 0x7FFF0001 and -65535 (0xFFFF0001) the low 16 bits are 1, and in 0x10000 | 257
    // they are 257. Read through a 16-bit type, these would pass as known states, so the field
    // must stay int32_t down to the lookup.
    for (int32_t high : {65537, 0x10000 | 257, 0x7FFF0001, -65535}) {
        state = high;
        EXPECT_EQ(col.Text(), "Illegal state") << high;
    }
    // A known state must show again after the illegal ones, so a bad value leaves nothing behind
    // in the column.
    state = 257;
    EXPECT_EQ(col.Text(), "Ожидает подтверждения");
}

}  // namespace
