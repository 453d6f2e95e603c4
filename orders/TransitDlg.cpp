/*
 * Builds the transit order form from Qt widgets and connects it to its model. The widgets get
 * object names, and those names carry the traffic both ways: Controls looks the edits up by name
 * for the model, and Apply lays the model's state over the form. The three combo boxes are kept as
 * members and synchronised one by one. Wire turns user actions into model calls. The form must be
 * built before the model gets its controls, and the model must exist before anything is wired to
 * it.
 */
#include "orders/TransitDlg.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "orders/ConfOrdDlg.h"
#include "ui/FormLooks.h"
#include "core/Common.h"
#include "ui/NumberEdit.h"

namespace {

// The object name is set here because the widgets are found by name later on. The parent owns the
// box, so the raw pointers the form keeps are never deleted by hand.
QComboBox* Box(const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(140);
    return box;
}

// The form's width with the pledge box and without it.
constexpr int WideWidth = 740, NarrowWidth = 416;

}  // namespace

// The order of the steps matters: Controls looks up widgets that Build has created, and Wire takes
// the raw model pointer into its handlers. editWidth is set ahead of Build, where the edits are
// made.
TTransitDlg::TTransitDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent) : TOrderViewForm(parent) {
    setObjectName("TransitDlg");
    editWidth = 120;
    Build();
    model_ = std::make_unique<TTransitDlgModel>(Controls(), host, busy);
    model_->SetView(this);
    confirm_ = std::make_unique<TConfOrdDlg>(this);
    Wire();
}

// Defined here and not in the header, where TConfOrdDlg is only declared: destroying a unique_ptr
// needs the complete type.
TTransitDlg::~TTransitDlg() = default;

void TTransitDlg::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel21");
    panel->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panel);
    auto* columns = new QHBoxLayout(panel);
    auto* left = new QVBoxLayout;
    columns->addLayout(left);
    left->addWidget(InstrumentHeading(panel));
    left->addWidget(Radio("Direction", "Direction", {"Buy", "Sell"}, panel));

    auto* grid = new QGridLayout;
    // A label goes in at the current row and its field moves the counter on, so a label and its
    // field share a row. A new pair can be put in between without renumbering the rest.
    int row = 0;
    grid->addWidget(Label("L_Firm", "Firm:", panel), row, 0);
    firm_ = Box("Firm", panel);
    grid->addWidget(firm_, row++, 1);
    grid->addWidget(Label("L_TrdAcc", "Trade Account:", panel), row, 0);
    trdAcc_ = Box("TrdAcc", panel);
    grid->addWidget(trdAcc_, row++, 1);
    // The price label shows the price as it will be read; its room is
    // fixed so that nothing moves while the user types.
    QLabel* price = Label("L_Price", "Price:", panel);
    price->setMinimumWidth(150);
    grid->addWidget(price, row, 0);
    grid->addWidget(Edit("Price", panel), row++, 1);
    QLabel* quantity = Label("L_Quantity", "Quantity:", panel);
    quantity->setMinimumWidth(150);
    grid->addWidget(quantity, row, 0);
    grid->addWidget(Edit("Volume", panel), row++, 1);
    grid->addWidget(Label("L_VolContr", "Объем:", panel), row, 0);
    TNumberEdit* volume = Edit("VolContr", panel);
    // The user cannot type here. The edit is still handed to the model in Controls, like the ones
    // that take input.
    volume->setReadOnly(true);
    grid->addWidget(volume, row++, 1);
    grid->addWidget(Label("L_OpeningYield", "Opening Yield:", panel), row, 0);
    grid->addWidget(Edit("OpeningYield", panel), row++, 1);
    grid->addWidget(Label("L_ExpDate", "Expiration date:", panel), row, 0);
    auto* expiry = new QHBoxLayout;
    // Each part of the date is paired with the name of the dot label that follows it. The year
    // ends the date, so its empty name means no dot.
    const std::pair<const char*, const char*> parts[] = {{"ExpDay", "L_Point1"}, {"ExpMonth", "L_Point2"}, {"ExpYear", ""}};
    for (const auto& [name, point] : parts) {
        TNumberEdit* e = Edit(name, panel);
        // The fourth letter tells the parts apart, as all three names begin with "Exp": ExpYear
        // has 'Y' there and gets 52 pixels, ExpDay and ExpMonth get 36.
        const bool year = name[3] == 'Y';
        e->setFixedWidth(year ? 52 : 36);
        expiry->addWidget(e);
        if (*point) expiry->addWidget(Label(point, ".", panel));
    }
    expiry->addStretch();
    grid->addLayout(expiry, row++, 1);
    left->addLayout(grid);
    left->addStretch();

    auto* pledge = new QGroupBox("Объект авторепо", panel);
    pledge->setObjectName("ZalogBox");
    auto* z = new QGridLayout(pledge);
    // The counter starts again, as the pledge box has a grid of its own.
    row = 0;
    z->addWidget(Label("Label1", "Инструмент:", pledge), row, 0);
    nins_ = Box("Nins", pledge);
    z->addWidget(nins_, row++, 1);
    z->addWidget(Label("Label2", "Грязная цена, % (с дисконтом):", pledge), row, 0);
    z->addWidget(Edit("MarketPrice", pledge), row++, 1);
    z->addWidget(Label("Label3", "Количество:", pledge), row, 0);
    z->addWidget(Edit("ZalogCnt", pledge), row++, 1);
    z->addWidget(Label("L_CloseDate", "Дата закрытия:", pledge), row, 0);
    auto* close = new QHBoxLayout;
    for (const char* name : {"Day", "Month", "Year"}) {
        TNumberEdit* e = Edit(name, pledge);
        // These names have no prefix, so the first letter is enough to pick out the year.
        e->setFixedWidth(name[0] == 'Y' ? 52 : 36);
        close->addWidget(e);
    }
    close->addStretch();
    z->addLayout(close, row++, 1);
    z->addWidget(Label("L_VolContrClose", "Объем закрытия:", pledge), row, 0);
    z->addWidget(Edit("VolContrClose", pledge), row++, 1);
    // After the last field row is the index of the empty row below it. Giving that row the stretch
    // keeps the fields together at the top when the box is taller than they need.
    z->setRowStretch(row, 1);
    // The lookup searches the whole form, nested boxes included, and its result is used untested.
    // A name changed in Build must be changed here too.
    for (const char* name : {"MarketPrice", "ZalogCnt", "Day", "Month", "Year", "VolContrClose"})
        findChild<TNumberEdit*>(name)->setEnabled(false);
    // The pledge box takes the width the left column does not need: its
    // labels are the longer.
    columns->addWidget(pledge, 1);
    outer->addLayout(ButtonRow({{"Button11", "OK", mrOk}, {"Button21", "Cancel", mrCancel}}));
}

TTransitDlgControls TTransitDlg::Controls() {
    TTransitDlgControls c;
    TTransitDlgBinding& b = c.bound;
    b.Direction = RadioCtl("Direction");
    // Pairs a member of the binding with the name of its widget, so one loop fills them all: the
    // Price row ends as b.Price = EditCtl("Price"). A new bound edit needs a row here.
    for (const auto& [field, name] : std::initializer_list<std::pair<ITextCtl* TTransitDlgBinding::*, const char*>>{
             {&TTransitDlgBinding::Price, "Price"},
             {&TTransitDlgBinding::Volume, "Volume"},
             {&TTransitDlgBinding::VolContr, "VolContr"},
             {&TTransitDlgBinding::ZalogCnt, "ZalogCnt"},
             {&TTransitDlgBinding::Day, "Day"},
             {&TTransitDlgBinding::Month, "Month"},
             {&TTransitDlgBinding::Year, "Year"},
             {&TTransitDlgBinding::ExpDay, "ExpDay"},
             {&TTransitDlgBinding::ExpMonth, "ExpMonth"},
             {&TTransitDlgBinding::ExpYear, "ExpYear"}})
        b.*field = EditCtl(name);
    // These three are members of the controls themselves and not of the binding inside them, so
    // they stay out of the table above.
    c.OpeningYield = EditCtl("OpeningYield");
    c.MarketPrice = EditCtl("MarketPrice");
    c.VolContrClose = EditCtl("VolContrClose");
    return c;
}

void TTransitDlg::Wire() {
    TTransitDlgModel* m = model_.get();
    connect(findChild<RadioGroup*>("Direction"), &RadioGroup::itemIndexChanged, this,
            [this, m] { Handle([m] { m->DirectionClick(); }); });
    // activated is emitted when the user picks an entry, not when code sets the index.
    // Synchronising the boxes in Apply therefore does not come back here as a choice.
    connect(firm_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->FirmChange(i); }); });
    connect(trdAcc_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->TrdAccChange(i); }); });
    connect(nins_, &QComboBox::activated, this, [this, m](int i) { Handle([m, i] { m->NinsChange(i); }); });
    ChangeHandlers<TTransitDlgModel>(m, {{"Price", &TTransitDlgModel::PriceChange},
                                         {"Volume", &TTransitDlgModel::VolumeChange},
                                         {"OpeningYield", &TTransitDlgModel::OpeningYieldChange},
                                         {"ExpDay", &TTransitDlgModel::ExpDayChange},
                                         {"ExpMonth", &TTransitDlgModel::ExpMonthChange}});
    auto* price = findChild<TNumberEdit*>("Price");
    price->filter = [this, m](char&) {
        // No direction yet: the key is not taken, and the user is told why
        // once the key's event is over.
        if (std::optional<TCheckFailure> refused = m->PriceKey()) {
            // The text is copied into the posted call, which runs after this handler has returned
            // and refused is gone.
            const std::string text = refused->text;
            PostCall([text] { MsgBox(text, ""); });
            return false;
        }
        return true;
    };
    // The model learns which field has the focus before its handler runs. Selecting comes last, so
    // that the selection covers the text as the handler leaves it.
    price->focusIn = [this, m, price] {
        m->SetFocused("Price");
        Handle([m] { m->PriceEnter(); });
        price->selectAll();
    };
    // The focus name is cleared before the exit check, so the model no longer takes Price for the
    // field being typed in.
    price->focusOut = [this, m, price] {
        m->SetFocused("");
        CheckOnExit(price, [m] { return m->PriceExit(); });
    };
    auto* volume = findChild<TNumberEdit*>("Volume");
    volume->focusIn = [this, m, volume] {
        m->SetFocused("Volume");
        Handle([m] { m->VolumeEnter(); });
        volume->selectAll();
    };
    volume->focusOut = [this, m, volume] {
        m->SetFocused("");
        CheckOnExit(volume, [m] { return m->VolumeExit(); });
    };
}

// Brings the whole form in line with the model: the named state first, then the lists and their
// chosen entries, the radio texts and the width. The width depends on whether the state shows
// ZalogBox: 740 with it, 416 without.
void TTransitDlg::Apply() {
    ApplyFormState(*this, model_->State());
    SyncBox(*firm_, model_->Firms(), model_->FirmIndex());
    SyncBox(*trdAcc_, model_->Accounts(), model_->AccountIndex());
    SyncBox(*nins_, model_->Pledges(), model_->PledgeIndex());
    TranslateRadios(*this, {{"Direction", 494, 495}});
    setFixedWidth(model_->State().Visible("ZalogBox") ? WideWidth : NarrowWidth);
}

int TTransitDlg::Exec() {
    return ExecSized();
}

// The model supplies the texts of the confirmation, and the answer goes back to the caller
// unchanged.
int TTransitDlg::Confirm() {
    // The order stays in view behind its confirmation, in bold.
    return InView([this] { return confirm_->Run(model_->ConfirmState()); });
}
