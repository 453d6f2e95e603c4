/*
 * Builds the instrument dialog from the table of control definitions and keeps it in step with the
 * model. The constructor makes the pages and MakeControl adds one control per definition, in table
 * order. A user's edit runs through Act: the model stores the value, is told which control was
 * edited, and Refresh then shows pages, visibility and values as the model now has them.
 * refreshing_ keeps signals set off by Refresh away from the model. TInstrDlg is the model's view
 * and makes the form when it is first needed.
 */
#include "admin/InstrDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/Help.h"
#include "ui/QtControls.h"
#include "ui/QtText.h"

namespace {

// The fixed width lines up the fields of different rows, each of which has a layout of its own.
constexpr int kLabelWidth = 300;

// The page widgets' object names, by index.
const char* const kPageNames[kInstrPages] = {"Basic", "Additional", "Rate", "Positions", "Orders",
                                             "Limits", "Comission", "TabSheet1", "TabSheet2", "Futures"};

int EditWidth(TInstrCtlKind kind, const std::string& name) {
    // A digits field is 32 pixels wide, or 48 when its name contains "Year" with a capital Y.
    // Kinds not named here get 130.
    if (kind == TInstrCtlKind::Digits) return name.find("Year") != std::string::npos ? 48 : 32;
    if (kind == TInstrCtlKind::Text) return 260;
    return 130;
}

}  // namespace

TInstrForm::TInstrForm(TInstrDlgModel& model, QWidget* parent) : TDlg(parent, Frame::None), model_(model) {
    setObjectName("InstrDlg");
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1);
    QWidget* pages[kInstrPages];
    for (int i = 0; i < kInstrPages; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(kPageNames[i]);
        auto* column = new QVBoxLayout(pages[i]);
        column->setSpacing(3);
        PageControl1->addTab(pages[i], QString::fromUtf8(InstrPageCaption(i)));
    }
    // Controls no level shows have no widget: their fields travel as the
    // item has them.
    for (const TInstrCtlDef& def : InstrControls())
        if (def.page >= 0) MakeControl(def, pages[def.page]);
    // The stretch comes only after all controls are made: MakeControl takes the last item of the
    // column for the previous row, and a stretch there has no widget to join.
    for (QWidget* page : pages) static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    auto* buttons = ButtonRow({{"OKBtn", "OK", mrOk}, {"CancelBtn", "Cancel", mrCancel}});
    auto* help = new QPushButton("&Help");
    help->setObjectName("HelpBtn");
    help->setAutoDefault(false);
    // The help topic is asked for at the click, so it is the model's topic of that moment and not
    // the one from when the form was made.
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(model_.HelpContext()); });
    buttons->addWidget(help);
    layout->addLayout(buttons);
    // Connected after the tabs are added, so that adding them does not set the model's page.
    // Refresh can switch tabs as well, and the flag keeps those switches from the model.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (!refreshing_) model_.SetPage(index);
    });
}

template <class F>
void TInstrForm::Act(F&& f) {
    // Stops handlers that Refresh sets off, which would otherwise change the model and start
    // Refresh again.
    if (refreshing_) return;
    f();
    Refresh();
}

void TInstrForm::MakeControl(const TInstrCtlDef& def, QWidget* page) {
    const std::string name = def.name;
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    QWidget* row = nullptr;
    QHBoxLayout* line = nullptr;
    // A control without a caption joins the row of the one before it.
    if (!def.caption && column->count()) row = column->itemAt(column->count() - 1)->widget();
    if (row) {
        line = static_cast<QHBoxLayout*>(row->layout());
        line->takeAt(line->count() - 1);  // the stretch at the row's end
    } else {
        row = new QWidget(page);
        line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        column->addWidget(row);
    }
    const QString caption = Q(InstrCaption(def));
    // The label is named "L_" plus the field's name, and Refresh relies on this to show, hide and
    // enable the two together.
    auto labelled = [&](QWidget* field) {
        if (def.caption) {
            auto* label = new QLabel(caption);
            label->setObjectName(Q("L_" + name));
            label->setFixedWidth(kLabelWidth);
            label->setWordWrap(true);
            label->setBuddy(field);
            line->addWidget(label);
        }
        line->addWidget(field);
    };
    using K = TInstrCtlKind;
    switch (def.kind) {
    case K::Check: {
        auto* box = new QCheckBox(caption);
        box->setObjectName(Q(name));
        connect(box, &QCheckBox::clicked, this, [this, name](bool checked) {
            Act([&] {
                // The value is stored first, so the model already has it when Edited names the
                // control. The radio groups and edits below keep the same order.
                model_.Check(name).SetChecked(checked);
                model_.Edited(name);
            });
        });
        line->addWidget(box);
        break;
    }
    case K::Radio: {
        // Captions are parted by bars: "a|b|c" makes three buttons with the indices 0, 1 and 2,
        // and the index is what the model stores.
        QStringList items = Q(def.items ? def.items : "").split('|');
        auto* group = new RadioGroup(caption);
        group->setObjectName(Q(name));
        group->SetItems(items);
        connect(group, &RadioGroup::itemIndexChanged, this, [this, name](int index) {
            Act([&] {
                model_.Radio(name).SetItemIndex(index);
                model_.Edited(name);
            });
        });
        line->addWidget(group);
        break;
    }
    case K::Combo: {
        auto* box = new QComboBox;
        box->setObjectName(Q(name));
        box->setMinimumWidth(160);
        // The name decides which currency is meant: ContrCurr is the contract's, and any other
        // combo box counts as the cross currency. ShowCurrencies makes the same choice, so the two
        // must agree.
        const bool contract = name == "ContrCurr";
        // activated comes only from the user's choice, not from setCurrentIndex, which
        // ShowCurrencies calls.
        connect(box, QOverload<int>::of(&QComboBox::activated), this,
                [this, contract](int index) { Act([&] { model_.ChooseCurrency(contract, index); }); });
        labelled(box);
        break;
    }
    case K::Button: {
        auto* button = new QPushButton("...");
        button->setObjectName(Q(name));
        button->setAutoDefault(false);
        button->setFixedWidth(32);
        connect(button, &QPushButton::clicked, this, [this] { Act([&] { model_.LoadScheduleFile(); }); });
        line->addWidget(button);
        break;
    }
    default: {
        auto* edit = new QLineEdit;
        edit->setObjectName(Q(name));
        edit->setFixedWidth(EditWidth(def.kind, name));
        if (def.kind == K::Shown) edit->setReadOnly(true);
        // Each key typed runs a full Refresh, so fields that depend on this one follow at once.
        // ShowValue leaves an unchanged text alone, which keeps the cursor in its place.
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) {
            Act([&] {
                model_.Text(name).SetText(text.toStdString());
                model_.Edited(name);
            });
        });
        labelled(edit);
        break;
    }
    }
    // Puts back the stretch that a joining control took off. A row of label, edit and stretch that
    // a button joins becomes label, edit, button and stretch, with the fields kept to the left.
    line->addStretch(1);
    rowOf_[name] = row;
    // A shared row collects the names of all its controls, from which Refresh works out whether
    // the row is needed.
    rows_[row].push_back(name);
}

void TInstrForm::Refresh() {
    refreshing_ = true;
    setWindowTitle(Q(model_.Caption()));
    for (int i = 0; i < kInstrPages; ++i) {
        PageControl1->setTabVisible(i, model_.PageVisible(i));
        PageControl1->setTabText(i, Q(model_.PageCaption(i)));
    }
    // A page whose tab is hidden is not brought up, even if the model names it as the current one.
    if (model_.PageVisible(model_.Page())) PageControl1->setCurrentIndex(model_.Page());
    const TFormState& state = model_.State();
    for (const TInstrCtlDef& def : InstrControls()) {
        // Controls with a negative page were given no widget by the constructor.
        if (def.page < 0) continue;
        const std::string name = def.name;
        auto* widget = findChild<QWidget*>(Q(name));
        if (!widget) continue;
        widget->setVisible(state.Visible(name));
        widget->setEnabled(state.Enabled(name));
        if (auto* label = findChild<QLabel*>(Q("L_" + name))) {
            label->setVisible(state.Visible(name));
            label->setEnabled(state.Enabled(name));
        }
        ShowValue(def, name, widget);
    }
    // A row stays while at least one of its controls is shown. Without this, a row with all its
    // controls hidden would still take up spacing in the column. The model's state is asked
    // because widgets on a page not in front do not count as visible.
    for (const auto& [row, names] : rows_) {
        bool visible = false;
        for (const std::string& name : names) visible = visible || state.Visible(name);
        row->setVisible(visible);
    }
    refreshing_ = false;
}

// The casts rely on MakeControl having made the widget for the same kind, so a new kind with a
// widget of its own needs a case in both switches.
void TInstrForm::ShowValue(const TInstrCtlDef& def, const std::string& name, QWidget* widget) {
    using K = TInstrCtlKind;
    switch (def.kind) {
    case K::Check: static_cast<QCheckBox*>(widget)->setChecked(model_.Check(name).Checked()); break;
    case K::Radio: static_cast<RadioGroup*>(widget)->SetItemIndex(model_.Radio(name).ItemIndex()); break;
    case K::Combo: ShowCurrencies(name, static_cast<QComboBox*>(widget)); break;
    case K::Button: break;
    default: {
        auto* edit = static_cast<QLineEdit*>(widget);
        const QString text = Q(model_.Text(name).Text());
        if (edit->text() != text) edit->setText(text);
    }
    }
}

void TInstrForm::ShowCurrencies(const std::string& name, QComboBox* box) {
    QStringList texts;
    for (const TAccountEntry& e : model_.Currencies()) texts << Q(e.name);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    // The list is filled again only when its texts differ. Filling it changes the current entry,
    // so the index is set afterwards in either case.
    if (shown != texts) {
        box->clear();
        box->addItems(texts);
    }
    box->setCurrentIndex(name == "ContrCurr" ? model_.ContrIndex() : model_.CrossIndex());
}

// The model receives this object as its view while it is still being constructed, so it must not
// call back from its own constructor.
TInstrDlg::TInstrDlg(TSessionContext& context) : model_(context, *this) {}

TInstrDlg::~TInstrDlg() = default;

TInstrForm& TInstrDlg::Form() {
    if (!form_) form_ = std::make_unique<TInstrForm>(model_);
    return *form_;
}

void TInstrDlg::Apply() { Form().Refresh(); }

int TInstrDlg::Exec() { return Form().exec(); }

void TInstrDlg::Focus(const std::string& name, bool select) {
    TInstrForm& f = Form();
    // The model's page is brought to the front first, so that the widget to get the focus can be
    // seen.
    if (model_.PageVisible(model_.Page())) f.PageControl1->setCurrentIndex(model_.Page());
    auto* widget = f.findChild<QWidget*>(Q(name));
    if (!widget) return;
    widget->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && select) edit->selectAll();
}

std::string TInstrDlg::ChooseScheduleFile() {
    // A cancelled choice gives an empty string. The form is the parent, so the file dialog opens
    // over it.
    return QFileDialog::getOpenFileName(&Form(), QString(), QString(), "*.txt").toStdString();
}
