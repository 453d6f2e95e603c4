/*
 * Turns numeric state, type, action and error codes into the texts that grid columns show. A code
 * finds its text by its position in a list, by an offset into the message table read through Str,
 * or by a search through rows of code and text. The functions keep no state and answer a fallback
 * for a code they do not know. TActionColumn differs: it remembers the last text it could show and
 * the last unknown code it logged.
 */
#include "core/ColumnStates.h"

#include <iterator>

#include "core/Common.h"
#include "core/Str.h"

namespace {

// A row whose text is fetched through Str by its number at the time of the call.
struct CodeStr {
    int code;
    int strId;
};

// A row that carries its text itself, the same in every language.
struct CodeText {
    int code;
    const char* text;
};

// A linear search that answers the first match or null, so the rows need no sorting; kActions, for
// one, has 26 ahead of 21.
template <typename Row, std::size_t N>
const Row* FindCode(const Row (&rows)[N], int code) {
    for (const Row& row : rows)
        if (row.code == code) return &row;
    return nullptr;
}

// Order states in the message table, in the order of its rows from 957.
constexpr int kOrderStates[] = {0,   1,   2,   3,   8,   9,   10,  11,  16,  17,  18,  19,  32,
                                33,  35,  64,  65,  66,  67,  72,  73,  74,  75,  80,  81,  82,
                                83,  96,  97,  99,  136, 137, 138, 139, 200, 201, 202, 203, 257,
                                258, 265, 266, 273, 274, 393, 394, 513, 514, 529, 530};
// A state's row is this number plus its position in kOrderStates: state 8 stands at position 4 and
// reads row 961. A state inserted in the middle of the list would shift the text of every state
// after it.
constexpr int kFirstOrderStateStr = 957;

// The position is the deal state, counted from 0. The null entry holds place 14, so that "Rejected
// by CD(cash problem)" stays at 15; ListText answers the fallback for it.
constexpr const char* kDealStates[] = {
    "Done",
    "Rejected by Investor",
    "Rejected by Partner",
    "Rejected by CD",
    "Waits for Confirm",
    "Waits for Partner",
    "Waits for CD",
    "Waits for Buyer",
    "Paid by Buyer",
    "Unpaid",
    "Note Delivered",
    "Undelivered",
    "Waits for change note",
    "Waits for agreement",
    nullptr,
    "Rejected by CD(cash problem)",
    "Rejected by CD(sec.problem)",
    "Waits for double agreement(cash problem)",
    "Waits for double agreement(sec.problem)",
    "No agreement(cash problem)",
    "No agreement(sec.problem)",
    "No agreement(chg repo)",
    "Deal is rejected (not confirmed in time)",
    "Rejected by Buyer",
    "Rejected by Seller",
    "Rejected by sides",
    "Waits for settlements",
    "Wait for Cancellation(T+2)",
    "Cancelled(T+2)",
    "Wait for Clearing",
};

// Positions count across each row before going down: "Deal" is 3 and "Rejected by System" is 4.
constexpr const char* kTransitStates[] = {
    "Waits for Broker",          "Active",       "Active balance",
    "Deal",                      "Rejected by System",
    "Deleted by Broker",         "Deleted by Investor",
    "Deleted balance by Broker", "Deleted balance by Investor",
    "Deleted by Operator",       "Deleted balance by Operator",
    "Active(Chg)",               "Active balance(Chg)",
    "Deal(Chg)",
};

// Indexed by code from 0, "Waits for User", to 8, "Not need"; a new text belongs at the end, or
// the later codes change meaning.
constexpr const char* kRepoKPStates[] = {
    "Waits for User", "Paid",        "Waits for Partner",   "Waits for Confirm", "Waits for CD",
    "Rejected by CD (cash problem)", "Rejected by Partner", "Rejected by Confirm", "Not need",
};

constexpr const char* kTrdAccStatuses[] = {
    "",
    "Ожидает подтверждения",
    "Позиция подтверждена",
    "Позиция отклонена",
};

// Message-table rows of the depository message types 1..37 are 913 + type;
// these types have no row there.
constexpr int kDepoTypesWithoutText[] = {3, 17, 18, 28};

// The codes start at -2 and leave wide gaps, such as 157 to 999, so they are searched for by value
// and not used as positions.
constexpr CodeText kDepoErrors[] = {
    {-2, "Ожидает отправки"},
    {-1, "..."},
    {0, "Ok"},
    {1, "Неверный формат сообщения"},
    {2, "Формат сообщения не распознан"},
    {3, "Эмиссия ЦБ не зарегистрирована"},
    {4, "Неверный тип ценной бумаги"},
    {5, "Отсутствует встречное сообщение"},
    {6, "Операционный день закрыт"},
    {7, "Недостаточно денег у покупателя"},
    {8, "Недостаточно ЦБ"},
    {9, "Прекращены операции по указанным ЦБ"},
    {10, "Просрочены ЦБ для даты закрытия"},
    {11, "Счет ДЕПО отправителя ЦБ не зарегистрирован"},
    {12, "Счет ДЕПО получателя ЦБ не зарегистрирован"},
    {13, "Нет прав на операции с указанным типом ЦБ"},
    {14, "Нет прав на текущую операцию"},
    {15, "Операция невозможна"},
    {16, "Неверно указан период"},
    {17, "Субсчёт уже открыт"},
    {18, "Субсчёт уже закрыт"},
    {19, "Неверные реквизиты отправителя"},
    {20, "Неверные реквизиты получателя"},
    {21, "Очередь"},
    {22, "Эмиссия уже размещена"},
    {23, "На оплате"},
    {24, "Срок размещения уже прошёл"},
    {25, "Неверная сумма в ответе на платёжное поручение"},
    {26, "Платёжное поручение не зарегистрировано"},
    {27, "Эмиссия уже погашена"},
    {28, "Ожидание денег на погашение"},
    {29, "Открытие РЕПО не зарегистрировано"},
    {30, "Поручение принято к исполнению"},
    {31, "Отвергнуто УИВУ или банком-кастодианом"},
    {70, "Ошибка в формате"},
    {71, "Неожиданное окончание файла"},
    {72, "Неверный субсчет"},
    {73, "Неверный счёт депо"},
    {74, "Незарегистрированная ценная бумага"},
    {75, "Невозможно вставить в БД"},
    {76, "Неизвестный документ"},
    {80, "Доступен"},
    {81, "Субсчёт закрыт"},
    {82, "Сведения отправлены"},
    {83, "Новый"},
    {88, "Сведения в пути"},
    {96, "Подготовка сведений"},
    {97, "Доставлено"},
    {98, "Получено"},
    {99, "Отправлено"},
    {154, "Поставлено в очередь"},
    {155, "Субсчёт заблокирован"},
    {156, "Субсчёт арестован"},
    {157, "Субсчёт открыт"},
    {999, "No money"},
};

// Several actions may share one text: 18, 19, 20, 25 and 26 all read row 637. An action absent
// from the list, such as 2 or 4, is unknown to both KnownAction and ActionText.
constexpr CodeStr kActions[] = {
    {1, 636},  {3, 638},  {5, 642},  {6, 643},  {7, 647},  {10, 632}, {13, 633}, {15, 664}, {16, 665},
    {17, 666}, {18, 637}, {19, 637}, {20, 637}, {25, 637}, {26, 637}, {21, 641}, {22, 641}, {23, 641},
    {24, 645}, {27, 639}, {29, 644}, {30, 667}, {31, 668}, {32, 646}, {33, 669}, {35, 672}, {36, 675},
    {37, 670}, {38, 674}, {39, 673}, {40, 676}, {41, 677}, {42, 678}, {43, 679}, {45, 680}, {46, 681},
    {47, 682}, {48, 683}, {49, 684}, {50, 685},
};

template <std::size_t N>
std::string ListText(const char* const (&texts)[N], int code) {
    // The range is tested before the array is read, because the signed code fields can hold
    // negative values. A null entry inside the range counts as unknown too.
    if (code < 0 || code >= static_cast<int>(N) || texts[code] == nullptr) return IllegalStateText;
    return texts[code];
}

}  // namespace

std::string OrderStateText(int state) {
    // The search yields the position, not the state, since the position gives the message row. The
    // state must match as a whole: 34 is not listed, so it gets the fallback although 32 and 2 are
    // listed.
    for (std::size_t i = 0; i < std::size(kOrderStates); ++i)
        if (kOrderStates[i] == state) return Str(kFirstOrderStateStr + static_cast<int>(i));
    return IllegalStateText;
}

std::string DealStateText(int state) { return ListText(kDealStates, state); }
std::string TransitStateText(int state) { return ListText(kTransitStates, state); }
std::string RepoKPStateText(int state) { return ListText(kRepoKPStates, state); }
std::string TrdAccStatusText(int status) { return ListText(kTrdAccStatuses, status); }

std::string SettlementText(int kind) {
    switch (kind) {
    case 0: return Str(657);
    case 1: return Str(658);
    case 2: return "-";
    default: return "Illegal";
    }
}

std::string PosAccOperTypeText(int type) {
    if (type < 1 || type > 6) return IllegalStateText;
    // Types 1 to 6 read rows 951 to 956, just below the order states that begin at 957.
    return Str(950 + type);
}

std::string DepoMsgTypeText(int type) {
    // Types 1 to 37 map to rows 914 to 950. The types without a text are turned away before Str is
    // called, so type 3 never asks for row 916.
    if (type < 1 || type > 37) return IllegalStateText;
    for (int missing : kDepoTypesWithoutText)
        if (type == missing) return IllegalStateText;
    return Str(913 + type);
}

std::string DepoErrorText(int code) {
    const CodeText* row = FindCode(kDepoErrors, code);
    return row ? row->text : IllegalStateText;
}

// Lets a caller tell an unknown action from a known one without comparing against the fallback
// text.
bool KnownAction(int action) { return FindCode(kActions, action) != nullptr; }

std::string ActionText(int action) {
    const CodeStr* row = FindCode(kActions, action);
    return row ? Str(row->strId) : IllegalStateText;
}

TActionColumn::TActionColumn(const int8_t* action, uint32_t mask)
    : TCodeColumn(105, mask, 20, ColAlignLeft, action, ActionText) {}

std::string TActionColumn::Text() const {
    // Read once, so that the check, the text and the log line all speak of the same value.
    const int code = Code();
    if (KnownAction(code)) {
        // Fetched anew at each call, so a known action follows a change of language; an unknown
        // one keeps the text as it was last fetched.
        shownText_ = ActionText(code);
    } else if (code != loggedCode_) {
        // Asked at every repaint: the code is told once, and the text shown
        // stays what it was.
        loggedCode_ = code;
        // Only the latest unknown code is remembered: 2, 2, 4 writes two lines. The initial
        // loggedCode_ lies outside the range of int8_t, so the first unknown code is always
        // written.
        WriteLog("Wrong Action in TActionColumn::Contents(): " + std::to_string(code));
    }
    // Empty until a known action has been seen. After action 10 and then 2, this is still the text
    // of 10.
    return shownText_;
}
