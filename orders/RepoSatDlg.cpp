/*
 * Builds the form that answers an incoming repo offer: one box shows the offer, which cannot be
 * edited, and the other takes the user's answer. As in the repo order's form, widgets are found by
 * object name, handed to the model as controls, and wired so that edits and focus changes call the
 * model. Apply brings the model's state back into the widgets. Construction has to build the
 * widgets first, then the model on their controls, then the handlers that hold a pointer to the
 * model.
 */
#include "orders/RepoSatDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/FormLooks.h"
#include "ui/NumberEdit.h"

// Controls searches by name and Wire captures the model's address, so neither can move ahead of
// the step before it. The view is set before any handler is connected.
TRepoSatDlg::TRepoSatDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent) : TOrderViewForm(parent) {
    setObjectName("RepoSatDlg");
    editWidth = 120;
    Build();
    model_ = std::make_unique<TRepoSatDlgModel>(Controls(), host, busy);
    model_->SetView(this);
    Wire();
}

TRepoSatDlg::~TRepoSatDlg() = default;

// Offer and answer show many of the same quantities on one form, and lookups go by name over the
// whole form, so names must not repeat. The answer's edits mostly differ by a My prefix or a Sat
// suffix: Quantity is the offered one, MyQuantity the answered one.
void TRepoSatDlg::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* panel1 = new QFrame(this);
    panel1->setObjectName("Panel1");
    panel1->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panel1);
    auto* p1 = new QVBoxLayout(panel1);
    p1->addWidget(InstrumentHeading(panel1));
    auto* firmRow = new QHBoxLayout;
    firmRow->addWidget(Label("L_Firm", "Firm:", panel1));
    TNumberEdit* firm = Edit("Firm", panel1);
    firm->setReadOnly(true);
    firmRow->addWidget(firm);
    firmRow->addWidget(Radio("MyCurrGrp", "Валюты", {"Тенге", "Валюта торгов"}, panel1));
    p1->addLayout(firmRow);
    // The currency is shown here, not chosen: the group starts out disabled, though the model
    // still reaches it through Controls.
    panel1->findChild<RadioGroup*>("MyCurrGrp")->setEnabled(false);

    auto* boxes = new QHBoxLayout;
    auto* offer = new QGroupBox("Incoming Offer:", panel1);
    offer->setObjectName("OfferBox");
    auto* o = new QGridLayout(offer);
    auto* direction = Radio("Direction", "Direction", {"Buy", "Sell"}, offer);
    // Disabled because the direction belongs to the offer; the answer has its own group,
    // MyDirection.
    direction->setEnabled(false);
    int row = 0;
    o->addWidget(direction, row++, 0, 1, 2);
    const std::pair<const char*, const char*> offered[] = {
        {"OpenPrice", "Opening Price"}, {"Quantity", "Quantity"},       {"CloseDate", "Close Date"},
        {"ClosePrice", "Close Price"},  {"OpenVolume", "Opening Volume"}, {"CloseVolume", "Close Volume"},
        {"Yield", "Repo Yield:"},      {"RepoTax", "Repo Tax"},          {"SupportKoeff", "Support Koefficient"},
        {"RiskLevel", "Additional risk level"}, {"RealRepoTax", "Repo Tax (real)"}, {"MarktPrice", "Market Price"}};
    for (const auto& [name, text] : offered) {
        // The label's name is the edit's with L_ before it, so Yield gives L_Yield. SupportKoeff
        // is the exception: its label is spelt with a single f.
        const std::string label = name == std::string("SupportKoeff") ? "L_SupportKoef" : std::string("L_") + name;
        o->addWidget(Label(label.c_str(), text, offer), row, 0);
        TNumberEdit* e = Edit(name, offer);
        // Read-only stops the user's typing but not the program's, so the model can still fill in
        // the offer.
        e->setReadOnly(true);
        e->setMinimumWidth(110);
        o->addWidget(e, row++, 1);
    }
    boxes->addWidget(offer);

    auto* answer = new QGroupBox("Your Answer:", panel1);
    answer->setObjectName("AnswerBox");
    auto* a = new QGridLayout(answer);
    // Starts the answer's own grid: direction in row 0, account in row 1, date in row 2, then the
    // ten edits from RepoTaxSat in row 3 to RealRepoTaxSat in row 12.
    row = 0;
    a->addWidget(Radio("MyDirection", "Direction", {"Buy", "Sell"}, answer), row++, 0, 1, 2);
    a->addWidget(Label("L_TrdAcc", "Trade Account:", answer), row, 0);
    trdAcc_ = new QComboBox(answer);
    trdAcc_->setObjectName("TrdAcc");
    trdAcc_->setMinimumWidth(140);
    a->addWidget(trdAcc_, row++, 1);
    a->addWidget(Label("L_MyCloseDate", "Close Date", answer), row, 0);
    auto* date = new QHBoxLayout;
    for (const char* name : {"Day", "Month", "Year"}) {
        TNumberEdit* e = Edit(name, answer);
        // Day and month get 36 pixels each and the year 52, told apart by the first letter.
        e->setFixedWidth(name[0] == 'Y' ? 52 : 36);
        date->addWidget(e);
    }
    date->addStretch();
    a->addLayout(date, row++, 1);
    // The flag marks the figures the user does not type. The first four edits are open for input,
    // and the last six are made read-only below.
    const std::tuple<const char*, const char*, bool> answered[] = {
        {"RepoTaxSat", "Repo Tax", false},           {"SupportKoeffSat", "Support Koefficient", false},
        {"RiskLevelSat", "Additional risk level", false}, {"MyQuantity", "Quantity", false},
        {"MyOpenPrice", "Price", true},              {"MyClosePrice", "Close Price", true},
        {"MyOpenVolume", "Opening Volume", true},    {"MyCloseVolume", "Close Volume", true},
        {"MyYield", "Repo Yield:", true},            {"RealRepoTaxSat", "Repo Tax (real)", true}};
    for (const auto& [name, text, computed] : answered) {
        const std::string label =
            name == std::string("SupportKoeffSat") ? "L_SupportKoefSat" : std::string("L_") + name;
        a->addWidget(Label(label.c_str(), text, answer), row, 0);
        TNumberEdit* e = Edit(name, answer);
        if (computed) e->setReadOnly(true);
        a->addWidget(e, row++, 1);
    }
    boxes->addWidget(answer);
    p1->addLayout(boxes);

    auto* pledge = new QGroupBox("Объект авторепо", panel1);
    pledge->setObjectName("ZalogBox");
    auto* z = new QGridLayout(pledge);
    z->addWidget(Label("Label1", "Инструмент:", pledge), 0, 0);
    nins_ = new QComboBox(pledge);
    nins_->setObjectName("Nins");
    nins_->setMinimumWidth(200);
    z->addWidget(nins_, 0, 1);
    z->addWidget(Label("Label4", "Оценка:", pledge), 0, 2);
    z->addWidget(Label("Label2", "Грязная цена, %", pledge), 1, 0);
    z->addWidget(Edit("MarketPrice", pledge), 1, 1);
    z->addWidget(Label("Label3", "Количество:", pledge), 2, 0);
    z->addWidget(Edit("ZalogCnt", pledge), 2, 1);
    // Looks both edits up again, so it has to follow their creation. The user picks the
    // instrument, while its price and count are only shown.
    for (const char* name : {"MarketPrice", "ZalogCnt"}) findChild<TNumberEdit*>(name)->setReadOnly(true);
    p1->addWidget(pledge);
    // Help has no topic here: pressing it does nothing.
    outer->addLayout(ButtonRow(
        {{"Button1", "Meet", mrOk}, {"Button4", "Reject", 5}, {"Button2", "Cancel", mrCancel}, {"Button3", "Help", 0}}));
}

// Unlike the order's form, this one has no nested binding: every control sits directly in the
// returned structure. The account and pledge lists are left out, as Apply fills them from the
// model.
TRepoSatDlgControls TRepoSatDlg::Controls() {
    TRepoSatDlgControls c;
    c.Direction = RadioCtl("Direction");
    c.MyCurrGrp = RadioCtl("MyCurrGrp");
    c.MyDirection = RadioCtl("MyDirection");
    // Each pair names a member and its widget, and the loop assigns one through the other, so that
    // MyYield receives the control of the edit "MyYield". A member added to the structure needs a
    // pair here, and a widget of that name in Build.
    for (const auto& [field, name] : std::initializer_list<std::pair<ITextCtl* TRepoSatDlgControls::*, const char*>>{
             {&TRepoSatDlgControls::Firm, "Firm"},
             {&TRepoSatDlgControls::OpenPrice, "OpenPrice"},
             {&TRepoSatDlgControls::Quantity, "Quantity"},
             {&TRepoSatDlgControls::CloseDate, "CloseDate"},
             {&TRepoSatDlgControls::ClosePrice, "ClosePrice"},
             {&TRepoSatDlgControls::OpenVolume, "OpenVolume"},
             {&TRepoSatDlgControls::CloseVolume, "CloseVolume"},
             {&TRepoSatDlgControls::Yield, "Yield"},
             {&TRepoSatDlgControls::RepoTax, "RepoTax"},
             {&TRepoSatDlgControls::SupportKoeff, "SupportKoeff"},
             {&TRepoSatDlgControls::RiskLevel, "RiskLevel"},
             {&TRepoSatDlgControls::RealRepoTax, "RealRepoTax"},
             {&TRepoSatDlgControls::MarktPrice, "MarktPrice"},
             {&TRepoSatDlgControls::MyOpenPrice, "MyOpenPrice"},
             {&TRepoSatDlgControls::MyQuantity, "MyQuantity"},
             {&TRepoSatDlgControls::MyClosePrice, "MyClosePrice"},
             {&TRepoSatDlgControls::Day, "Day"},
             {&TRepoSatDlgControls::Month, "Month"},
             {&TRepoSatDlgControls::Year, "Year"},
             {&TRepoSatDlgControls::MyOpenVolume, "MyOpenVolume"},
             {&TRepoSatDlgControls::MyCloseVolume, "MyCloseVolume"},
             {&TRepoSatDlgControls::MyYield, "MyYield"},
             {&TRepoSatDlgControls::RepoTaxSat, "RepoTaxSat"},
             {&TRepoSatDlgControls::SupportKoeffSat, "SupportKoeffSat"},
             {&TRepoSatDlgControls::RiskLevelSat, "RiskLevelSat"},
             {&TRepoSatDlgControls::RealRepoTaxSat, "RealRepoTaxSat"},
             {&TRepoSatDlgControls::MarketPrice, "MarketPrice"},
             {&TRepoSatDlgControls::ZalogCnt, "ZalogCnt"}})
        c.*field = EditCtl(name);
    return c;
}

// Order matters: ChangeHandlers also sets focusIn and focusOut on its five edits, and the code
// after it replaces them for SupportKoeffSat and MyQuantity. Called last, it would remove their
// checks on leaving. Day, Month and Year keep the plain focus reports.
void TRepoSatDlg::Wire() {
    TRepoSatDlgModel* m = model_.get();
    // Only the user's choice emits activated, so the index set by Apply does not come back as a
    // change.
    connect(trdAcc_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->TrdAccChange(i); }); });
    connect(nins_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->NinsChange(i); }); });
    // The rate works on its figures as it is entered and left (below).
    ChangeHandlers<TRepoSatDlgModel>(m, {{"SupportKoeffSat", &TRepoSatDlgModel::SupportKoeffSatChange},
                                         {"MyQuantity", &TRepoSatDlgModel::MyQuantityChange},
                                         {"Year", &TRepoSatDlgModel::Recalc},
                                         {"Day", &TRepoSatDlgModel::DayChange},
                                         {"Month", &TRepoSatDlgModel::MonthChange}});
    // The rate, the coefficient and the risk level are checked as they are left.
    for (const char* name : {"RepoTaxSat", "SupportKoeffSat", "RiskLevelSat"}) {
        auto* edit = findChild<TNumberEdit*>(name);
        // The model has one enter and one exit method for the three edits and tells them apart by
        // this name. It is a copy because the handlers outlive the loop.
        const std::string n = name;
        edit->focusIn = [this, m, n] {
            m->SetFocused(n);
            Handle([m, n] { m->RateEnter(n); });
        };
        // The focus is given up before the check runs, so the model no longer counts the edit as
        // being typed in. The optional failure from RateExit goes to CheckOnExit with the edit it
        // concerns.
        edit->focusOut = [this, m, n, edit] {
            m->SetFocused("");
            CheckOnExit(edit, [m, n] { return m->RateExit(n); });
        };
    }
    auto* quantity = findChild<TNumberEdit*>("MyQuantity");
    // Selects the text after the enter handler, because a text set by that handler would drop the
    // selection. Typing then replaces the whole quantity.
    quantity->focusIn = [this, m, quantity] {
        m->SetFocused("MyQuantity");
        Handle([m] { m->MyQuantityEnter(); });
        quantity->selectAll();
    };
    quantity->focusOut = [this, m, quantity] {
        m->SetFocused("");
        CheckOnExit(quantity, [m] { return m->MyQuantityExit(); });
    };
}

// Called before the modal loop and on each Refresh. The widgets take the model's state first, and
// the selection and the wording of the directions are laid over it.
void TRepoSatDlg::Apply() {
    ApplyFormState(*this, model_->State());
    SyncBox(*trdAcc_, model_->Accounts(), model_->AccountIndex());
    SyncBox(*nins_, model_->Pledges(), model_->PledgeIndex());
    // The model may name one edit whose text is to be selected; an empty name means none, and a
    // name that matches no edit is passed over. This has to follow ApplyFormState, since a text
    // set afterwards would clear the selection.
    if (!model_->Selected().empty())
        if (auto* price = findChild<QLineEdit*>(QString::fromStdString(model_->Selected()))) price->selectAll();
    TranslateRadios(*this, {{"Direction", 494, 495}, {"MyDirection", 494, 495}});
}

// Sizes the form to the state just applied before the loop starts, which the base's Exec does not
// do.
int TRepoSatDlg::Exec() {
    return ExecSized();
}
