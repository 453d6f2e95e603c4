#include "core/Common.h"

#include <array>

#include "core/ProgramParts.h"
#include "core/Str.h"
#include "platform/CodePage.h"

namespace {

std::vector<std::string> g_openBoxes;
std::function<void(bool)> g_cursor;
std::function<void()> g_usbLogout;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr auto kCrcTable = MakeCrcTable();

//! a times b modulo the CRC's polynomial, both in the register's reflected
//! order (bit 31 the constant term).
uint32_t Crc32Product(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 0x80000000u; m != 0 && a != 0; m >>= 1) {
        if (a & m) {
            product ^= b;
            a &= ~m;
        }
        b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
    return product;
}

}  // namespace

void WriteLog(const std::string& text) {
    if (ISystemLog* log = ProgramParts().SystemLog) log->AddLine(text);
}

const std::vector<std::string>& OpenMessageBoxes() { return g_openBoxes; }

std::string AnswerName(int code) {
    static const char* const names[] = {"\"Ok\"", "\"Cancel\"", "\"Abort\"", "\"Retry\"",
                                        "\"Ignore\"", "\"Yes\"", "\"No\""};
    if (code >= IDOK && code <= IDNO) return names[code - 1];
    return "something strange: " + std::to_string(code);
}

int MsgBox(const std::string& text, const std::string& caption, unsigned flags) {
    WriteLog("MsgBox: " + text);
    const std::string title = caption.empty() ? Str(736) : caption;
    for (const auto& open : g_openBoxes)
        if (open == text) return IDOK;
    // A box with another text may be open: this one is shown at once on top
    // of it (a nested modal box), so the UI thread never waits on itself.
    g_openBoxes.push_back(text);
    int code = IDOK;
    try {
        if (IMessageBoxPresenter* presenter = ProgramParts().MessageBoxes)
            code = presenter->Show(text, title, flags & 0xFFFF);
    } catch (...) {
        g_openBoxes.pop_back();
        throw;
    }
    // Boxes close in reverse order of opening, but remove by value to be safe
    // against a presenter that lets an outer box end first.
    for (auto it = g_openBoxes.end(); it != g_openBoxes.begin();) {
        --it;
        if (*it == text) {
            g_openBoxes.erase(it);
            break;
        }
    }
    WriteLog("User has selected " + AnswerName(code));
    return code;
}

int AppMsgBox(const std::string& text, const std::string& caption, unsigned flags) {
    IMessageBoxPresenter* presenter = ProgramParts().MessageBoxes;
    return presenter ? presenter->Show(text, caption, flags & 0xFFFF) : IDOK;
}

void Crc32Byte(uint32_t& reg, uint8_t byte) { reg = (reg >> 8) ^ kCrcTable[(reg ^ byte) & 0xFF]; }

void Crc32Long(uint32_t& reg, uint32_t value) {
    for (int i = 0; i < 4; ++i) Crc32Byte(reg, uint8_t(value >> (8 * i)));
}

void Crc32Buf(uint32_t& reg, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    if (n == 0) {
        while (*p) Crc32Byte(reg, *p++);
        return;
    }
    for (size_t i = 0; i < n; ++i) Crc32Byte(reg, p[i]);
}

uint32_t Crc32(std::string_view bytes) {
    uint32_t reg = 0xFFFFFFFFu;
    for (char c : bytes) Crc32Byte(reg, uint8_t(c));
    return ~reg;
}

void PasswordDigestBytes(std::string_view cp1251, uint32_t& first, uint32_t& second) {
    // The password ends at its first zero byte, as the server reads it.
    if (const size_t nul = cp1251.find('\0'); nul != std::string_view::npos) cp1251 = cp1251.substr(0, nul);
    uint32_t reg = 0xFFFFFFFFu;
    std::array<uint8_t, 4096> words{};
    for (size_t i = 0; i < 1024; ++i) {
        for (char c : cp1251) Crc32Byte(reg, uint8_t(c));
        const uint32_t w = ~reg;
        for (int b = 0; b < 4; ++b) words[i * 4 + b] = uint8_t(w >> (8 * b));
    }
    // The register after the words: the register before them carried over
    // 4096 bytes of zeros, plus what the words give a zero register (the
    // register's steps are linear). Carrying over the zeros is a product
    // modulo the polynomial, so 2048 passes cost 2048 products, not 8 M steps.
    uint32_t ofWords = 0;
    for (uint8_t b : words) Crc32Byte(ofWords, b);
    uint32_t overZeros = 0x80000000u;  // the polynomial 1
    for (size_t i = 0; i < words.size(); ++i) Crc32Byte(overZeros, 0);
    for (int i = 0; i < 1024; ++i) reg = Crc32Product(overZeros, reg) ^ ofWords;
    first = ~reg;
    for (int i = 0; i < 1024; ++i) reg = Crc32Product(overZeros, reg) ^ ofWords;
    second = ~reg;
}

bool PasswordDigest(const std::string& password, uint32_t& first, uint32_t& second) {
    bool lossless = false;
    const std::string bytes = FromUtf8(CodePage::Win1251, password, &lossless);
    if (!lossless) return false;
    PasswordDigestBytes(bytes, first, second);
    return true;
}

std::string PasswordCharsetError() {
    return Lang("Пароль содержит символ, который нельзя передать на сервер. Используйте буквы, цифры и обычные знаки.",
                "The password contains a character that cannot be sent to the server. Use letters, digits and common signs.");
}

void SetCursorHandler(std::function<void(bool)> handler) { g_cursor = std::move(handler); }
void SetWaitCursor() {
    if (g_cursor) g_cursor(true);
}
void SetNormalCursor() {
    if (g_cursor) g_cursor(false);
}

void SetUsbLogoutHandler(std::function<void()> handler) { g_usbLogout = std::move(handler); }
void USBLogout() {
    if (g_usbLogout) g_usbLogout();
}
