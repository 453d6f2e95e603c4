#include "ui/QtMessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "core/Str.h"

namespace {

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int code;
};

std::vector<ButtonSpec> ButtonsOf(unsigned flags) {
    switch (flags & 0xF) {
        case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        default: return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & 0xF0) {
        case MB_ICONERROR: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONWARNING: return QMessageBox::Warning;
        case MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtMessageBoxPresenter::Show(const std::string& text, const std::string& caption, unsigned flags) {
    // The box belongs to the window the user is held in (a modal dialog, the
    // screen lock), so that the window manager stacks it in front of that
    // window and not behind it with the main window.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = parent_;
    QMessageBox box(IconOf(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, owner);
    if (owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The texts come from the server and from other users as well: never
    // read as markup, so a tag or a link shows as typed.
    box.setTextFormat(Qt::PlainText);
    const auto specs = ButtonsOf(flags);
    for (const auto& s : specs) box.addButton(s.button);
    size_t def = 0;
    if (flags & MB_DEFBUTTON2) def = 1;
    if (flags & MB_DEFBUTTON3) def = 2;
    if (def < specs.size()) box.setDefaultButton(specs[def].button);
    // Esc and the close button: Cancel where there is one, OK for a lone OK;
    // boxes without either (Yes/No, Abort/Retry/Ignore) cannot be escaped.
    for (const auto& s : specs)
        if (s.code == IDCANCEL || (specs.size() == 1 && s.code == IDOK)) box.setEscapeButton(s.button);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& s : specs)
        if (clicked && box.button(s.button) == clicked) return s.code;
    return specs.size() == 1 ? IDOK : IDCANCEL;
}
