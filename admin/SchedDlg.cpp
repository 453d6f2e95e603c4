#include "admin/SchedDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/QtControls.h"

namespace {

QLineEdit* DatePart(const char* name, int width) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    // The date is shown, never changed.
    edit->setEnabled(false);
    return edit;
}

}  // namespace

TSchedForm::TSchedForm(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("SchedDlg");
    setWindowTitle("Dialog");
    Day = DatePart("Day", 32);
    Month = DatePart("Month", 32);
    Year = DatePart("Year", 48);
    Holiday = new RadioGroup;
    Holiday->setObjectName("Holiday");
    Holiday->SetItems({"Рабочий", "Выходной"});
    auto* date = new QHBoxLayout;
    date->addWidget(Day);
    date->addWidget(Month);
    date->addWidget(Year);
    date->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(date);
    column->addWidget(Holiday);
    column->addLayout(ButtonRow({{"OKBtn", "OK", mrOk}, {"CancelBtn", "Cancel", mrCancel}}));
}

TSchedDlg::TSchedDlg() : model_(*this) {}

TSchedDlg::~TSchedDlg() = default;

TSchedForm& TSchedDlg::Form() {
    if (!form_) form_ = std::make_unique<TSchedForm>();
    return *form_;
}

void TSchedDlg::Setup(const TSchedLook& look) {
    TSchedForm& f = Form();
    f.Day->setText(QString::fromStdString(look.day));
    f.Month->setText(QString::fromStdString(look.month));
    f.Year->setText(QString::fromStdString(look.year));
    f.Holiday->SetItemIndex(look.holiday);
    f.Holiday->setEnabled(look.switchable);
}

int TSchedDlg::Exec() { return Form().exec(); }

int TSchedDlg::Holiday() const { return form_ ? form_->Holiday->ItemIndex() : 0; }
