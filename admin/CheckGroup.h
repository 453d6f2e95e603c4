#pragma once
// Check boxes of a form's grid gathered into a titled group box that takes
// the cells they stood in.
#include <initializer_list>
#include <vector>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QString>

#include "ui/ValueForm.h"

//! Puts the check boxes `checks`, which stand in one row of the form's
//! grid, side by side into the group box `box` titled `title`.
inline void IntoGroupBox(TValueForm& form, std::initializer_list<const char*> checks, const char* box,
                         const QString& title) {
    auto* grid = qobject_cast<QGridLayout*>(form.layout());
    if (!grid) return;
    std::vector<QWidget*> moved;
    for (const char* name : checks) {
        auto* widget = form.findChild<QCheckBox*>(name);
        if (widget && grid->indexOf(widget) >= 0) moved.push_back(widget);
    }
    if (moved.empty()) return;
    // Tab goes through the boxes where they stood before they were moved.
    QWidget* before = moved.front()->previousInFocusChain();
    QWidget* after = moved.back()->nextInFocusChain();
    auto* group = new QGroupBox(title);
    group->setObjectName(box);
    auto* row = new QHBoxLayout(group);
    int top = -1, first = -1, last = -1;
    for (QWidget* widget : moved) {
        int r = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(widget), &r, &column, &rows, &columns);
        top = r;
        if (first < 0 || column < first) first = column;
        if (column + columns > last) last = column + columns;
        grid->removeWidget(widget);
        row->addWidget(widget);
    }
    grid->addWidget(group, top, first, 1, last - first);
    QWidget* at = before;
    for (QWidget* widget : moved) {
        QWidget::setTabOrder(at, widget);
        at = widget;
    }
    QWidget::setTabOrder(at, after);
}
