#pragma once

#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

// The UI kit's buttons. Classes of their own so that a screen reader's questions about them come to
// the kit first (Qt answers for its own classes before any installed factory): a checkable one is
// toggled by a click, which is what the program acts on.
class KitToolButton : public QToolButton
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};

// A push button that is a switch.
class KitSwitchButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

class KitRadioButton : public QRadioButton
{
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;
};
