#include "send/ContentTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class TestContentTexts : public QObject
{
    Q_OBJECT
private slots:
    void jsonStringLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("\"abc\"");
        QTest::newRow("quote and backslash")
            << QStringLiteral("C:\\a \"b\"") << QStringLiteral("\"C:\\\\a \\\"b\\\"\"");
        QTest::newRow("named controls") << QStringLiteral("\n\r\t\b\f") << QStringLiteral("\"\\n\\r\\t\\b\\f\"");
        QTest::newRow("other controls") << QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f)
                                        << QStringLiteral("\"\\u0001\\u001f") + QChar(0x7f) + QLatin1Char('"');
        QTest::newRow("non-ascii kept") << QStringLiteral("é中😀/") << QStringLiteral("\"é中😀/\"");
        QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029") << QStringLiteral("\"a\\u2028b\\u2029\"");
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + QLatin1Char('x') << QStringLiteral("\"\\ud800x\"");
        QTest::newRow("lone high half last") << QStringLiteral("😀") + QChar(0xd83d) << QStringLiteral("\"😀\\ud83d\"");
        QTest::newRow("lone low half first")
            << QString(QChar(0xde00)) + QStringLiteral("😀") << QStringLiteral("\"\\ude00😀\"");
        QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    }
    void jsonStringLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(ContentTexts::jsonStringLiteral(text), literal);
        // The page call built in one pass holds the same literal.
        QCOMPARE(ContentTexts::pasteScriptFor(text, false), ContentTexts::pasteScript(literal, false));
        if (QString(QTest::currentDataTag()).startsWith(QLatin1String("lone")))
            return;
        // What the page reads back is the text itself.
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson((QLatin1Char('[') + literal + QLatin1Char(']')).toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.array().at(0).toString(), text);
    }

    void texts_data()
    {
        const QString head = QStringLiteral(
            "]] is a file. If you need to update file, show content in the code block and show a completed file path "
            "with the format [[file path]] as comment at the first line inside the code block. The file content:\n");
        const QString tail = QStringLiteral(
            "\nShow label as comment at end of the block. Add a new line before the label. The label is [[L]]");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file block") << ContentTexts::fileBlock(QStringLiteral("/p/a b.txt"), QStringLiteral("x\ny"),
                                                               QStringLiteral("L"))
                                    << QStringLiteral("\n[[/p/a b.txt") + head + QStringLiteral("x\ny") + tail;
        QTest::newRow("empty file") << ContentTexts::fileBlock(QStringLiteral("/e"), QString(), QStringLiteral("L"))
                                    << QStringLiteral("\n[[/e") + head + tail;
        QTest::newRow("selection and file")
            << ContentTexts::selectionAndFile(QStringLiteral("sel"), QStringLiteral("/f"), QStringLiteral("C"),
                                              QStringLiteral("L"))
            << QStringLiteral("\nsel\n[[/f") + head + QStringLiteral("C") + tail;
        QTest::newRow("snippet") << ContentTexts::snippet(QStringLiteral("s")) << QStringLiteral("\ns\n");
        QTest::newRow("empty snippet") << ContentTexts::snippet(QString()) << QStringLiteral("\n\n");
        QTest::newRow("paths") << ContentTexts::pathReference(QStringLiteral("/a\n/b"))
                               << QStringLiteral("[[/a\n/b]]\n");
        QTest::newRow("folder structure")
            << ContentTexts::folderStructure(QStringLiteral("/p/q/"), QStringLiteral("/p"), QStringLiteral("T\n"),
                                             QStringLiteral("L"))
            << QStringLiteral("\n[[/p/q/]] is a folder and its structure is /p\nT\n\nIf you need to update file, show "
                              "content in the code block and show a completed file path with the format [[file path]] "
                              "as comment at the first line inside the code block. Show label as comment at end of the "
                              "block. The label is [[L]]\n");
        QTest::newRow("paste at end") << ContentTexts::pasteScript(QStringLiteral("\"t\""), true)
                                      << QStringLiteral("pasteContentIntoTextarea({ text:\"t\", appendToEnd: true})");
        QTest::newRow("paste at cursor") << ContentTexts::pasteScript(QStringLiteral("\"t\""), false)
                                         << QStringLiteral(
                                                "pasteContentIntoTextarea({ text:\"t\", appendToEnd: false})");
    }
    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }
};

QTEST_GUILESS_MAIN(TestContentTexts)
#include "tst_contenttexts.moc"
