#include "documents/model/PositionsFile.h"

#include <cmath>
#include <filesystem>
#include <pugixml.hpp>
#include <system_error>

#include "core/Numbers.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace positions {

namespace {

// A text of the file as UTF-8: as it is when it is UTF-8 already (pugixml
// converts UTF-16 files), else read as Windows-1251 (a file that declares
// windows-1251 comes through unconverted).
std::string Text(const pugi::xml_node& node) {
    const std::string_view raw = node.child_value();
    if (IsValidUtf8(raw)) return std::string(raw);
    return ToUtf8(CodePage::Win1251, raw);
}

}  // namespace

std::optional<double> ValueOf(std::string_view text) {
    // Digits, '-' and one '.': the longest number the text begins with
    // ("12-3" is 12, a lone "-" or "." is 0).
    if (BadFloatText(text)) return std::nullopt;
    const double value = TextToFloat(text);
    // Digits beyond any double's range make no value to send.
    if (!std::isfinite(value)) return std::nullopt;
    // "-0" is zero: it must not show as "-0.00" beside a current "0.00".
    return value == 0 ? 0.0 : value;
}

TParsed Parse(std::string_view bytes) {
    TParsed parsed;
    if (bytes.size() > MaxFileBytes) {
        parsed.state = TFileState::NotLoadable;
        return parsed;
    }
    pugi::xml_document doc;
    // A truncated file leaves a partial tree: the failure decides.
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto)) {
        parsed.state = TFileState::NotLoadable;
        return parsed;
    }
    const pugi::xml_node root = doc.child("Root");
    if (!root) {
        parsed.state = TFileState::NoRoot;
        return parsed;
    }
    for (pugi::xml_node account = root.child("Account"); account; account = account.next_sibling("Account")) {
        const pugi::xml_node codeNode = account.child("Code");
        if (!codeNode) {
            parsed.steps.push_back({std::nullopt, "Неверное описание счета"});
            continue;
        }
        const std::string code = Text(codeNode);
        for (pugi::xml_node instr = account.child("Instrument"); instr; instr = instr.next_sibling("Instrument")) {
            const pugi::xml_node nameNode = instr.child("Name");
            const pugi::xml_node valueNode = instr.child("InPosition");
            const std::string name = nameNode ? Text(nameNode) : std::string();
            if (!nameNode || !valueNode) {
                parsed.steps.push_back(
                    {std::nullopt, "По торговому счету " + code + " неверное описание инструмента " + name});
                continue;
            }
            const std::string text = Text(valueNode);
            const std::optional<double> value = ValueOf(text);
            if (!value) {
                parsed.steps.push_back({std::nullopt, "По торговому счету " + code + " у инструмента " + name +
                                                          " неверное значение входящей " + text});
                continue;
            }
            parsed.steps.push_back({TEntry{code, name, text, *value}, {}});
        }
    }
    return parsed;
}

TParsed ReadFile(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::string bytes;
    if (error || size > MaxFileBytes || !ReadWholeFile(path, bytes)) {
        TParsed parsed;
        parsed.state = TFileState::NotLoadable;
        return parsed;
    }
    return Parse(bytes);
}

std::string FileMessage(TFileState state, const std::string& fileName) {
    switch (state) {
    case TFileState::NotLoadable: return "Не удалось загрузить файл " + fileName;
    case TFileState::NoRoot: return "Неверный формат файла";
    case TFileState::Read: break;
    }
    return {};
}

}  // namespace positions
