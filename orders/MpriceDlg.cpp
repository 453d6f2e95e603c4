/*
 * Lays out the form for a valuation group's parameters and hands its controls to a model. The
 * constructor builds the widgets first, then wraps them by object name into a binding, and only
 * then makes the model and connects the sector box to it. The model fills the two list boxes
 * through ShowList and reads the chosen rows back through Selected; both find the box by name. A
 * new sector goes to the model at once, while the group box sends nothing and is read on request.
 */
#include "orders/MpriceDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "ui/NumberEdit.h"

TMpriceDlg::TMpriceDlg(QWidget* parent) : TModelForm(parent) {
    setObjectName("MpriceDlg");
    setWindowTitle("Параметры группы");
    editWidth = 90;
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Each call fills one grid row and names the labels after the edit: Ndays gets L_Ndays in
    // front and L2_Ndays behind. Nine calls leave row at 9, where the sector box goes.
    auto line = [&](const char* name, const char* label, const char* after = nullptr) {
        grid->addWidget(Label(("L_" + std::string(name)).c_str(), label, this), row, 0);
        TNumberEdit* edit = Edit(name, this);
        edit->setMinimumWidth(editWidth);
        grid->addWidget(edit, row, 1);
        if (after) grid->addWidget(Label(("L2_" + std::string(name)).c_str(), after, this), row, 2);
        ++row;
    };
    line("NGroup", "Номер группы");
    line("Ndays", "До", "дней до погашения");
    line("Rdays", "Резерв дней");
    line("Nyield", "Доходность");
    line("KoefA", "a");
    line("KoefB", "b");
    line("Ndiskont1", "Дисконт до 30 дней, %");
    line("Ndiskont2", "Дисконт от 30 до 60 дней, %");
    line("Ndiskont3", "Дисконт от 60 до 90 дней, %");
    grid->addWidget(Radio("Nway", "Использовать:",
                          {"Доходность", "Коэффициенты", "Средневзв. курс", "Ручную оценку"}, this),
                    0, 3, 6, 1, Qt::AlignTop);
    sectors_ = new QComboBox(this);
    sectors_->setObjectName("SListBox");
    groups_ = new QComboBox(this);
    groups_->setObjectName("GListBox");
    for (QComboBox* box : {sectors_, groups_}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(16);
    }
    grid->addWidget(Label("L_SListBox", "Сектор:", this), row, 0);
    grid->addWidget(sectors_, row++, 1, 1, 3);
    grid->addWidget(Label("L_GListBox", "Группа:", this), row, 0);
    grid->addWidget(groups_, row++, 1, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->addLayout(ButtonRow({{"Buttono1", "OK", mrOk}, {"Buttono2", "Cancel", mrCancel}}), row, 0, 1, 4);

    TMpriceDlgBinding b;
    b.NGroup = EditCtl("NGroup");
    b.Ndays = EditCtl("Ndays");
    b.Nyield = EditCtl("Nyield");
    b.Ndiskont1 = EditCtl("Ndiskont1");
    b.Rdays = EditCtl("Rdays");
    b.Nway = RadioCtl("Nway");
    // The ids have no widget, so the binding points at the form's own fields. They are declared
    // before model_ and so outlive it.
    b.SectorId = &sectorId_;
    b.GroupId = &groupId_;
    b.KoefA = EditCtl("KoefA");
    b.KoefB = EditCtl("KoefB");
    b.Ndiskont2 = EditCtl("Ndiskont2");
    b.Ndiskont3 = EditCtl("Ndiskont3");
    model_ = std::make_unique<TMpriceDlgModel>(*this, b);
    connect(sectors_, &QComboBox::currentIndexChanged, this,
            [this](int index) { Handle([&] { model_->SectorChosen(index); }); });
}

TMpriceDlg::~TMpriceDlg() = default;

// Any name but SListBox means the group box; the result is never null once the form is built.
QComboBox* TMpriceDlg::Box(const std::string& name) const { return name == "SListBox" ? sectors_ : groups_; }

void TMpriceDlg::ShowList(const std::string& name, const std::vector<std::string>& rows, int selected) {
    QComboBox* box = Box(name);
    // Filled by the model: no choice of the user's to tell it.
    const QSignalBlocker quiet(box);
    // The first item added to an empty box becomes current by itself, so the wanted row is set
    // last; -1 leaves nothing chosen.
    box->clear();
    for (const std::string& text : rows) box->addItem(QString::fromStdString(text));
    box->setCurrentIndex(selected);
}

int TMpriceDlg::Selected(const std::string& name) const { return Box(name)->currentIndex(); }
