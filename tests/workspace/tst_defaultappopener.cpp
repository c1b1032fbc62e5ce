#include "TestSupport.h"
#include "workspace/DefaultAppOpener.h"

#include <QTemporaryDir>
#include <QtTest>

// xdg-open is replaced by a script that records its arguments and answers as the row says.
class TestDefaultAppOpener : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_record;

private slots:
    void initTestCase()
    {
        const QString script = m_dir.filePath(QStringLiteral("fake-open"));
        QVERIFY(TestSupport::writeFile(script, "#!/bin/sh\n"
                                               "printf '%s\\n' \"$#\" \"$@\" > \"$FAKE_OPEN_RECORD\"\n"
                                               "printf '%s' \"$FAKE_OPEN_ERROR\" >&2\n"
                                               "exit \"$FAKE_OPEN_CODE\"\n"));
        QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        DefaultAppOpener::setProgramForTesting(script);
        m_record = m_dir.filePath(QStringLiteral("record"));
        qputenv("FAKE_OPEN_RECORD", QFile::encodeName(m_record));
    }

    void open_data()
    {
        QTest::addColumn<QString>("name"); // "" for an empty path; a leading "!" for a path given as is
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("stderrText");
        QTest::addColumn<QString>("message"); // "%p" stands for the path
        QTest::addColumn<bool>("started");

        QTest::newRow("empty path") << QString() << 0 << QByteArray() << QString() << false;
        QTest::newRow("folder") << QStringLiteral("!<dir>") << 0 << QByteArray() << QStringLiteral("File not found: %p")
                                << false;
        QTest::newRow("missing") << QStringLiteral("!<dir>/none.txt") << 0 << QByteArray()
                                 << QStringLiteral("File not found: %p") << false;
        QTest::newRow("relative") << QStringLiteral("!a.txt") << 0 << QByteArray()
                                  << QStringLiteral("File not found: %p") << false;
        QTest::newRow("ampersand and blanks")
            << QStringLiteral("a&b c;$(x).txt") << 0 << QByteArray() << QString() << true;
        QTest::newRow("no program for the type") << QStringLiteral("a.zzz") << 3 << QByteArray("  no handler\n")
                                                 << QStringLiteral("Failed to open file: no handler") << true;
        QTest::newRow("failure without text")
            << QStringLiteral("b.zzz") << 4 << QByteArray() << QStringLiteral("Failed to open file: %p") << true;
    }
    void open()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(QByteArray, stderrText);
        QFETCH(QString, message);
        QFETCH(bool, started);
        QString path;
        if (name.startsWith(QLatin1Char('!'))) {
            path = name.mid(1).replace(QStringLiteral("<dir>"), m_dir.path());
        } else if (!name.isEmpty()) {
            path = m_dir.filePath(name);
            QVERIFY(TestSupport::writeFile(path, "x"));
        }
        QFile::remove(m_record);
        qputenv("FAKE_OPEN_CODE", QByteArray::number(code));
        qputenv("FAKE_OPEN_ERROR", stderrText);

        QStringList shown;
        DefaultAppOpener::open(path, [&](const QString &text) { shown.append(text); });
        if (started) {
            // The script's redirection creates the file before it writes: wait for the content.
            const QByteArray expectedRecord = "1\n" + QFile::encodeName(path) + '\n';
            QTRY_COMPARE(TestSupport::readFile(m_record), expectedRecord);
        }
        const QStringList expected =
            message.isEmpty() ? QStringList() : QStringList{QString(message).replace(QStringLiteral("%p"), path)};
        QTRY_COMPARE(shown, expected);
        QVERIFY(started || !QFile::exists(m_record));
    }

    void programThatCannotStart()
    {
        const QString path = m_dir.filePath(QStringLiteral("c.txt"));
        QVERIFY(TestSupport::writeFile(path, "x"));
        DefaultAppOpener::setProgramForTesting(m_dir.filePath(QStringLiteral("no-such-program")));
        QStringList shown;
        DefaultAppOpener::open(path, [&](const QString &text) { shown.append(text); });
        QTRY_COMPARE(shown.size(), 1);
        QVERIFY(shown.first().startsWith(QLatin1String("Failed to open file: ")));
        DefaultAppOpener::setProgramForTesting(m_dir.filePath(QStringLiteral("fake-open")));
    }
};

QTEST_GUILESS_MAIN(TestDefaultAppOpener)
#include "tst_defaultappopener.moc"
