#pragma once
// A form of the administration dialogs as the end-to-end tests drive it:
// each showing runs what the user does (none: OK as shown) and presses OK;
// a list entry is picked by its text and the form tells the model.
#include <deque>
#include <functional>
#include <string>

#include "core/FormValues.h"

namespace e2e {

class TypedForm final : public IFormView {
public:
    void Setup(const TFormState&, const TFormLists& l, const TFormValues& v) override {
        lists = l;
        values = v;
    }
    int Exec(IFormHandler& handler) override {
        if (script.empty()) return 2;
        auto step = script.front();
        script.pop_front();
        if (step) step(values, handler);
        return 1;
    }
    TFormValues Values() const override { return values; }
    void Focus(const std::string&) override {}

    std::deque<std::function<void(TFormValues&, IFormHandler&)>> script;
    TFormLists lists;
    TFormValues values;
};

//! The user picks an entry of a list by its text and the form tells the model.
inline std::function<void(TFormValues&, IFormHandler&)> Pick(TypedForm& form, const std::string& list,
                                                              const std::string& entry,
                                                              const std::function<void(TFormValues&)>& more = nullptr) {
    return [&form, list, entry, more](TFormValues& v, IFormHandler& handler) {
        const auto& entries = form.lists[list];
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == entry) v.choices[list] = static_cast<int>(i);
        TFormState state;
        handler.Changed(list, v, state);
        if (more) more(v);
    };
}

}  // namespace e2e
