#include "admin/CurrDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/Str.h"
#include "ui/NumberEdit.h"
#include "ui/QtText.h"

namespace {

QLineEdit* NamedEdit(const char* name, int maxLength) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

QLabel* NamedLabel(const char* name, QLineEdit* buddy) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TCurrForm::TCurrForm(QWidget* parent) : TDlg(parent, Frame::None) {
    setObjectName("CurrDlg");
    Name = NamedEdit("Name", 10);
    FullNameRus = NamedEdit("FullNameRus", 60);
    FullNameEng = NamedEdit("FullNameEng", 60);
    auto* rate = new TNumberEdit;
    rate->setObjectName("UstKurs");
    rate->setMaxLength(24);
    // A comma typed in the rate is its decimal point; letters are not typed.
    rate->filter = [](char& key) {
        if (key == ',') key = '.';
        return key == '\b' || key == '.' || key == ' ' || (key >= '0' && key <= '9');
    };
    UstKurs = rate;
    L_Name = NamedLabel("L_Name", Name);
    L_FullNameRus = NamedLabel("L_FullNameRus", FullNameRus);
    L_FullNameEng = NamedLabel("L_FullNameEng", FullNameEng);
    L_UstKurs = NamedLabel("L_UstKurs", UstKurs);
    L_UstKurs->setText("Устанавленный курс:");
    auto* grid = new QGridLayout(this);
    const std::pair<QLabel*, QLineEdit*> rows[] = {
        {L_Name, Name}, {L_FullNameRus, FullNameRus}, {L_FullNameEng, FullNameEng}, {L_UstKurs, UstKurs}};
    int row = 0;
    for (const auto& [label, edit] : rows) {
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
    }
    grid->setColumnMinimumWidth(1, 300);
    grid->addLayout(ButtonRow({{"Button1", "OK", mrOk}, {"Button2", "Cancel", mrCancel}}), row, 0, 1, 2);
}

TCurrDlg::TCurrDlg() : model_(*this) {}

TCurrDlg::~TCurrDlg() = default;

TCurrForm& TCurrDlg::Form() {
    if (!form_) form_ = std::make_unique<TCurrForm>();
    return *form_;
}

void TCurrDlg::Setup(const TCurrTexts& texts, bool newCurrency, bool staff) {
    TCurrForm& f = Form();
    f.setWindowTitle(Q(Str(482)));
    f.L_Name->setText(Q(Str(204)));
    f.L_FullNameRus->setText(Q(Str(483)));
    f.L_FullNameEng->setText(Q(Str(484)));
    f.Name->setText(Q(texts.name));
    f.FullNameRus->setText(Q(texts.fullNameRus));
    f.FullNameEng->setText(Q(texts.fullNameEng));
    f.UstKurs->setText(Q(texts.rate));
    f.Name->setEnabled(newCurrency);
    f.FullNameRus->setEnabled(staff);
    f.FullNameEng->setEnabled(staff);
    (newCurrency ? f.Name : staff ? f.FullNameRus : f.UstKurs)->setFocus();
}

int TCurrDlg::Exec() { return Form().exec(); }

TCurrTexts TCurrDlg::Texts() const {
    if (!form_) return {};
    return {form_->Name->text().toStdString(), form_->FullNameRus->text().toStdString(),
            form_->FullNameEng->text().toStdString(), form_->UstKurs->text().toStdString()};
}

void TCurrDlg::Focus(const std::string& name) {
    TCurrForm& f = Form();
    if (name == "UstKurs") f.UstKurs->setFocus();
}
