#pragma once
// TFormSignOptions: the nine parts of one electronic signature in edits, a
// form that is never shown. A signed transit order's signature fields are
// bound to these edits, and signing writes the new signature's parts here.
#include <QWidget>

#include "market/SecurityDialogs.h"
#include "ui/QtControls.h"

class QLineEdit;

class TFormSignOptions final : public QWidget {
    Q_OBJECT
public:
    explicit TFormSignOptions(QWidget* parent = nullptr);

    //! The edits as the transit order binds its fields.
    const TSignFormBinding& Binding() const { return binding_; }

    QLineEdit* EditSignTime = nullptr;
    QLineEdit* EditSignUsernick = nullptr;
    QLineEdit* EditSignUsername = nullptr;
    QLineEdit* EditSignUserfirm = nullptr;
    QLineEdit* EditSignHex1 = nullptr;
    QLineEdit* EditSignHex2 = nullptr;
    QLineEdit* EditSignHex3 = nullptr;
    QLineEdit* EditSignHex4 = nullptr;
    QLineEdit* EditSignRes = nullptr;

private:
    QLineEdit* Edit(const char* name);

    std::vector<std::unique_ptr<QtEditCtl>> controls_;
    TSignFormBinding binding_;
};
