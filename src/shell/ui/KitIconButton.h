#pragma once

#include <QToolButton>

// The UI kit's icon button. A class of its own so that a screen reader's questions about it come
// to the kit first: a checkable one is toggled by a click, which is what the program acts on.
class KitIconButton : public QToolButton
{
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};
