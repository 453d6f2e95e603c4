#pragma once
// A dialog's form as its model sees it, without widgets: what its edits,
// check boxes and choice boxes hold (by the controls' object names), the
// entries of its choice boxes and the looks of its controls. While the form
// is up, each control the user changes is told to the model, which may
// change other controls and looks in answer (a firm chosen fills the name,
// a switch shows its limit); the form then shows them. Plain C++.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/FormState.h"

//! What a form's controls hold, by object name.
struct TFormValues {
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> checks;
    //! The chosen entry of a choice box; -1 none.
    std::map<std::string, int> choices;

    //! None set: "", false, -1.
    std::string Text(const std::string& name) const;
    bool Checked(const std::string& name) const;
    int Choice(const std::string& name) const;
};

//! The entries of a form's choice boxes, by object name.
using TFormLists = std::map<std::string, std::vector<std::string>>;

//! The model's answer to a control the user changed.
class IFormHandler {
public:
    virtual ~IFormHandler() = default;
    //! `name` changed; the handler may change values and looks.
    virtual void Changed(const std::string& name, TFormValues& values, TFormState& state) = 0;
};

//! A form over named controls.
class IFormView {
public:
    virtual ~IFormView() = default;
    //! Fills the form: the looks of its controls, the entries of its boxes
    //! and what every control holds.
    virtual void Setup(const TFormState& state, const TFormLists& lists, const TFormValues& values) = 0;
    //! Shows the form modally: 1 OK, 2 Cancel. The handler hears of each
    //! control the user changes meanwhile.
    virtual int Exec(IFormHandler& handler) = 0;
    //! What the controls hold now.
    virtual TFormValues Values() const = 0;
    //! Focuses a control by name, selecting an edit's text.
    virtual void Focus(const std::string& name) = 0;
};

//! A form's check at OK: the first failure, none when all is well.
using TFormCheck = std::function<std::optional<TCheckFailure>(const TFormValues&)>;

//! Runs the form until the user cancels (none) or what was typed passes the
//! check (those values). A failed check says why in a box (when it has a
//! text), puts the focus where it failed and leaves the form up.
std::optional<TFormValues> RunUntilValid(IFormView& view, IFormHandler& handler, const TFormCheck& check);
