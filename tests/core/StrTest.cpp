/*
 * Pins down the table of user-visible texts that Str(id) serves: which ids raise, what chosen rows
 * say in Russian and English, and how the key-storage rows follow their settings. Str takes its
 * language, key store and key folder from the globals LangRus, KeysStore and DISK_DIR, so the
 * fixture sets them to fixed values before a case and puts the old ones back after it. Cases reach
 * a text either through In, which sets LangRus first, or through a plain Str call under the
 * settings they made themselves. Sweeps over the whole table ask Raises first, because a gap in
 * the numbering throws instead of giving a text.
 */
#include "core/Str.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/Exceptions.h"

namespace {

// Highest id that has a row, and the bound of the sweeps below. If the table grows, this moves
// together with the count of 1003 rows and the raising id 1009 in the first test.
constexpr int kLastId = 1008;

// Saves and restores the three settings Str reads, so one case never leaks
// its language or key store into the next.
class StrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old values are taken before anything is set, as TearDown can only give back what was
        // saved here.
        savedLang_ = LangRus;
        savedStore_ = KeysStore;
        savedDir_ = DISK_DIR;
        // The common starting point is Russian, keys on disk and no folder. With an empty folder,
        // rows 569 and 570 end right at their line feed.
        LangRus = 1;
        KeysStore = 0;
        DISK_DIR.clear();
    }
    // Runs after a failed assertion too, so a case that stops halfway still leaves the globals as
    // it found them.
    void TearDown() override
    {
        LangRus = savedLang_;
        KeysStore = savedStore_;
        DISK_DIR = savedDir_;
    }

    // Reads a row in the given language. LangRus keeps that value afterwards, so a later plain Str
    // or Raises call in the same case runs in the language of the last In.
    static std::string In(int lang, int id)
    {
        LangRus = lang;
        return Str(id);
    }

private:
    int savedLang_ = 1;
    int savedStore_ = 0;
    std::string savedDir_;
};

// Tells whether an id has no row under the current settings. The message is checked on the way, so
// an id that raises with another text still counts as raising but fails the test. An exception of
// another type is not caught here and ends the case.
bool Raises(int id)
{
    try {
        Str(id);
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Str(): requested string is unknown") << "id " << id;
        return true;
    }
    return false;
}

// Counts occurrences that do not overlap, by going on behind each hit: "%s or %s" gives 2. The
// searched text must not be empty, or the position would never advance.
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size()))
        ++n;
    return n;
}

// Sweeps one id past either end of the table, from -1 to 1009, which makes 1011 ids. Eight of them
// raise, the two outer ones and the six gaps, and 1011 - 8 leaves the 1003 rows. Both languages
// must give the same result, so a gap cannot be present in one language only.
TEST_F(StrTest, ExactlyTheSixGapsAndTheIdsOutsideTheTableRaise)
{
    for (int lang : {0, 1}) {
        LangRus = lang;
        std::set<int> raising;
        int rows = 0;
        for (int id = -1; id <= kLastId + 1; ++id) {
            if (Raises(id))
                raising.insert(id);
            else
                ++rows;
        }
        EXPECT_EQ(rows, 1003) << "lang " << lang;
        EXPECT_EQ(raising, (std::set<int>{-1, 662, 906, 916, 930, 931, 941, 1009})) << "lang " << lang;
        // Ids far beyond the table on both sides must raise as well, not just the direct
        // neighbours of its ends.
        EXPECT_TRUE(Raises(-32768));
        EXPECT_TRUE(Raises(32767));
    }
}

// The sweep above ran with KeysStore 0; this repeats the gaps with the other store.
TEST_F(StrTest, TheGapsRaiseWithEitherKeyStore)
{
    KeysStore = 1;
    for (int id : {662, 906, 916, 930, 931, 941})
        EXPECT_TRUE(Raises(id)) << id;
}

// One table row as both languages show it: ru with LangRus 1, en with LangRus 0. The comparison is
// by content, so blanks, tabs and the order of line feed and carriage return count.
struct Row {
    int id;
    const char* ru;
    const char* en;
};

// Rows whose exact bytes callers rely on: empty sides, blanks at either end,
// embedded control characters, quotes, and rows alike in both languages.
const Row kSamples[] = {
    {0, "???", "???"},
    {2, "Рынки", "Markets"},
    {59, "Контрагент", "Firm"},
    {205, "ID", "ID"},
    {299, "PHH", "RNN"},
    {308, "Нетто/СумТОП", "Нетто/СумТОП"},
    {310, "МО (кредит)", "Мо (кредит)"},
    {410, "SSL", "SSL"},
    {431, "Время отклика", " Response time"},
    {453, "", ""},
    {482, "", "Currency options"},
    {487, "", "Message type"},
    {500, "Цена: ", "Price: "},
    {571,
     "Для получения с сервера Вашего личного сертификата Вам\nнеобходимо отправить на сервер Ваш "
     "запрос на сертификат.\nОтправить для подписи на сервер Ваш запрос на сертификат сейчас?",
     "Be sure that key disk inserted. Send for signing to server your certificate request now?"},
    {714, "Превышение  ", "Excess of  "},
    {736, "Системное сообщение", "System message"},
    {818, "Незарегистрированная ошибка № ", "Unregistered error # "},
    {839,
     "Торговая система отказывает в приеме вашей заявки по причине отклонения ее цены от последнего \n\r"
     "               значения средневзвешенной цены данного инструмента на %g и более процентов. \n\r"
     "                                                         ОК - исправить заявку.",
     "The trading system denies your order due to its price deviation from the last weighted average "
     "price value\n\r                              of this instrument by %g or more percent. OK - amend "
     "the order."},
    {841,
     "Торговая система отказывает в приеме вашей заявки по причине отклонения ее цены от \n\r"
     "            цены последней сделки с данным инструментом на %g и более процентов. \n\r"
     "                                                   ОК - исправить заявку.",
     "The trading system declined your order due to its price deviation by %g or more percent \n\r"
     "          from the price of the latest deal with this instrument. OK - amend the order."},
    {857, "Смена невозможна. Дата расчетов сегодня!", "Смена невозможна. Дата расчетов сегодня!"},
    {878, "%s и более процентов.\r\nОК - подтвердить ввод заявки, Отмена - исправить заявку.",
     "%s or more percent.\r\nOK - confirm order input, Cancel - correct the order."},
    {903, "\nЗапишите характер ошибки и сообщите его разработчикам.",
     "\nNote the kind of error and inform the developers."},
    {943, "MT599(подформат 990) - уведомление о закрытии торгов ",
     "MT599(подформат 990) -\tуведомление о закрытии торгов "},
    {946, "MT598(подформат 921) -запрос возможности снятия признака \"субсчёт участник торгов\" с субсчёта",
     "MT598(подформат 921) -запрос возможности снятия признака \"субсчёт участник торгов\" с субсчёта"},
    {949, "M598(подформат 800) - запрос ведомости субсчетов с признаком \"субсчет организованного рынка\"",
     "MT598(подформат 800) -\tзапрос ведомости субсчетов с признаком \"субсчет организованного рынка\""},
    {951, "Установка входящей позиции по ведомости от ЦД", ""},
    {952, "Изменение количества по уведомлению от ЦД", ""},
    {953, "Списание по запросу на уменьшение количества от ЦД", ""},
    {954, "Установка входящей позиции по ведомости от ЦД", ""},
    {955, "Изменение количества по уведомлению от ЦД", ""},
    {956, "Изменение через Терминал", ""},
    {957, "Активная", "Active"},
    {978, "Удовлетворена частично и удалена пользователем", "osDeal + osUserRemoved + + osTrade"},
    {1006, "Отвергнута пользователем системы подтверждения и удалена оператором",
     "osRejectedConf + osOperatorRemoved + osTrade"},
    {1008, "Перевести в 'Waits for settlement'", "Convert to 'Waits for settlement'"},
};

// SCOPED_TRACE adds the row's id to a failure, which would otherwise show only the two texts.
TEST_F(StrTest, SampleRowsInBothLanguages)
{
    for (const Row& row : kSamples) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(In(1, row.id), row.ru);
        EXPECT_EQ(In(0, row.id), row.en);
    }
}

// Guards against a text slipping into the wrong column or getting lost. Near misses stay out of
// the equal set: row 310 differs only in the case of one letter, and row 943 only in a tab against
// a blank.
TEST_F(StrTest, SixtyTwoRowsReadTheSameInBothLanguagesAndOnlyTheNamedSidesAreEmpty)
{
    const std::set<int> expectedSame = {
        0,   205, 213, 214, 215, 216, 217, 218, 230, 306, 307, 308, 309, 312, 313, 314,
        315, 316, 319, 320, 326, 327, 328, 339, 344, 345, 385, 391, 410, 564, 565, 566,
        567, 582, 586, 857, 914, 918, 919, 920, 921, 922, 923, 924, 925, 926, 927, 928,
        929, 932, 934, 935, 936, 937, 938, 939, 940, 942, 945, 946, 947, 948};
    std::set<int> same, emptyRu, emptyEn;
    for (int store : {0, 1}) {
        KeysStore = store;
        // The sets start afresh for each key store; otherwise a row found in the first round would
        // hide its absence in the second.
        same.clear();
        emptyRu.clear();
        emptyEn.clear();
        for (int id = 0; id <= kLastId; ++id) {
            // A gap has to be skipped before In is called, as In lets the exception through and
            // the case would end there.
            if (Raises(id))
                continue;
            const std::string ru = In(1, id), en = In(0, id);
            if (ru.empty())
                emptyRu.insert(id);
            if (en.empty())
                emptyEn.insert(id);
            // Row 453 is empty on both sides and so equal, but it belongs to the two empty sets
            // and not to the 62.
            if (!ru.empty() && ru == en)
                same.insert(id);
        }
        EXPECT_EQ(same.size(), 62u);
        EXPECT_EQ(same, expectedSame);
        EXPECT_EQ(emptyRu, (std::set<int>{453, 482, 487}));
        EXPECT_EQ(emptyEn, (std::set<int>{453, 951, 952, 953, 954, 955, 956}));
    }
}

// LangRus is not a plain yes-or-no flag: nonzero values such as 2, -1 and 255 still give the
// English text.
TEST_F(StrTest, OnlyLangRusOneSelectsRussian)
{
    const struct {
        int lang;
        const char* text;
    } cases[] = {{1, "Рынки"}, {0, "Markets"}, {2, "Markets"}, {-1, "Markets"}, {255, "Markets"}};
    for (const auto& c : cases)
        EXPECT_EQ(In(c.lang, 2), c.text) << "LangRus " << c.lang;
}

// Going there and back shows that no text is kept from an earlier call in another language.
TEST_F(StrTest, ALanguageSwitchShowsAtTheNextCall)
{
    EXPECT_EQ(In(1, 736), "Системное сообщение");
    EXPECT_EQ(In(0, 736), "System message");
    EXPECT_EQ(In(1, 736), "Системное сообщение");
}

// Overwriting the first letter of a returned text must not reach the table: the next call still
// gives "Markets", not "Xarkets".
TEST_F(StrTest, TextsAreIndependentCopies)
{
    LangRus = 0;
    std::string first = Str(2);
    first[0] = 'X';
    EXPECT_EQ(Str(2), "Markets");
}

// Key-store rows: the disk pair with KeysStore 0, the USB-token pair with any
// other value; 569 and 570 on disk carry the key folder after their line feed.
struct KeyCase {
    // Values for KeysStore, DISK_DIR and LangRus in that order, then the row to read and its full
    // text.
    int store;
    const char* dir;
    int lang;
    int id;
    const char* expected;
};

// Stores 2 and -1 stand for "any other value" and must read like 1. Row 571 is listed with both
// stores because its text is the same for either, and the USB cases of 569 and 570 name a folder
// to show that it is then left out.
const KeyCase kKeyCases[] = {
    {0, "/home/dealer/keys/", 0, 569, "For storing key's information will be used directory:\n/home/dealer/keys/"},
    {0, "/home/dealer/keys/", 1, 569,
     "Для сохранения ВАШЕЙ ключевой информации будет использоваться директория:\n/home/dealer/keys/"},
    {0, "", 0, 569, "For storing key's information will be used directory:\n"},
    {1, "/home/dealer/keys/", 0, 569, "For storing key's information insert your USB - key"},
    {2, "/home/dealer/keys/", 0, 569, "For storing key's information insert your USB - key"},
    {1, "/home/dealer/keys/", 1, 569,
     "Для сохранения ВАШЕЙ ключевой информации, вставьте Ваш USB - ключ.\nОн должен быть единственным."},
    {0, "", 0, 570, "WARNING!!!\nFor storing key's information for NEW CLIENT will be used directory:\n"},
    {0, "", 1, 570,
     "ВНИМАНИЕ!!!\nДля сохранения ключевой информации НОВОГО КЛИЕНТА будет использоваться директория:\n"},
    {0, "/mnt/новые ключи", 0, 570,
     "WARNING!!!\nFor storing key's information for NEW CLIENT will be used directory:\n/mnt/новые ключи"},
    {1, "/mnt/keys", 0, 570,
     "WARNING!!!\nFor storing key's information for NEW CLIENT\nremove your USB - key and insert clean new "
     "client's USB - key"},
    {-1, "/mnt/keys", 1, 570,
     "ВНИМАНИЕ!!!\nДля сохранения ключевой информации НОВОГО КЛИЕНТА извлеките из порта\nВаш USB - ключ и "
     "вставьте в порт USB - ключ нового клиента.\nУбедитесь, что вставлен только один USB - ключ!"},
    {0, "/mnt/keys", 0, 568, "Be sure that new clients's key disk inserted"},
    {1, "/mnt/keys", 0, 568, "Be sure that new clients's USB - key inserted"},
    {0, "/mnt/keys", 1, 568, "Убедитесь что ключевая дискета НОВОГО КЛИЕНТА находится в дисководе"},
    {1, "/mnt/keys", 1, 568,
     "Убедитесь что USB - ключ НОВОГО КЛИЕНТА вставлен в USB порт.\nОн должен быть единственным."},
    {0, "/mnt/keys", 0, 571,
     "Be sure that key disk inserted. Send for signing to server your certificate request now?"},
    {1, "/mnt/keys", 0, 571,
     "Be sure that key disk inserted. Send for signing to server your certificate request now?"},
    {0, "/mnt/keys", 0, 573, "Your own certificate successfully saved on key-file"},
    {1, "/mnt/keys", 0, 573, "Your own certificate successfully saved on USB - key"},
    {0, "/mnt/keys", 1, 574, "Сертификат нового клиента успешно сохранен на ключевом файле"},
    {1, "/mnt/keys", 1, 574, "Сертификат нового клиента успешно сохранен в USB - ключе"},
    {0, "/mnt/keys", 0, 575, "CA certificate stored on key-file"},
    {1, "/mnt/keys", 1, 575, "Сертификат центра (CA) успешно сохранен в USB - ключе"},
    {0, "/mnt/keys", 1, 576, "Сертификат сервера (TS) успешно сохранен на ключевом файле"},
    {1, "/mnt/keys", 0, 576, "TS certificate stored on USB - key"},
    {1, "/mnt/keys", 0, 577, "SSL - session error"},
};

// Takes only the parameter interface, because StrTest already derives from ::testing::Test and
// TestWithParam would bring in that base a second time.
class StrKeyStoreTest : public StrTest, public ::testing::WithParamInterface<KeyCase> {};

// The language is not set here with the other two settings, since In does it.
TEST_P(StrKeyStoreTest, ChoosesThePairOfTheKeyStore)
{
    const KeyCase& c = GetParam();
    KeysStore = c.store;
    DISK_DIR = c.dir;
    EXPECT_EQ(In(c.lang, c.id), c.expected);
}

// Each row becomes a test of its own, with its own SetUp and TearDown. The tests are numbered by
// position, so a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rows, StrKeyStoreTest, ::testing::ValuesIn(kKeyCases));

// The folder must be read at the time of the call, not joined to the text once. It also outlasts a
// spell with the USB store: "/b" is back as soon as KeysStore returns to 0.
TEST_F(StrTest, KeySettingsChangesShowAtTheNextCall)
{
    LangRus = 0;
    DISK_DIR = "/a";
    EXPECT_EQ(Str(569), "For storing key's information will be used directory:\n/a");
    DISK_DIR = "/b";
    EXPECT_EQ(Str(569), "For storing key's information will be used directory:\n/b");
    KeysStore = 1;
    EXPECT_EQ(Str(569), "For storing key's information insert your USB - key");
    KeysStore = 0;
    EXPECT_EQ(Str(569), "For storing key's information will be used directory:\n/b");
}

// A caller fills in the same arguments whatever the language, so the two texts of a row must hold
// equally many %s and equally many %g. The set of rows with placeholders is pinned too, so that
// one lost from both languages at once is noticed.
TEST_F(StrTest, PlaceholdersMatchAcrossLanguages)
{
    std::set<int> withPlaceholder;
    for (int id = 0; id <= kLastId; ++id) {
        if (Raises(id))
            continue;
        const std::string ru = In(1, id), en = In(0, id);
        SCOPED_TRACE(id);
        EXPECT_EQ(Count(ru, "%s"), Count(en, "%s"));
        EXPECT_EQ(Count(ru, "%g"), Count(en, "%g"));
        if (Count(en, "%s") + Count(en, "%g") > 0)
            withPlaceholder.insert(id);
    }
    std::set<int> expected = {839, 840, 841, 878, 881, 882};
    // Adds the 14 ids from 715 to 728, which makes 20 rows with the six above.
    for (int id = 715; id <= 728; ++id)
        expected.insert(id);
    EXPECT_EQ(withPlaceholder, expected);
}

// 840 is used as a format for a double, so both languages must carry %g.
TEST_F(StrTest, Row840FormatsADoubleInBothLanguages)
{
    for (int lang : {0, 1}) {
        SCOPED_TRACE(lang);
        const std::string format = In(lang, 840);
        EXPECT_EQ(Count(format, "%g"), 1);
        EXPECT_EQ(Count(format, "%s"), 0);
        // "%g" turns into "12.5", two characters more, so 32 spare bytes easily hold the growth
        // and the closing null.
        std::vector<char> out(format.size() + 32);
        std::snprintf(out.data(), out.size(), format.c_str(), 12.5);
        const std::string text(out.data());
        // The blanks around the number belong to the check: the text must keep it apart from the
        // words beside it in both languages.
        EXPECT_NE(text.find(" 12.5 "), std::string::npos) << text;
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
    }
}

}  // namespace
