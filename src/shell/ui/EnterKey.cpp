#include "shell/ui/EnterKey.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace {

class EnterClicks : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // A check box or a radio button keeps Enter for its dialog, as everywhere on the desktop.
        if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible() ||
            qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            return false;
        button->click();
        return true;
    }
};

} // namespace

namespace EnterKey {

void install(QObject *application)
{
    application->installEventFilter(new EnterClicks(application));
}

} // namespace EnterKey
