#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

// A painted list or tab row whose entries are no widgets of their own: a screen reader still
// finds each entry in the tree with its name, place and state. Only the entries it asks about
// get an object of their own.
struct AccessibleItems
{
    QAccessible::Role role = QAccessible::List;
    QAccessible::Role itemRole = QAccessible::ListItem;
    std::function<int()> count;
    std::function<QString(int)> name;
    std::function<QRect(int)> rect; // in the widget's own coordinates
    std::function<QAccessible::State(int)> state;
    std::function<int()> current; // the entry that has the keys while the widget has them, -1 when none
};

void setAccessibleItems(QWidget *widget, AccessibleItems items);
// Tells a screen reader that the keys moved to the widget's entry `index`.
void tellItemFocus(QWidget *widget, int index);
