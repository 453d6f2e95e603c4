#pragma once
// What the document dialogs share: their left side (a group box with the
// calendar, the list of names and the description of the chosen one), the
// calendar in the language of the user's setting whatever the system's
// locale, and dates between the widget and the models.
#include <QDate>
#include <chrono>

class QCalendarWidget;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QVBoxLayout;
class QWidget;

struct DocumentPane {
    QGroupBox* box = nullptr;
    QCalendarWidget* calendar = nullptr;
    QListWidget* list = nullptr;  //!< names in bold monospace
    QLineEdit* description = nullptr;  //!< read-only
    QVBoxLayout* layout = nullptr;
};

//! The pane in `parent`, its widgets named as the dialogs name them.
DocumentPane MakeDocumentPane(QWidget& parent);

//! Gives the widget the locale of the language setting (Russian or English).
void UseLanguageLocale(QWidget& widget);

std::chrono::year_month_day Ymd(const QDate& d);
QDate DateOf(std::chrono::year_month_day d);
