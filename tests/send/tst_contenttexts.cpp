/*
 * Checks the builders that turn editor content into prompt text and page calls. It covers JSON
 * string literals made from a QString and from raw bytes, the file, selection, snippet, path and
 * folder blocks, and the paste call. The data slots pair each input with its exact expected
 * output, and the test slots compare the two. checkUtf8Literal is the shared check: Qt's stateless
 * UTF-8 decoder judges the bytes, and both Utf8Json functions must agree with that judgement and
 * with ContentTexts::appendJsonEscaped applied to the decoded text. A seeded random slot feeds
 * that same check thousands of short byte strings.
 */
#include "common/Utf8Json.h"
#include "send/ContentTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtTest>

// QTEST_GUILESS_MAIN runs each private slot in turn, and each slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class TestContentTexts : public QObject
{
    Q_OBJECT

    static void checkUtf8Literal(const QByteArray &bytes)
    {
        // Stateless decodes each call on its own, so a sequence cut short at the end counts as an
        // error instead of waiting for more bytes. ConvertInitialBom keeps a leading byte-order
        // mark in the text instead of dropping it, which the row "byte-order mark kept" relies on.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString text = decoder(bytes);
        // This verdict is the one both Utf8Json functions must return, for every input.
        const bool valid = !decoder.hasError();
        // Every output starts with "before " to prove the functions append to what is there. On
        // invalid input the expected value stays just "before ", so nothing at all may be
        // appended.
        QByteArray expected("before ");
        if (valid) {
            QString literal;
            ContentTexts::appendJsonEscaped(literal, text);
            expected += literal.toUtf8();
        }
        QByteArray escaped("before ");
        QVERIFY2(Utf8Json::appendEscaped(escaped, bytes, Utf8Json::LineSeparators::escaped) == valid,
                 bytes.toHex().constData());
        QCOMPARE(escaped, expected);
        QByteArray plain("before ");
        QVERIFY2(Utf8Json::appendValid(plain, bytes) == valid, bytes.toHex().constData());
        // appendValid copies valid input byte for byte and adds nothing when the input is invalid.
        QCOMPARE(plain, valid ? "before " + bytes : QByteArray("before "));
    }

private slots:
    // Each row holds a text and its whole literal, quotes included. Non-ASCII characters and "/"
    // are written as they are.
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
        // A null QString gives the two quotes and nothing between them.
        QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    }
    void jsonStringLiteral()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(ContentTexts::jsonStringLiteral(text), literal);
        // The page call built in one pass holds the same literal.
        QCOMPARE(ContentTexts::pasteScriptFor(text, false), ContentTexts::pasteScript(literal, false));
        // Rows tagged "lone..." stop after checking the literal and skip the parse-back check.
        if (QString(QTest::currentDataTag()).startsWith(QLatin1String("lone")))
            return;
        // What the page reads back is the text itself.
        QJsonParseError error;
        // Brackets make the literal the single element of a JSON array, so QJsonDocument can parse
        // it and element 0 is the decoded string.
        const QJsonDocument doc =
            QJsonDocument::fromJson((QLatin1Char('[') + literal + QLatin1Char(']')).toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(doc.array().at(0).toString(), text);
    }

    // A file's bytes go straight into the literal: the same literal as decoding them first, and
    // the same judgement of what is UTF-8 as the decoder files are read with.
    void utf8Literal_data()
    {
        // The rows are named for the UTF-8 cases they cover. The decoder's verdict, not the row,
        // decides whether each one counts as valid.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain and escapes") << QByteArray("a\"b\\c\n\r\t\b\f\x01\x1f\x7f/");
        // The size is given explicitly because the char-pointer constructor would stop at the
        // embedded zero byte.
        QTest::newRow("nul") << QByteArray("a\0b", 3);
        QTest::newRow("non-ascii") << QByteArray("\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
        // The literal is split into two pieces because a C++ hex escape takes every hex digit
        // after it, and "b" is one.
        QTest::newRow("line separators") << QByteArray("a\xe2\x80\xa8"
                                                       "b\xe2\x80\xa9\xe2\x80\xaa");
        QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbfx\xef\xbb\xbf");
        QTest::newRow("noncharacters") << QByteArray("\xef\xbf\xbe\xef\xbf\xbf\xef\xb7\x90\xf4\x8f\xbf\xbf");
        QTest::newRow("overlong") << QByteArray("a\xc0\x80");
        QTest::newRow("overlong three") << QByteArray("\xe0\x80\xaf");
        QTest::newRow("overlong four") << QByteArray("\xf0\x80\x80\xaf");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("cut short at the end") << QByteArray("ok\xe2\x80");
        QTest::newRow("stray continuation") << QByteArray("\x80");
        QTest::newRow("lead without continuation") << QByteArray("\xc3x");
        QTest::newRow("never in UTF-8") << QByteArray("\xfe\xff");
        QTest::newRow("empty") << QByteArray();
    }
    void utf8Literal()
    {
        QFETCH(QByteArray, bytes);
        checkUtf8Literal(bytes);
    }
    // Seed 7 makes every run draw the same 20000 strings. bounded(1, 25) excludes 25, so each
    // string is 1 to 24 bytes long.
    void utf8LiteralOfRandomBytes()
    {
        // Bytes drawn mostly from the ones that decide: escapes, lead and continuation bytes.
        const uchar pool[] = {'a',  '"',  '\\', '\n', 0x01, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xa8,
                              0xbf, 0xc0, 0xc2, 0xdf, 0xe0, 0xe2, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
        QRandomGenerator random(7);
        for (int round = 0; round < 20000; ++round) {
            QByteArray bytes;
            const int size = random.bounded(1, 25);
            // sizeof pool equals its element count because each element is one byte, so the index
            // runs from 0 to 23.
            for (int i = 0; i < size; ++i)
                bytes += char(pool[random.bounded(int(sizeof pool))]);
            checkUtf8Literal(bytes);
            // The slot stops at the first failure, so the log holds one hex dump and not
            // thousands.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The texts are built here in the data slot, so texts only has to compare the two columns.
    void texts_data()
    {
        // head and tail are the fixed wording around a file's content. A file block is "\n[[",
        // then the path, head, the content and tail, with the label filled in at the end.
        const QString head = QStringLiteral(
            "]] is a file. If you need to update file, show content in the code block and show a completed file path "
            "with the format [[file path]] as comment at the first line inside the code block. The file content:\n");
        const QString tail = QStringLiteral(
            "\nShow label as comment at end of the block. Add a new line before the label. The label is [[L]]");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // A space in the path stays as it is inside the brackets.
        QTest::newRow("file block") << ContentTexts::fileBlock(QStringLiteral("/p/a b.txt"), QStringLiteral("x\ny"),
                                                               QStringLiteral("L"))
                                    << QStringLiteral("\n[[/p/a b.txt") + head + QStringLiteral("x\ny") + tail;
        // Empty content leaves head followed directly by tail.
        QTest::newRow("empty file") << ContentTexts::fileBlock(QStringLiteral("/e"), QString(), QStringLiteral("L"))
                                    << QStringLiteral("\n[[/e") + head + tail;
        QTest::newRow("selection and file")
            << ContentTexts::selectionAndFile(QStringLiteral("sel"), QStringLiteral("/f"), QStringLiteral("C"),
                                              QStringLiteral("L"))
            << QStringLiteral("\nsel\n[[/f") + head + QStringLiteral("C") + tail;
        // A snippet is wrapped in newlines even when it is empty, giving "\n\n".
        QTest::newRow("snippet") << ContentTexts::snippet(QStringLiteral("s")) << QStringLiteral("\ns\n");
        QTest::newRow("empty snippet") << ContentTexts::snippet(QString()) << QStringLiteral("\n\n");
        // A newline between two paths stays inside one pair of brackets.
        QTest::newRow("paths") << ContentTexts::pathReference(QStringLiteral("/a\n/b"))
                               << QStringLiteral("[[/a\n/b]]\n");
        // The second argument follows "structure is", and the tree text is followed by one more
        // newline. The closing wording differs from a file block's: it has no "Add a new line
        // before the label".
        QTest::newRow("folder structure")
            << ContentTexts::folderStructure(QStringLiteral("/p/q/"), QStringLiteral("/p"), QStringLiteral("T\n"),
                                             QStringLiteral("L"))
            << QStringLiteral("\n[[/p/q/]] is a folder and its structure is /p\nT\n\nIf you need to update file, show "
                              "content in the code block and show a completed file path with the format [[file path]] "
                              "as comment at the first line inside the code block. Show label as comment at end of the "
                              "block. The label is [[L]]\n");
        // pasteScript puts the literal in unchanged, so the caller must pass it with its quotes
        // already in place. The flag is written as true or false for appendToEnd.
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
