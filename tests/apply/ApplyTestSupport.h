#pragma once

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFuture>
#include <QMap>
#include <QString>

// Lets queued work run until the future has finished. The bound only keeps a hung test from
// hanging CI: on a busy machine a 500-file action can take far longer than it does alone.
template <typename T> bool settle(const QFuture<T> &future)
{
    QDeadlineTimer deadline(180000);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return future.isFinished();
}

// The error a finished future carries, "" when it succeeded.
template <typename T> QString failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Every file under a folder with its bytes, links as where they point: what a write must not change.
inline QMap<QString, QByteArray> snapshotOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        files.insert(path, info.isSymLink() ? info.symLinkTarget().toUtf8()
                           : info.isFile()  ? TestSupport::readFile(path)
                                            : QByteArray("/"));
    }
    return files;
}
