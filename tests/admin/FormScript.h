#pragma once
// What the administration models' tests share: a form that runs a script
// of what the user does at each showing, items put straight into a group
// and a request's body read back.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/FormValues.h"
#include "core/ItemGroup.h"
#include "core/ItemReg.h"
#include "core/Mask.h"
#include "core/Packet.h"

namespace formscript {

// One showing: what the user leaves in the form, the controls he changed
// (told to the model in order) and the button.
struct Step {
    std::function<void(TFormValues&)> type = nullptr;
    std::vector<std::string> changed = {};
    int result = 1;
    std::function<void()> during = nullptr;
    //! What the user does once the model has answered the changes.
    std::function<void(const TFormState&, TFormValues&)> then = nullptr;
};

class ScriptedForm final : public IFormView {
public:
    void Setup(const TFormState& s, const TFormLists& l, const TFormValues& v) override {
        state = s;
        lists = l;
        values = v;
        shown = v;
    }
    int Exec(IFormHandler& handler) override {
        ++showings;
        if (script.empty()) return 2;
        Step step = script.front();
        script.pop_front();
        if (step.during) step.during();
        if (step.type) step.type(values);
        for (const std::string& name : step.changed) handler.Changed(name, values, state);
        if (step.then) step.then(state, values);
        return step.result;
    }
    TFormValues Values() const override { return values; }
    void Focus(const std::string& name) override { focus = name; }

    std::deque<Step> script;
    TFormState state;
    TFormLists lists;
    TFormValues values, shown;
    int showings = 0;
    std::string focus;
};

//! A new item of the class in the group, its fields left for the test.
template <class T>
T* Add(TItemGroup& group, std::uint32_t id) {
    TItemPtr item = TItemReg::NewItem(T::Type, id, &group);
    auto* typed = dynamic_cast<T*>(item.get());
    if (group.Add(typed) != 0) return nullptr;
    (void)item.release();
    return typed;
}

// A request's body: the mask, then the fields in wire order.
struct Body {
    explicit Body(const std::vector<std::uint8_t>& bytes) : block(TData::FromBody(bytes.data(), bytes.size())) {
        packet.SetBody(&block);
        packet.GetMask(mask);
    }
    TData block;
    TPacket packet;
    TMask mask;
};

}  // namespace formscript
