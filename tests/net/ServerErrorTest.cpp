// The server's error codes in the user's words: every code with a text of
// its own, in both languages; the filled-in values; the unregistered ones.
#include <gtest/gtest.h>

#include <string>

#include "core/Str.h"
#include "net/ServerError.h"

namespace {

// One row of the table: a code and the exact text expected for it in each language. The code is
// kept as a plain unsigned and narrowed to 16 bits at the call, so a row must stay within 65535.
struct CodeText {
    unsigned code;
    const char* russian;
    const char* english;
};

// GoogleTest picks this up by the argument's type. A failing row is then reported by its code, for
// example 1402, and not by the bytes of a struct that holds two pointers.
void PrintTo(const CodeText& c, std::ostream* os) { *os << c.code; }

// The message table's texts as the users know them.
const CodeText kTexts[] = {
    {1000, "Недостаточно прав для завершения операции.",
     "You have no rights to perform the operation."},
    {1001, "Неверный GID. Возможно, объект только что удален.",
     "Wrong GID. Possible, the object is just deleted."},
    {1002, "Неверный ID. Возможно, объект только что удален.",
     "Wrong ID. Possible, the object is just deleted."},
    {1003, "Неверный ID. Возможно, объект только что удален.",
     "Wrong ID. Possible, the object is just deleted."},
    {1004, "Введенный идентификатор уже используется в системе.",
     "Entered identifier is already in use."},
    {1005, "Подтверждения запрещены",
     "Confirms are disabled"},
    {1006, "Транзитный приказ находится в состоянии, недоступном для подачи заявок.",
     "Wrong status of transit order"},
    {1100, "Перед удалением пользователя снимите его заявки.",
     "Before deleting user you must delete his orders"},
    {1101, "Неверный ID фирмы. Возможно, объект только что удален.",
     "Wrong Firm ID. Possible, the object is just deleted."},
    {1102, "Неверный ID организации. Возможно, объект только что удален.",
     "Wrong Organization ID. Possible, the object is just deleted."},
    {1103, "Введенный идентификатор недопустим.",
     "Entered identifier is invalid"},
    {1200, "Неверный ID фирмы. Возможно, объект только что удален.",
     "Wrong Firm ID. Possible, the object is just deleted."},
    {1201, "Некорректное наименование фирмы.",
     "Wrong firm name"},
    {1300, "Нельзя модифицировать свои права.",
     "You can't edit your own rights."},
    {1301, "Неверный ID. Возможно, объект только что удален.",
     "Wrong ID. Possible, the object is just deleted."},
    {1302, "Недопустимый набор прав для указанного объекта.",
     "Invalid rights set for the selected object."},
    {1303, "Указанный экземпляр прав уже создан.",
     "Specified rights object already exists."},
    {1304, "Нет прав подавать транзитные приказы по этому инструменту",
     "No rights to send transit orders by this instrument"},
    {1400, "Подача заявок запрещена.",
     "Orders are disabled now."},
    {1401, "Подача заявок такого типа запрещена.",
     "Such orders are disabled now."},
    {1402, "Неверное количество инструмента (проверьте лот).",
     "Wrong order volume (check lot)."},
    {1403, "Неверное количество инструмента (проверьте лимиты).",
     "Wrong order volume (check limits)."},
    {1404, "Недопустимая цена (проверьте шаг изменения цены).",
     "Invalid order price (check price step)"},
    {1408, "Превышены лимиты на долю рынка.",
     "Market part limits were overdrew."},
    {1409, "Неправильно указана контрвалюта.",
     "Wrong contrcurrency specified."},
    {1410, "Указанное состояние сейчас недоступно.",
     "Wrong state specified."},
    {1411, "По указанному инструменту зафиксированы сделки.",
     "Deals made on the specified instrument."},
    {1412, "По указанному инструменту поданы заявки.",
     "Orders entered on the specified instrument."},
    {1413, "Открытая позиция по указанному счету может только закрываться.",
     "Open position on the selected account can only be closed."},
    {1414, "Инструмент заблокирован.",
     "Instrument is blocked."},
    {1415, "Нельзя блокировать инструмент.",
     "Instrument cannot be blocked"},
    {1416, "По указанному инструменту есть репо-обязательства.",
     "Repo-infos exist on the specified instrument."},
    {1417, "Недопустимая цена заявки. Превышен лимит изменения цены.",
     "The boundary of a limit of change of the price on the given series of futures contracts is exceeded"},
    {1500, "По указанному счету поданы заявки.",
     "Orders entered on the specified account."},
    {1501, "Превышен плановый остаток по ценным бумагам.",
     "Position limits were overdrew."},
    {1502, "Неправильно указано наименование счета.",
     "Wrong account name."},
    {1503, "Счет заблокирован.",
     "Account is blocked."},
    {1504, "Смена невозможна. Дата расчетов сегодня!",
     "Смена невозможна. Дата расчетов сегодня!"},
    {1550, "Превышен плановый остаток по деньгам.",
     "Cash limit has been overdrew."},
    {1551, "Превышен КЛОП.",
     "Open position limit has been overdrew."},
    {1552, "Недостаточно денег на маржевом счете.",
     "Value necessary margin is more than rest on the margin score."},
    {1553, "Входящая позиция превышает агрегированную.",
     "The Input position exceeds the aggregated."},
    {1554, "Клиентская позиция превышает собственную.",
     "The client position exceeds the own."},
    {1600, "Имя пользователя задано неверно.",
     "User name is wrong."},
    {1601, "Указанный пользователь не подключен.",
     "Specified user is not connected."},
    {1602, "Имя фирмы задано неверно.",
     "Firm name is wrong."},
    {1700, "Торговый счет ошибочен или только что удален",
     "Wrong or just deleted trade account"},
    {1701, "Задействован чужой денежный счет",
     "Used cash account is not owned by your firm"},
    {1702, "Нет прав на использование этого торгового счета",
     "No rights on used trade account"},
    {1703, "Нет прав на использование этого денежного счета",
     "No rights on used cash account"},
    {1704, "Недопустимая цена заявки!",
     "Order wrong price!"},
    {1705, "Заявки можно подавать только на уменьшение разницы!",
     "Orders can be only for less difference"},
    {1706, "Бумага не купонная!",
     "Instrument without cupon!"},
    {1707, "Вы не являетесь маркет-мейкером по этому инструменту",
     "You are not market maker on this instrument"},
    {1708, "Превышено максимальное значение объема заявки",
     "Maximum volume exceeded"},
    {1709, "Внимание! Вы не можете внести какие-либо изменения по заявке, в связи с тем, что по ней была заключена сделка",
     "Attention! You can't make any changes on orders because on it the deal has been concluded"},
    {1710, "Неверное значение даты истечения заявки",
     "Wrong expiration date value entered"},
    {1800, "Парная заявка в очереди не найдена",
     "No pair order in order queue"},
    {1801, "Указанная Вами цена прямой заявки выходит за рамки диапазона цен между наилучшими ценами котировок на покупку и продажу данных ценных бумаг, что не допускается правилами! Измените цену вашей заявки.",
     "The direct order price you indicated is beyond the range of the best bids and offers for these securities, which is not allowed by the rules! Change the price of your order."},
    {1802, "Указанная Вами цена открытия операции прямого репо превышает наилучшую цену котировок на продажу данных ценных бумаг, что не допускается правилами! Измените цену открытия вашей заявки.",
     "The price of  nego repo opening transaction you indicated exceeds the best offers for these securities, which is not allowed by the rules! Change the opening price of your order."},
    {1803, "Срок операций прямого репо ограничен 90 днями! Измените дату закрытия.",
     "The interval of  nego repo is limited to 90 days! Change the close date."},
    {1900, "Нельзя чистить сектор: не все торги закрыты",
     "Can't clear sector: some instruments are not closed"},
    {1901, "Нет инструментов, подходящих для вашей команды",
     "There is no instruments able to perform your command"},
    {2000, "Неверный ID инструмента",
     "Wrong instrument ID"},
    {2100, "Неверный ID сектора",
     "Wrong sector ID"},
    {2200, "До остановки сервера следует закрыть все торги",
     "You need to close all trades before shutdown"},
    {2300, "Подача прямых котировок запрещена",
     "Direct orders are disabled"},
    {2400, "Репо обязательство отклонено",
     "Repo trust has rejected"},
    {2401, "Репо обязательство выполнено",
     "Repo trust has executed"},
    {2402, "Торги по выбранному инструменту закрыты",
     "Trade session is closed on selected instrument"},
    {2500, "Репо заявка без пары",
     "Repo order without a pair"},
    {2501, "Репо заявка не соответствует паре",
     "Repo order is different from the pair"},
    {2502, "Репо заявка не на вашу фирму",
     "Repo order is not for your firm"},
    {2503, "Неправильная дата в заявке",
     "Invalid date in the order"},
    {2504, "Дата репо-обязательства не соответствует текущей",
     "Invalid date in a repo-info"},
    {7000, "Недопустимый код операции.",
     "Invalid operation code."},
    {7001, "Модификация константного поля.",
     "Modification of the const. field."},
    {7002, "Недопустимый тип объекта.",
     "Invalid object type."},
    {7003, "Вы не можете создавать такие объекты.",
     "You can't create such objects."},
    {7004, "Вы не можете модифицировать такие объекты.",
     "You can't change such objects."},
    {7005, "Вы не можете удалять такие объекты.",
     "You can't delete such objects."},
    {7006, "Трейдер пытается послать модальное сообщение.",
     "Trader tries to send the modal message."},
    {7007, "Трейдер пытается послать бродкаст.",
     "Trader tries to send the broadcast."},
    {7008, "Парная заявка не соответствует по параметрам",
     "Pair order has different parameters"},
    {7009, "Неверный код фирмы в прямой котировке",
     "Invalid firm ID in direct quotation"},
    {7010, "Нельзя удалить. Группа используется.",
     "Can't delete. Group is in use"},
    {7011, "Неправильно указана группа для расчета рыночной цены.",
     "Wrong group for market price"},
    {8000, "Неверный тип данных в пакете. Код ошибки: ",
     "Wrong data type in the packet. Error code: "},
    {1418, "Подача заявок по этому торговому счету запрещена постановлением национального банка № 100 от 01.01.2005",
     "Orders on this trade account are forbidden by the national bank decree No. 100 of 01.01.2005"},
};

// Base for the tests that switch the language. LangRus is a global that ServerErrorText reads at
// each call: 1 gives the Russian text and 0 the English one. A test may set it freely, because the
// fixture puts the earlier value back and the tests that run later in the same program are not
// affected.
class Language : public ::testing::Test {
protected:
    // Saved before every test and not once per suite, so each test hands back exactly the language
    // it found.
    void SetUp() override { saved_ = LangRus; }
    // GoogleTest calls this even when an expectation in the body has failed, so a failure in one
    // test does not leave the wrong language for the next.
    void TearDown() override { LangRus = saved_; }
    int saved_ = 0;
};

// Joins the language fixture with one table row per test. Language already derives from Test, so
// the parameter comes in through the interface class alone.
class FixedText : public Language, public ::testing::WithParamInterface<CodeText> {};

// Each row is checked in both languages within one test, which also shows that the text is chosen
// at the time of the call and not remembered from the first one. The comparison is exact, so
// punctuation and trailing blanks count: the text of 8000 must end with a colon and a space.
TEST_P(FixedText, InBothLanguages) {
    const CodeText& c = GetParam();
    LangRus = 1;
    // Called without a value, since the texts in this table have no place for one. The codes whose
    // texts take a number, 1405, 1406 and 1419, are absent from the table and tested separately
    // below.
    EXPECT_EQ(ServerErrorText(static_cast<uint16_t>(c.code)), c.russian);
    LangRus = 0;
    EXPECT_EQ(ServerErrorText(static_cast<uint16_t>(c.code)), c.english);
}

// Names each test after its code, as in InBothLanguages/1402, so one code can be run alone with a
// filter. The codes in the table have to be unique, because GoogleTest refuses two parameters with
// the same name. Their order is free: 1418 stands last without harm.
INSTANTIATE_TEST_SUITE_P(EveryCode, FixedText, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::to_string(info.param.code); });

// A code with no text still gives the user a message, with the number in it, and does not raise or
// return an empty string.
TEST_F(Language, CodesWithoutATextAreUnregistered) {
    LangRus = 0;
    // Chosen at the edges of the known ranges: 999 is just below the first code, 1007, 2505, 7012
    // and 8001 come right after the last of a run, 1407 is a hole between two known codes, and
    // 65535 is the largest 16-bit value. A lookup that took the nearest entry would fail on them.
    for (unsigned code : {1u, 999u, 1007u, 1407u, 2505u, 7012u, 8001u, 65535u})
        EXPECT_EQ(ServerErrorText(static_cast<uint16_t>(code)), "Unregistered error # " + std::to_string(code));
    LangRus = 1;
    // The Russian form is a separate text with its own number sign, so it is written out in full
    // here and not assembled from the English one.
    EXPECT_EQ(ServerErrorText(1407), "Незарегистрированная ошибка № 1407");
}

// One case for a text with a number in it. Only the English text is held; the Russian layout has a
// test of its own further down.
struct Filled {
    unsigned code;
    // Passed on as a double and formatted by the code under test, so the expected text must show
    // the %g form: 10 appears as 10, with no decimal point.
    double value;
    const char* english;
};

// Takes its language handling from the same base as the fixed texts, so setting LangRus in the
// body needs no cleanup.
class FilledText : public Language, public ::testing::WithParamInterface<Filled> {};

// The value goes where the text has "%g", written as the C library's %g
// writes it whatever the locale.
TEST_P(FilledText, ShowsTheValue) {
    LangRus = 0;
    // The second argument is the number to fill in. The whole message is compared, so a changed
    // blank or line break fails just as a wrong number does.
    EXPECT_EQ(ServerErrorText(static_cast<uint16_t>(GetParam().code), GetParam().value), GetParam().english);
}

// The values probe the edges of %g. It keeps six significant digits, so 1234567 becomes
// 1.23457e+06, while 0.0001 is the smallest power of ten still written without an exponent. Zero
// is filled in like any other value. Codes 1406 and 1419 share one text, and 1405 has another. No
// name generator is given, because 1405 and 1419 occur twice and could not serve as names; the
// tests are numbered from 0 instead.
INSTANTIATE_TEST_SUITE_P(
    DeviationCodes, FilledText,
    ::testing::Values(
        Filled{1405, 2.5,
               "The trading system denies your order due to its price deviation from the last weighted average "
               "price value\n\r                              of this instrument by 2.5 or more percent. OK - amend "
               "the order."},
        Filled{1406, 10,
               "The trading system declined your order due to its price deviation by 10 or more percent \n\r      "
               "    from the price of the latest deal with this instrument. OK - amend the order."},
        Filled{1419, 0,
               "The trading system declined your order due to its price deviation by 0 or more percent \n\r       "
               "   from the price of the latest deal with this instrument. OK - amend the order."},
        Filled{1419, 1234567,
               "The trading system declined your order due to its price deviation by 1.23457e+06 or more percent "
               "\n\r          from the price of the latest deal with this instrument. OK - amend the order."},
        Filled{1405, 0.0001,
               "The trading system denies your order due to its price deviation from the last weighted average "
               "price value\n\r                              of this instrument by 0.0001 or more percent. OK - "
               "amend the order."}));

// The Russian text breaks its lines in other places than the English one, so its layout is pinned
// separately. The breaks are written \n\r, in that order, and the runs of blanks belong to the
// message. An editor that trims or realigns the text would break this test.
TEST_F(Language, RussianDeviationTextKeepsItsLayout) {
    LangRus = 1;
    // The neighbouring literals join into one string, so where they are split in the source has no
    // meaning; only the \n\r pairs break the line. The value 7.25 keeps its decimal point in the
    // Russian text too.
    EXPECT_EQ(ServerErrorText(1406, 7.25),
              "Торговая система отказывает в приеме вашей заявки по причине отклонения ее цены от \n\r            "
              "цены последней сделки с данным инструментом на 7.25 и более процентов. \n\r                        "
              "                           ОК - исправить заявку.");
}

// Several codes may lead to one message. The first checks compare the texts of two codes with each
// other, the later ones look at the string numbers behind them.
TEST_F(Language, SharedTextsAndTheirIds) {
    LangRus = 0;
    // 1002, 1003 and 1301 all report a wrong ID in the same words, and 1101 and 1200 both report a
    // wrong firm ID. A change to the wording for one code of a group has to reach the others, or
    // these lines fail.
    EXPECT_EQ(ServerErrorText(1002), ServerErrorText(1003));
    EXPECT_EQ(ServerErrorText(1002), ServerErrorText(1301));
    EXPECT_EQ(ServerErrorText(1101), ServerErrorText(1200));
    // ServerErrorStrId gives the number of the string that a code uses, without building the text.
    // These numbers are fixed by the test, so renumbering the strings means changing them here as
    // well.
    EXPECT_EQ(ServerErrorStrId(1003), 822);
    EXPECT_EQ(ServerErrorStrId(1406), 841);
    // The same string as for 1406, which is why the filled-in cases above expect the same wording
    // for both codes and only the number differs.
    EXPECT_EQ(ServerErrorStrId(1419), 841);
    // Zero means that the code has no string of its own. It goes together with the unregistered
    // message expected for 1407 above, so 0 cannot be used as the number of a real text.
    EXPECT_EQ(ServerErrorStrId(1407), 0);
}

}  // namespace
