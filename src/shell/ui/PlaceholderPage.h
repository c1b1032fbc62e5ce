#pragma once

#include <QWidget>

// A page for a screen that is not part of this build yet; says so.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString &title, const QString &message, QWidget *parent = nullptr);
};
