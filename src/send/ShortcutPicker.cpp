#include "send/ShortcutPicker.h"

namespace {
bool looksLikeFunctionKey(const QString &key, qsizetype minLength)
{
    return key.startsWith(QLatin1Char('F')) && key.size() >= minLength && key.size() <= 3;
}
} // namespace

const QStringList &ShortcutPicker::functionKeys()
{
    static const QStringList s_keys = [] {
        QStringList keys;
        for (int i = 1; i <= 12; ++i)
            keys.append(QLatin1Char('F') + QString::number(i));
        return keys;
    }();
    return s_keys;
}

const QStringList &ShortcutPicker::symbolKeys()
{
    static const QStringList s_keys = [] {
        QStringList keys;
        for (char c = 'A'; c <= 'Z'; ++c)
            keys.append(QString(QLatin1Char(c)));
        for (char c = '0'; c <= '9'; ++c)
            keys.append(QString(QLatin1Char(c)));
        keys.append(functionKeys());
        for (const char *symbol : {"`", "-", "=", "[", "]", "\\", ";", "'", ",", ".", "/"})
            keys.append(QString::fromLatin1(symbol));
        return keys;
    }();
    return s_keys;
}

QString ShortcutPicker::shortcutText() const
{
    if (notApplicable)
        return QString();
    if (functionKey && !functionKey->isEmpty())
        return *functionKey;
    QStringList parts;
    if (ctrl)
        parts.append(QStringLiteral("Ctrl"));
    if (alt)
        parts.append(QStringLiteral("Alt"));
    if (shift)
        parts.append(QStringLiteral("Shift"));
    if (symbolKey && !symbolKey->isEmpty())
        parts.append(*symbolKey);
    return parts.join(QStringLiteral(" + "));
}

void ShortcutPicker::parseShortcutText(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        notApplicable = true;
        ctrl = alt = shift = false;
        symbolKey.reset();
        functionKey.reset();
        return;
    }
    notApplicable = false;
    const QStringList parts = text.split(QStringLiteral(" + "));
    auto has = [&parts](QLatin1String name) {
        for (const QString &part : parts) {
            if (part.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    ctrl = has(QLatin1String("ctrl"));
    alt = has(QLatin1String("alt"));
    shift = has(QLatin1String("shift"));

    for (const QString &part : parts) {
        bool isModifier = false;
        for (const char *name : {"ctrl", "alt", "shift", "left click"})
            isModifier = isModifier || part.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        if (isModifier)
            continue;
        if (!ctrl && !alt && !shift && looksLikeFunctionKey(part, 1)) {
            functionKey = part;
            symbolKey.reset();
        } else {
            symbolKey = part;
            functionKey.reset();
        }
        return;
    }
}

bool ShortcutPicker::isValidShortcut() const
{
    if (notApplicable)
        return true;
    if (functionKey && !functionKey->isEmpty())
        return true;
    if (symbolKey && !symbolKey->isEmpty())
        return ctrl || alt || shift || looksLikeFunctionKey(*symbolKey, 2);
    return false;
}

void ShortcutPicker::chooseFunctionKey(const std::optional<QString> &key)
{
    functionKey = key;
    if (key) {
        ctrl = alt = shift = false;
        symbolKey.reset();
    }
    afterEdit();
}

void ShortcutPicker::chooseSymbolKey(const std::optional<QString> &key)
{
    symbolKey = key;
    if (key)
        functionKey.reset();
    afterEdit();
}

void ShortcutPicker::setModifier(Modifier modifier, bool on)
{
    switch (modifier) {
    case Modifier::ctrl:
        ctrl = on;
        break;
    case Modifier::alt:
        alt = on;
        break;
    case Modifier::shift:
        shift = on;
        break;
    }
    afterEdit();
}

void ShortcutPicker::setNotApplicable(std::optional<bool> on)
{
    notApplicable = on.value_or(false);
    afterEdit();
}

void ShortcutPicker::toggleNotApplicable()
{
    notApplicable = !notApplicable;
    afterEdit();
}

void ShortcutPicker::afterEdit()
{
    if (isValidShortcut())
        showError = false;
}
