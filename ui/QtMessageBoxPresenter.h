#pragma once
// Message boxes on the screen: a QMessageBox built from the Windows flags.
#include "core/Common.h"

class QWidget;

class QtMessageBoxPresenter : public IMessageBoxPresenter {
public:
    explicit QtMessageBoxPresenter(QWidget* parent = nullptr) : parent_(parent) {}
    //! Runs the box as a nested modal loop; Esc or closing answers Cancel
    //! where the box has one, OK for a lone OK.
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;

private:
    QWidget* parent_;
};
