/*
 * Builds and wires two forms: one for entering a direct order, one for answering such an order.
 * They share a frame, a bill box and a depo section choice from TDirectForm. Each constructor
 * follows one order: Build makes the named controls, Controls looks them up by name for the model,
 * and only then are signals connected to that model. Events go from the widgets to the model's
 * handlers, and Apply brings the model's state back to the widgets. The object names are the link
 * between these steps, so renaming a control means changing each place that uses its name.
 */
#include "orders/DirectDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "core/Common.h"
#include "orders/HelpTopics.h"
#include "orders/model/Commission.h"
#include "ui/FormLooks.h"
#include "ui/Help.h"
#include "ui/NumberEdit.h"

namespace {

QFrame* Panel(const char* name, QWidget* parent, QFrame::Shape shape) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(shape);
    return panel;
}

}  // namespace

// ---- what the two forms share


TDirectForm::TDirectForm(QWidget* parent) : TOrderViewForm(parent) { editWidth = 140; }

// Besides making the memo, this enters it in memo_. Both Controls methods later ask MemoCtl for it
// without giving a name, so a second memo on one form would have to be told apart.
QPlainTextEdit* TDirectForm::Memo(const char* name, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setMaximumHeight(60);
    memo_.emplace_back(memo);
    return memo;
}

// The argument row is used as the grid's column. Both forms pass 1, which puts the box to the
// right of Panel2, and the row span of -1 stretches it to the grid's bottom edge.
void TDirectForm::BillBox(QGridLayout* grid, int row, QWidget* parent) {
    auto* bill = new QGroupBox("Параметры векселя:", parent);
    bill->setObjectName("GroupBox1");
    auto* b = new QGridLayout(bill);
    const std::pair<const char*, const char*> fields[] = {{"v_date", "Срок платежа:"},
                                                          {"v_place", "Место платежа:"},
                                                          {"v_aval", "Авалист:"},
                                                          {"v_nom", "Номинальная цена и валюта:"},
                                                          {"v_proc", "Процентная ставка (% годовых):"}};
    int r = 0;
    for (const auto& [name, text] : fields) {
        // The label's name comes from the edit's: v_date gives L_v_date. Only the second call
        // advances r, so both land on one row.
        b->addWidget(Label((std::string("L_") + name).c_str(), text, bill), r, 0);
        b->addWidget(Edit(name, bill), r++, 1);
    }
    b->addWidget(Label("L_v_dop", "Дополнительно:", bill), r, 0);
    b->addWidget(Memo("v_dop", bill), r, 1);
    grid->addWidget(bill, 0, row, -1, 1);
}

// The group keeps its place in the layout while hidden, so the controls around it do not jump when
// it is shown or hidden.
RadioGroup* TDirectForm::Razdel(QWidget* parent) {
    RadioGroup* razdel = Radio("Razdel", "Раздел счета депо:", {"Основной раздел", "Первичное размещение"}, parent);
    QSizePolicy keep = razdel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    razdel->setSizePolicy(keep);
    return razdel;
}

int TDirectForm::Exec() {
    return ExecSized();
}

// ---- the direct order dialog

TDirectDlg::TDirectDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent) : TDirectForm(parent) {
    // Build must come before Controls, which finds the edits by name, and Wire must come last
    // because its handlers capture the model's pointer. Nothing the controls emit while being
    // built reaches a handler.
    setObjectName("DirectDlg");
    Build();
    HelpButton(*findChild<QPushButton*>("Button3", Qt::FindDirectChildrenOnly), DirectHelp);
    model_ = std::make_unique<TDirectDlgModel>(Controls(), host, busy);
    model_->SetView(this);
    Wire();
}

TDirectDlg::~TDirectDlg() = default;

// Nests the common frame: the outer layout holds Panel1, which holds the heading and a body grid,
// with Panel2 in the body's column 0. Column 1 is left free for BillBox. What a form adds to outer
// stands below Panel1, and what it adds to p1 stands inside it.
TDirectForm::Parts TDirectForm::MakeFrame() {
    Parts f;
    f.outer = new QVBoxLayout(this);
    f.panel1 = Panel("Panel1", this, QFrame::StyledPanel);
    f.outer->addWidget(f.panel1);
    f.p1 = new QVBoxLayout(f.panel1);
    f.p1->addWidget(InstrumentHeading(f.panel1));
    f.body = new QGridLayout;
    f.p1->addLayout(f.body);
    f.panel2 = Panel("Panel2", f.panel1, QFrame::Panel);
    f.panel2->setFrameShadow(QFrame::Sunken);
    f.body->addWidget(f.panel2, 0, 0);
    f.fields = new QGridLayout(f.panel2);
    return f;
}

void TDirectDlg::Build() {
    const Parts f = MakeFrame();
    QVBoxLayout* outer = f.outer;
    QFrame* panel1 = f.panel1;
    QGridLayout* body = f.body;
    QFrame* panel2 = f.panel2;
    QGridLayout* g = f.fields;
    // Each grid row has four columns. The last widget of a row does the row++, so the order of
    // these calls matters: the radios take row 0, firm and account row 1, the paired edits rows 2
    // to 5, the date row 6 and the depo section row 7.
    int row = 0;
    g->addWidget(Radio("Direction", "Direction", {"Buy", "Sell"}, panel2), row, 0, 1, 2);
    g->addWidget(Radio("Settlement", "Settlement", {"Depository", "Registrar"}, panel2), row++, 2, 1, 2);
    g->addWidget(Label("L_Firm", "Firm:", panel2), row, 0);
    firm_ = new QComboBox(panel2);
    firm_->setObjectName("Firm");
    firm_->setMinimumWidth(140);
    g->addWidget(firm_, row, 1);
    g->addWidget(Label("L_TrdAcc", "Trade Account:", panel2), row, 2);
    trdAcc_ = new QComboBox(panel2);
    trdAcc_->setObjectName("TrdAcc");
    trdAcc_->setMinimumWidth(140);
    g->addWidget(trdAcc_, row++, 3);
    const std::tuple<const char*, const char*, const char*, const char*, const char*, const char*> pairs[] = {
        {"L_Price", "Price:", "Price", "L_OpeningYield", "Y tm:", "OpeningYield"},
        {"L_Quantity", "Quantity:", "Quantity", "L_MinQty", "Мин. кол-во:", "MinQty"},
        {"L_VolContr", "Объем:", "VolContr", "L_MaxQty", "Макс. кол-во:", "MaxQty"},
        {"L_Volume", "Volume:", "Volume", "Label44", "Индекс. номин. стоимость", "IndNom"}};
    for (const auto& [l1, t1, e1, l2, t2, e2] : pairs) {
        g->addWidget(Label(l1, t1, panel2), row, 0);
        g->addWidget(Edit(e1, panel2), row, 1);
        g->addWidget(Label(l2, t2, panel2), row, 2);
        g->addWidget(Edit(e2, panel2), row++, 3);
    }
    // Read-only stops typing, not setText, so values can still be put into these edits by the
    // program. Each name must already have been made above, as the lookup's result is used
    // unchecked.
    for (const char* name : {"VolContr", "MinQty", "MaxQty", "Volume", "IndNom"})
        findChild<TNumberEdit*>(name)->setReadOnly(true);
    auto* date = new QHBoxLayout;
    date->addWidget(Label("L_PayDate", "Pay date:", panel2));
    for (const char* name : {"Day", "Month", "Year"}) {
        TNumberEdit* e = Edit(name, panel2);
        // The first letter tells the parts apart: the year gets 46 pixels and the others 32, and a
        // point follows the day and the month.
        e->setMaximumWidth(name[0] == 'Y' ? 46 : 32);
        date->addWidget(e);
        if (name[0] == 'D') date->addWidget(Label("L_Point1", ".", panel2));
        if (name[0] == 'M') date->addWidget(Label("L_Point2", ".", panel2));
    }
    date->addStretch();
    g->addLayout(date, row++, 0, 1, 4);
    g->addWidget(Razdel(panel2), row++, 0, 1, 4);
    // In no layout and hidden, but it must exist because Controls binds it by name.
    Radio("MO", "", {"not MO", "MO"}, panel2)->hide();
    BillBox(body, 1, panel1);

    // The broker's commission of a deal: outside Panel1, which a view disables.
    auto* comiss = new QGroupBox("Комиссия брокера", this);
    comiss->setObjectName("GroupComiss");
    auto* c = new QGridLayout(comiss);
    c->addWidget(Label("Label2", "в % от суммы сделки", comiss), 0, 0);
    c->addWidget(Edit("ComissPrc", comiss), 0, 1);
    c->addWidget(Label("Label3", "в тг.:", comiss), 1, 0);
    c->addWidget(Edit("Comission", comiss), 1, 1);
    // Steppers beside the two edits that step neither: the commission of a
    // direct deal is typed.
    for (const auto& [name, row] : {std::pair{"UpDownPrc", 0}, std::pair{"UpDownKzt", 1}}) {
        auto* stepper = new TUpDown(comiss);
        stepper->setObjectName(name);
        c->addWidget(stepper, row, 2);
    }
    // The empty column 3 takes the spare width and keeps the edits and steppers together at the
    // left.
    c->setColumnStretch(3, 1);
    outer->addWidget(comiss);
    outer->addLayout(ButtonRow({{"Button1", "OK", mrOk}, {"Button2", "Cancel", mrCancel}, {"Button3", "Help", 0}}));
}

TDirectDlgControls TDirectDlg::Controls() {
    TDirectDlgControls c;
    // A reference into c, so filling b fills part of the result. The controls set through c
    // directly are those that lie outside the bound group.
    TDirectDlgBinding& b = c.bound;
    b.Direction = RadioCtl("Direction");
    b.Settlement = RadioCtl("Settlement");
    b.Razdel = RadioCtl("Razdel");
    b.MO = RadioCtl("MO");
    b.Price = EditCtl("Price");
    b.OpeningYield = EditCtl("OpeningYield");
    b.Quantity = EditCtl("Quantity");
    c.Volume = EditCtl("Volume");
    b.VolContr = EditCtl("VolContr");
    b.Day = EditCtl("Day");
    b.Month = EditCtl("Month");
    b.Year = EditCtl("Year");
    b.v_date = EditCtl("v_date");
    b.v_place = EditCtl("v_place");
    b.v_proc = EditCtl("v_proc");
    b.v_aval = EditCtl("v_aval");
    b.v_nom = EditCtl("v_nom");
    b.v_dop = MemoCtl();
    c.IndNom = EditCtl("IndNom");
    c.MinQty = EditCtl("MinQty");
    c.MaxQty = EditCtl("MaxQty");
    c.ComissPrc = EditCtl("ComissPrc");
    b.Comission = EditCtl("Comission");
    return c;
}

// The handlers keep a plain pointer to the model that model_ owns, so model_ must not be replaced
// once this has run. Most calls go through Handle.
void TDirectDlg::Wire() {
    TDirectDlgModel* m = model_.get();
    connect(findChild<RadioGroup*>("Direction"), &RadioGroup::itemIndexChanged, this,
            [this, m] { Handle([m] { m->DirectionClick(); }); });
    // The signal activated comes only from the user's choice, not from a change made in code, so
    // syncing the boxes in Apply does not call these handlers.
    connect(trdAcc_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->TrdAccChange(i); }); });
    connect(firm_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->FirmChange(i); }); });
    const std::pair<const char*, void (TDirectDlgModel::*)()> changes[] = {
        {"Price", &TDirectDlgModel::PriceChange},        {"Quantity", &TDirectDlgModel::QuantityChange},
        {"OpeningYield", &TDirectDlgModel::OpeningYieldChange}, {"Day", &TDirectDlgModel::DayChange},
        {"Month", &TDirectDlgModel::MonthChange},        {"Year", &TDirectDlgModel::YearChange},
        {"VolContr", &TDirectDlgModel::VolContrChange},  {"ComissPrc", &TDirectDlgModel::ComissPrcChange},
        {"Comission", &TDirectDlgModel::ComissionChange}};
    // Gives each edit a change handler and focus hooks that tell the model which field the user is
    // in. Unlike textEdited, textChanged is also emitted for text set by code, which is how the
    // read-only VolContr can reach its handler.
    for (const auto& [name, handler] : changes) {
        auto* edit = findChild<TNumberEdit*>(name);
        // Copied because a C++17 lambda cannot capture a structured binding; name is copied into a
        // string for the same reason.
        const auto h = handler;
        connect(edit, &QLineEdit::textChanged, this, [this, m, h] { Handle([m, h] { (m->*h)(); }); });
        const std::string n = name;
        edit->focusIn = [m, n] { m->SetFocused(n); };
        edit->focusOut = [m] { m->SetFocused(""); };
    }
    auto* price = findChild<TNumberEdit*>("Price");
    // An edit has one focusIn and one focusOut, so these assignments replace the loop's hooks.
    // They must come after the loop and must repeat the SetFocused call themselves.
    price->focusIn = [this, m] {
        m->SetFocused("Price");
        Handle([m] { m->PriceEnter(); });
    };
    price->focusOut = [this, m, price] {
        // The focus is cleared first, so the check on leaving runs with no field marked as being
        // edited.
        m->SetFocused("");
        CheckOnExit(price, [m] { return m->PriceExit(); });
    };
    auto* quantity = findChild<TNumberEdit*>("Quantity");
    quantity->focusIn = [this, m, quantity] {
        m->SetFocused("Quantity");
        Handle([m] { m->QuantityEnter(); });
        // Selecting comes after QuantityEnter, so the text it leaves is selected and the first key
        // typed replaces it.
        quantity->selectAll();
    };
    quantity->focusOut = [this, m, quantity] {
        m->SetFocused("");
        CheckOnExit(quantity, [m] { return m->QuantityExit(); });
    };
    auto* yield = findChild<TNumberEdit*>("OpeningYield");
    // Only the exit is replaced; the focusIn set by the loop still serves this edit.
    yield->focusOut = [this, m, yield] {
        m->SetFocused("");
        CheckOnExit(yield, [m] { return m->OpeningYieldExit(); });
    };
    // The percentage is typed with up to 4 decimals and the sum with 2.
    const std::tuple<const char*, int> commissionEdits[] = {{"ComissPrc", 4}, {"Comission", 2}};
    for (const auto& [name, decimals] : commissionEdits) {
        auto* edit = findChild<TNumberEdit*>(name);
        const std::string n = name;
        const int places = decimals;
        // Runs for a key before it enters the text, so the check gets the old text, the cursor's
        // position and the number of decimals.
        edit->filter = [edit, places](char& key) {
            return commission::KeyAllowed(key, edit->text().toStdString(), edit->cursorPosition(), places);
        };
        edit->focusIn = [this, m, n] {
            m->SetFocused(n);
            // The same hook serves both edits, so the model is handed the control that was
            // entered.
            Handle([this, m, n] { m->ComissEnter(EditCtl(n.c_str())); });
        };
        edit->focusOut = [this, m, n] {
            m->SetFocused("");
            Handle([m, n] { n == "ComissPrc" ? m->ComissPrcExit() : m->ComissionExit(); });
        };
    }
}

// The state goes on first, then the lists and selected entries of the two boxes, which the model
// keeps apart from the state. The radio captions come last, from string numbers: 494 and 495 are
// the pair TConfirmDlg also uses for its directions.
void TDirectDlg::Apply() {
    ApplyFormState(*this, model_->State());
    SyncBox(*trdAcc_, model_->Accounts(), model_->AccountIndex());
    SyncBox(*firm_, model_->Firms(), model_->FirmIndex());
    TranslateRadios(*this, {{"Direction", 494, 495}, {"Settlement", 657, 658}});
}

// ---- meeting a direct order

TDirSatDlg::TDirSatDlg(TDirectDlgModel& direct, IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent)
    : TDirectForm(parent) {
    // The same order as in TDirectDlg: controls, then model, then connections. The model also
    // receives the direct order dialog's model by reference, so that one has to be built first.
    setObjectName("DirSatDlg");
    Build();
    HelpButton(*findChild<QPushButton*>("Button3", Qt::FindDirectChildrenOnly), DirectHelp);
    model_ = std::make_unique<TDirSatDlgModel>(Controls(), direct, host, busy);
    model_->SetView(this);
    TDirSatDlgModel* m = model_.get();
    connect(findChild<RadioGroup*>("MyDirection"), &RadioGroup::itemIndexChanged, this,
            [this, m] { Handle([m] { m->MyDirectionClick(); }); });
    connect(trdAcc_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->TrdAccChange(i); }); });
    // Either edit changes the volume, so both call the same calculation, and they do so at each
    // change of the text, not on leaving the field.
    for (const char* name : {"MyPrice", "MyQuantity"})
        connect(findChild<TNumberEdit*>(name), &QLineEdit::textChanged, this,
                [this, m] { Handle([m] { m->CalcMyVolume(); }); });
}

TDirSatDlg::~TDirSatDlg() = default;

// The order being met is shown disabled at the top, and the user's answer is entered in a box
// below it. The two halves repeat several captions, so the answer's direction, price and quantity
// carry the prefix My in their names.
void TDirSatDlg::Build() {
    const Parts f = MakeFrame();
    QVBoxLayout* p1 = f.p1;
    QFrame* panel1 = f.panel1;
    QGridLayout* body = f.body;
    QFrame* panel2 = f.panel2;
    QGridLayout* g = f.fields;
    int row = 0;
    auto* direction = Radio("Direction", "Direction", {"Buy", "Sell"}, panel2);
    direction->setEnabled(false);
    g->addWidget(direction, row, 0, 1, 2);
    auto* settlement = Radio("Settlement", "Settlement", {"Depository", "Registrar"}, panel2);
    settlement->setEnabled(false);
    g->addWidget(settlement, row++, 2, 1, 2);
    const std::pair<const char*, const char*> shown[] = {
        {"Price", "Price:"}, {"Quantity", "Quantity:"}, {"Firm", "Firm:"}, {"PayDate", "Pay date:"}};
    for (const auto& [name, text] : shown) {
        g->addWidget(Label((std::string("L_") + name).c_str(), text, panel2), row, 0);
        // The firm is a plain edit here, not a list as in TDirectDlg, because it is only shown.
        // Each edit spans columns 1 to 3.
        TNumberEdit* e = Edit(name, panel2);
        e->setEnabled(false);
        g->addWidget(e, row++, 1, 1, 3);
    }
    BillBox(body, 1, panel1);

    auto* answer = new QGroupBox("Your Answer:", panel1);
    answer->setObjectName("AnswerBox");
    // Added to Panel1's own layout, so the box lies under both the order's fields and the bill,
    // across their full width.
    p1->addWidget(answer);
    auto* a = new QGridLayout(answer);
    a->addWidget(Radio("MyDirection", "Direction", {"Buy", "Sell"}, answer), 0, 0, 1, 2);
    a->addWidget(Razdel(answer), 0, 2, 1, 2);
    a->addWidget(Label("L_MyPrice", "Price:", answer), 1, 0);
    a->addWidget(Edit("MyPrice", answer), 1, 1);
    a->addWidget(Label("L_MyQuantity", "Quantity:", answer), 1, 2);
    a->addWidget(Edit("MyQuantity", answer), 1, 3);
    a->addWidget(Label("L_TrdAcc", "Trade Account:", answer), 2, 0);
    trdAcc_ = new QComboBox(answer);
    trdAcc_->setObjectName("TrdAcc");
    trdAcc_->setMinimumWidth(140);
    a->addWidget(trdAcc_, 2, 1);
    a->addWidget(Label("L_MyVolume", "Volume:", answer), 2, 2);
    // Named Volume although its label is L_MyVolume; Controls looks it up as Volume.
    TNumberEdit* volume = Edit("Volume", answer);
    volume->setEnabled(false);
    a->addWidget(volume, 2, 3);
    // Reject closes the form with its own result, 5, so it can be told from OK and Cancel.
    f.outer->addLayout(ButtonRow(
        {{"Button1", "OK", mrOk}, {"Button4", "Reject", 5}, {"Button2", "Cancel", mrCancel}, {"Button3", "Help", 0}}));
}

// Call it only after Build, since the controls are found by the names given there. Here all of
// them sit directly in one structure, with no bound part as in TDirectDlg.
TDirSatDlgControls TDirSatDlg::Controls() {
    TDirSatDlgControls c;
    c.Direction = RadioCtl("Direction");
    c.Settlement = RadioCtl("Settlement");
    c.MyDirection = RadioCtl("MyDirection");
    c.Razdel = RadioCtl("Razdel");
    c.Price = EditCtl("Price");
    c.Quantity = EditCtl("Quantity");
    c.Firm = EditCtl("Firm");
    c.PayDate = EditCtl("PayDate");
    c.MyPrice = EditCtl("MyPrice");
    c.MyQuantity = EditCtl("MyQuantity");
    c.Volume = EditCtl("Volume");
    c.v_date = EditCtl("v_date");
    c.v_place = EditCtl("v_place");
    c.v_proc = EditCtl("v_proc");
    c.v_aval = EditCtl("v_aval");
    c.v_nom = EditCtl("v_nom");
    c.v_dop = MemoCtl();
    return c;
}

void TDirSatDlg::Apply() {
    ApplyFormState(*this, model_->State());
    SyncBox(*trdAcc_, model_->Accounts(), model_->AccountIndex());
    // The order's direction and the answer's use the same two strings, so both groups read alike.
    TranslateRadios(*this, {{"Direction", 494, 495}, {"MyDirection", 494, 495}, {"Settlement", 657, 658}});
}
