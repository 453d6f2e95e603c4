/*
 * Runs one modal key form at a time and reaches it through a guarded pointer that turns null when
 * the form is destroyed.
 */
#include "security/KeyForms.h"

#include <memory>

#include <QApplication>

#include "security/GenerateKeys.h"

TKeyForms::~TKeyForms() { Close(); }

void TKeyForms::Open(const std::string& nick) {
    // A second request only raises the open form; its nick is ignored.
    if (IsOpen()) return form_->raise();
    auto form = std::make_unique<TGenerateKeys>(keys_, host_, QApplication::activeWindow());
    form_ = form.get();
    form->ShowModal(nick);
}

void TKeyForms::Close() {
    if (IsOpen()) form_->reject();
}

bool TKeyForms::AddLine(const std::string& line) {
    if (!IsOpen()) return false;
    form_->AddProtocol(line);
    return true;
}
