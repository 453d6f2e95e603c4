/*
 * Describes the instrument dialog's controls in one constant table and answers lookups by control
 * name. A row gives a control's kind, page, levels and caption, while three maps tie names to the
 * pointer members of TInstrDlgBinding, one map for each control type. InstrControl finds a row,
 * InstrCaption resolves its label, and the member functions at the end find where the control is
 * bound. The name string is the only link between the table and the maps, so a rename has to be
 * made in both.
 */
#include "admin/model/InstrControls.h"

#include <map>

#include "core/Exceptions.h"
#include "core/Str.h"

namespace {

using K = TInstrCtlKind;
using namespace instrlevel;
using namespace instrctl;

// Short level masks for the table below. A row ORs together the levels its control belongs to: the
// Market row has S | G | I, which leaves out the market level itself, and Name has A.
constexpr unsigned M = Market, S = Sector, G = Group, I = Instrument, T = Params, A = All;

// The columns are name, kind, page, level mask, caption, Str number, choices parted by '|', and
// flags; a row that ends early leaves the rest at their defaults. Where a date takes three edits,
// the first carries the label and the others have a null caption, as with Day, Month and Year. A
// nonzero Str number replaces the caption: RandomFrank has 709 and an empty text. InstrType lists
// four choices. Flags combine: DayP has Coupon | PayDate, HoursX only Coupon. Names must stay
// unique, because InstrControl indexes the rows by them.
const std::vector<TInstrCtlDef> kControls = {
    // "Основные"
    {"Name", K::Text, pgBasic, A, "Наименование:"},
    {"FullNameRus", K::Text, pgBasic, A, "Полное наименование:"},
    {"FullNameEng", K::Text, pgBasic, A, "Полное наименование (англ.):"},
    {"Market", K::Shown, pgBasic, S | G | I, "Рынок:"},
    {"Sector", K::Shown, pgBasic, G | I, "Сектор:"},
    {"Group", K::Shown, pgBasic, I, "Группа:"},
    {"ExtCode", K::Text, pgBasic, I, "Внешний код:"},
    {"SwiftCode", K::Text, pgBasic, G, "S.W.I.F.T. code"},
    {"MarketCode", K::Text, pgBasic, M, "Код рынка:"},
    {"Stock", K::Check, pgBasic, M, "Фондовый"},
    {"Kred", K::Check, pgBasic, M, "Автоматическое репо"},
    {"FuturesChk", K::Check, pgBasic, M, "Фьючерсный"},
    {"AvtMM", K::Check, pgBasic, M, "Авт. проставл. ММ"},
    {"Veksel", K::Check, pgBasic, S, "Сектор векселей"},
    {"Blocked", K::Check, pgBasic, S | I, "Заблокирован"},
    {"MarketMaker", K::Check, pgBasic, I, "Есть маркет-мейкеры"},
    {"MinMM", K::Fix, pgBasic, I, "Мин. объем для маркет-мейкеров"},
    {"InstrType", K::Radio, pgBasic, I, "Тип инструмента", 0, "прочее|акция|облигация|фьючерс"},
    // "Дополн."
    {"Day", K::Digits, pgAdditional, I, "Дата закрытия"},
    {"Month", K::Digits, pgAdditional, I, nullptr},
    {"Year", K::Digits, pgAdditional, I, nullptr},
    {"Day1", K::Digits, pgAdditional, I, "Дата открытия"},
    {"Month1", K::Digits, pgAdditional, I, nullptr},
    {"Year1", K::Digits, pgAdditional, I, nullptr},
    {"PrDay", K::Digits, pgAdditional, I, "Дата прекращения обращения"},
    {"PrMonth", K::Digits, pgAdditional, I, nullptr},
    {"PrYear", K::Digits, pgAdditional, I, nullptr},
    {"DaySes", K::Digits, pgAdditional, I, "Дата текущей сессии", 0, nullptr, StaffOnly},
    {"MonthSes", K::Digits, pgAdditional, I, nullptr, 0, nullptr, StaffOnly},
    {"YearSes", K::Digits, pgAdditional, I, nullptr, 0, nullptr, StaffOnly},
    {"NumSes", K::Whole, pgAdditional, I, "Номер текущей сессии", 0, nullptr, StaffOnly},
    {"Clearing", K::Check, pgAdditional, S, "Дата закрытия"},
    {"Opening", K::Check, pgAdditional, S, "Дата открытия"},
    {"ClearingWay", K::Radio, pgAdditional, S, "Метод произведения расчетов:", 0,
     "Расчеты немедленно|Расчеты после торгов"},
    {"SecurityChar", K::Radio, pgAdditional, S, "Тип ценных бумаг:", 0, "Государственные ЦБ|Негосударственные ЦБ"},
    {"Dohod", K::Check, pgAdditional, I, "Есть доходность"},
    {"VolContrExists", K::Check, pgAdditional, S, "Сумма в установленной валюте"},
    {"MarketGroup", K::Whole, pgAdditional, G, "Группа для расчета рыночной цены"},
    {"MarketGroupI", K::Whole, pgAdditional, I, "Группа для расчета рыночной цены"},
    {"KredDays", K::Signed, pgAdditional, I, "Срок репо для автоматического репо, дней"},
    {"DaysClose", K::Whole, pgAdditional, I, "Дней до погашения"},
    {"DaysCupon", K::Whole, pgAdditional, I, "Дней до выплаты"},
    {"ChkObj", K::Check, pgAdditional, G, "Проверка объекта авторепо для покупателя репо"},
    {"IndexLess1", K::Check, pgAdditional, G, "Индексация не может быть < 1"},
    {"Category1", K::Check, pgAdditional, G, "Приостановка торгов"},
    {"StopCat1", K::Whole, pgAdditional, G, "Лимит для авт. приостановления торгов (%)"},
    {"tplus_sec", K::Whole, pgAdditional, G, "T +"},
    {"Depoex", K::Check, pgAdditional, S, "Отправлять файлы вручную"},
    {"SpecTChk", K::Check, pgAdditional, S, "Спец. Торги"},
    {"specType", K::Radio, pgAdditional, S, "Тип", 0, "Размещение|Выкуп|Продажа|Приобретение"},
    {"SwopChk", K::Check, pgAdditional, S, "Своп"},
    {"StopStock", K::Check, pgAdditional, S, "Приостановка торгов и выдача предупреждения"},
    {"StopStockPers", K::Whole, pgAdditional, S, "Процент отклонения для выдачи предупреждения"},
    {"AuctPers", K::Whole, pgAdditional, S, "Процент отклонения для открытия франкфурта"},
    {"TimeOut", K::Whole, pgAdditional, S, "- тайм-аут для ММ (мин.)"},
    {"DelaySettl", K::Check, pgAdditional, S, "Режим отложенных расчетов"},
    {"MarzhEnbd", K::Check, pgAdditional, I, "Маржинальная торговля"},
    {"Netting", K::Check, pgAdditional, I, "Неттинг"},
    {"RepoNetting", K::Check, pgAdditional, I, "Репо с неттингом"},
    // "Цена"
    {"PriceCalcWay0", K::Radio, pgRate, T,
     "Предыдущая средневзвешенная цена для утренней сессии определяется как...", 0,
     "средневзвешенная цена предыдущей утренней сессии|средневзвешенная цена последней сессии"},
    {"OpeningPrice", K::Fix, pgRate, I, "Цена открытия:"},
    {"AverPrice", K::Fix, pgRate, I, "Средняя цена утренних торгов"},
    {"MarketPrice", K::Fix, pgRate, I, "Оценка"},
    {"Nominal", K::Fix, pgRate, I, "Номинал"},
    {"LastDealPrice", K::Fix, pgRate, I, "Цена посл. сделки:"},
    // "Позиции"
    {"Atom", K::Whole, pgPositions, T, "Стандартное кол-во базового актива:"},
    {"Lot", K::Whole, pgPositions, T, "Лот:"},
    {"Min", K::Whole, pgPositions, T, "Мин. кол-во в заявке:"},
    {"SpreadAll", K::Fix, pgPositions, T, "Ставка маржи спрэд-позиции:"},
    {"SpreadOne", K::Fix, pgPositions, T, "Ставка маржи позиции:"},
    {"MaxOrderVolumeEnabled", K::Check, pgPositions, T, "Макс. объем заявки"},
    {"MaxOrderVolume", K::Whole, pgPositions, T, nullptr},
    // "Заявки"
    {"LimOrderEnabled", K::Check, pgOrders, T, "Лимитированные"},
    {"TrdOrderEnabled", K::Check, pgOrders, T, "Рыночные"},
    {"DirOrderEnabled", K::Check, pgOrders, T, "Прямые"},
    {"DirOrderConfirm", K::Check, pgOrders, T, "Прямые сделки подтверждает маклер"},
    {"DirQuotEnabled", K::Check, pgOrders, T, "Прямые котировки"},
    {"RepoOrderEnabled", K::Check, pgOrders, T, "Репо"},
    {"HiddenQtyEnabled", K::Check, pgOrders, T, "Скрытое количество"},
    {"WaitForBuyConfirm", K::Check, pgOrders, T, "Ожидание подтверждения покупателя"},
    {"SaveOrderForNextTrade", K::Check, pgOrders, T, "Заявки сохраняются до следующих торгов"},
    {"Hours", K::Digits, pgOrders, T, "Время принудительного завершения:"},
    {"Minutes", K::Digits, pgOrders, T, nullptr},
    {"Tplus", K::Check, pgOrders, S, "В прямых заявках разрешены T+n"},
    {"Frank", K::Check, pgOrders, S, "Режим ожидания"},
    {"NewFrank", K::Check, pgOrders, S, "Случайное закрытие франкфурта"},
    {"Nmin", K::Whole, pgOrders, S, "- мин. ожидание"},
    {"NminPlus", K::Whole, pgOrders, S, "- доп. ожидание"},
    {"Nmax", K::Whole, pgOrders, S, "- макс. ожидание"},
    {"OrdWait", K::Whole, pgOrders, S, "- ожидание заявки"},
    {"RandomFrank", K::Whole, pgOrders, S, "", 709},
    {"newrules", K::Check, pgOrders, S, "", 708, nullptr, StaffOnly},
    {"RepoRestrict", K::Whole, pgOrders, S, "Ограничение срока операции прямого репо (дней)", 0, nullptr, StaffOnly},
    {"BLimOrderEnabled", K::Check, pgOrders, S, "", 651},
    {"Razm", K::Check, pgOrders, I, "Количество равно объему (размещение)"},
    {"Obrat", K::Check, pgOrders, I, "Обратное ранжирование"},
    {"VolDoh", K::Check, pgOrders, I, "Объем выч. из доходности"},
    {"OrderDeny", K::Radio, pgOrders, I, "Заявки", 0,
     "Все разрешены|Запрещены на продажу|Запрещены на покупку|Все запрещены"},
    // "Лимиты"
    {"CashLimitCheck", K::Check, pgLimits, T, "Контроль денежного лимита"},
    {"InstrLimitCheck", K::Check, pgLimits, T, "Контроль лимита по инструменту"},
    {"SelfDealEnabled", K::Check, pgLimits, T, "Сделки с самим собой разрешены"},
    {"CalcPriceDispPerc", K::Fix, pgLimits, T, "Откл. от средневзвешенной цены, %:"},
    {"LastDealPriceDispPerc", K::Fix, pgLimits, T, "Откл. от цены посл. сделки, %:"},
    {"PriceStep", K::Fix, pgLimits, T, "Шаг цены:"},
    {"OpenPosLimitPerc", K::Whole, pgLimits, T, "Лимит открытой позиции, %:"},
    {"NoLimOpenPosMax", K::Whole, pgLimits, T, "Открытая позиция вне лимита, не более:"},
    {"VisualPrecision", K::Whole, pgLimits, T, "Отображаемая точность цены (до 4 знаков)"},
    {"BuyLim", K::Fix, pgLimits, T, "Откл. от лучшей цены покупки, %:"},
    {"SellLim", K::Fix, pgLimits, T, "Откл. от лучшей цены продажи, %:"},
    {"Percent", K::Fix, pgLimits, I, "Допустимое откл. от средневзвешенной цены, %:"},
    // "Комисс. сбор": never shown, its fields travel as they are.
    {"CmsnAddFixed", K::Fix, pgComission, T, "Фиксированный сбор:"},
    {"CmsnAddBrPerc", K::Fix, pgComission, T, "Сбор с брокера, %:"},
    // "Валюты"
    {"ContrCurr", K::Combo, pgCurrencies, I, "Валюта торгов:"},
    {"CrossCurr", K::Combo, pgCurrencies, I, "Валюта расчетов:"},
    {"CrossGroup", K::Radio, pgCurrencies, I, "Способ пересчета", 0,
     "Без пересчета|По установленному курсу|По курсу биржи"},
    {"Kurs", K::Shown, pgCurrencies, I, "Курс пересчета"},
    {"CuponBox", K::Check, pgCurrencies, I, "Купонная бумага"},
    {"CuponYear", K::Radio, pgCurrencies, I, "Метод", 0,
     "Actual/365|30/360|Actual/360|Actual/364|Act/(182-183)|Actual/Actual"},
    {"DatesBase", K::Check, pgCurrencies, I, "База дат"},
    {"Dates", K::Text, pgCurrencies, I, "Даты выплат:"},
    {"SpeedButton1", K::Button, pgCurrencies, I, nullptr},
    {"CuponTax", K::Fix, pgCurrencies, I, "Купонная годовая ставка, %", 0, nullptr, Coupon},
    {"PayCnt", K::Fix, pgCurrencies, I, "Количество выплат в году", 0, nullptr, Coupon},
    {"DayP", K::Digits, pgCurrencies, I, "Дата последней выплаты", 0, nullptr, Coupon | PayDate},
    {"MonthP", K::Digits, pgCurrencies, I, nullptr, 0, nullptr, Coupon | PayDate},
    {"YearP", K::Digits, pgCurrencies, I, nullptr, 0, nullptr, Coupon | PayDate},
    {"DayN", K::Digits, pgCurrencies, I, "Дата следующей выплаты", 0, nullptr, Coupon | PayDate},
    {"MonthN", K::Digits, pgCurrencies, I, nullptr, 0, nullptr, Coupon | PayDate},
    {"YearN", K::Digits, pgCurrencies, I, nullptr, 0, nullptr, Coupon | PayDate},
    {"DayX", K::Digits, pgCurrencies, I, "Проценты не начисляются с", 0, nullptr, Coupon | PayDate},
    {"MonthX", K::Digits, pgCurrencies, I, nullptr, 0, nullptr, Coupon | PayDate},
    {"YearX", K::Digits, pgCurrencies, I, nullptr, 0, nullptr, Coupon | PayDate},
    {"HoursX", K::Digits, pgCurrencies, I, nullptr, 0, nullptr, Coupon},
    {"MinutesX", K::Digits, pgCurrencies, I, nullptr, 0, nullptr, Coupon},
    {"koeff0", K::Fix, pgCurrencies, I, "Курс на дату начала обращения", 0, nullptr, Coupon},
    {"Pdays", K::Shown, pgCurrencies, I, "Дней с посл. выпл.:", 0, nullptr, Coupon},
    {"Adays", K::Shown, pgCurrencies, I, "Дней в интервале:", 0, nullptr, Coupon},
    {"AccInt", K::Shown, pgCurrencies, I, "Накопл. интерес (НИ)", 0, nullptr, Coupon},
    {"IndNom", K::Shown, pgCurrencies, I, "Индексированная номинальная стоимость", 0, nullptr, Coupon},
    // "Swift"
    {"KorrSwiftCnt", K::Fix, pgSwift, I, "Коррекция кол-ва:"},
    {"KorrSwiftPrc", K::Fix, pgSwift, I, "Коррекция цены:"},
    {"SwiftDiv", K::Fix, pgSwift, I, "Делитель кол-ва:"},
    // "Futures"
    {"SettlePrice", K::Fix, pgFutures, I, "Расчетная цена"},
    {"FirstMargin", K::Fix, pgFutures, I, "Ставка начальной маржи"},
    {"cFirstMargin", K::Shown, pgFutures, I, nullptr},
    {"LimUp", K::Fix, pgFutures, I, "Верхняя граница"},
    {"cLimUp", K::Shown, pgFutures, I, nullptr},
    {"LimDown", K::Fix, pgFutures, I, "Нижняя граница"},
    {"cLimDown", K::Shown, pgFutures, I, nullptr},
    {"Spred1", K::Fix, pgFutures, I, "Спрэд позиции"},
    {"Spread1Instr", K::Text, pgFutures, I, nullptr},
    {"FutAge", K::Whole, pgFutures, I, "Срок контракта"},
    // Bound, never shown.
    {"PriceZoom", K::Whole, pgNone, T, ""},
    {"PriceCalcWay", K::Radio, pgNone, T, "", 0, "0|1|2|3"},
    {"FrankPers", K::Whole, pgNone, S, ""},
    {"tplusn", K::Text, pgNone, I, ""},
    {"AccCode", K::Text, pgNone, S, ""},
    {"AcntCode", K::Text, pgNone, M, ""},
    {"frankprice", K::Fix, pgNone, I, ""},
    {"Dates1", K::Text, pgNone, I, ""},
    {"LastDealVol", K::Fix, pgNone, I, ""},
};

using B = TInstrDlgBinding;
// ZARQ_MEMBER(Lot) gives {"Lot", &B::Lot}: the key is made from the member's own name, so the two
// cannot drift apart, and a name the binding lacks does not compile. The key keeps the exact
// spelling and case, as in newrules or koeff0, and a table row must match it to be found here.
#define ZARQ_MEMBER(x) {#x, &B::x}

// Numbers and date parts (Fix, Whole, Signed, Digits) are bound as text too, and so are some Shown
// rows such as Kurs, Pdays, Adays and AccInt. Other rows have no entry, for example the combos
// ContrCurr and CrossCurr, the button SpeedButton1 and the shown Market, Sector and Group. The
// values are pointers to members, not to controls, so one map serves every binding object:
// binding.*member yields that object's control pointer.
const std::map<std::string, ITextCtl* B::*> kTexts = {
    ZARQ_MEMBER(FullNameRus), ZARQ_MEMBER(FullNameEng), ZARQ_MEMBER(Name), ZARQ_MEMBER(MarketCode),
    ZARQ_MEMBER(AcntCode), ZARQ_MEMBER(AccCode), ZARQ_MEMBER(OrdWait), ZARQ_MEMBER(Nmax),
    ZARQ_MEMBER(RepoRestrict), ZARQ_MEMBER(RandomFrank), ZARQ_MEMBER(StopStockPers), ZARQ_MEMBER(FrankPers),
    ZARQ_MEMBER(AuctPers), ZARQ_MEMBER(TimeOut), ZARQ_MEMBER(SwiftCode), ZARQ_MEMBER(MarketGroup),
    ZARQ_MEMBER(StopCat1), ZARQ_MEMBER(tplus_sec), ZARQ_MEMBER(Atom), ZARQ_MEMBER(Lot), ZARQ_MEMBER(Min),
    ZARQ_MEMBER(PriceZoom), ZARQ_MEMBER(DaysClose), ZARQ_MEMBER(DaysCupon), ZARQ_MEMBER(Nmin),
    ZARQ_MEMBER(NminPlus), ZARQ_MEMBER(MaxOrderVolume), ZARQ_MEMBER(VisualPrecision), ZARQ_MEMBER(PriceStep),
    ZARQ_MEMBER(CalcPriceDispPerc), ZARQ_MEMBER(LastDealPriceDispPerc), ZARQ_MEMBER(OpenPosLimitPerc),
    ZARQ_MEMBER(NoLimOpenPosMax), ZARQ_MEMBER(SwiftDiv), ZARQ_MEMBER(BuyLim), ZARQ_MEMBER(SellLim),
    ZARQ_MEMBER(CmsnAddFixed), ZARQ_MEMBER(CmsnAddBrPerc), ZARQ_MEMBER(SpreadAll), ZARQ_MEMBER(SpreadOne),
    ZARQ_MEMBER(MarketGroupI), ZARQ_MEMBER(Hours), ZARQ_MEMBER(Minutes), ZARQ_MEMBER(ExtCode),
    ZARQ_MEMBER(OpeningPrice), ZARQ_MEMBER(Day), ZARQ_MEMBER(Month), ZARQ_MEMBER(Year), ZARQ_MEMBER(Day1),
    ZARQ_MEMBER(Month1), ZARQ_MEMBER(Year1), ZARQ_MEMBER(PrDay), ZARQ_MEMBER(PrMonth), ZARQ_MEMBER(PrYear),
    ZARQ_MEMBER(LastDealPrice), ZARQ_MEMBER(LastDealVol), ZARQ_MEMBER(AverPrice), ZARQ_MEMBER(CuponTax),
    ZARQ_MEMBER(PayCnt), ZARQ_MEMBER(DayP), ZARQ_MEMBER(MonthP), ZARQ_MEMBER(YearP), ZARQ_MEMBER(DayN),
    ZARQ_MEMBER(MonthN), ZARQ_MEMBER(YearN), ZARQ_MEMBER(DayX), ZARQ_MEMBER(MonthX), ZARQ_MEMBER(YearX),
    ZARQ_MEMBER(HoursX), ZARQ_MEMBER(MinutesX), ZARQ_MEMBER(AccInt), ZARQ_MEMBER(Kurs), ZARQ_MEMBER(MinMM),
    ZARQ_MEMBER(KorrSwiftCnt), ZARQ_MEMBER(KorrSwiftPrc), ZARQ_MEMBER(Pdays), ZARQ_MEMBER(Adays),
    ZARQ_MEMBER(NumSes), ZARQ_MEMBER(DaySes), ZARQ_MEMBER(MonthSes), ZARQ_MEMBER(YearSes), ZARQ_MEMBER(Nominal),
    ZARQ_MEMBER(Percent), ZARQ_MEMBER(MarketPrice), ZARQ_MEMBER(KredDays), ZARQ_MEMBER(Dates1),
    ZARQ_MEMBER(koeff0), ZARQ_MEMBER(frankprice), ZARQ_MEMBER(tplusn), ZARQ_MEMBER(SettlePrice),
    ZARQ_MEMBER(FirstMargin), ZARQ_MEMBER(LimUp), ZARQ_MEMBER(LimDown), ZARQ_MEMBER(Spred1),
    ZARQ_MEMBER(Spread1Instr), ZARQ_MEMBER(FutAge),
};

// Each Check row of the table has its entry here. A new check box needs both a row in kControls
// and a line in this map, or InstrCheckMember gives null for it. Related controls may be split
// between maps: MaxOrderVolumeEnabled is here, while MaxOrderVolume, a Whole row, is in kTexts.
const std::map<std::string, ICheckCtl* B::*> kChecks = {
    ZARQ_MEMBER(Stock), ZARQ_MEMBER(Kred), ZARQ_MEMBER(FuturesChk), ZARQ_MEMBER(AvtMM), ZARQ_MEMBER(Blocked),
    ZARQ_MEMBER(Clearing), ZARQ_MEMBER(Opening), ZARQ_MEMBER(BLimOrderEnabled), ZARQ_MEMBER(Depoex),
    ZARQ_MEMBER(Frank), ZARQ_MEMBER(NewFrank), ZARQ_MEMBER(newrules), ZARQ_MEMBER(SpecTChk), ZARQ_MEMBER(SwopChk),
    ZARQ_MEMBER(StopStock), ZARQ_MEMBER(DelaySettl), ZARQ_MEMBER(ChkObj), ZARQ_MEMBER(IndexLess1),
    ZARQ_MEMBER(Category1), ZARQ_MEMBER(Tplus), ZARQ_MEMBER(LimOrderEnabled), ZARQ_MEMBER(TrdOrderEnabled),
    ZARQ_MEMBER(DirOrderEnabled), ZARQ_MEMBER(DirOrderConfirm), ZARQ_MEMBER(DirQuotEnabled),
    ZARQ_MEMBER(RepoOrderEnabled), ZARQ_MEMBER(MaxOrderVolumeEnabled), ZARQ_MEMBER(HiddenQtyEnabled),
    ZARQ_MEMBER(WaitForBuyConfirm), ZARQ_MEMBER(SaveOrderForNextTrade), ZARQ_MEMBER(CashLimitCheck),
    ZARQ_MEMBER(InstrLimitCheck), ZARQ_MEMBER(SelfDealEnabled), ZARQ_MEMBER(CuponBox), ZARQ_MEMBER(Dohod),
    ZARQ_MEMBER(VolContrExists), ZARQ_MEMBER(Veksel), ZARQ_MEMBER(MarzhEnbd), ZARQ_MEMBER(Netting),
    ZARQ_MEMBER(RepoNetting), ZARQ_MEMBER(MarketMaker), ZARQ_MEMBER(DatesBase), ZARQ_MEMBER(Razm),
    ZARQ_MEMBER(Obrat), ZARQ_MEMBER(VolDoh),
};

// Covers the nine Radio rows of the table. PriceCalcWay and PriceCalcWay0 are separate members:
// the first sits on pgNone with four choices, the second on pgRate with two, so their choice
// numbers are not interchangeable.
const std::map<std::string, IRadioCtl* B::*> kRadios = {
    ZARQ_MEMBER(ClearingWay), ZARQ_MEMBER(SecurityChar), ZARQ_MEMBER(specType), ZARQ_MEMBER(PriceCalcWay),
    ZARQ_MEMBER(PriceCalcWay0), ZARQ_MEMBER(CrossGroup), ZARQ_MEMBER(CuponYear), ZARQ_MEMBER(OrderDeny),
    ZARQ_MEMBER(InstrType),
};

#undef ZARQ_MEMBER

// One lookup for all three maps. The return type is the map's own pointer-to-member type, so a
// member found among the texts cannot be used as a check or a radio by mistake.
template <class Map>
typename Map::mapped_type Member(const Map& map, const std::string& name) {
    auto it = map.find(name);
    // Here nullptr becomes a null pointer to member, which differs from every real member, even
    // the first in the class. Applying it to a binding is undefined behaviour, so a caller must
    // test it first.
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

// Gives the rows in table order, without a copy. The table is built during static initialisation,
// so static initialisers in other source files must not rely on it. The same holds for
// InstrControl, whose index is filled just once.
const std::vector<TInstrCtlDef>& InstrControls() { return kControls; }

// Matches the exact name, case included: "Lot" gives the Whole row on pgPositions, "lot" throws.
// The reference returned points into the constant table, so callers may keep it while the program
// runs.
const TInstrCtlDef& InstrControl(const std::string& name) {
    // Built on the first call and reused afterwards; the language makes threads that arrive during
    // that first call wait until the map is complete.
    static const std::map<std::string, const TInstrCtlDef*> byName = [] {
        std::map<std::string, const TInstrCtlDef*> m;
        // The map points into kControls, which holds because a const vector never moves its
        // elements. The loop variable must stay a reference: the address of a copy would dangle.
        // If a name appeared twice, the later row would win.
        for (const TInstrCtlDef& def : kControls) m[def.name] = &def;
        return m;
    }();
    auto it = byName.find(name);
    // An unknown name is an error here, since a reference cannot say "not found"; the member
    // lookups below report a miss with null instead.
    if (it == byName.end()) throw Exception("No control " + name + " in TInstrDlg");
    return *it->second;
}

std::string InstrCaption(const TInstrCtlDef& def) {
    // The number is tested first because rows that have one carry an empty, non-null caption:
    // newrules has "" and 708, and testing the caption first would return the empty text.
    if (def.str) return Str(def.str);
    // A null caption has to be replaced, because building a std::string from a null pointer is
    // undefined. Month, for example, gives an empty string.
    return def.caption ? def.caption : "";
}

const char* InstrPageCaption(int page) {
    // Indexed by page number, so the order must follow the pages: 0 gives "Основные", 9 gives
    // "Futures". Ten texts are listed; a smaller kInstrPages would not compile, while a larger one
    // would leave null pointers at the end.
    static const char* const captions[kInstrPages] = {"Основные", "Дополн.", "Цена",  "Позиции", "Заявки",
                                                      "Лимиты",   "Комисс. сбор", "Валюты", "Swift", "Futures"};
    // Both bounds are tested before indexing, so a negative page, or kInstrPages itself, gives an
    // empty string and not null. The text is static and must not be freed.
    return page >= 0 && page < kInstrPages ? captions[page] : "";
}

// These three lookups give null when the name is not in their own map, even if the table has a row
// for it: for "Stock" this one gives null and InstrCheckMember a member. No name is in two of the
// maps, so a caller can try them in turn and at most one will answer.
ITextCtl* TInstrDlgBinding::* InstrTextMember(const std::string& name) { return Member(kTexts, name); }
ICheckCtl* TInstrDlgBinding::* InstrCheckMember(const std::string& name) { return Member(kChecks, name); }
IRadioCtl* TInstrDlgBinding::* InstrRadioMember(const std::string& name) { return Member(kRadios, name); }
