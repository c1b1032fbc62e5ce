#pragma once

#include "send/ShortcutKeySettings.h"
#include "send/ShortcutPickerSet.h"

#include <QList>
#include <QString>
#include <optional>

// The editing state behind the Setup Shortcut Keys page: the ten pickers, which rows they show for
// the editor keys the user has, and what Save checks and stores.
class ShortcutSetupForm
{
public:
    using PickerField = ShortcutPicker ShortcutPickerSet::*;

    struct Row
    {
        PickerField picker = nullptr;
        QString picture; // "assets/tutorial/..."
        QString label;   // English, translated when shown
        QString name;    // English, a few words that tell the row's controls apart
    };

    struct SaveCheck
    {
        enum class Outcome { invalid, conflict, saved };
        Outcome outcome = Outcome::saved;
        // The picker to scroll to when the save stops.
        PickerField picker = nullptr;
        ShortcutKeySettings settings;
        bool changed = false;
    };

    ShortcutPickerSet pickers;
    // What the page started from; a save compares with it and never replaces it.
    ShortcutKeySettings initialSettings;

    // Fills the pickers from the current keys, or from the defaults when there are none.
    void start(const std::optional<ShortcutKeySettings> &current);

    bool editorFileValid() const;
    bool editorFolderValid() const;
    bool editorKeysMerged() const;

    // Every row of the page, top to bottom, for the present editor keys.
    QList<Row> rows() const;
    // The pickers Save checks, in the order it checks them.
    QList<PickerField> checkOrder() const;

    ShortcutPicker &picker(PickerField field) { return pickers.*field; }
    const ShortcutPicker &picker(PickerField field) const { return pickers.*field; }
    // The field of a picker of this form (a conflict names the picker it found).
    PickerField fieldOf(const ShortcutPicker *picker) const;
    QString conflictMessage(PickerField field) const;
    PickerField conflictPicker(PickerField field) const;

    // Marks the invalid listed pickers and stops at the first invalid one or the first conflict;
    // otherwise gives the record to store. Nothing is stored here.
    SaveCheck checkForSave();
    ShortcutKeySettings settingsFromPickers() const;

    // The defaults in every picker, no error marks left.
    void resetToDefault();
    // The confirmation's lines: English name, default text.
    static QList<QPair<QString, QString>> defaultLines();

    static const QList<PickerField> &allFields();
};
