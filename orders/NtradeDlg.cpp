/*
 * Builds the form for a market maker's obligation and keeps it in step with its model. The
 * constructor collects the edits' controls in a binding while it lays them out, so the model is
 * made only after the last edit exists. Typing in a spread edit and choices in the two boxes go to
 * the model, and Apply brings the model's state and lists back onto the widgets.
 */
#include "orders/NtradeDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/FormLooks.h"
#include "ui/NumberEdit.h"

TNtradeDlg::TNtradeDlg(IOrderEntryHost& host, QWidget* parent) : TOrderViewForm(parent) {
    setObjectName("NtradeDlg");
    setWindowTitle("Обязательная котировка маркет-мейкера");
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto* outer = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    int row = 0;
    auto label = [this](const char* name, const char* text) { return Label(name, text, this); };
    // The first letter of the name decides the member: Instr is kept in instr_, Firm in firm_.
    for (auto [name, labelName, text] : {std::tuple{"Instr", "L_Instr", "Instrument"}, {"Firm", "L_Firm", "Firm"}}) {
        g->addWidget(label(labelName, text), row, 0);
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setMinimumWidth(160);
        g->addWidget(box, row++, 1, 1, 3);
        (name[0] == 'I' ? instr_ : firm_) = box;
    }
    TNtradeDlgBinding c;
    const std::tuple<const char*, const char*, ITextCtl* TNtradeDlgBinding::*> numbers[] = {
        {"MinQty", "L_MinQty", &TNtradeDlgBinding::MinQty},
        {"MinVol", "L_MinVol", &TNtradeDlgBinding::MinVol},
        {"SpredPC", "L_SpredPC", &TNtradeDlgBinding::SpredPC},
        {"SpredYTM", "L_SpredYTM", &TNtradeDlgBinding::SpredYTM},
        {"Spred", "L_Spred", &TNtradeDlgBinding::Spred},
        {"ExtremeSpread", "L_ExtremeSpread", &TNtradeDlgBinding::ExtremeSpread},
        {"LastDealPriceDisp", "L_LastDealPriceDisp", &TNtradeDlgBinding::LastDealPriceDisp}};
    // Each table row ties an edit's object name, which is also its caption here, to the binding
    // field that receives its control.
    for (const auto& [name, labelName, field] : numbers) {
        g->addWidget(label(labelName, name), row, 0);
        TNumberEdit* e = Edit(name, this);
        g->addWidget(e, row++, 1, 1, 3);
        c.*field = EditCtl(name);
        // Matches SpredPC, SpredYTM and Spred by their start, but not ExtremeSpread. The model is
        // told which of the three has the focus; an empty name means none.
        if (std::string(name).rfind("Spred", 0) == 0) {
            const std::string n = name;
            e->focusIn = [this, n] { model_->SetFocused(n); };
            e->focusOut = [this] { model_->SetFocused(""); };
            // textEdited comes from the user's typing only, so text set by code in a spread edit
            // does not come back as a change.
            connect(e, &QLineEdit::textEdited, this, [this, n] { Handle([this, n] { model_->SpredChange(n); }); });
        }
    }
    const std::tuple<const char*, const char*, const char*, const char*> dates[] = {
        {"L_StartDate", "StartDay", "StartMonth", "StartYear"}, {"L_EndDate", "EndDay", "EndMonth", "EndYear"}};
    // Follows the order of the dates table: d = 1, i = 2 stores the EndYear edit's control in
    // c.EndYear. Change both tables together.
    ITextCtl** slots[2][3] = {{&c.StartDay, &c.StartMonth, &c.StartYear}, {&c.EndDay, &c.EndMonth, &c.EndYear}};
    for (int d = 0; d < 2; ++d) {
        const auto& [labelName, day, month, year] = dates[d];
        // Skipping two characters drops the L_ prefix, so L_StartDate is captioned StartDate.
        g->addWidget(label(labelName, labelName + 2), row, 0);
        auto* line = new QHBoxLayout;
        const char* names[] = {day, month, year};
        for (int i = 0; i < 3; ++i) {
            TNumberEdit* e = Edit(names[i], this);
            e->setMaximumWidth(i == 2 ? 46 : 32);
            line->addWidget(e);
            if (i < 2) line->addWidget(new QLabel(".", this));
            *slots[d][i] = EditCtl(names[i]);
        }
        line->addStretch();
        g->addLayout(line, row++, 1, 1, 3);
    }
    outer->addLayout(g);
    outer->addLayout(ButtonRow({{"Button1", "OK", 1}, {"Button2", "Cancel", 2}}));

    model_ = std::make_unique<TNtradeDlgModel>(c, host);
    model_->SetView(this);
    // activated fires for the user's choice only, so Apply can set the boxes' rows without calling
    // the model back.
    connect(firm_, &QComboBox::activated, this, [this](int i) { model_->FirmChange(i); });
    connect(instr_, &QComboBox::activated, this, [this](int i) { model_->InstrChange(i); });
}

TNtradeDlg::~TNtradeDlg() = default;

void TNtradeDlg::Apply() {
    ApplyFormState(*this, model_->State());
    SyncBox(*firm_, model_->Firms(), model_->FirmIndex());
    SyncBox(*instr_, model_->Instruments(), model_->InstrIndex());
}
