#pragma once

#include <QStringList>
#include <optional>

// A subcommand's arguments: "--name value" options and "--name" switches are taken out as they are
// asked for; what remains are the positional arguments.
class Args
{
public:
    explicit Args(QStringList args) : m_args(std::move(args)) {}

    std::optional<QString> option(const QString &name);
    bool flag(const QString &name);
    // Every value of a repeated option.
    QStringList options(const QString &name);

    // The rest, once every option has been taken; an unknown "--" argument or a missing option
    // value makes `error` non-empty.
    QStringList positional();
    QString error() const { return m_error; }

private:
    QStringList m_args;
    QString m_error;
};
