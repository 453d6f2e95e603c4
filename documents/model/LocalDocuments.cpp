/*
 * Lists the documents in local folders, lays out the page texts that show their signatures, and
 * checks a folder's signatures in small steps. The layout functions share one scheme, in which a
 * block's number fixes its height on the page and the result follows the block's own lines. A
 * CheckRun is driven by repeated Step calls, which collect coloured lines and counters until
 * Finish adds the statistics.
 */
#include "documents/model/LocalDocuments.h"

#include <filesystem>
#include <utility>

#include "core/DateTime.h"
#include "core/DocNames.h"
#include "core/Str.h"
#include "core/TextUtil.h"
#include "documents/model/ServerFiles.h"
#include "platform/CodePage.h"

namespace localdocs {

using serverfiles::Upper1251;

namespace {

// The characters of a name, one byte each (Windows-1251).
std::string Chars(const std::string& utf8) { return FromUtf8(CodePage::Win1251, utf8); }

std::vector<std::string> Files(const std::string& folder, bool signatures) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a folder that cannot be opened gives an empty list instead of an
    // exception, and an error on the way ends the list with the names found so far.
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // A separate error code, so that an entry whose type cannot be read is skipped without
        // ending the loop.
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        std::string name = it->path().filename().string();
        if (!signatures && IsSignatureName(name)) continue;
        names.push_back(std::move(name));
    }
    // In the order the file system gives them.
    return names;
}

}  // namespace

Listing ListingOf(int type, std::chrono::year_month_day date, const std::string& incomingRoot,
                  const std::string& commonRoot) {
    if (type == Common) return {commonRoot, "Общие файлы на локальном компьютере", false};
    const std::string dots = FormatDateDots(date);
    // The folder name has dashes where the caption keeps dots. The date is joined directly, so
    // incomingRoot must end with a separator; the slash added here lets file names be appended in
    // the same way.
    return {incomingRoot + ReplaceChar(dots, '.', '-') + "/", "Документы на локальном компьютере за дату: " + dots, true};
}

// The case matters, and a name shorter than the prefix simply compares as different.
bool IsSignatureName(const std::string& name) { return name.compare(0, 5, "sign_") == 0; }

std::vector<std::string> ListedNames(const std::string& folder) { return Files(folder, false); }

std::vector<std::string> AllFiles(const std::string& folder) { return Files(folder, true); }

// Only the last three letters are compared, in either case; the dot is not looked at.
bool IsPdfName(const std::string& name) {
    const std::string c = Upper1251(Chars(name));
    return c.size() >= 3 && c.compare(c.size() - 3, 3, "PDF") == 0;
}

// The third character decides, counted in Windows-1251 so that a Cyrillic letter is one position.
// Names of fewer than three characters are offered too.
bool OffersCountersign(const std::string& name) {
    const std::string c = Chars(name);
    return c.size() < 3 || c[2] != 'N';
}

std::string SignedCopyPath(const std::string& signedRoot, const std::string& name) {
    return signedRoot + DocNameDateText(name) + "/" + name;
}

std::string ResultText(bool valid) { return valid ? "Подпись: ВЕРНА" : "Подпись: НЕ ВЕРНА"; }

std::vector<PageText> BlockLines(const SignatureBlock& block) {
    std::vector<PageText> out;
    const int top = 1000 - 200 * block.number;
    for (std::size_t i = 0; i < block.lines.size(); ++i)
        out.push_back({true, Colour::Black, 30, top - 15 * static_cast<int>(i), block.lines[i]});
    return out;
}

PageText ResultLine(const SignatureBlock& block) {
    // This must stay the same formula as in BlockLines. After four lines of block 1 the result
    // stands at 740.
    const int top = 1000 - 200 * block.number;
    return {true, block.valid ? Colour::Green : Colour::Red, 30, top - 15 * static_cast<int>(block.lines.size()),
            ResultText(block.valid)};
}

std::vector<PageText> PageFoot(const std::string& name, int page) {
    const std::string label = std::to_string(page) + "/" + std::to_string(page);
    return {{false, Colour::Black, 25, 38, ToUtf8(CodePage::Win1251, Upper1251(Chars(name)))},
            {false, Colour::Black, 533, 38, label}};
}

std::vector<PageText> SignaturePage(const std::vector<SignatureBlock>& blocks, const std::string& name, int page) {
    std::vector<PageText> out;
    for (const SignatureBlock& b : blocks) {
        for (PageText& t : BlockLines(b)) out.push_back(std::move(t));
        out.push_back(ResultLine(b));
    }
    for (PageText& t : PageFoot(name, page)) out.push_back(std::move(t));
    return out;
}

std::string CountersignQuestion() {
    return Lang("Подписать файл Вашей подписью и отправить на сервер?", "Sign file by your signature and send to server?");
}

std::string PaddedNick(const std::string& nick) { return PadRight(nick, 10); }

CheckRun::CheckRun(std::string folder, std::vector<std::string> files)
    : folder_(std::move(folder)), files_(std::move(files)) {
    // An empty folder is finished at once, so Step never reaches for a first file that does not
    // exist.
    if (files_.empty()) Finish();
}

std::string CheckRun::EmptyText() const { return "Каталог документов: " + folder_ + " пуст!"; }

// Each call does one piece of work and tells whether more remains. signature_ is 0 before a file's
// heading and then names the signature to check, so a document takes three calls and a signature
// file one.
bool CheckRun::Step(const Checker& check) {
    if (done_) return false;
    const std::string& name = files_[next_];
    if (signature_ == 0) {
        caption_ = folder_ + ": [" + std::to_string(entry_++) + "] ";
        if (IsSignatureName(name)) {
            if (++next_ == files_.size()) Finish();
            return !done_;
        }
        lines_.push_back({"Файл: " + name, Colour::Black, true});
        signature_ = 1;
        return true;
    }
    const std::string head = " -> Подпись " + std::to_string(signature_) + ": ";
    // A checker that throws means the signature is absent: it gets a red line but enters neither
    // counter.
    try {
        const CheckResult r = check(folder_ + name, signature_);
        lines_.push_back({head + "Подписано: " + PaddedNick(r.nick) + "Время: " + r.time + ": " +
                              (r.valid ? "ВЕРНА" : "НЕ ВЕРНА"),
                          r.valid ? Colour::Green : Colour::Red, false});
        ++(r.valid ? verified_ : not_verified_);
    } catch (const std::exception&) {
        lines_.push_back({head + "Отсутствует", Colour::Red, false});
    }
    // The second signature is asked for even when the first was absent. Only then does the file
    // count as checked and the next one begin.
    if (++signature_ > 2) {
        signature_ = 0;
        ++files_checked_;
        if (++next_ == files_.size()) Finish();
    }
    return !done_;
}

// Runs once, from the constructor or from the Step that passes the last file. Absent signatures
// are in neither sum: three files with one absent give five in all, not six.
void CheckRun::Finish() {
    done_ = true;
    lines_.push_back({" ", Colour::Black, true});
    lines_.push_back({"== Статистика: " + std::string(65, '='), Colour::Black, true});
    lines_.push_back({"== Проверено файлов:\t" + std::to_string(files_checked_), Colour::Black, true});
    lines_.push_back({"== Верных подписей:    \t" + std::to_string(verified_), Colour::Black, true});
    lines_.push_back({"== Неверных подписей:\t" + std::to_string(not_verified_), Colour::Black, true});
}

}  // namespace localdocs
