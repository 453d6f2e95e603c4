/*
 * Reads form values with a default for names not set, and repeats a modal form until its values
 * pass the check or the user leaves it.
 */
#include "core/FormValues.h"

#include "core/Common.h"

std::string TFormValues::Text(const std::string& name) const {
    auto it = texts.find(name);
    return it == texts.end() ? std::string() : it->second;
}

bool TFormValues::Checked(const std::string& name) const {
    auto it = checks.find(name);
    return it != checks.end() && it->second;
}

int TFormValues::Choice(const std::string& name) const {
    auto it = choices.find(name);
    return it == choices.end() ? -1 : it->second;
}

std::optional<TFormValues> RunUntilValid(IFormView& view, IFormHandler& handler, const TFormCheck& check) {
    for (;;) {
        // Any result but 1 counts as a cancel, and what was typed is dropped unchecked.
        if (view.Exec(handler) != 1) return std::nullopt;
        TFormValues typed = view.Values();
        const std::optional<TCheckFailure> failure = check(typed);
        if (!failure) return typed;
        // A failure without text still refuses the values, only without a box.
        if (!failure->text.empty()) MsgBox(failure->text, "");
        view.Focus(failure->focus);
    }
}
