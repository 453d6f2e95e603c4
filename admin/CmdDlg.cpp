/*
 * Shows the scheduled command editor and keeps its widgets in step with the model. A choice or
 * click goes through Act into the model, and Refresh then writes the model's state back to the
 * widgets; typed text goes to the model without a Refresh. While Refresh writes, refreshing_ keeps
 * the handlers quiet, or its own changes would come back as the user's. TCmdDlg is the model's
 * view: it makes the form on first use and carries out Apply, Exec and Focus on it. Widget names
 * double as the keys of the model's controls and form state.
 */
#include "admin/CmdDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Str.h"
#include "ui/Help.h"
#include "ui/QtControls.h"
#include "ui/QtText.h"

namespace {

QString S(int id) { return Q(Str(id)); }

// The check boxes of the form by name, with their captions.
const std::pair<const char*, int> kBoxes[] = {{"Disabled", 266}, {"CupTrade", 518}, {"OrdCnf", 23},
                                              {"Negative", 29},  {"PropSat", 24},   {"CheckOrd", 25}};
// Each name is both a widget's object name and the model's key for its text. Refresh uses the
// widget it finds without a null check, so a name added here needs an Edit call in the
// constructor.
const char* const kEdits[] = {"Hours", "Minutes", "DayP", "MonthP", "YearP", "Percent", "MinsCnf", "frMin_Edit"};

}  // namespace

TCmdForm::TCmdForm(TCmdDlgModel& model, QWidget* parent) : TDlg(parent, Frame::None), model_(model) {
    setObjectName("CmdDlg");
    Panel1 = new QWidget;
    Panel1->setObjectName("Panel1");
    ObjType = new RadioGroup(S(454));
    ObjType->setObjectName("ObjType");
    ObjType->SetItems({S(52), S(54), "Общие", "Рынок"});
    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumSize(220, 260);
    Action = new RadioGroup(S(340));
    Action->setObjectName("Action");
    Type = new RadioGroup(S(514));
    Type->setObjectName("Type");
    Type->SetItems({S(515), S(516), S(517)});
    CD = new RadioGroup("CD");
    CD->setObjectName("CD");
    CD->SetItems({"НЕТ", "ГЦБ(Минфин)", "ГЦБ/НЦБ"});
    TradeOrders = new RadioGroup(S(521));
    TradeOrders->setObjectName("TradeOrders");
    TradeOrders->SetItems({S(522), S(523)});
    Hours = Edit("Hours", 32);
    Minutes = Edit("Minutes", 32);

    auto* left = new QVBoxLayout;
    left->addWidget(ObjType);
    left->addWidget(Caption("L_Object", S(212)));
    left->addWidget(TreeView1, 1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(Action);
    auto* time = new QHBoxLayout;
    time->addWidget(Caption("L_Time", S(285)));
    time->addWidget(Hours);
    time->addWidget(Minutes);
    time->addStretch(1);
    middle->addLayout(time);
    middle->addWidget(Box("Disabled", 266));
    middle->addWidget(TradeOrders);
    middle->addWidget(Box("Negative", 29));
    middle->addWidget(Box("CheckOrd", 25));
    auto* random = new QHBoxLayout;
    random->addWidget(Caption("L_frMin", "Интервал случ. закрытия"));
    random->addWidget(Edit("frMin_Edit", 48));
    random->addStretch(1);
    middle->addLayout(random);
    middle->addStretch(1);
    // The auction extras, shown with an auction.
    auto* extras = new QVBoxLayout;
    extras->addWidget(Type);
    extras->addWidget(Box("CupTrade", 518));
    auto* pay = new QHBoxLayout;
    pay->addWidget(Caption("L_PayDate", S(519)));
    pay->addWidget(Edit("DayP", 32));
    pay->addWidget(Edit("MonthP", 32));
    pay->addWidget(Edit("YearP", 48));
    pay->addStretch(1);
    extras->addLayout(pay);
    auto* percent = new QHBoxLayout;
    percent->addWidget(Caption("L_Percent", S(520)));
    percent->addWidget(Edit("Percent", 48));
    percent->addStretch(1);
    extras->addLayout(percent);
    extras->addWidget(Box("OrdCnf", 23));
    auto* confirm = new QHBoxLayout;
    confirm->addWidget(Caption("L_MinsCnf", S(28)));
    confirm->addWidget(Edit("MinsCnf", 48));
    confirm->addStretch(1);
    extras->addLayout(confirm);
    extras->addWidget(CD);
    extras->addWidget(Box("PropSat", 24));
    extras->addStretch(1);
    auto* columns = new QHBoxLayout(Panel1);
    columns->addLayout(left, 1);
    columns->addLayout(middle);
    columns->addLayout(extras);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1, 1);
    layout->addLayout(ButtonRow({{"OKBtn", "OK", mrOk}, {"CancelBtn", "Cancel", mrCancel}, {"HelpBtn", "Help", 0}}));
    // The form has no help topic of its own: Help opens the help's contents.
    HelpButton(*findChild<QPushButton*>("HelpBtn", Qt::FindDirectChildrenOnly), 0);

    // The three groups wired here have their own model calls, while CD and TradeOrders below just
    // store the index under their name.
    connect(ObjType, &RadioGroup::itemIndexChanged, this, [this](int i) { Act([&] { model_.ChooseKind(i); }); });
    connect(Action, &RadioGroup::itemIndexChanged, this, [this](int i) { Act([&] { model_.ChooseAction(i); }); });
    connect(Type, &RadioGroup::itemIndexChanged, this, [this](int i) { Act([&] { model_.ChooseAuction(i); }); });
    for (const char* name : {"CD", "TradeOrders"})
        connect(findChild<RadioGroup*>(name), &RadioGroup::itemIndexChanged, this,
                [this, name = std::string(name)](int i) { Act([&] { model_.Radio(name).SetItemIndex(i); }); });
    // The item's user data is its index in the model's tree. The current item can also become
    // none, which reaches the model as -1.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        Act([&] { model_.ChooseNode(item ? item->data(0, Qt::UserRole).toInt() : -1); });
    });
}

QLineEdit* TCmdForm::Edit(const char* name, int width) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    // textEdited comes from the user's typing and not from setText. The name is copied into the
    // handler as a string, which the model's lookup takes.
    connect(edit, &QLineEdit::textEdited, this, [this, name = std::string(name)](const QString& text) {
        if (!refreshing_) model_.Text(name).SetText(text.toStdString());
    });
    return edit;
}

QCheckBox* TCmdForm::Box(const char* name, int str) {
    auto* box = new QCheckBox(S(str));
    box->setObjectName(name);
    // clicked is not emitted by setChecked, so only the user's clicks arrive here. The new value
    // is stored before Clicked is called, so the model already holds it when it reacts.
    connect(box, &QCheckBox::clicked, this, [this, name = std::string(name)](bool checked) {
        Act([&] {
            model_.Check(name).SetChecked(checked);
            model_.Clicked(name);
        });
    });
    return box;
}

QLabel* TCmdForm::Caption(const char* name, const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

template <class F>
void TCmdForm::Act(F&& f) {
    // A signal set off by Refresh itself stops here; otherwise the model would be changed and
    // Refresh entered again from within. As a template defined in this file, Act can be used only
    // here.
    if (refreshing_) return;
    f();
    Refresh(false);
}

void TCmdForm::Refresh(bool tree) {
    refreshing_ = true;
    setWindowTitle(S(72));
    ObjType->SetItemIndex(model_.Kind());
    if (tree) {
        // Clearing also changes the current item, but refreshing_ is already set, so the model
        // keeps its chosen node.
        TreeView1->clear();
        std::vector<QTreeWidgetItem*> parents;
        const std::vector<TCmdNode>& nodes = model_.Tree();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const TCmdNode& n = nodes[i];
            // parents holds the chain of items above the node to be made. With depths 0, 1, 1, 0,
            // the third node cuts the chain to one entry and hangs under the first, and the fourth
            // empties it and stands at the top. A depth may exceed the one before it by one at
            // most, since a larger step would fill the chain with null parents.
            parents.resize(static_cast<std::size_t>(n.depth));
            auto* item = parents.empty() ? new QTreeWidgetItem(TreeView1) : new QTreeWidgetItem(parents.back());
            item->setText(0, Q(n.text));
            item->setData(0, Qt::UserRole, static_cast<int>(i));
            parents.push_back(item);
        }
    }
    QTreeWidgetItem* chosen = nullptr;
    // With a negative node in the model the loop ends at once, chosen stays null and the tree is
    // left without a current item.
    for (QTreeWidgetItemIterator it(TreeView1); *it && model_.Node() >= 0; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == model_.Node()) chosen = *it;
    if (chosen != TreeView1->currentItem()) TreeView1->setCurrentItem(chosen);
    QStringList actions;
    for (const std::string& a : model_.Actions()) actions << Q(a);
    // The action buttons are set anew only when the list differs; the index is set in either case,
    // since new items need their choice again.
    if (Action->Items() != actions) Action->SetItems(actions);
    Action->SetItemIndex(model_.Action());
    Type->SetItemIndex(model_.AuctionChoice());
    CD->SetItemIndex(model_.Radio("CD").ItemIndex());
    TradeOrders->SetItemIndex(model_.Radio("TradeOrders").ItemIndex());
    for (const char* name : kEdits) {
        auto* edit = findChild<QLineEdit*>(name);
        const QString text = Q(model_.Text(name).Text());
        // setText moves the cursor to the end and drops the selection, so an edit that already
        // shows the right text is left alone.
        if (edit->text() != text) edit->setText(text);
    }
    for (const auto& [name, str] : kBoxes) findChild<QCheckBox*>(name)->setChecked(model_.Check(name).Checked());
    const TFormState& state = model_.State();
    // Only widgets whose names the state lists are touched. Captions have names too, so the state
    // can hide a caption along with its field; unnamed widgets stay as they are.
    for (QWidget* w : findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (name.empty() || !state.All().count(name)) continue;
        w->setVisible(state.Visible(name));
        w->setEnabled(state.Enabled(name));
    }
    refreshing_ = false;
}

// The model gets this object as its view before form_ is constructed, so it must not call the view
// from its own constructor.
TCmdDlg::TCmdDlg(TSessionContext& context) : model_(context, *this) {}

TCmdDlg::~TCmdDlg() = default;

TCmdForm& TCmdDlg::Form() {
    // The form keeps a reference to model_. form_ is declared after model_ and so is destroyed
    // first.
    if (!form_) form_ = std::make_unique<TCmdForm>(model_);
    return *form_;
}

// A form made by this call starts with an empty tree, which stays empty until treeChanged is true.
void TCmdDlg::Apply(bool treeChanged) { Form().Refresh(treeChanged); }

int TCmdDlg::Exec() { return Form().exec(); }

// An unknown name is ignored, and select matters only for a line edit.
void TCmdDlg::Focus(const std::string& name, bool select) {
    auto* widget = Form().findChild<QWidget*>(Q(name));
    if (!widget) return;
    widget->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && select) edit->selectAll();
}
