/*
 * Builds the left side shared by the document dialogs and converts dates both ways between Qt's
 * calendar and std::chrono.
 */
#include "documents/DocumentPane.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>
#include <QWidget>

#include "core/Str.h"

void UseLanguageLocale(QWidget& widget) {
    // Any value of LangRus other than 1 gives British English.
    widget.setLocale(LangRus == 1 ? QLocale(QLocale::Russian, QLocale::Russia)
                                  : QLocale(QLocale::English, QLocale::UnitedKingdom));
}

std::chrono::year_month_day Ymd(const QDate& d) {
    // A null QDate yields 0 for all three parts, so the result fails ok() instead of throwing.
    return std::chrono::year_month_day{std::chrono::year(d.year()), std::chrono::month(static_cast<unsigned>(d.month())),
                                       std::chrono::day(static_cast<unsigned>(d.day()))};
}

QDate DateOf(std::chrono::year_month_day d) {
    // chrono's month and day convert only to unsigned, hence the double cast; an impossible date
    // such as 30 February gives an invalid QDate.
    return QDate(static_cast<int>(d.year()), static_cast<int>(static_cast<unsigned>(d.month())),
                 static_cast<int>(static_cast<unsigned>(d.day())));
}

DocumentPane MakeDocumentPane(QWidget& parent) {
    DocumentPane p;
    // Qt's parent owns the box and the box owns the rest, so the returned pointers dangle once the
    // parent is destroyed.
    p.box = new QGroupBox(&parent);
    p.layout = new QVBoxLayout(p.box);
    p.calendar = new QCalendarWidget(p.box);
    p.calendar->setObjectName("FileMonthCalendar");
    UseLanguageLocale(*p.calendar);
    p.list = new QListWidget(p.box);
    p.list->setObjectName("ListBoxFilesNames");
    QFont mono(QStringLiteral("Liberation Mono"));
    // Where Liberation Mono is not installed, the hint steers Qt to another fixed-width font.
    mono.setStyleHint(QFont::Monospace);
    mono.setBold(true);
    p.list->setFont(mono);
    p.description = new QLineEdit(p.box);
    p.description->setObjectName("EditRepName");
    p.description->setReadOnly(true);
    p.layout->addWidget(p.calendar);
    // Stretch 1 gives the list the spare height.
    p.layout->addWidget(p.list, 1);
    p.layout->addWidget(p.description);
    return p;
}
