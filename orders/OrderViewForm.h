#pragma once
// The form around an order dialog's model: what every such model asks of
// its view (the focus, a posted call, the state shown, the modal loop) goes
// through the form base. The derived form builds its widgets and applies
// the model's state to them.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include "orders/model/OrderDlgModel.h"
#include "ui/ModelForm.h"
#include "ui/NumberEdit.h"

class TOrderViewForm : public TModelForm, public IOrderDlgView {
public:
    using TModelForm::TModelForm;

    //! The state applied, then the modal loop.
    int Exec() override {
        Apply();
        return exec();
    }
    void Focus(const std::string& name, bool select) override { FocusControl(name, select); }
    void Behind(const std::function<void()>& box) override {
        InView([&box] {
            box();
            return 0;
        });
    }
    void Post(std::function<void()> call) override { PostCall(std::move(call)); }

protected:
    void Refresh() override { Apply(); }

    //! The form takes the size of what the call shows. A layout keeps what
    //! its controls asked for until it is laid out again, which a hidden
    //! form's are not: a control the state has just hidden (the bill's
    //! parameters, the broker's commission) would still hold its room, and
    //! the form would open as wide as the screen lets it. Every control and
    //! layout of the form measures again first.
    void SizeToShown() {
        for (QWidget* w : findChildren<QWidget*>()) w->updateGeometry();
        for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
        if (layout()) layout()->activate();
        adjustSize();
    }
    //! Runs a modal window (a confirmation, a box) over the form, which is
    //! shown without modality behind it meanwhile and hidden again after:
    //! what the window is about stays in sight.
    int InView(const std::function<int()>& modal) {
        show();
        Apply();
        const int result = modal();
        hide();
        return result;
    }
    //! The state applied, the form sized on it, then the modal loop.
    int ExecSized() {
        Apply();
        SizeToShown();
        return exec();
    }

    //! The instrument's name above the fields, large and bold, on the
    //! colour of the direction; one line high whatever room the form has.
    QLabel* InstrumentHeading(QWidget* parent) {
        QLabel* label = Label("Instrument", "Instrument", parent);
        QFont big = label->font();
        big.setBold(true);
        big.setPointSize(big.pointSize() + 4);
        label->setFont(big);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedHeight(std::max(34, label->fontMetrics().lineSpacing() + 12));
        label->setAutoFillBackground(true);
        return label;
    }
    //! Edits whose every change runs a handler of the model, and which tell
    //! the model while they have the focus.
    template <class M>
    void ChangeHandlers(M* m, std::initializer_list<std::pair<const char*, void (M::*)()>> changes) {
        for (const auto& [name, handler] : changes) {
            auto* edit = findChild<TNumberEdit*>(name);
            const auto h = handler;
            connect(edit, &QLineEdit::textChanged, this, [this, m, h] { Handle([m, h] { (m->*h)(); }); });
            const std::string n = name;
            edit->focusIn = [m, n] { m->SetFocused(n); };
            edit->focusOut = [m] { m->SetFocused(""); };
        }
    }
};
