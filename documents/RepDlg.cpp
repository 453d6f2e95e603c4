/*
 * Builds the two-field report description dialog and runs it through a model, which reaches the
 * fields by way of the dialog's binding.
 */
#include "documents/RepDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLineEdit* NewEdit(const char* name, int maxLength, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

}  // namespace

// The binding holds the addresses of the two control wrappers, which in turn wrap the edits, so
// the members must stay declared in this order: edits, wrappers, binding.
TRepDlg::TRepDlg(QWidget* parent)
    : TDlg(parent, Frame::None),
      Code(NewEdit("Code", 3, this)),
      Desc(NewEdit("Desc", 240, this)),
      codeCtl_(Code),
      descCtl_(Desc),
      binding_{&codeCtl_, &descCtl_} {
    setObjectName("RepDlg");
    setWindowTitle("Reports");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Код:"), this));
    Code->setFixedWidth(60);
    layout->addWidget(Code);
    layout->addWidget(new QLabel(QStringLiteral("Описание:"), this));
    Desc->setMinimumWidth(420);
    layout->addWidget(Desc);
    layout->addLayout(ButtonRow({{"OKBtn", "OK", mrOk}, {"CancelBtn", "Cancel", mrCancel}}));
}

TReportForms::TReportForms() : form_(std::make_unique<TRepDlg>()) {}

TReportForms::~TReportForms() = default;

void TReportForms::ShowRepDlg(std::uint32_t editedId) {
    // The model refers to the form and is reused by later calls; being declared after form_, it is
    // destroyed first.
    if (!model_) model_ = std::make_unique<TRepDlgModel>(*form_);
    model_->ShowModal(editedId);
}
