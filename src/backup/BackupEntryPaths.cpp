#include "backup/BackupEntryPaths.h"

void BackupEntryPaths::insert(const QString &key, const QString &path)
{
    const auto found = m_index.constFind(key);
    if (found != m_index.cend()) {
        m_entries[*found].path = path;
        return;
    }
    m_index.insert(key, m_entries.size());
    m_entries.append({key, path});
}

void BackupEntryPaths::insert(const BackupEntryPaths &other)
{
    for (const Entry &entry : other.m_entries)
        insert(entry.key, entry.path);
}

QString BackupEntryPaths::value(const QString &key, const QString &otherwise) const
{
    const auto found = m_index.constFind(key);
    return found == m_index.cend() ? otherwise : m_entries.at(*found).path;
}

void BackupEntryPaths::reserve(qsizetype size)
{
    m_entries.reserve(size);
    m_index.reserve(size);
}

QStringList BackupEntryPaths::keys() const
{
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        keys.append(entry.key);
    return keys;
}

QStringList BackupEntryPaths::values() const
{
    QStringList paths;
    paths.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        paths.append(entry.path);
    return paths;
}
