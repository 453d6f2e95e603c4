/*
 * Turns the session's numbers and codes into status texts, a day count, a list of window types and
 * one permission. The functions keep no state between calls and work from their arguments; the
 * translated texts also depend on the language in force at the call, so a caller has to ask again
 * after the language changes.
 */
#include "shell/StatusTexts.h"

#include "core/Numbers.h"

#include <algorithm>
#include <chrono>

#include "core/DateTime.h"
#include "core/Str.h"
#include "core/UserKind.h"

const char* const NoTerminalRightText = "У вас нет прав на использование терминала";
const char* const DisconnectedText = " DISCONNECTED !!!";
const char* const NewTransitText = " NEW TRANSIT ORDER !!!";

namespace {

std::string Two(int64_t v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// Characters rather than texts go in: GCC 12 takes a text inserted here for
// an overlapping copy (its bug 105329) and fails the build.
std::string Spaced(int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Working from the right keeps the positions still to come valid: 1234567 gets a blank at 4,
    // then at 1, and becomes "1 234 567". The sign goes in last, so it is not counted as a digit.
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), 1, ' ');
    if (n < 0) digits.insert(0, 1, '-');
    return digits;
}

}  // namespace

std::string ServerTimeText(int32_t packedTime) { return "Server time: " + TimeToText(packedTime); }

std::string ServerDateText(int32_t packedDate) { return "Server date: " + DateToText(packedDate); }

std::string ConnectionTimeText(int64_t elapsedMs) {
    // A negative time counts as zero. 90061000 ms are 90061 s, shown as 25:01:01.
    const int64_t s = std::max<int64_t>(elapsedMs, 0) / 1000;
    return "Connection time: " + Two(s / 3600) + ":" + Two(s / 60 % 60) + ":" + Two(s % 60);
}

std::string TrafficText(int32_t frames, int64_t bytes, bool firstUpdatePending) {
    return "Traffic: (" + Spaced(frames) + ") " + Spaced(bytes) + (firstUpdatePending ? "!" : "");
}

double TrafficRate(int64_t totalBytes, int64_t seconds) {
    // A kilobit is 1024 bits here: 10240 bytes in 10 seconds give 8.0. The lower bound of one
    // second also prevents a division by zero.
    return double(totalBytes) / double(std::max<int64_t>(seconds, 1)) * 8.0 / 1024.0;
}

std::string DownStatusText(const std::string& why, const std::string& stage) {
    std::string text = "-";
    if (!why.empty()) text += " " + why;
    // A full stop parts the stage from a reason before it: "- why. stage", but "- stage" without a
    // reason. With both empty the bare "-" remains.
    if (!stage.empty()) text += (why.empty() ? " " : ". ") + stage;
    return text;
}

std::string ConnStatusText(int sessionKind, int keysStore) {
    std::string text = " Connected: ";
    switch (sessionKind) {
        case 0: return text + "TCP session.";
        case 1: return text + "SSL session.";
        case 2: return text + "SSL session (new client)";
        case 10: return text + "Try to create SSL session.. (" + (keysStore == 0 ? "key-file)" : "ikey)");
        // An unknown kind leaves the prefix alone; keysStore matters for kind 10 only.
        default: return text;
    }
}

std::string ConnectedStatusText(int sessionKind, int keysStore, const std::string& stage) {
    return stage.empty() ? ConnStatusText(sessionKind, keysStore) : stage;
}

std::string LoadStatusText(int keyInfoFlag, int sessionKind, bool firstUpdatePending) {
    // Both conditions are needed for an empty text: with kind 0 the key flag is not considered.
    if (keyInfoFlag != 1 && sessionKind != 0) return {};
    return Str(firstUpdatePending ? 789 : 790);
}

std::string LoadProgressText(int objects, int groupsAsked) {
    if (groupsAsked <= 0) return {};
    return Lang("получено объектов: ", "objects received: ") + IntToSpacedText(std::max(objects, 0));
}

int CalendarDaysLeft(std::optional<int32_t> lastCalendarDay, int32_t tradeDate) {
    if (!lastCalendarDay) return 0;
    try {
        const auto last = std::chrono::sys_days(Date1ToCalendar(*lastCalendarDay));
        const auto trade = std::chrono::sys_days(Date1ToCalendar(tradeDate));
        // Subtracting day counts is right across month and year ends, and gives a negative number
        // once the last calendar day has passed.
        return int((last - trade).count());
    } catch (const std::exception&) {
        // Zero is below the limit of CalendarWarningDue, so an unreadable date leads to the
        // warning just as an empty calendar does.
        return 0;
    }
}

std::string CalendarWarningText(int daysLeft) {
    return "Внимание!!! Вам необходимо обновить календарь! \n\r Осталось " + std::to_string(daysLeft) + " дней.";
}

std::string InitialPasswordOverSslText(bool ownKeysAllowed) {
    // The menu and the settings' captions as the user sees them now.
    const std::string menu = "\"" + Str(75) + "\" → \"" + Str(582) + "\" → \"" + Str(587) + "\"";
    const std::string leave = "\"" + Str(75) + "\" → \"" + Str(82) + "\"";
    const std::string settings = "\"" + std::string(Lang("Настройки", "Settings")) + "\" → \"Параметры ключа\"";
    // Each language has one text per value of ownKeysAllowed, so a change to the steps concerns
    // four texts.
    if (LangRus == 1) {
        const std::string why = "Вам установлен первоначальный пароль. В целях безопасности Вы должны изменить его на "
                                "свой, и до тех пор окна терминала не открываются.\n";
        if (ownKeysAllowed)
            return why + "Смените его в этом же сеансе: " + menu + ". Новые ключи создаются с Вашим новым паролем, "
                         "и он же становится паролем входа; затем войдите с новым паролем.";
        return why + "Сменить его можно только в сеансе без SSL: " + leave + ", затем в окне входа нажмите " + settings +
               ", снимите \"" + Str(524) + "\" и войдите снова. Ключ после этого откроется прежним паролем: терминал "
               "спросит его один раз и предложит сохранить ключ под новым.";
    }
    const std::string why = "You have an initial password. For security you must change it to one of your own, and "
                            "until then the terminal opens no windows.\n";
    if (ownKeysAllowed)
        return why + "Change it in this very session: " + menu + ". The new keys are made with your new password, "
                     "which becomes your login password too; then log in with the new password.";
    return why + "It can be changed only in a session without SSL: " + leave + ", then press " + settings +
           " in the login dialog, clear \"" + Str(524) + "\" and log in again. The key then still opens with the "
           "former password: the terminal asks for it once and offers to store the key under the new one.";
}

std::vector<int> DefaultWindowTypes(int userKind) {
    std::vector<int> types{4, 15, 14, 33};
    // The order is kept: utBroker gets 4, 15, 14, 33, 29, 30, 23, while utItrader gets 4, 15, 14,
    // 33, 23.
    if (userKind != utItrader) types.insert(types.end(), {29, 30});
    if (userKind == utItrader || userKind == utBroker) types.push_back(23);
    return types;
}

bool SendFileAllowed(int userKind, int sessionKind) {
    // Kind 1 alone qualifies; kind 2, also an SSL session in ConnStatusText, does not.
    return userKind != utItrader && userKind != utRoot && userKind != utOperator && sessionKind == 1;
}
