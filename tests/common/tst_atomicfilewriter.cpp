#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "common/AtomicFileWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace TestSupport;

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

} // namespace

class TestAtomicFileWriter : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString at(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

private slots:
    void init()
    {
        for (const QString &name : entriesOf(m_dir.path()))
            QFile::remove(at(name));
    }

    // A write that fails part way leaves the original byte for byte, no temporary file behind,
    // and says why in the system's words.
    void failedWriteKeepsTheOriginal()
    {
        const QString path = at(QStringLiteral("big.txt"));
        const QByteArray original(40 * 1024, 'o');
        QVERIFY(writeFile(path, original));
        FileWriteResult result;
        {
            const FileSizeLimit limit(16 * 1024);
            result = AtomicFileWriter::write(path, QByteArray(64 * 1024, 'n'));
        }
        QVERIFY(!result.ok);
        QCOMPARE(result.os.code, EFBIG);
        QCOMPARE(result.os.kind, QFileDevice::WriteError);
        QCOMPARE(result.os.text, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(!result.isPermissionError());
        QCOMPARE(readFile(path), original);
        QCOMPARE(entriesOf(m_dir.path()), QStringList{QStringLiteral("big.txt")});
    }

    // The mode stays, and a link stays a link: the file it points at gets the new content.
    void keepsModeAndLinks()
    {
        const QString path = at(QStringLiteral("script.sh"));
        QVERIFY(writeFile(path, "old"));
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        const QString link = at(QStringLiteral("link.sh"));
        QVERIFY(QFile::link(path, link));

        const FileWriteResult result = AtomicFileWriter::write(link, "new");
        QVERIFY(result.ok);
        QVERIFY(result.replaced);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(path), QByteArray("new"));
        const QFileDevice::Permissions notUser(0x7077);
        QCOMPARE(QFile::permissions(path) & notUser, mode & notUser);
        QCOMPARE(entriesOf(m_dir.path()).size(), 2);
    }

    void createNewNeverOverwrites()
    {
        const QString path = at(QStringLiteral("there.txt"));
        QVERIFY(writeFile(path, "mine"));
        const FileWriteResult result = AtomicFileWriter::write(path, "theirs", AtomicFileWriter::Mode::createNew);
        QVERIFY(!result.ok);
        QCOMPARE(result.os.code, EEXIST);
        QCOMPARE(readFile(path), QByteArray("mine"));
        QVERIFY(AtomicFileWriter::write(at(QStringLiteral("fresh.txt")), "x", AtomicFileWriter::Mode::createNew).ok);
        QCOMPARE(entriesOf(m_dir.path()).size(), 2);
    }

    // A file or folder made read-only is not replaced behind the user's back.
    void readOnlyIsRespected()
    {
        if (geteuid() == 0)
            QSKIP("root may write anything");
        const QString file = at(QStringLiteral("locked.txt"));
        QVERIFY(writeFile(file, "locked"));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        FileWriteResult result = AtomicFileWriter::write(file, "x");
        QCOMPARE(result.os.code, EACCES);
        QVERIFY(result.isPermissionError());
        QCOMPARE(readFile(file), QByteArray("locked"));

        const QString folder = at(QStringLiteral("sealed"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + QStringLiteral("/a.txt"), "a"));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        result = AtomicFileWriter::write(folder + QStringLiteral("/a.txt"), "b");
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(result.os.code, EACCES);
        QCOMPARE(readFile(folder + QStringLiteral("/a.txt")), QByteArray("a"));
        QFile::remove(folder + QStringLiteral("/a.txt"));
        QDir().rmdir(folder);
    }
};

QTEST_GUILESS_MAIN(TestAtomicFileWriter)
#include "tst_atomicfilewriter.moc"
