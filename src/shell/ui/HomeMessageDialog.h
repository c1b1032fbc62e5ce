#pragma once

#include <QString>

class QWidget;

// A modal message with one "OK" on the home page; returns at once. Title and message are shown as
// passed (plain text). Does nothing while the home page is not shown.
void showHomeMessageDialog(const QString &title, const QString &message);
// The same dialog on any parent (for screens outside the home page).
void showMessageDialog(QWidget *parent, const QString &title, const QString &message);
