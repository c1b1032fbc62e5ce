#include "Args.h"

std::optional<QString> Args::option(const QString &name)
{
    const qsizetype at = m_args.indexOf(name);
    if (at < 0)
        return std::nullopt;
    if (at + 1 >= m_args.size()) {
        m_error = QStringLiteral("missing value after ") + name;
        m_args.removeAt(at);
        return std::nullopt;
    }
    const QString value = m_args.at(at + 1);
    m_args.remove(at, 2);
    return value;
}

bool Args::flag(const QString &name)
{
    return m_args.removeAll(name) > 0;
}

QStringList Args::options(const QString &name)
{
    QStringList values;
    while (std::optional<QString> value = option(name))
        values.append(*value);
    return values;
}

QStringList Args::positional()
{
    for (const QString &arg : std::as_const(m_args)) {
        if (arg.startsWith(QLatin1String("--")) && m_error.isEmpty())
            m_error = QStringLiteral("unknown option ") + arg;
    }
    return m_args;
}
