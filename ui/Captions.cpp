/*
 * Recognises the captions of standard buttons in either language and rewrites them in the language
 * set. A caption is matched to its button by StdButtonOf, then StdCaption turns the button back
 * into text; captions that match nothing stay as they are. An event filter owned by the window
 * repeats this over its push buttons on later events.
 */
#include "ui/Captions.h"

#include <array>

#include <QEvent>
#include <QPushButton>
#include <QWidget>

#include "core/Str.h"
#include "ui/QtText.h"

namespace {

struct StdTexts {
    StdButton button;
    int table;  // the message table's row of the word, 0: none
    // StdButtonOf compares captions with these two words, not with the table row, so they must
    // agree with the row's text for a caption to be recognised again after a switch.
    const char* rus;
    const char* eng;
};

// Where the message table has the word, its row gives it; the others are
// the words the desktop's own boxes use (Qt's Russian "OK" is Latin too).
constexpr std::array<StdTexts, 9> kTexts{{
    {StdButton::Ok, 0, "OK", "OK"},
    {StdButton::Cancel, 731, "Отмена", "Cancel"},
    {StdButton::Help, 80, "Помощь", "Help"},
    {StdButton::Settings, 0, "Настройки", "Settings"},
    {StdButton::Print, 0, "Печать", "Print"},
    {StdButton::Exit, 85, "Выход", "Exit"},
    {StdButton::Close, 141, "Закрыть", "Close"},
    {StdButton::Yes, 0, "Да", "Yes"},
    {StdButton::No, 0, "Нет", "No"},
}};

// Drops outer spaces and each "&", so " &Cancel " compares as "Cancel".
QString Bare(const QString& caption) {
    QString bare = caption.trimmed();
    bare.remove('&');
    return bare;
}

class CaptionKeeper final : public QObject {
public:
    // The window as parent deletes the keeper with it, and eventFilter recognises its window by
    // parent().
    explicit CaptionKeeper(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::LanguageChange) && watched == parent())
            FollowLanguage(*static_cast<QWidget*>(watched));
        // False lets the window still handle the event itself.
        return false;
    }
};

}  // namespace

QString StdCaption(StdButton button) {
    for (const StdTexts& t : kTexts)
        if (t.button == button) return t.table != 0 ? Q(Str(t.table)) : QString::fromUtf8(Lang(t.rus, t.eng));
    return {};
}

std::optional<StdButton> StdButtonOf(const QString& caption) {
    const QString bare = Bare(caption);
    if (bare.isEmpty()) return std::nullopt;
    for (const StdTexts& t : kTexts)
        if (bare.compare(QString::fromUtf8(t.eng), Qt::CaseInsensitive) == 0 ||
            bare.compare(QString::fromUtf8(t.rus), Qt::CaseInsensitive) == 0)
            return t.button;
    // The lock form's "Ок" is written in Cyrillic letters.
    if (bare.compare(QString::fromUtf8("ОК"), Qt::CaseInsensitive) == 0) return StdButton::Ok;
    return std::nullopt;
}

QString FollowLanguage(const QString& caption) {
    const auto button = StdButtonOf(caption);
    return button ? StdCaption(*button) : caption;
}

void FollowLanguage(QWidget& window) {
    auto follow = [](QPushButton& b) {
        const QString text = FollowLanguage(b.text());
        if (text != b.text()) b.setText(text);
    };
    // findChildren returns descendants only, so a window that is itself a button is handled here.
    if (auto* self = qobject_cast<QPushButton*>(&window)) follow(*self);
    for (QPushButton* b : window.findChildren<QPushButton*>()) follow(*b);
}

void KeepCaptionsInLanguage(QWidget& window) {
    // A repeated call finds the first keeper and adds no second filter.
    for (QObject* child : window.children())
        if (dynamic_cast<CaptionKeeper*>(child)) return;
    new CaptionKeeper(window);
    FollowLanguage(window);
}
