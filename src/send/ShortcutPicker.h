#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The editing state of one shortcut key, and the rules of its text form ("Alt + Shift + C", "F5").
struct ShortcutPicker
{
    enum class Modifier { ctrl, alt, shift };

    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    std::optional<QString> symbolKey;
    std::optional<QString> functionKey;
    bool showError = false;
    bool notApplicable = false;

    // "F1" to "F12".
    static const QStringList &functionKeys();
    // "A"-"Z", "0"-"9", "F1"-"F12", then ` - = [ ] \ ; ' , . /
    static const QStringList &symbolKeys();

    QString shortcutText() const;
    void parseShortcutText(const QString &text);
    // At least one modifier and a symbol key, or one function key, or not applicable.
    bool isValidShortcut() const;

    // Each edit clears `showError` once the picker is valid.
    void chooseFunctionKey(const std::optional<QString> &key);
    void chooseSymbolKey(const std::optional<QString> &key);
    void setModifier(Modifier modifier, bool on);
    // A checkbox that reports no value counts as off.
    void setNotApplicable(std::optional<bool> on);
    void toggleNotApplicable();

private:
    void afterEdit();
};
