/*
 * Plain functions over strings, holding no state between calls. Names arrive as UTF-8 and pass
 * through Chars, which makes them upper-case Windows-1251, so that positions count characters and
 * comparisons ignore case. HasRights and ReportDescText both rest on that form, and HasRights
 * turns the first letter back into UTF-8 before it asks its callback.
 */
#include "documents/model/ServerFiles.h"

#include "core/DateTime.h"
#include "core/ItemGroup.h"
#include "market/ReportDescs.h"
#include "platform/CodePage.h"

namespace serverfiles {

namespace {

// The characters of a name, one byte each.
std::string Chars(const std::string& utf8) { return Upper1251(FromUtf8(CodePage::Win1251, utf8)); }

}  // namespace

Listing ListingOf(int type, const std::string& paddedFirm, std::chrono::year_month_day date) {
    const std::string ymd = FormatDateYmd(date), dots = FormatDateDots(date);
    switch (type) {
    case Archive:
        return {"docs_pdf/arhive/" + paddedFirm + "/" + ymd + "/", "Архивные документы на сервере за дату: " + dots, true};
    case Common: return {"docs_pdf/common/", "Общие файлы на сервере", false};
    case Invoice: return {"docs_pdf/invoice/" + paddedFirm + "/", "Важные документы на сервере", false};
    case Version: return {"docs_pdf/dist/", "Версия клиентского места участников торгов", false};
    default:
        return {"docs_pdf/actual/" + paddedFirm + "/" + ymd + "/",
                "Неполученные документы на сервере за дату: " + dots, true};
    }
}

Names ListedNames(const std::vector<std::string>& entries, const std::string& folder) {
    Names out{{}, folder};
    for (const std::string& entry : entries) {
        const std::size_t slash = entry.rfind('/');
        out.names.push_back(slash == std::string::npos ? entry : entry.substr(slash + 1));
        // Written again on each pass, so the last entry wins: "a/b/x.pdf" gives "a/b/", but a
        // later "y.pdf" without a slash resets it to empty.
        out.folder = slash == std::string::npos ? std::string() : entry.substr(0, slash + 1);
    }
    return out;
}

bool HasRights(const std::string& name, int type, const std::function<bool(const std::string& code)>& marketCode) {
    const std::string c = Chars(name);
    // The length test comes first because size() - 3 would wrap round for shorter names. It also
    // ensures that c[0] exists below.
    if (c.size() < 3 || c.compare(c.size() - 3, 3, "PDF") != 0) return true;
    if (c[0] == 'A') return true;
    if (c.size() > 1 && c[1] == 'I') return true;
    if (type == Common) return true;
    return marketCode(ToUtf8(CodePage::Win1251, c.substr(0, 1)));
}

std::string ReportDescText(const std::string& fileName) {
    const std::string code = Chars(fileName).substr(0, 3);
    if (const TItemGroup* group = FindGroup(14)) {
        const TItem* found = group->Items().FirstWhere([&](const TItem* item) {
            const auto* d = dynamic_cast<const TRepdesc*>(item);
            return d && Chars(d->Code) == code;
        });
        // The static_cast holds because the search accepts an item only after its dynamic_cast to
        // TRepdesc succeeded.
        if (found) return static_cast<const TRepdesc*>(found)->Desc;
    }
    return "- unknown -";
}

std::string Upper1251(std::string s) {
    for (char& ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // Small Cyrillic letters from 0xE0 lie 0x20 above their capitals, as Latin ones do: 0xE9
        // becomes 0xC9. The letter ё at 0xB8 lies outside that run and needs its own case.
        if ((c >= 'a' && c <= 'z') || c >= 0xE0) ch = static_cast<char>(c - 0x20);
        else if (c == 0xB8) ch = static_cast<char>(0xA8);
    }
    return s;
}

int Progress(int received, int count) { return count < 1 ? 0 : received * 100 / count; }

}  // namespace serverfiles
