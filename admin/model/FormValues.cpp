/*
 * Looks up a form's texts, checks and choices by name; an absent name gives an empty text, false
 * or -1 and adds no entry.
 */
#include "admin/model/FormValues.h"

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
