/*
 * Builds the repo order form and joins its widgets to the model that holds the order's logic. The
 * two are tied by object name: Build gives the names, Controls looks the widgets up and hands them
 * over as control objects, and Wire turns signals and focus changes into model calls. State comes
 * back through Apply, which reads the model and refills the widgets. The constructor has to keep
 * the order Build, Controls, model, Wire, as each step needs what the earlier ones made. The
 * order's modal loop and its confirmation are separate runs, started by Exec and Confirm.
 */
#include "orders/RepoDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <tuple>

#include "orders/ConfOrdDlg.h"
#include "orders/HelpTopics.h"
#include "orders/model/Commission.h"
#include "ui/FormLooks.h"
#include "ui/Help.h"
#include "ui/NumberEdit.h"

namespace {

// The parent owns the box under Qt's rules, so callers keep plain pointers and delete nothing. The
// width is a minimum that a caller may raise, as Build does for the pledge's list.
QComboBox* Box(const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(140);
    return box;
}

}  // namespace

TRepoDlg::TRepoDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent) : TOrderViewForm(parent) {
    setObjectName("RepoDlg");
    // Has to be set before Build, which reads it as the least width of the opening edits.
    editWidth = 120;
    Build();
    // The search does not go down into the panels and its result is dereferenced at once, so the
    // Help button must already exist and belong to the form itself.
    HelpButton(*findChild<QPushButton*>("Button3", Qt::FindDirectChildrenOnly), DirectHelp);
    // Controls finds the widgets by name, so they must all exist by now. The model gets its view
    // only after construction and has no form to call while it is being constructed.
    model_ = std::make_unique<TRepoDlgModel>(Controls(), host, busy);
    model_->SetView(this);
    confirm_ = std::make_unique<TConfOrdDlg>(this);
    Wire();
}

// Defined here because the header only forward-declares TConfOrdDlg, and unique_ptr needs the
// complete type to delete it. The members are destroyed before the QWidget base deletes the
// remaining child widgets.
TRepoDlg::~TRepoDlg() = default;

// Every object name set here is a key that Controls, Wire or the applied state may search for, so
// renaming a widget means changing its lookups too. Only the three combo boxes are also kept as
// members, since Wire and Apply use them directly.
void TRepoDlg::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* panel1 = new QFrame(this);
    panel1->setObjectName("Panel1");
    panel1->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panel1);
    auto* p1 = new QVBoxLayout(panel1);
    p1->addWidget(InstrumentHeading(panel1));

    auto* top = new QGridLayout;
    top->addWidget(Label("L_Firm", "Firm:", panel1), 0, 0);
    firm_ = Box("Firm", panel1);
    top->addWidget(firm_, 0, 1);
    top->addWidget(Label("L_TrdAcc", "Trade Account:", panel1), 0, 2);
    trdAcc_ = Box("TrdAcc", panel1);
    top->addWidget(trdAcc_, 0, 3);
    top->addWidget(Radio("CurrGrp", "Валюты", {"Тенге", "Валюта торгов"}, panel1), 1, 0, 1, 2);
    top->addWidget(Check("CanChange", "Разрешена замена бумаг", panel1), 1, 2, 1, 2);
    p1->addLayout(top);

    auto* legs = new QHBoxLayout;
    auto* opening = new QGroupBox("Opening Parameters", panel1);
    opening->setObjectName("OpeningBox");
    auto* o = new QGridLayout(opening);
    // A label and its edit share a row, and the counter moves on after the edit. Direction takes
    // row 0 across both columns, OpenPrice row 1, and so on to IndNom in row 11.
    int row = 0;
    o->addWidget(Radio("Direction", "Direction", {"Buy", "Sell"}, opening), row++, 0, 1, 2);
    const std::pair<const char*, const char*> openFields[] = {
        {"OpenPrice", "Price:"},       {"Quantity", "Quantity:"},        {"VolContr", "Объем открытия:"},
        {"OpenVolume", "Volume:"},     {"OpeningYield", "Opening Yield:"}, {"RepoTax", "Repo Tax"},
        {"SupportKoeff", "Support:"},  {"RiskLevel", "Additional risk level"}, {"OpnPrice", "Opening Price"},
        {"MarktPrice", "Market Price"}, {"IndNom", " Индекс. номин. стоимость:"}};
    for (const auto& [name, text] : openFields) {
        // Label names follow the edit's name with two exceptions: Quantity gives L_Quantity, but
        // SupportKoeff gives L_SupportKoef with a single f, and IndNom gives Label44. Comparing
        // with std::string compares the text, where two char pointers would compare addresses.
        const std::string label = name == std::string("SupportKoeff") ? "L_SupportKoef"
                                  : name == std::string("IndNom")     ? "Label44"
                                                                      : std::string("L_") + name;
        o->addWidget(Label(label.c_str(), text, opening), row, 0);
        // Wide enough for a volume of six digits and its decimals.
        TNumberEdit* edit = Edit(name, opening);
        edit->setMinimumWidth(editWidth);
        o->addWidget(edit, row++, 1);
    }
    legs->addWidget(opening);

    auto* closing = new QGroupBox("Closing Parameters", panel1);
    closing->setObjectName("ClosingBox");
    auto* c = new QGridLayout(closing);
    // The closing box has a grid of its own, so the count starts again.
    row = 0;
    auto* myDirection = Radio("MyDirection", "Direction", {"Buy", "Sell"}, closing);
    // The closing direction starts out disabled, so the user does not pick it; the model still
    // reaches the group through Controls.
    myDirection->setEnabled(false);
    c->addWidget(myDirection, row++, 0, 1, 2);
    c->addWidget(Label("L_CloseDate", "Close Date:", closing), row, 0);
    auto* date = new QHBoxLayout;
    for (const char* name : {"Day", "Month", "Year"}) {
        TNumberEdit* e = Edit(name, closing);
        // The first letter is enough to tell the year from Day and Month. The year is held at
        // exactly 46 pixels, the other two may vary from 28 to 32.
        e->setMaximumWidth(name[0] == 'Y' ? 46 : 32);
        e->setMinimumWidth(name[0] == 'Y' ? 46 : 28);
        date->addWidget(e);
    }
    date->addStretch();
    c->addLayout(date, row++, 1);
    const std::pair<const char*, const char*> closeFields[] = {
        {"ClosePrice", "Close:"},        {"CloseVolume", "Close Volume:"}, {"Yield", "Yield:"},
        {"ClsPrice", "Close Price"},     {"RealRepoTax", "Repo Tax (real)"}, {"RepoInterval", "Interval (days)"}};
    for (const auto& [name, text] : closeFields) {
        c->addWidget(Label((std::string("L_") + name).c_str(), text, closing), row, 0);
        c->addWidget(Edit(name, closing), row++, 1);
    }
    legs->addWidget(closing);
    p1->addLayout(legs);

    auto* pledge = new QGroupBox("Объект авторепо", panel1);
    pledge->setObjectName("ZalogBox");
    auto* z = new QGridLayout(pledge);
    z->addWidget(Label("Label1", "Инструмент:", pledge), 0, 0);
    nins_ = Box("Nins", pledge);
    // Raises the 140 that Box has set.
    nins_->setMinimumWidth(200);
    z->addWidget(nins_, 0, 1);
    z->addWidget(Label("Label4", "Оценка:", pledge), 0, 2);
    z->addWidget(Label("Label2", "Рыночная цена (с дисконтом):", pledge), 1, 0);
    z->addWidget(Edit("MarketPrice", pledge), 1, 1);
    z->addWidget(Label("Label3", "Количество:", pledge), 2, 0);
    z->addWidget(Edit("ZalogCnt", pledge), 2, 1);
    p1->addWidget(pledge);

    auto* comiss = new QGroupBox("Комиссия брокера", this);
    comiss->setObjectName("GroupComiss");
    auto* k = new QGridLayout(comiss);
    k->addWidget(Label("Label5", "в % от суммы сделки", comiss), 0, 0);
    k->addWidget(Edit("ComissPrc", comiss), 0, 1);
    auto* prc = new TUpDown(comiss);
    prc->setObjectName("UpDownPrc");
    k->addWidget(prc, 0, 2);
    k->addWidget(Label("Label6", "в тг.:", comiss), 1, 0);
    k->addWidget(Edit("Comission", comiss), 1, 1);
    auto* kzt = new TUpDown(comiss);
    kzt->setObjectName("UpDownKzt");
    k->addWidget(kzt, 1, 2);
    // Column 3 holds no widget. It takes up the spare width, so that the edits and their arrows
    // stay together on the left.
    k->setColumnStretch(3, 1);
    outer->addWidget(comiss);

    // The hidden carriers of the order's fields.
    Radio("MO", "", {"not MO", "MO"}, this)->hide();
    // These edits are in no layout and are never seen, but Controls looks them up like the visible
    // ones, so that the binding has a control for each of these fields.
    for (const char* name : {"Fiz", "Ord", "KCnt", "RepoOpenPrice", "DayOp", "MonthOp", "YearOp"}) Edit(name, this)->hide();
    // Read-only stops typing, while text set by the program still gets in. The loop dereferences
    // what it finds, so it has to come after all the boxes above are built. None of these edits
    // has a change or focus handler in Wire.
    for (const char* name : {"OpnPrice", "MarktPrice", "ClsPrice", "RealRepoTax", "MarketPrice", "ZalogCnt", "IndNom",
                             "VolContr", "CloseVolume", "Yield", "OpenVolume", "OpeningYield"})
        findChild<TNumberEdit*>(name)->setReadOnly(true);
    // Help carries 0 in place of a modal result; what it does is set by HelpButton in the
    // constructor.
    outer->addLayout(ButtonRow({{"Button1", "OK", mrOk}, {"Button2", "Cancel", mrCancel}, {"Button3", "Help", 0}}));
}

// Collects the widgets as the control objects the model works on. The combo boxes are not among
// them: their lists and chosen rows pass through the model's own methods, in Apply and in the
// activated handlers.
TRepoDlgControls TRepoDlg::Controls() {
    TRepoDlgControls c;
    // A reference into c, so what is assigned through b is part of the returned value.
    TRepoDlgBinding& b = c.bound;
    b.Direction = RadioCtl("Direction");
    b.MO = RadioCtl("MO");
    b.CurrGrp = RadioCtl("CurrGrp");
    c.MyDirection = RadioCtl("MyDirection");
    // Each pair joins a member pointer to a widget name, and the loop assigns one through the
    // other: the first pair amounts to b.OpenPrice = EditCtl("OpenPrice"). A new bound edit needs
    // a pair here and a widget of that name in Build.
    for (const auto& [field, name] :
         std::initializer_list<std::pair<ITextCtl* TRepoDlgBinding::*, const char*>>{
             {&TRepoDlgBinding::OpenPrice, "OpenPrice"},     {&TRepoDlgBinding::Quantity, "Quantity"},
             {&TRepoDlgBinding::Fiz, "Fiz"},                 {&TRepoDlgBinding::Ord, "Ord"},
             {&TRepoDlgBinding::ClosePrice, "ClosePrice"},   {&TRepoDlgBinding::Day, "Day"},
             {&TRepoDlgBinding::Month, "Month"},             {&TRepoDlgBinding::Year, "Year"},
             {&TRepoDlgBinding::ZalogCnt, "ZalogCnt"},       {&TRepoDlgBinding::SupportKoeff, "SupportKoeff"},
             {&TRepoDlgBinding::RiskLevel, "RiskLevel"},     {&TRepoDlgBinding::RepoTax, "RepoTax"},
             {&TRepoDlgBinding::CloseVolume, "CloseVolume"}, {&TRepoDlgBinding::Yield, "Yield"},
             {&TRepoDlgBinding::VolContr, "VolContr"},       {&TRepoDlgBinding::KCnt, "KCnt"},
             {&TRepoDlgBinding::RepoOpenPrice, "RepoOpenPrice"}, {&TRepoDlgBinding::DayOp, "DayOp"},
             {&TRepoDlgBinding::MonthOp, "MonthOp"},         {&TRepoDlgBinding::YearOp, "YearOp"},
             {&TRepoDlgBinding::Comission, "Comission"}})
        b.*field = EditCtl(name);
    b.CanChange = CheckCtl("CanChange");
    c.OpnPrice = EditCtl("OpnPrice");
    c.MarktPrice = EditCtl("MarktPrice");
    c.ClsPrice = EditCtl("ClsPrice");
    c.RealRepoTax = EditCtl("RealRepoTax");
    c.RepoInterval = EditCtl("RepoInterval");
    c.MarketPrice = EditCtl("MarketPrice");
    c.IndNom = EditCtl("IndNom");
    c.OpenVolume = EditCtl("OpenVolume");
    c.OpeningYield = EditCtl("OpeningYield");
    c.ComissPrc = EditCtl("ComissPrc");
    return c;
}

// The handlers keep a plain pointer to the model, which the form owns and does not replace after
// construction. Wire therefore has to run once, after model_ is set.
void TRepoDlg::Wire() {
    TRepoDlgModel* m = model_.get();
    // The controls are also the carrier other writers fill (the meeting
    // dialog's answer, an obligation's values): what they write is no
    // input of this dialog, whose handlers act only while it runs.
    connect(findChild<RadioGroup*>("Direction"), &RadioGroup::itemIndexChanged, this, [this, m] {
        if (m->Running()) Handle([m] { m->DirectionClick(); });
    });
    connect(findChild<RadioGroup*>("CurrGrp"), &RadioGroup::itemIndexChanged, this, [this, m] {
        if (m->Running()) Handle([m] { m->CurrGrpClick(); });
    });
    // Qt emits activated only for a choice made by the user, not when the program changes the
    // index. The lists refilled by Apply thus do not come back as input, and no Running test is
    // needed.
    connect(trdAcc_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->TrdAccChange(i); }); });
    connect(firm_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->FirmChange(i); }); });
    connect(nins_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->NinsChange(i); }); });
    const std::pair<const char*, void (TRepoDlgModel::*)()> changes[] = {
        {"OpenPrice", &TRepoDlgModel::OpenPriceChange}, {"ClosePrice", &TRepoDlgModel::ClosePriceChange},
        {"Quantity", &TRepoDlgModel::QuantityChange},   {"Day", &TRepoDlgModel::DayChange},
        {"Month", &TRepoDlgModel::MonthChange},         {"Year", &TRepoDlgModel::YearChange},
        {"RepoTax", &TRepoDlgModel::RepoTaxChange},     {"RepoInterval", &TRepoDlgModel::RepoIntervalChange},
        {"SupportKoeff", &TRepoDlgModel::SupportKoeffChange}};
    for (const auto& [name, handler] : changes) {
        auto* edit = findChild<TNumberEdit*>(name);
        // Copied because a lambda cannot capture a structured binding before C++20, and because
        // the handler outlives the loop.
        const auto h = handler;
        connect(edit, &QLineEdit::textChanged, this, [this, m, h] {
            if (m->Running()) Handle([m, h] { (m->*h)(); });
        });
        const std::string n = name;
        // These are plain defaults, and each edit has just one focusIn and one focusOut. The loops
        // below replace both for OpenPrice, ClosePrice, Quantity, RepoTax and SupportKoeff, and
        // focusOut alone for the date parts; RepoInterval keeps both. Run after those loops, this
        // one would wipe out their checks.
        edit->focusIn = [m, n] { m->SetFocused(n); };
        edit->focusOut = [m] { m->SetFocused(""); };
    }
    using Exit = std::optional<TCheckFailure> (TRepoDlgModel::*)();
    using Enter = void (TRepoDlgModel::*)();
    // The enter handler may be null, the exit check may not: it is called without a test.
    const std::tuple<const char*, Enter, Exit> edges[] = {
        {"OpenPrice", &TRepoDlgModel::OpenPriceEnter, &TRepoDlgModel::OpenPriceExit},
        {"ClosePrice", &TRepoDlgModel::ClosePriceEnter, &TRepoDlgModel::ClosePriceExit},
        {"Quantity", &TRepoDlgModel::QuantityEnter, &TRepoDlgModel::QuantityExit},
        {"RepoTax", &TRepoDlgModel::RepoTaxEnter, &TRepoDlgModel::RepoTaxExit},
        {"RiskLevel", nullptr, &TRepoDlgModel::RiskLevelExit},
        {"SupportKoeff", nullptr, &TRepoDlgModel::SupportKoeffExit}};
    for (const auto& [name, enter, exit] : edges) {
        auto* edit = findChild<TNumberEdit*>(name);
        const std::string n = name;
        const Enter in = enter;
        const Exit out = exit;
        // The model learns of the focus before its handler runs. An edit with no enter handler of
        // its own (RiskLevel, SupportKoeff) gets TrimEnter on its control instead. Selecting comes
        // last, since setting a text drops the selection.
        edit->focusIn = [this, m, n, in, edit] {
            m->SetFocused(n);
            if (in) Handle([m, in] { (m->*in)(); });
            else Handle([this, m, n] { m->TrimEnter(EditCtl(n)); });
            edit->selectAll();
        };
        // The focus is cleared first, so the check already runs with no edit named as focused. The
        // check returns an optional failure, which goes to CheckOnExit together with the edit it
        // concerns.
        edit->focusOut = [this, m, out, edit] {
            m->SetFocused("");
            CheckOnExit(edit, [m, out] { return (m->*out)(); });
        };
    }
    // The three parts share one exit handler and go through Handle, not CheckOnExit, so leaving
    // one of them hands no failure to the form. Their focusIn stays as set above.
    for (const char* name : {"Day", "Month", "Year"}) {
        auto* edit = findChild<TNumberEdit*>(name);
        edit->focusOut = [this, m] {
            m->SetFocused("");
            Handle([m] { m->DateExit(); });
        };
    }
    // The deal's commission: money and per cent follow each other.
    const std::tuple<const char*, int, void (TRepoDlgModel::*)(), void (TRepoDlgModel::*)()> commissionEdits[] = {
        {"ComissPrc", 4, &TRepoDlgModel::ComissPrcChange, &TRepoDlgModel::ComissPrcExit},
        {"Comission", 2, &TRepoDlgModel::ComissionChange, &TRepoDlgModel::ComissionExit}};
    for (const auto& [name, decimals, change, exit] : commissionEdits) {
        auto* edit = findChild<TNumberEdit*>(name);
        const std::string n = name;
        const int places = decimals;
        const auto onChange = change;
        const auto onExit = exit;
        // Judges each typed key by the text and the cursor's position, with 4 places for the per
        // cent and 2 for the money. The validator below judges the whole text instead: "1 250.5"
        // is taken, "1,5" and "-3" are not.
        edit->filter = [edit, places](char& key) {
            return commission::KeyAllowed(key, edit->text().toStdString(), edit->cursorPosition(), places);
        };
        // A pasted text passes no key filter: one that is no amount is not
        // taken, so that the deal's change never reads it as another number.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9 ]*(\\.[0-9]*)?"), edit));
        connect(edit, &QLineEdit::textChanged, this, [this, m, onChange] {
            if (m->Running()) Handle([m, onChange] { (m->*onChange)(); });
        });
        edit->focusIn = [this, m, n, edit] {
            m->SetFocused(n);
            Handle([this, m, n] { m->ComissEnter(EditCtl(n)); });
            edit->selectAll();
        };
        // Unlike the checked edits above, these have exit handlers that return nothing, so no
        // failure can come from leaving them.
        edit->focusOut = [this, m, onExit] {
            m->SetFocused("");
            Handle([m, onExit] { (m->*onExit)(); });
        };
    }
    // The arrows change no text themselves: each pair passes its direction to its own method of
    // the model.
    connect(findChild<TUpDown*>("UpDownPrc"), &TUpDown::step, this,
            [this, m](bool up) { Handle([m, up] { m->StepComissPrc(up); }); });
    connect(findChild<TUpDown*>("UpDownKzt"), &TUpDown::step, this,
            [this, m](bool up) { Handle([m, up] { m->StepComissKzt(up); }); });
}

// Runs before the modal loop, before the confirmation and on each Refresh, so it must bear
// repeating. It only carries state from the model to the widgets.
void TRepoDlg::Apply() {
    ApplyFormState(*this, model_->State());
    SyncBox(*trdAcc_, model_->Accounts(), model_->AccountIndex());
    SyncBox(*firm_, model_->Firms(), model_->FirmIndex());
    SyncBox(*nins_, model_->Pledges(), model_->PledgeIndex());
    // Both groups take the same pair of numbers, so that the opening and closing directions are
    // worded alike.
    TranslateRadios(*this, {{"Direction", 494, 495}, {"MyDirection", 494, 495}});
}

// Replaces the base's plain Exec so that the form is also measured again: parts hidden by the
// state then take no room.
int TRepoDlg::Exec() {
    return ExecSized();
}

// Meant for when the order's own loop is over and the form is hidden. InView shows it again and
// applies the state; only then is ConfirmState asked for, and the form is hidden once the
// confirmation has returned its result.
int TRepoDlg::Confirm() {
    // The order stays in view behind its confirmation, in bold.
    return InView([this] { return confirm_->Run(model_->ConfirmState()); });
}
