#pragma once

#include "send/ShortcutKeySettings.h"

#include <QList>
#include <QString>

// One step card of the shortcut guide: title and text translated, "%s" filled with the card's key.
struct TutorialStepCard
{
    QString title;
    QString picture; // "assets/tutorial/..."
    QString text;
};

// The file and folder cards for the editor copy keys the user has; a card whose key is empty is
// left out.
QList<TutorialStepCard> shortcutStepCards(const ShortcutKeySettings &keys);
// Every card of the guide, top to bottom: the file and folder cards, the current-file cards whose
// keys are set, and always the card on the file tree's menu.
QList<TutorialStepCard> tutorialGuideCards(const ShortcutKeySettings &keys);
