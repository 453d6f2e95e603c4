#pragma once
// Check boxes of a form's grid gathered into a titled group box that takes
// the cells they stood in.
#include <initializer_list>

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
    auto* group = new QGroupBox(title);
    group->setObjectName(box);
    auto* row = new QHBoxLayout(group);
    int top = -1, first = -1, last = -1;
    for (const char* name : checks) {
        auto* widget = form.findChild<QCheckBox*>(name);
        const int index = widget ? grid->indexOf(widget) : -1;
        if (index < 0) continue;
        int r = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &r, &column, &rows, &columns);
        top = r;
        if (first < 0 || column < first) first = column;
        if (column + columns > last) last = column + columns;
        grid->removeWidget(widget);
        row->addWidget(widget);
    }
    if (top < 0) {
        delete group;
        return;
    }
    grid->addWidget(group, top, first, 1, last - first);
}
