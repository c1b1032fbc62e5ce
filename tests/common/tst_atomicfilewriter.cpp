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

    // A file made of pieces is their bytes in order, also past the number of pieces that one
    // gathering write takes, with empty ones among them.
    void piecesAreWrittenInOrder()
    {
        const QString path = at(QStringLiteral("pieces.json"));
        QVERIFY(writeFile(path, "old"));
        QList<QByteArray> parts;
        QByteArray whole;
        for (int i = 0; i < 3000; ++i) {
            parts.append(i % 7 == 0 ? QByteArray() : QByteArray(i % 300, char('a' + i % 26)) + QByteArray::number(i));
            whole += parts.constLast();
        }
        const QList<QByteArrayView> pieces(parts.cbegin(), parts.cend());
        const FileWriteResult result = AtomicFileWriter::write(path, pieces);
        QVERIFY(result.ok && result.replaced);
        QCOMPARE(readFile(path), whole);
        QCOMPARE(entriesOf(m_dir.path()), QStringList{QStringLiteral("pieces.json")});
    }

    // Bytes made while they are written: a producer that gives up, or a disk that refuses a later
    // piece (the producer carrying on regardless), leaves the original and no temporary file, and
    // says why: the producer's words, or the system's.
    void producedWriteFailsCleanly_data()
    {
        QTest::addColumn<bool>("diskRefuses");
        QTest::newRow("producer gives up") << false;
        QTest::newRow("disk refuses a later piece") << true;
    }
    void producedWriteFailsCleanly()
    {
        QFETCH(bool, diskRefuses);
        const QString path = at(QStringLiteral("made.json"));
        QVERIFY(writeFile(path, "original"));
        const QByteArray piece(32 * 1024, 'p');
        int calls = 0;
        FileWriteResult result;
        {
            const FileSizeLimit limit(48 * 1024);
            result = AtomicFileWriter::writeProduced(path, [&](const AtomicFileWriter::Sink &sink, QString *why) {
                for (int i = 0; i < 3; ++i) {
                    ++calls;
                    if (!sink({piece}) && !diskRefuses)
                        return false;
                    if (i == 0 && !diskRefuses) {
                        *why = QStringLiteral("encoding failed");
                        return false;
                    }
                }
                return true;
            });
        }
        QVERIFY(!result.ok);
        QCOMPARE(calls, diskRefuses ? 3 : 1);
        QCOMPARE(result.os.code, diskRefuses ? EFBIG : 0);
        QCOMPARE(result.error,
                 diskRefuses ? QString::fromLocal8Bit(std::strerror(EFBIG)) : QStringLiteral("encoding failed"));
        QCOMPARE(readFile(path), QByteArray("original"));
        QCOMPARE(entriesOf(m_dir.path()), QStringList{QStringLiteral("made.json")});

        result = AtomicFileWriter::writeProduced(path, [&](const AtomicFileWriter::Sink &sink, QString *) {
            return sink({"a", "b"}) && sink({}) && sink({"c"});
        });
        QVERIFY(result.ok && result.replaced);
        QCOMPARE(readFile(path), QByteArray("abc"));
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
