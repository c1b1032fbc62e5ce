#pragma once

#include "common/JsonFile.h"

#include <QString>
#include <QStringList>

// One named list of project folders, with the folders and files the drive watcher and the tree
// treat as monitored. The three path lists are ordered sets: insertion order, each text once,
// compared exactly.
class Workspace
{
public:
    QString datetimeID;
    bool userCurrentlyUsingThisOne = false;
    QString label = QStringLiteral("New Workspace");
    QStringList importedProjectFolderPaths;
    QStringList monitoredFolderPaths;
    QStringList monitoredFilePaths;

    // Throws std::runtime_error on a value of the wrong type; missing or null keys take defaults.
    static Workspace fromJson(const OrderedJson &json);
    OrderedJson toJson() const;

    // A local time stamp that no other id made in this run shares, even within one microsecond.
    static QString newDatetimeId();

    // Ordered-set insertion; returns false when the text was there already.
    static bool addUnique(QStringList &set, const QString &text);
};

#include <memory>

// Workspaces are shared by reference between the store, the projects panel and the editing screens.
using WorkspacePtr = std::shared_ptr<Workspace>;
