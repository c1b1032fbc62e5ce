#pragma once

#include "send/ShortcutSetupForm.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class ChannelEndpoint;
class Pages;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;
class ShortcutRowCard;

// The page on which the user sets the ten shortcut keys: one card per key that matters for the
// editor copy keys the user has, checked as they are edited; Save stores them, hands the new keys
// to the X11 runner at once, and on the new-user path goes on to the shortcut guide.
class ShortcutSetupPage : public QWidget
{
    Q_OBJECT
public:
    using PickerField = ShortcutSetupForm::PickerField;
    static constexpr int kScrollMs = 300;
    static constexpr int kScrollDelayMs = 100;

    // `pages` opens the guide that follows on the new-user path; a save hands the new keys to the
    // runner through `runnerChannel`, the app's end of its channel.
    ShortcutSetupPage(Pages &pages, ChannelEndpoint &runnerChannel, bool openedFromSettings, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool openedFromSettings() const { return m_openedFromSettings; }
    ShortcutSetupForm &form() { return m_form; }

    void saveShortcutSetup();
    void resetShortcutsToDefault(bool confirm, bool rebuild = true);
    // Brings the picker's row into view; nothing when the row is not on the page.
    void scrollToPicker(PickerField field);
    // Shows the pickers' present state: which rows, their marks, lines and editors.
    void rebuild();

    // The card of a picker, whether shown or not (tests find the widgets in it).
    QWidget *rowCard(PickerField field) const;
    // The shown rows' pickers, top to bottom.
    QList<PickerField> shownRows() const;
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    void initShortcutSetup();
    void openNextPage();
    ShortcutRowCard *card(PickerField field) const;
    int scrollTargetFor(QWidget *row) const;

    Pages &m_pages;
    ChannelEndpoint &m_runnerChannel;
    bool m_openedFromSettings;
    bool m_loading = true;
    ShortcutSetupForm m_form;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<ShortcutRowCard *> m_cards; // in the order of ShortcutSetupForm::allFields()
    QList<PickerField> m_shown;
    QPointer<QPropertyAnimation> m_scrollAnimation;
};
