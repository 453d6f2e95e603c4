/*
 * Builds the two-sided order form and its confirmation, and ties the widgets to a TBOrderDlgModel
 * that handles the input. Object names are the link: Build gives them, and the constructor and
 * Wire look the widgets up by them, so a renamed widget must be renamed in all these places. The
 * constructor's order matters: widgets first, then the bindings, the model made from them, and the
 * signals last. User input goes to the model through Handle, and Apply writes the model's state
 * back to the widgets.
 */
#include "orders/BOrderDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Common.h"
#include "ui/FormLooks.h"
#include "ui/NumberEdit.h"
#include "ui/QtText.h"

namespace {

QLabel* BigLabel(QWidget* parent, const char* name, const QString& text, int grow) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    // Grown from the label's own size, so the headings keep their proportion to the application's
    // font.
    font.setPointSize(font.pointSize() + grow);
    label->setFont(font);
    return label;
}

}  // namespace

// ---- the confirmation

TConfBOrderDlg::TConfBOrderDlg(QWidget* parent) : TOrderConfirmForm(parent) {
    setObjectName("ConfBOrderDlg");
    setWindowTitle("Подтверждение");
    auto* outer = new QVBoxLayout(this);
    auto* sides = new QHBoxLayout;
    // The side is part of each label's name, as in l_sell_price and l_buy_volume, and the panels
    // stand in this order, sell on the left.
    for (const char* side : {"sell", "buy"}) {
        auto* panel = new QFrame(this);
        const std::string s = side;
        panel->setObjectName(s == "sell" ? "plSell" : "plBuy");
        // A child widget normally lets its parent's background show through; with this the panel
        // paints its own.
        panel->setAutoFillBackground(true);
        panel->setMinimumWidth(220);
        auto* box = new QVBoxLayout(panel);
        box->addWidget(BigLabel(panel, ("l_" + s + "_caption").c_str(), s == "sell" ? "Продажа" : "Покупка", 6));
        box->addWidget(BigLabel(panel, ("l_" + s + "_instr").c_str(), "", 4));
        // These start empty: their contents depend on the order, whose state Confirm hands to Run.
        for (const char* line : {"price", "quantity", "volume"})
            box->addWidget(BigLabel(panel, ("l_" + s + "_" + line).c_str(), "", 1));
        sides->addWidget(panel);
    }
    outer->addLayout(sides);
    outer->addLayout(ConfirmButtons("btnOK", "btnCancel"));
}

// ---- the spread kinds

int TBOrderDlg::SpreadKind::ItemIndex() const { return group_->checkedId(); }

void TBOrderDlg::SpreadKind::SetItemIndex(int index) {
    // An index without a button gives null and leaves the choice as it was. Checking a button from
    // code does not emit idClicked, so the model's SpKindClick is not run by it.
    if (QAbstractButton* b = group_->button(index)) b->setChecked(true);
}

// ---- the form

TBOrderDlg::TBOrderDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent) : TOrderViewForm(parent) {
    setObjectName("BOrderDlg");
    setMinimumWidth(620);
    // Must precede the lookups below, which find the controls by the names given here.
    Build();
    TBOrderDlgControls c;
    TBOrderDlgBinding& b = c.bound;
    b.Direction = RadioCtl("Direction");
    b.MO = RadioCtl("MO");
    b.Razdel = RadioCtl("Razdel");
    b.Period = RadioCtl("Period");
    b.Period1 = RadioCtl("Period1");
    // A borrowed pointer: spreadKind_ keeps the object, which Build has just made.
    c.SpKind = spreadKind_.get();
    for (auto [field, name] : {std::pair{&b.Price, "Price"}, {&b.BPrice, "BPrice"}, {&b.OpeningYield, "OpeningYield"},
                               {&b.BOpeningYield, "BOpeningYield"}, {&b.Volume, "Volume"}, {&b.BVolume, "BVolume"},
                               {&b.VolContr, "VolContr"}, {&b.BVolContr, "BVolContr"}, {&b.Hours, "Hours"},
                               {&b.Minutes, "Minutes"}, {&b.Day, "Day"}, {&b.Month, "Month"}, {&b.Year, "Year"},
                               {&b.Tran, "Tran"}, {&c.Spred, "Spred"}})
        *field = EditCtl(name);
    b.MM = CheckCtl("MM");
    model_ = std::make_unique<TBOrderDlgModel>(c, host, busy);
    model_->SetView(this);
    // Both the pointer and the Qt parent know this form. The member is destroyed before the base
    // class deletes its children, and the form then leaves the parent's list, so it is deleted
    // once.
    confirm_ = std::make_unique<TConfBOrderDlg>(this);
    // Connected last because the handlers use model_ without testing it.
    Wire();
}

TBOrderDlg::~TBOrderDlg() = default;

void TBOrderDlg::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* instrument = BigLabel(this, "Instrument", "Instrument", 4);
    instrument->setAutoFillBackground(true);
    QPalette palette = instrument->palette();
    // The filled background is painted in the Window colour, so the highlight colour is put in
    // that role.
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    instrument->setPalette(palette);
    instrument->setMinimumHeight(34);
    outer->addWidget(instrument);

    auto* sides = new QHBoxLayout;
    // An empty prefix is the sell side and "B" the buy side, so one pass makes Price and the other
    // BPrice.
    for (const char* prefix : {"", "B"}) {
        const std::string p = prefix;
        auto* group = new QGroupBox(p.empty() ? "Sell" : "Buy", this);
        group->setObjectName(p.empty() ? "GroupBox1" : "GroupBox2");
        auto* g = new QGridLayout(group);
        auto row = [&](int at, const std::string& label, const char* text, const std::string& edit) {
            g->addWidget(Label(label.c_str(), text, group), at, 0);
            g->addWidget(Edit(edit.c_str(), group), at, 1);
        };
        row(0, "L_" + p + "Price", "Price:", p + "Price");
        row(1, "L_" + p + "OpeningYield", "Opening Yield:", p + "OpeningYield");
        // Captions and names part here: the quantity row's edit is Volume, while the row captioned
        // Объем holds VolContr.
        row(2, "L_" + p + "Quantity", "Quantity:", p + "Volume");
        row(3, "L_" + p + "VolContr", "Объем:", p + "VolContr");
        // The user cannot type here, but the text can still be set from code.
        findChild<TNumberEdit*>(Q(p + "VolContr"))->setReadOnly(true);
        g->addWidget(Label(("L_" + p + "TrdAcc").c_str(), "Trade Account:", group), 4, 0);
        auto* box = new QComboBox(group);
        box->setObjectName(Q(p + "TrdAcc"));
        box->setMinimumWidth(130);
        g->addWidget(box, 4, 1);
        (p.empty() ? trdAcc_ : bTrdAcc_) = box;
        sides->addWidget(group);
    }
    outer->addLayout(sides);

    auto* spread = new QHBoxLayout;
    spreads_ = new QButtonGroup(this);
    const char* kinds[] = {"Спред", "Спред, YTM", "Спред, %"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(kinds[i], this);
        b->setObjectName(QString("Sp%1").arg(i + 1));
        // The id is what ItemIndex returns and SpKindClick receives. It counts from 0 and the
        // names from 1, so id 0 is Sp1.
        spreads_->addButton(b, i);
        spread->addWidget(b);
    }
    // One is checked from the start, as checkedId gives -1 when none is.
    spreads_->button(0)->setChecked(true);
    spreadKind_ = std::make_unique<SpreadKind>(spreads_);
    spread->addWidget(Edit("Spred", this));
    spread->addStretch();
    outer->addLayout(spread);

    auto* periods = new QHBoxLayout;
    auto radio = [this](const char* name, const QString& title, const QStringList& items) {
        return Radio(name, title, items, this);
    };
    periods->addWidget(radio("Period", "Периодичность", {"Не устанавливать", "Устанавливать ежедневно"}));
    periods->addWidget(
        radio("Period1", "Устанавливать периодично заявки", {"в указанных ценах", "в указанных доходностях"}));
    outer->addLayout(periods);

    auto* time = new QHBoxLayout;
    time->addWidget(Label("L_ExpTime", "Expiration time:", this));
    for (const char* name : {"Hours", "Minutes"}) {
        TNumberEdit* e = Edit(name, this);
        e->setMaximumWidth(32);
        time->addWidget(e);
        // The first letter tells the names apart and places the separator: the colon follows Hours
        // only.
        if (name[0] == 'H') time->addWidget(Label("L_Semicolon", ":", this));
    }
    time->addSpacing(12);
    time->addWidget(Label("L_ExpDate", "Expiration date:", this));
    for (const char* name : {"Day", "Month", "Year"}) {
        TNumberEdit* e = Edit(name, this);
        e->setMaximumWidth(name[0] == 'Y' ? 46 : 32);
        time->addWidget(e);
        if (name[0] == 'D') time->addWidget(Label("L_Point1", ".", this));
        if (name[0] == 'M') time->addWidget(Label("L_Point2", ".", this));
    }
    time->addStretch();
    outer->addLayout(time);

    auto* flags = new QHBoxLayout;
    flags->addWidget(Check("MM", "MM", this));
    auto* razdel = radio("Razdel", "Раздел счета депо:", {"Основной раздел", "Первичное размещение"});
    // Shown but closed to the user; the constructor still binds it for the model.
    razdel->setEnabled(false);
    flags->addWidget(razdel);
    outer->addLayout(flags);
    // These controls, with Tran below, are not for the user but must exist, since the constructor
    // binds them by name. An explicit hide keeps them hidden when the form is shown.
    radio("Direction", "", {"Buy", "Sell"})->hide();
    radio("MO", "", {"not MO", "MO"})->hide();
    Edit("Tran", this)->hide();

    outer->addLayout(ButtonRow({{"Button1", "OK", 1}, {"Button2", "Cancel", 2}}));
}

void TBOrderDlg::Wire() {
    using M = TBOrderDlgModel;
    const std::pair<const char*, void (M::*)()> changes[] = {
        {"Price", &M::PriceChange},     {"BPrice", &M::BPriceChange}, {"OpeningYield", &M::OpeningYieldChange},
        {"BOpeningYield", &M::BOpeningYieldChange}, {"Volume", &M::VolumeChange}, {"BVolume", &M::BVolumeChange},
        {"Spred", &M::SpredChange}};
    for (const auto& [name, handler] : changes) {
        // Not tested for null: each name in the table must be one that Build gave to an edit.
        auto* edit = findChild<TNumberEdit*>(name);
        // A plain copy to capture, since lambdas may capture a structured binding itself only from
        // C++20.
        const auto h = handler;
        connect(edit, &QLineEdit::textChanged, this, [this, h] { Handle([this, h] { (model_.get()->*h)(); }); });
        const std::string n = name;
        // The model is told which edit the user is in, and an empty name on leaving means none.
        edit->focusIn = [this, n] { model_->SetFocused(n); };
        edit->focusOut = [this] { model_->SetFocused(""); };
    }
    // Replaces the focusOut set above for these four edits, so this loop must come second and has
    // to clear the focused name itself. The flags choose the check: BPrice (true, false) ends in
    // PriceExit(true), OpeningYield (false, true) in OpeningYieldExit(false).
    for (const auto& [name, buy, yield] : {std::tuple{"Price", false, false}, {"BPrice", true, false},
                                           {"OpeningYield", false, true}, {"BOpeningYield", true, true}}) {
        auto* edit = findChild<TNumberEdit*>(name);
        const bool b = buy, y = yield;
        edit->focusOut = [this, edit, b, y] {
            model_->SetFocused("");
            CheckOnExit(edit, [this, b, y] { return y ? model_->OpeningYieldExit(b) : model_->PriceExit(b); });
        };
    }
    connect(spreads_, &QButtonGroup::idClicked, this, [this](int id) { Handle([this, id] { model_->SpKindClick(id); }); });
    // While the form runs the re-placement is the user's choice; an order
    // written into the form before keeps its own kind.
    connect(findChild<RadioGroup*>("Period"), &RadioGroup::itemIndexChanged, this, [this] {
        Handle([this] { model_->Running() ? model_->PeriodClick() : model_->ArrangePeriod(); });
    });
    // `activated` comes only from the user's choice, so an index set from code, as when Apply
    // syncs the boxes, does not come back as a change of account.
    connect(trdAcc_, &QComboBox::activated, this, [this](int i) { Handle([this, i] { model_->TrdAccChange(i); }); });
    connect(bTrdAcc_, &QComboBox::activated, this, [this](int i) { Handle([this, i] { model_->BTrdAccChange(i); }); });
    // Two characters move on to the next edit, however they came there.
    const std::pair<const char*, const char*> advance[] = {{"Hours", "Minutes"}, {"Day", "Month"}, {"Month", "Year"}};
    for (const auto& [name, next] : advance) {
        auto* edit = findChild<TNumberEdit*>(name);
        // Points at a string literal, which outlives the loop and the connection.
        const char* to = next;
        connect(edit, &QLineEdit::textChanged, this, [this, to](const QString& text) {
            if (text.size() == 2)
                if (auto* n = findChild<TNumberEdit*>(to)) n->setFocus();
        });
    }
}

void TBOrderDlg::Apply() {
    ApplyFormState(*this, model_->State());
    // Both boxes list the same accounts, each with its own selected index.
    SyncBox(*trdAcc_, model_->Accounts(), model_->SellIndex());
    SyncBox(*bTrdAcc_, model_->Accounts(), model_->BuyIndex());
}

int TBOrderDlg::Confirm() {
    // The state is asked for inside the call, so the box shows the order as it stands when it
    // opens.
    return InView([this] { return confirm_->Run(model_->ConfirmState()); });
}

// A control given the focus before the form appears is already its focusWidget and keeps the
// focus.
void TBOrderDlg::showEvent(QShowEvent* event) {
    TModelForm::showEvent(event);
    // Without a control asked for, the sell price has the focus.
    if (!focusWidget() || !isAncestorOf(focusWidget()))
        if (auto* price = findChild<TNumberEdit*>("Price")) price->setFocus();
}
