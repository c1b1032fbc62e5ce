#pragma once

#include "TestSupport.h"
#include "backup/BackupCreator.h"
#include "backup/BackupStore.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

// Backup folders seeded by hand, for the record and history tests.
namespace BackupTestSupport {

inline QString root()
{
    return BackupStore::backupsRootFolder();
}

// A backup folder with its zip and a record written from `record` (file_path pointing at the zip).
inline BackupZipPtr seedBackup(const QString &folderName, BackupZip record)
{
    const QString folder = root() + QLatin1Char('/') + folderName;
    QDir().mkpath(folder);
    if (record.file_name.isEmpty())
        record.file_name = folderName + QStringLiteral(".zip");
    if (record.user_label.isEmpty())
        record.user_label = record.file_name;
    record.file_path = folder + QLatin1Char('/') + record.file_name;
    TestSupport::writeFile(record.file_path, "zip");
    JsonFile::write(folder + QStringLiteral("/backup.json"), record.toJson());
    return std::make_shared<BackupZip>(record);
}

inline void loadAndWait(BackupStore &store)
{
    store.loadBackups();
    QTRY_VERIFY(!store.isLoadingBackups());
}

// The store and the creator as the program builds them; a new pair is a new run of the program.
struct Backups
{
    BackupStore store;
    BackupCreator creator{store};

    // Backs up and waits; returns the failure text ("" on success).
    QString backUp(const BackupPathOption &option, const QString &prompt = QStringLiteral("p"))
    {
        bool finished = false;
        QString failure;
        creator.createBackup(option, prompt, [&](const QString &f) {
            finished = true;
            failure = f;
        });
        // Waits without QTRY's steps of 50 ms: some tests make a thousand backups.
        [&] { QVERIFY(QTest::qWaitFor([&] { return finished; }, 120000)); }();
        return failure;
    }
};

inline QStringList labels(const QList<BackupZipPtr> &records)
{
    QStringList out;
    for (const BackupZipPtr &r : records)
        out.append(r->user_label);
    return out;
}

} // namespace BackupTestSupport
