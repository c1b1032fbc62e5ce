#include "DiskRoom.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "common/AtomicFileWriter.h"
#include "common/PathRules.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

struct stat statOf(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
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
        for (const QString &name : entriesOf(m_dir.path())) {
            if (!QFile::remove(at(name)))
                QDir(at(name)).removeRecursively();
        }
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

    // A disk that fills at any byte of the file: the write reports success only with the whole
    // file in place, and otherwise fails with the system's reason, keeping the old file and no
    // temporary one. The same for pieces, bytes made while written, and a writer that seeks back.
    void aFullDiskAtEveryOffset_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("pieces") << 0;
        QTest::newRow("produced") << 1;
        QTest::newRow("device that seeks back") << 2;
    }
    void aFullDiskAtEveryOffset()
    {
        QFETCH(int, form);
        const QString path = at(QStringLiteral("store.json"));
        const QByteArray head = "HEAD", body(300, 'b'), tail(40, 't');
        const QByteArray whole = head + body + tail;
        auto write = [&] {
            switch (form) {
            case 0:
                return AtomicFileWriter::write(path, {head, body, tail});
            case 1:
                return AtomicFileWriter::writeProduced(path, [&](const AtomicFileWriter::Sink &sink, QString *) {
                    return sink({head}) && sink({body, tail});
                });
            default:
                // Like a zip: a placeholder first, the real header written last over it.
                return AtomicFileDevice::write(path, [&](QIODevice &out, QString *) {
                    out.write("....");
                    out.write(body);
                    out.write(tail);
                    out.seek(0);
                    out.write(head);
                    return true;
                });
            }
        };
        for (qint64 room = 0; room <= whole.size(); ++room) {
            QVERIFY(writeFile(path, "old"));
            FileWriteResult result;
            {
                const DiskRoom disk(QStringLiteral("/store.json"), room);
                result = write();
            }
            const QString where = QStringLiteral("room ") + QString::number(room);
            if (room == whole.size()) {
                QVERIFY2(result.ok, qPrintable(where + QStringLiteral(": ") + result.error));
                QCOMPARE(readFile(path), whole);
            } else {
                QVERIFY2(!result.ok, qPrintable(where));
                QCOMPARE(result.os.code, ENOSPC);
                QCOMPARE(result.error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
                QCOMPARE(readFile(path), QByteArray("old"));
            }
            QCOMPARE(entriesOf(m_dir.path()), QStringList{QStringLiteral("store.json")});
        }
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

    // The bits a file had are the bits it keeps, setuid and setgid included, and root keeps
    // someone else's file theirs: the change of owner comes before the mode, which it would clear.
    void keepsSpecialBits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("foreign"); // owned by another user (root only)
        QTest::newRow("setuid") << 04755 << false;
        QTest::newRow("setgid") << 02755 << false;
        QTest::newRow("setuid and setgid") << 06755 << false;
        QTest::newRow("someone else's setuid") << 04755 << true;
        QTest::newRow("someone else's setuid and setgid") << 06750 << true;
        QTest::newRow("someone else's 0640") << 0640 << true;
    }
    void keepsSpecialBits()
    {
        QFETCH(int, mode);
        QFETCH(bool, foreign);
        if (foreign && ::geteuid() != 0)
            QSKIP("only root writes someone else's file");
        const QString path = at(QStringLiteral("tool"));
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(writeFile(path, "#!/bin/sh\n"));
        if (foreign)
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        const struct stat before = statOf(path);
        QCOMPARE(before.st_mode & 07777, mode_t(mode));

        const FileWriteResult result = AtomicFileWriter::write(path, "#!/bin/sh\necho new\n");
        QVERIFY2(result.ok && result.replaced, qPrintable(result.error));
        const struct stat after = statOf(path);
        QVERIFY(after.st_ino != before.st_ino); // replaced, not written in place
        QCOMPARE(after.st_mode & 07777, mode_t(mode));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }

    // New content is readable by its owner only until it is in place, whatever the file's mode
    // will be; then the file has its own mode (a new file the usual one).
    void temporaryFileIsOwnerOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode"); // -1: a new file
        QTest::newRow("new file") << "new" << -1;
        QTest::newRow("0644 file") << "plain" << 0644;
        QTest::newRow("0600 hard-linked file") << "linked" << 0600;
    }
    void temporaryFileIsOwnerOnly()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        const QString path = at(QStringLiteral("secret.env"));
        if (mode >= 0) {
            QVERIFY(writeFile(path, "TOKEN=old\n"));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
        }
        if (kind == QLatin1String("linked"))
            QCOMPARE(::link(QFile::encodeName(path).constData(),
                            QFile::encodeName(at(QStringLiteral("secret-too.env"))).constData()),
                     0);
        const mode_t mask = ::umask(022);
        ::umask(mask);
        QList<mode_t> seen;
        const FileWriteResult result = AtomicFileWriter::writeProduced(
            path,
            [&](const AtomicFileWriter::Sink &sink, QString *) {
                if (!sink({QByteArrayView("TOKEN=")}))
                    return false;
                for (const QString &name : entriesOf(m_dir.path())) {
                    if (AtomicFileWriter::isTemporaryName(name))
                        seen.append(statOf(at(name)).st_mode & 07777);
                }
                return sink({QByteArrayView("new\n")});
            },
            AtomicFileWriter::Mode::replace);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(seen, QList<mode_t>{0600});
        QCOMPARE(readFile(path), QByteArray("TOKEN=new\n"));
        QCOMPARE(statOf(path).st_mode & 07777, mode >= 0 ? mode_t(mode) : mode_t(0666 & ~mask));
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

    // A name up to the system's limit is written, created and then updated: the temporary name
    // beside it does not grow with it.
    void longNames_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("200 bytes") << 200;
        QTest::newRow("240 bytes") << 240;
        QTest::newRow("255 bytes") << 255;
    }
    void longNames()
    {
        QFETCH(int, length);
        // Two bytes per character in the middle, so the limit is counted in bytes, not characters.
        const QString name =
            QString(length / 2 - 2, QChar(0x00e9)) + QString(length % 2, u'x') + QStringLiteral(".txt");
        QCOMPARE(QFile::encodeName(name).size(), length);
        const QString path = at(name);
        FileWriteResult result = AtomicFileWriter::write(path, "first", AtomicFileWriter::Mode::createNew);
        QVERIFY2(result.ok, qPrintable(result.error));
        result = AtomicFileWriter::write(path, "second");
        QVERIFY2(result.ok && result.replaced, qPrintable(result.error));
        QCOMPARE(readFile(path), QByteArray("second"));
        QCOMPARE(entriesOf(m_dir.path()), QStringList{name});
    }

    // Every name of a hard-linked file sees the update, longer or shorter, and it stays one file
    // with its mode; an ordinary file is still replaced by a rename.
    void hardLinksStayOneFile()
    {
        const QString path = at(QStringLiteral("linked.txt"));
        const QString other = at(QStringLiteral("other-name.txt"));
        QVERIFY(writeFile(path, "the old text"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        const ino_t inode = statOf(path).st_ino;

        for (const QByteArray &text : {QByteArray(100 * 1024, 'L'), QByteArray("short")}) {
            const FileWriteResult result = AtomicFileWriter::write(path, text);
            QVERIFY2(result.ok && result.replaced, qPrintable(result.error));
            QCOMPARE(readFile(other), text);
            QCOMPARE(statOf(path).st_ino, inode);
            QCOMPARE(statOf(other).st_nlink, nlink_t(2));
            QCOMPARE(statOf(path).st_mode & 0777, mode_t(0700));
            QCOMPARE(entriesOf(m_dir.path()).size(), 2);
        }
        QVERIFY(QFile::remove(other));
        QVERIFY(AtomicFileWriter::write(path, "alone").ok);
        QVERIFY(statOf(path).st_ino != inode);
    }

    // When the disk cannot hold the new size of a hard-linked file, the update stops before it
    // touches the file, and says why in the system's words.
    void hardLinkedUpdateOnAFullDisk()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs");
        const QString mountPoint = at(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(mountPoint));
        const QByteArray point = QFile::encodeName(mountPoint);
        if (::mount("tmpfs", point.constData(), "tmpfs", 0, "size=64k") != 0) {
            QDir().rmdir(mountPoint);
            QSKIP("cannot mount a tmpfs here");
        }
        const QString path = mountPoint + QStringLiteral("/linked.txt");
        const QString other = mountPoint + QStringLiteral("/other-name.txt");
        const QByteArray original(8 * 1024, 'o');
        const bool planted = writeFile(path, original) &&
                             ::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0;
        // The new bytes fit once (the temporary file) but not twice.
        const FileWriteResult result = AtomicFileWriter::write(path, QByteArray(40 * 1024, 'n'));
        const QByteArray seen = readFile(other);
        const QStringList left = entriesOf(mountPoint);
        ::umount(point.constData());
        QDir().rmdir(mountPoint);
        QVERIFY(planted);
        QVERIFY(!result.ok);
        QCOMPARE(result.os.code, ENOSPC);
        QCOMPARE(result.error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        QCOMPARE(seen, original);
        QCOMPARE(left.size(), 2);
    }

    // A write carrying where its path led when it was judged refuses, and touches nothing, when the
    // path now leads elsewhere; folders made for a judged path never pass through a link.
    void judgedWritesFollowNoNewLink()
    {
        const QString outside = at(QStringLiteral("outside"));
        const QString inside = at(QStringLiteral("inside"));
        QVERIFY(QDir().mkpath(outside) && QDir().mkpath(inside));
        QVERIFY(writeFile(outside + QStringLiteral("/victim.txt"), "victim"));
        const QString path = inside + QStringLiteral("/victim.txt");
        const QString judged = QFileInfo(inside).canonicalFilePath() + QStringLiteral("/victim.txt");
        QVERIFY(writeFile(path, "mine"));
        QVERIFY(AtomicFileWriter::write(path, "judged", AtomicFileWriter::Mode::replace, judged).ok);
        QCOMPARE(readFile(path), QByteArray("judged"));

        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(outside + QStringLiteral("/victim.txt"), path));
        const FileWriteResult result =
            AtomicFileWriter::write(path, "escaped", AtomicFileWriter::Mode::replace, judged);
        QVERIFY(!result.ok && result.refused);
        QCOMPARE(result.error, QStringLiteral("the path changed after it was checked"));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(readFile(outside + QStringLiteral("/victim.txt")), QByteArray("victim"));

        const QString hop = inside + QStringLiteral("/hop");
        QVERIFY(QFile::link(outside, hop));
        QVERIFY(!AtomicFileWriter::removeJudged(hop + QStringLiteral("/victim.txt"), PathRules::dirName(judged)).ok);
        // A link judged where it stands goes itself, never what it points at.
        QVERIFY(AtomicFileWriter::removeJudged(path, PathRules::dirName(judged)).ok);
        QVERIFY(!QFileInfo(path).isSymLink());
        const FileResult made = AtomicFileWriter::createFolders(hop + QStringLiteral("/made"));
        QVERIFY(!made.ok);
        QCOMPARE(made.error, QStringLiteral("the path changed after it was checked"));
        QCOMPARE(entriesOf(outside), QStringList{QStringLiteral("victim.txt")});
        QVERIFY(AtomicFileWriter::createFolders(inside + QStringLiteral("/a/b")).ok);
        QVERIFY(QFileInfo(inside + QStringLiteral("/a/b")).isDir());
    }

    void temporaryNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ours");
        QTest::newRow("ours") << QStringLiteral(".tavrelune-0123456789az.tmp") << true;
        QTest::newRow("capital") << QStringLiteral(".tavrelune-0123456789aZ.tmp") << false;
        QTest::newRow("short") << QStringLiteral(".tavrelune-0123456789a.tmp") << false;
        QTest::newRow("no dot") << QStringLiteral("tavrelune-0123456789az.tmp") << false;
        QTest::newRow("more after") << QStringLiteral(".tavrelune-0123456789az.tmp.bak") << false;
        QTest::newRow("restore") << QStringLiteral(".tavrelune-restore-12.tmp") << false;
    }
    void temporaryNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, ours);
        QCOMPARE(AtomicFileWriter::isTemporaryName(name), ours);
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
