#pragma once
// A dialog form laid out from a table of named controls, over a dialog
// model's plain form values (core/FormValues.h): the form of every simple
// dialog (a few fields, OK and Cancel). Edits, number edits, check
// boxes, choice boxes, radio groups, lists and labels in a grid, OK and
// Cancel below, and Help beside them on a form that has a help topic. What the
// user changes is told to the model at once and the model's answer shown;
// a control hidden keeps its room, so that nothing moves while the user
// works. Texts are shown as plain text.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/FormValues.h"
#include "ui/Dlg.h"

class QHBoxLayout;
class QWidget;

//! The model's looks onto a form's controls by object name: shown, enabled
//! and captions (labels, check boxes, groups; "form" names the form, whose
//! caption is its title). Names the form lacks are passed over.
void ApplyFormLooks(QWidget& form, const TFormState& state);

//! A cell of the form's grid.
struct TCellDef {
    //! Number: an edit of a number, a comma typed its decimal point;
    //! Unsigned: the same without a sign. Code: an edit of digits and
    //! capital Latin letters only. Radio: a
    //! titled group of buttons, one per entry of its list, named by the
    //! cell's name and the entry's index; the choice is the button checked.
    //! List: a list of its entries whose double click is OK; the choice is
    //! the entry chosen.
    enum Kind { None, Label, Edit, Number, Unsigned, Code, Check, Choice, Radio, List };
    Kind kind = None;
    const char* name = "";
    //! A label's or check box's design text.
    const char* text = "";
    //! An edit's limit of characters typed (0: none).
    int maxLength = 0;
    //! The least width of a label, an edit or a choice box (0: the form's
    //! own); an edit given less than 100 keeps that width (a day, a year).
    int width = 0;
    //! The columns of the grid the cell takes.
    int span = 1;
    //! A radio group's columns of buttons.
    int columns = 1;
    //! A label's text takes more lines rather than more width.
    bool wrap = false;
};

//! A row of up to four cells, from the left.
using TRowDef = std::vector<TCellDef>;

class TValueForm : public TDlg, public IFormView {
    Q_OBJECT
public:
    //! keepRoom: a control hidden keeps its room (a form whose controls
    //! come and go while the user works); otherwise the form takes the room
    //! of what it shows.
    TValueForm(const char* objectName, std::initializer_list<TRowDef> rows, QWidget* parent = nullptr,
               bool keepRoom = true);

    void Setup(const TFormState& state, const TFormLists& lists, const TFormValues& values) override;
    int Exec(IFormHandler& handler) override;
    TFormValues Values() const override;
    void Focus(const std::string& name) override;

    //! Adds "Help" (`Button3`) after OK and Cancel: it opens the help at the
    //! context and closes nothing.
    void AddHelp(int context);

private:
    // One widget a cell asks for, named and wired to the model.
    QWidget* MakeCell(const TCellDef& cell);
    QWidget* MakeLabel(const TCellDef& cell);
    QWidget* MakeEdit(const TCellDef& cell);
    QWidget* MakeCheck(const TCellDef& cell);
    QWidget* MakeChoice(const TCellDef& cell);
    QWidget* MakeRadio(const TCellDef& cell);
    QWidget* MakeList(const TCellDef& cell);
    void Changed(const std::string& name);
    //! The values onto the widgets that do not hold them yet.
    void Show(const TFormValues& values);

    //! A radio group's buttons for the entries of its list.
    void FillRadio(const std::string& name, const std::vector<std::string>& entries);

    std::vector<std::string> edits_, checks_, choices_, radios_, lists_;
    std::map<std::string, int> radioColumns_;
    bool keepRoom_;
    QHBoxLayout* buttons_ = nullptr;
    TFormState state_;
    IFormHandler* handler_ = nullptr;
};

//! A form made when it is first needed.
class TFormOnDemand final : public IFormView {
public:
    explicit TFormOnDemand(std::function<std::unique_ptr<TValueForm>()> make) : make_(std::move(make)) {}
    ~TFormOnDemand() override;
    TValueForm& Form();

    void Setup(const TFormState& state, const TFormLists& lists, const TFormValues& values) override {
        Form().Setup(state, lists, values);
    }
    int Exec(IFormHandler& handler) override { return Form().Exec(handler); }
    TFormValues Values() const override { return form_ ? form_->Values() : TFormValues{}; }
    void Focus(const std::string& name) override { Form().Focus(name); }

private:
    std::function<std::unique_ptr<TValueForm>()> make_;
    std::unique_ptr<TValueForm> form_;
};
