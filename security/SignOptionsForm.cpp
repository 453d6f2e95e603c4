/*
 * Builds nine line edits, wraps each in a text control owned by the form, and gathers the
 * controls' pointers in a binding valid while the form lives.
 */
#include "security/SignOptionsForm.h"

#include <QLineEdit>
#include <QVBoxLayout>

TFormSignOptions::TFormSignOptions(QWidget* parent) : QWidget(parent) {
    setObjectName("FormSignOptions");
    setWindowTitle(QStringLiteral("FormSignOptions"));
    // The layout must exist before the first Edit call, which adds its field to it.
    new QVBoxLayout(this);
    EditSignTime = Edit("EditSignTime");
    EditSignUsernick = Edit("EditSignUsernick");
    EditSignUsername = Edit("EditSignUsername");
    EditSignUserfirm = Edit("EditSignUserfirm");
    EditSignHex1 = Edit("EditSignHex1");
    EditSignHex2 = Edit("EditSignHex2");
    EditSignHex3 = Edit("EditSignHex3");
    EditSignHex4 = Edit("EditSignHex4");
    EditSignRes = Edit("EditSignRes");
    // The order of the Edit calls fixes the binding: EditSignTime comes first as c[0], EditSignRes
    // last as c[8].
    ITextCtl* c[9];
    for (std::size_t i = 0; i < 9; ++i) c[i] = controls_[i].get();
    binding_ = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]};
}

QLineEdit* TFormSignOptions::Edit(const char* name) {
    // Each edit starts with its own name as its text.
    auto* edit = new QLineEdit(QString::fromLatin1(name), this);
    edit->setObjectName(name);
    layout()->addWidget(edit);
    controls_.push_back(std::make_unique<QtEditCtl>(edit));
    return edit;
}
