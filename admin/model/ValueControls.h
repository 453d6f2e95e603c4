#pragma once
// Controls that are plain values: what a field descriptor binds when the
// value must travel exactly as set, never through a widget (a widget would
// rewrite line breaks or cut a text), and what a dialog model keeps behind
// the controls its form shows.
#include <string>

#include "core/Controls.h"

class TTextValue final : public ITextCtl {
public:
    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }

private:
    std::string text_;
};

class TCheckValue final : public ICheckCtl {
public:
    bool Checked() const override { return checked_; }
    void SetChecked(bool checked) override { checked_ = checked; }

private:
    bool checked_ = false;
};

//! A radio group of a fixed number of choices.
class TRadioValue final : public IRadioCtl {
public:
    explicit TRadioValue(int count) : count_(count) {}
    int ItemIndex() const override { return index_; }
    //! Clamped as the widget clamps: below -1 is -1, past the end the last.
    void SetItemIndex(int index) override;
    int Count() const override { return count_; }

private:
    int count_;
    int index_ = -1;
};

//! A text kept byte for byte: a piece that ends in a lone "\r" stays so.
class TMemoValue final : public IMemoCtl {
public:
    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }
    bool Modified() const override { return modified_; }
    void SetModified(bool modified) override { modified_ = modified; }

private:
    std::string text_;
    bool modified_ = false;
};
