#include "core/Column.h"

#include "core/Exceptions.h"

bool ColumnShown(uint32_t mask, int userKind, bool groupWindow) {
    if (userKind < 1 || userKind > 32) return false;
    const uint32_t userBit = 1u << (userKind - 1);
    const uint32_t windowBit = groupWindow ? ColMaskGroupWindow : ColMaskTypeWindow;
    return (mask & userBit) != 0 && (mask & windowBit) != 0;
}

TColumnBlock::TColumnBlock(void* at, std::size_t size)
    : begin_(static_cast<char*>(at)), next_(begin_), end_(at ? begin_ + size : begin_), outer_(open_) {
    open_ = this;
}

TColumnBlock::~TColumnBlock() { open_ = outer_; }

TColumn1::~TColumn1() = default;

std::string TColumn1::Text() const { throw Exception("TColumn1 can't have contents"); }

int TColumn1::Align() const { return ColAlignLeft; }

std::string TColumn1::PlainText() const { return Text(); }

int TColumn1::Compare(const TColumn1& other) const {
    // Both texts are taken before comparing: columns of one class may build
    // their texts in shared state, so one text must not overwrite the other.
    const std::string theirs = other.Text();
    const std::string mine = Text();
    return CompareColumnTexts(mine, theirs);
}

int CompareColumnTexts(const std::string& a, const std::string& b) {
    // std::string::compare goes through char_traits<char>, which compares as
    // unsigned char: Cyrillic bytes order above Latin ones.
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
