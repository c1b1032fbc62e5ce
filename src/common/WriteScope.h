#pragma once

#include "common/PathGuard.h"

#include <QString>
#include <QStringList>

// What the user allowed a write to reach, fixed when the permission was decided: a tab's allowed
// folders and files, the active workspace's projects, the one place the user agreed to, or
// anywhere but the data folder. Its places are resolved once, when it is made, so a link planted
// afterwards changes nothing of it. It travels with the write and is judged again where the write
// lands, on the path as it resolves at that moment.
class WriteScope
{
public:
    WriteScope() = default; // allows nothing
    static WriteScope anywhere();
    // Paths strictly beneath `folders`, and exactly `files`.
    static WriteScope within(const QStringList &folders, const QStringList &files = {});
    // The place `path` leads to now, and nothing else.
    static WriteScope exactly(const QString &path);

    struct Landing
    {
        PathGuard::Verdict verdict = PathGuard::Verdict::outside;
        QString target; // where it lands, resolved (no link in it); "" when that cannot be known
    };
    // Where a write of `path` lands now (links followed) and whether that lies in the scope.
    Landing judgeWrite(const QString &path) const;
    // The same for removing `path`: the name itself goes, so only its folder is followed.
    Landing judgeRemoval(const QString &path) const;

private:
    Landing judgeLanding(const QString &path, const QString &target) const;

    bool m_anywhere = false;
    QStringList m_folders;
    QStringList m_files;
};
