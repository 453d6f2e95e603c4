#include "core/FormState.h"

const TCtlState& TFormState::Get(const std::string& name) const {
    static const TCtlState defaults;
    const auto it = controls_.find(name);
    return it == controls_.end() ? defaults : it->second;
}
