#pragma once
// Plain controls for descriptor tests: they hold what a dialog would show
// and count how often the descriptors set them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "core/Exceptions.h"

namespace fakes {

class Edit : public ITextCtl {
public:
    std::string text;
    int sets = 0;
    std::string Text() const override { return text; }
    void SetText(const std::string& t) override {
        text = t;
        ++sets;
    }
};

class Check : public ICheckCtl {
public:
    bool checked = false;
    bool Checked() const override { return checked; }
    void SetChecked(bool c) override { checked = c; }
};

class Radio : public IRadioCtl {
public:
    explicit Radio(int count = 3) : count(count) {}
    int count;
    int index = -1;
    int sets = 0;
    int ItemIndex() const override { return index; }
    void SetItemIndex(int i) override {
        index = std::clamp(i, -1, count - 1);
        ++sets;
    }
    int Count() const override { return count; }
};

//! Keeps its lines as a memo does; the text joins them with CR LF.
class Memo : public IMemoCtl {
public:
    std::vector<std::string> lines;
    bool modified = false;
    std::string Text() const override {
        std::string all;
        for (size_t i = 0; i < lines.size(); ++i) all += (i ? "\r\n" : "") + lines[i];
        return all;
    }
    void SetText(const std::string& text) override {
        lines.clear();
        size_t start = 0;
        for (;;) {
            const size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        modified = true;  // as typing would; the descriptor clears it
    }
    bool Modified() const override { return modified; }
    void SetModified(bool m) override { modified = m; }
};

//! The rights dialog: one byte, and the owner of the right it edits.
class Rights : public IRightsCtl {
public:
    std::uint8_t rights = 0;
    int ownerType = 34;  // a firm
    void SetRights(std::uint8_t r) override { rights = r; }
    std::uint8_t GetRights() const override { return rights; }
    int RightOwnerType() const override {
        if (ownerType == 0) throw Exception("NULL pOwner in TRight::OwnerType()");
        return ownerType;
    }
};

}  // namespace fakes
