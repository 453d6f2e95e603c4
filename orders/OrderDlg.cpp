#include "orders/OrderDlg.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/Common.h"
#include "core/Str.h"
#include "orders/ConfOrdDlg.h"
#include "orders/HelpTopics.h"
#include "orders/model/Commission.h"
#include "ui/Help.h"
#include "ui/NumberEdit.h"

TOrderDlg::TOrderDlg(IOrderEntryHost& host, TEntryBusy& busy, QWidget* parent) : TOrderViewForm(parent) {
    setObjectName("OrderDlg");
    Build();
    model_ = std::make_unique<TOrderDlgModel>(Controls(), host, busy);
    model_->SetView(this, this);
    confirm_ = std::make_unique<TConfOrdDlg>(this);
    HelpButton(*findChild<QPushButton*>("Button3", Qt::FindDirectChildrenOnly), OrderHelp);
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, [this] { model_->AutoTick(); });
    Wire();
}

TOrderDlg::~TOrderDlg() = default;

namespace {

// A label whose text changes while the form is up takes no more room than
// it has: as wide as its column lets it be, `lines` lines high.
void KeepInPlace(QLabel& label, int lines) {
    // Hidden, the label still holds its room.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    label.setSizePolicy(policy);
    label.setFixedHeight(label.fontMetrics().lineSpacing() * lines + 2);
}

// The confirmation shows the order's fields in bold behind it: a field whose
// bold text needs more room (up to its greatest width) takes that room from
// the start, so that the form keeps its size and nothing moves when the
// confirmation comes and goes.
void RoomForBold(QWidget& w) {
    const QFont normal = w.font();
    QFont bold = normal;
    bold.setBold(true);
    w.setFont(bold);
    const int wide = w.sizeHint().width();
    w.setFont(normal);
    w.setMinimumWidth(std::min(std::max(w.minimumWidth(), wide), w.maximumWidth()));
}

// The label column is as wide as its widest fixed caption.
int LabelColumnWidth(const QWidget& panel) {
    int widest = 0;
    for (const char* name : {"L_TrdAcc", "L_Price", "L_OpeningYield", "L_Hidden", "L_VolContr"})
        if (const auto* l = panel.findChild<QLabel*>(name)) widest = std::max(widest, l->sizeHint().width());
    return std::max(widest, 150);
}

}  // namespace

void TOrderDlg::Build() {
    auto* outer = new QVBoxLayout(this);
    auto* panel1 = new QFrame(this);
    panel1->setObjectName("Panel1");
    panel1->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(panel1);
    auto* p1 = new QVBoxLayout(panel1);
    p1->addWidget(InstrumentHeading(panel1));

    auto* panel2 = new QFrame(panel1);
    panel2->setObjectName("Panel2");
    panel2->setFrameShape(QFrame::Panel);
    panel2->setFrameShadow(QFrame::Sunken);
    p1->addWidget(panel2);
    auto* g = new QGridLayout(panel2);
    int row = 0;
    g->addWidget(Radio("Direction", "Direction", {"Buy", "Sell"}, panel2), row, 0, 1, 2);
    g->addWidget(Radio("Type", "Order Type:", {"Limited", "Free-rated"}, panel2), row++, 2, 1, 3);
    g->addWidget(Label("L_TrdAcc", "Trade Account:", panel2), row, 0);
    trdAcc_ = new QComboBox(panel2);
    trdAcc_->setObjectName("TrdAcc");
    trdAcc_->setMinimumWidth(140);
    // As wide for every account chosen: the form keeps its width.
    trdAcc_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    trdAcc_->setMinimumContentsLength(15);
    g->addWidget(trdAcc_, row++, 1, 1, 2);

    auto numberRow = [&](const char* labelName, const char* label, const char* editName, const char* upDown) {
        g->addWidget(Label(labelName, label, panel2), row, 0);
        g->addWidget(Edit(editName, panel2), row, 1);
        if (upDown) {
            auto* ud = new TUpDown(panel2);
            ud->setObjectName(upDown);
            g->addWidget(ud, row, 2, Qt::AlignLeft);
        }
        ++row;
    };
    numberRow("L_Price", "Price:", "Price", "ud_price");
    numberRow("L_OpeningYield", "Opening Yield:", "OpeningYield", nullptr);
    numberRow("L_Quantity", "Quantity:", "Volume", "ud_volume");
    numberRow("L_QuantityPcs", "", "QuantityPcs", nullptr);
    numberRow("L_Hidden", "Hidden:", "Hidden", nullptr);
    numberRow("L_VolContr", "Объем:", "VolContr", nullptr);
    // An existing order's rest beside its quantity and volume.
    g->addWidget(Edit("restVolume", panel2), row - 4, 3);
    g->addWidget(Edit("restVolContr", panel2), row - 1, 3);

    auto* time = new QHBoxLayout;
    time->addWidget(Label("L_ExpTime", "Expiration time:", panel2));
    for (const char* name : {"Hours", "Minutes"}) {
        TNumberEdit* e = Edit(name, panel2);
        e->setMaximumWidth(32);
        time->addWidget(e);
        if (name[0] == 'H') time->addWidget(Label("L_Semicolon", ":", panel2));
    }
    time->addSpacing(12);
    time->addWidget(Label("L_ExpDate", "Expiration date:", panel2));
    for (const char* name : {"Day", "Month", "Year"}) {
        TNumberEdit* e = Edit(name, panel2);
        e->setMaximumWidth(name[0] == 'Y' ? 46 : 32);
        time->addWidget(e);
        if (name[0] == 'D') time->addWidget(Label("L_Point1", ".", panel2));
        if (name[0] == 'M') time->addWidget(Label("L_Point2", ".", panel2));
    }
    time->addStretch();
    g->addLayout(time, row++, 0, 1, 5);

    auto* conditions = new QHBoxLayout;
    conditions->addWidget(Check("TotalVolumeOnly", "Total volume only!", panel2));
    conditions->addWidget(Check("OnePriceOnly", "One price only!", panel2));
    conditions->addWidget(Check("ClearRest", "Clear rest", panel2));
    conditions->addWidget(Check("MM", "MM", panel2));
    g->addLayout(conditions, row++, 0, 1, 5);
    g->addWidget(Radio("Razdel", "Раздел счета депо:", {"Основной раздел", "Первичное размещение"}, panel2), row, 0, 1, 2);
    g->addWidget(Radio("Period11", "Устанавливать периодично заявки", {"в указанных ценах", "в указанных доходностях"},
                       panel2),
                 row++, 2, 1, 3);
    auto* mo = Radio("MO", "", {"not MO", "MO"}, panel2);
    mo->hide();

    // The auction calculator of the root user.
    const std::pair<const char*, const char*> calculator[] = {
        {"TQuantity", "Кол-во рыночных:"}, {"TVolume", "Объем рыночных:"}, {"RealVol", "Реальный объем:"},
        {"TRealVol", "Реальный объем рын:"}, {"LRealVol", "Реальный объем лим:"}, {"AverPrice", "Ср. цена:"}};
    for (std::size_t i = 0; i < std::size(calculator); ++i) {
        const std::string label = std::string("L_") + calculator[i].first;
        g->addWidget(Label(label.c_str(), calculator[i].second, panel2), row + static_cast<int>(i / 2),
                     static_cast<int>(i % 2) * 2 + (i % 2 ? 1 : 0));
        g->addWidget(Edit(calculator[i].first, panel2), row + static_cast<int>(i / 2),
                     static_cast<int>(i % 2) * 2 + 1 + (i % 2 ? 1 : 0));
    }
    row += 3;
    g->addWidget(Label("Label44", "Индексированная номинальная стоимость", panel2), row, 0, 1, 2);
    g->addWidget(Edit("IndNom", panel2), row++, 2, 1, 2);

    // The two legs of a swap.
    g->addWidget(Label("TOD_label", "USD_TOD", panel2), row, 0);
    g->addWidget(Label("Kurs1_label", "Курс:", panel2), row, 1);
    g->addWidget(Edit("TOD_Price", panel2), row, 2);
    g->addWidget(Label("Vol1_label", "Объем:", panel2), row, 3);
    g->addWidget(Edit("TOD_Volume", panel2), row++, 4);
    g->addWidget(Label("TOM_SPT_label", "TOM_SPT", panel2), row, 0);
    g->addWidget(Label("Kurs2_label", "Курс:", panel2), row, 1);
    g->addWidget(Edit("TOM_SPT_Price", panel2), row, 2);
    g->addWidget(Label("Vol2_label", "Объем:", panel2), row, 3);
    g->addWidget(Edit("TOM_SPT_Volume", panel2), row++, 4);

    // The price-band warning comes and goes as the user types: its lines
    // keep their room, so that nothing below them moves.
    for (const char* name : {"l_attention", "l_att_txt", "l_min_max", "l_frankfurt"}) {
        QLabel* l = Label(name, "", panel2);
        l->setWordWrap(true);
        KeepInPlace(*l, 2);
        g->addWidget(l, row++, 0, 1, 5);
    }
    // The price's, quantity's and hidden quantity's labels echo what is
    // typed: they wrap inside the label column, which no echo widens.
    for (const char* name : {"L_Price", "L_Quantity", "L_Hidden"})
        if (auto* echo = panel2->findChild<QLabel*>(name)) {
            echo->setWordWrap(true);
            KeepInPlace(*echo, 2);
        }
    g->setColumnMinimumWidth(0, LabelColumnWidth(*panel2));
    for (const char* name : {"Fiz", "Ord", "Tran"}) Edit(name, panel2)->hide();

    // The broker's commission of a deal: outside Panel2, so that a deal's
    // view leaves it usable.
    auto* comiss = new QGroupBox("Комиссия брокера", panel1);
    comiss->setObjectName("GroupComiss");
    auto* c = new QGridLayout(comiss);
    c->addWidget(Label("Label2", "в % от суммы сделки", comiss), 0, 0);
    c->addWidget(Edit("ComissPrc", comiss), 0, 1);
    auto* prc = new TUpDown(comiss);
    prc->setObjectName("UpDownPrc");
    c->addWidget(prc, 0, 2);
    c->addWidget(Label("Label3", "в тг.:", comiss), 1, 0);
    c->addWidget(Edit("Comission", comiss), 1, 1);
    auto* kzt = new TUpDown(comiss);
    kzt->setObjectName("UpDownKzt");
    c->addWidget(kzt, 1, 2);
    p1->addWidget(comiss);
    p1->addWidget(Check("avt", "Автомат", panel1));

    // The buttons only close the form.
    outer->addLayout(ButtonRow({{"Button4", "+ Подать", 6},
                                {"Button5", "- Снять", 7},
                                {"Button1", "OK", mrOk},
                                {"Button2", "Cancel", mrCancel},
                                {"Button3", "Help", 0}}));
}

TOrderDlgControls TOrderDlg::Controls() {
    TOrderDlgControls c;
    TOrderDlgBinding& b = c.bound;
    b.Direction = RadioCtl("Direction");
    c.Type = RadioCtl("Type");
    b.Razdel = RadioCtl("Razdel");
    b.Period11 = RadioCtl("Period11");
    b.MO = RadioCtl("MO");
    b.Price = EditCtl("Price");
    b.Volume = EditCtl("Volume");
    b.Hidden = EditCtl("Hidden");
    b.VolContr = EditCtl("VolContr");
    b.OpeningYield = EditCtl("OpeningYield");
    b.Hours = EditCtl("Hours");
    b.Minutes = EditCtl("Minutes");
    b.Day = EditCtl("Day");
    b.Month = EditCtl("Month");
    b.Year = EditCtl("Year");
    b.Fiz = EditCtl("Fiz");
    b.Ord = EditCtl("Ord");
    b.Tran = EditCtl("Tran");
    b.TQuantity = EditCtl("TQuantity");
    b.AverPrice = EditCtl("AverPrice");
    c.TVolume = EditCtl("TVolume");
    c.RealVol = EditCtl("RealVol");
    c.TRealVol = EditCtl("TRealVol");
    c.LRealVol = EditCtl("LRealVol");
    c.restVolume = EditCtl("restVolume");
    b.restVolContr = EditCtl("restVolContr");
    c.QuantityPcs = EditCtl("QuantityPcs");
    c.IndNom = EditCtl("IndNom");
    b.TOD_Price = EditCtl("TOD_Price");
    b.TOM_SPT_Price = EditCtl("TOM_SPT_Price");
    b.TOD_Volume = EditCtl("TOD_Volume");
    b.TOM_SPT_Volume = EditCtl("TOM_SPT_Volume");
    b.ComissPrc = EditCtl("ComissPrc");
    b.Comission = EditCtl("Comission");
    b.TotalVolumeOnly = CheckCtl("TotalVolumeOnly");
    b.OnePriceOnly = CheckCtl("OnePriceOnly");
    b.ClearRest = CheckCtl("ClearRest");
    b.MM = CheckCtl("MM");
    c.avt = CheckCtl("avt");
    return c;
}

void TOrderDlg::Wire() {
    WireChanges();
    WireExpiry();
    WirePrice();
    WireVolumes();
    WireFocusEdits();
    connect(findChild<TUpDown*>("ud_price"), &TUpDown::step, this, [this](bool up) { Handle([this, up] { model_->StepPrice(up); }); });
    connect(findChild<TUpDown*>("ud_volume"), &TUpDown::step, this, [this](bool up) { Handle([this, up] { model_->StepVolume(up); }); });
    connect(findChild<TUpDown*>("UpDownPrc"), &TUpDown::step, this, [this](bool up) { Handle([this, up] { model_->StepComissPrc(up); }); });
    connect(findChild<TUpDown*>("UpDownKzt"), &TUpDown::step, this, [this](bool up) { Handle([this, up] { model_->StepComissKzt(up); }); });
}

// What the user changes, handed to the model.
void TOrderDlg::WireChanges() {
    auto* direction = findChild<RadioGroup*>("Direction");
    connect(direction, &RadioGroup::itemIndexChanged, this, [this] { Handle([this] { model_->DirectionClick(); }); });
    connect(findChild<RadioGroup*>("Type"), &RadioGroup::itemIndexChanged, this,
            [this] { Handle([this] { model_->TypeChanged(); }); });
    connect(trdAcc_, &QComboBox::activated, this, [this](int i) { Handle([this, i] { model_->TrdAccChange(i); }); });
    auto onText = [this](const char* name, void (TOrderDlgModel::*handler)()) {
        auto* edit = findChild<TNumberEdit*>(name);
        connect(edit, &QLineEdit::textChanged, this, [this, handler] { Handle([this, handler] { (model_.get()->*handler)(); }); });
    };
    onText("Price", &TOrderDlgModel::PriceChange);
    onText("Volume", &TOrderDlgModel::VolumeChange);
    onText("restVolume", &TOrderDlgModel::VolumeChange);
    onText("Hidden", &TOrderDlgModel::HiddenChange);
    onText("OpeningYield", &TOrderDlgModel::OpeningYieldChange);
    onText("TOM_SPT_Price", &TOrderDlgModel::TOM_SPT_PriceChange);
    onText("VolContr", &TOrderDlgModel::VolContrChange);
    onText("restVolContr", &TOrderDlgModel::VolContrChange);
    onText("TQuantity", &TOrderDlgModel::TQuantityChange);
    onText("ComissPrc", &TOrderDlgModel::ComissPrcChange);
    onText("Comission", &TOrderDlgModel::ComissionChange);
    connect(findChild<QCheckBox*>("TotalVolumeOnly"), &QCheckBox::toggled, this,
            [this] { Handle([this] { model_->TotalVolumeOnlyClick(); }); });
    connect(findChild<QCheckBox*>("OnePriceOnly"), &QCheckBox::toggled, this,
            [this] { Handle([this] { model_->OnePriceOnlyClick(); }); });
}

void TOrderDlg::WireExpiry() {
    // Expiry edits: the form shows the date or the time, and two typed
    // characters move on to the next edit.
    const std::pair<const char*, const char*> advance[] = {
        {"Hours", "Minutes"}, {"Minutes", nullptr}, {"Day", "Month"}, {"Month", "Year"}, {"Year", nullptr}};
    for (const auto& [name, next] : advance) {
        auto* edit = findChild<TNumberEdit*>(name);
        const char* to = next;
        connect(edit, &QLineEdit::textEdited, this, [this, to](const QString& text) {
            if (to && text.size() == 2 && model_->Mode() == 0 && isVisible())
                if (auto* n = findChild<TNumberEdit*>(to)) n->setFocus();
        });
        connect(edit, &QLineEdit::textChanged, this, [this] { Handle([this] { model_->ShowExpiry(); }); });
    }
}

// The price's keys and focus.
void TOrderDlg::WirePrice() {
    auto* price = findChild<TNumberEdit*>("Price");
    price->filter = [this, price](char& key) {
        const std::string text = price->text().toStdString();
        // The caret is where a selection starts.
        const int at = price->hasSelectedText() ? price->selectionStart() : price->cursorPosition();
        if (!model_->PriceKeyAllowed(key, text, at, price->hasSelectedText())) return false;
        if (key == ',') key = '.';
        // The price the key would make: the selection replaced, or the key at the caret.
        QString after = price->text();
        if (price->hasSelectedText()) after.remove(at, price->selectedText().size());
        if (key == '\b') {
            if (!price->hasSelectedText() && at > 0) after.remove(at - 1, 1);
        } else {
            after.insert(at, QChar(key));
        }
        Handle([this, after] { model_->PriceKeyPress(after.toStdString()); });
        return true;
    };
    price->focusIn = [this] {
        model_->SetFocused("Price");
        Handle([this] { model_->PriceEnter(); });
    };
    price->focusOut = [this, price] {
        model_->SetFocused("");
        CheckOnExit(price, [this] { return model_->PriceExit(); });
    };
}

void TOrderDlg::WireVolumes() {
    const std::tuple<const char*, int> volumes[] = {{"Volume", 774}, {"Hidden", 775}, {"restVolume", 774}};
    for (const auto& [name, message] : volumes) {
        auto* edit = findChild<TNumberEdit*>(name);
        const std::string n = name;
        const int id = message;
        edit->filter = [this](char& key) { return model_->VolumeKeyAllowed(key); };
        edit->focusIn = [this, n] {
            model_->SetFocused(n);
            Handle([this, n] { model_->VolumeEnter(EditCtl(n)); });
        };
        edit->focusOut = [this, edit, n, id] {
            model_->SetFocused("");
            CheckOnExit(edit, [this, n, id] { return model_->VolumeExit(EditCtl(n), id); });
        };
    }
}

// The other edits' focus: the yield and the commission checked on leaving.
void TOrderDlg::WireFocusEdits() {
    auto* yield = findChild<TNumberEdit*>("OpeningYield");
    yield->focusIn = [this] { model_->SetFocused("OpeningYield"); };
    yield->focusOut = [this, yield] {
        model_->SetFocused("");
        CheckOnExit(yield, [this] { return model_->OpeningYieldExit(); });
    };
    for (const char* name : {"VolContr", "TQuantity", "TOM_SPT_Price"}) {
        auto* edit = findChild<TNumberEdit*>(name);
        const std::string n = name;
        edit->focusIn = [this, n] { model_->SetFocused(n); };
        edit->focusOut = [this] { model_->SetFocused(""); };
    }
    const std::tuple<const char*, int> commissionEdits[] = {{"ComissPrc", 4}, {"Comission", 2}};
    for (const auto& [name, decimals] : commissionEdits) {
        auto* edit = findChild<TNumberEdit*>(name);
        const std::string n = name;
        const int places = decimals;
        edit->filter = [edit, places](char& key) {
            return commission::KeyAllowed(key, edit->text().toStdString(), edit->cursorPosition(), places);
        };
        edit->focusIn = [this, n] {
            model_->SetFocused(n);
            Handle([this, n] { model_->ComissEnter(EditCtl(n)); });
        };
        edit->focusOut = [this, n] {
            model_->SetFocused("");
            Handle([this, n] { n == "ComissPrc" ? model_->ComissPrcExit() : model_->ComissionExit(); });
        };
    }
}

void TOrderDlg::Apply() {
    ApplyFormState(*this, model_->State());
    // With the captions of the moment: the fields the confirmation shows in
    // bold have that room already.
    for (const char* name : {"TrdAcc", "Price", "Volume", "OpeningYield", "Hours", "Minutes", "Day", "Month", "Year",
                             "TotalVolumeOnly", "OnePriceOnly", "ClearRest"})
        if (auto* w = findChild<QWidget*>(name)) RoomForBold(*w);
    // The send button reads the direction ("Buy", "Sell") or "Modify": it
    // is as wide as the widest of them, so that no button beside it moves
    // when the direction is chosen.
    if (auto* send = findChild<QPushButton*>("Button1", Qt::FindDirectChildrenOnly)) {
        const QFontMetrics metrics(send->font());
        int widest = 0;
        for (const int id : {729, 730, 163})
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(Str(id))));
        const int frame = send->sizeHint().width() - metrics.horizontalAdvance(send->text());
        send->setMinimumWidth(std::max(send->minimumWidth(), widest + frame));
    }
    SyncBox(*trdAcc_, model_->Accounts(), model_->AccountIndex());
    TranslateRadios(*this, {{"Direction", 494, 495}, {"Type", 498, 499}});
}

int TOrderDlg::Exec() {
    Apply();
    KeepSizeOfCall();
    return exec();
}

void TOrderDlg::KeepSizeOfCall() {
    // Shown again after an error box or a refused confirmation, the form
    // neither grows nor lets its controls move: the size it opened with for
    // this call stays. A new call is sized on what it shows, laid out now.
    if (sizedCall_ == model_->CallNumber() && callSize_.isValid()) {
        resize(callSize_);
        return;
    }
    SizeToShown();
    sizedCall_ = model_->CallNumber();
    callSize_ = size();
}

int TOrderDlg::Confirm() {
    // The order stays in view behind its confirmation, in bold.
    KeepSizeOfCall();
    return InView([this] { return confirm_->Run(model_->ConfirmState()); });
}

void TOrderDlg::Behind(const std::function<void()>& box) {
    KeepSizeOfCall();
    TOrderViewForm::Behind(box);
}

void TOrderDlg::SetTimer(bool on) {
    timerOn_ = on;
    if (on && timer_->interval() > 0) timer_->start();
    else timer_->stop();
}

void TOrderDlg::SetTimerInterval(int ms) {
    // A Qt timer of 0 ms would fire at every turn of the loop.
    timer_->setInterval(std::max(ms, 0));
    SetTimer(timerOn_);
}

void TOrderDlg::KeepPlaceIn(std::int32_t& top, std::int32_t& left, std::int32_t none) {
    keptTop_ = &top;
    keptLeft_ = &left;
    noPlace_ = none;
}

void TOrderDlg::changeEvent(QEvent* event) {
    TModelForm::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Handle([this] { model_->FormActivated(); });
}

void TOrderDlg::showEvent(QShowEvent* event) {
    TModelForm::showEvent(event);
    // The kept place is the client area's: before the window manager has
    // framed a new window its frame is not known, and a place with the
    // frame would put the form higher by its title bar at every run.
    if (keptTop_ && (*keptTop_ != noPlace_ || *keptLeft_ != noPlace_))
        setGeometry(QRect(QPoint(*keptLeft_, *keptTop_), size()));
    KeepOnScreen();
}

void TOrderDlg::hideEvent(QHideEvent* event) {
    TModelForm::hideEvent(event);
    if (keptTop_) {
        *keptTop_ = geometry().y();
        *keptLeft_ = geometry().x();
    }
    model_->FormClosed();
}

void TOrderDlg::KeepOnScreen() {
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QPoint at = pos();
    if (at.y() + frameGeometry().height() > area.bottom()) at.setY(area.bottom() - frameGeometry().height());
    if (at.x() + frameGeometry().width() > area.right()) at.setX(area.right() - frameGeometry().width());
    at.setX(std::max(at.x(), area.left()));
    at.setY(std::max(at.y(), area.top()));
    move(at);
}
