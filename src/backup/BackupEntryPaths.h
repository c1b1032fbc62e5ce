#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <iterator>

// A backup's zip entry keys, each with the path its file was read from, in the zip's entry order:
// the record file lists them in that order. Looked up by key for a restore.
class BackupEntryPaths
{
public:
    struct Entry
    {
        QString key;
        QString path;
        bool operator==(const Entry &) const = default;
    };

    // Walks the entries in order; `*it` is the path, as a map's iterator gives its value.
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = const QString *;
        using reference = const QString &;

        const_iterator() = default;
        explicit const_iterator(QList<Entry>::const_iterator it) : m_it(it) {}
        const QString &key() const { return m_it->key; }
        const QString &value() const { return m_it->path; }
        const QString &operator*() const { return m_it->path; }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_it;
            return was;
        }
        bool operator==(const const_iterator &) const = default;

    private:
        QList<Entry>::const_iterator m_it;
    };

    // A key already there keeps its place and takes the new path.
    void insert(const QString &key, const QString &path);
    void insert(const BackupEntryPaths &other);
    bool contains(const QString &key) const { return m_index.contains(key); }
    QString value(const QString &key, const QString &otherwise = {}) const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void reserve(qsizetype size);
    QStringList keys() const;
    QStringList values() const;
    // The path of the first entry.
    QString &first() { return m_entries.first().path; }
    const QList<Entry> &entries() const { return m_entries; }

    const_iterator begin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator end() const { return const_iterator(m_entries.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    bool operator==(const BackupEntryPaths &other) const { return m_entries == other.m_entries; }

private:
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index; // key -> its place in m_entries
};
