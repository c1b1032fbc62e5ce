#include "common/JsonFile.h"
#include "common/Utf8Json.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// What the JSON library writes for the text as the program hands texts to it.
QByteArray libraryString(const QString &text)
{
    return JsonFile::dump(OrderedJson(stdstr(text)));
}

QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (char16_t c : list)
        text += QChar(c);
    return text;
}
} // namespace

class TestUtf8Json : public QObject
{
    Q_OBJECT
private slots:
    // Big stored texts are written without a JSON value in between, and must come out as the
    // library would have written them.
    void stringIsTheLibrarysDump_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain") << QStringLiteral("int main() { return 0; }");
        QTest::newRow("quotes and backslashes") << QStringLiteral("say \"C:\\dir\\\" \\\\ \"\"");
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        QTest::newRow("every control") << controls + QChar(0x7f);
        QTest::newRow("slash and non-ascii") << QStringLiteral("a/b é 中 ١٢");
        QTest::newRow("non-BMP") << QStringLiteral("😀𝄞");
        QTest::newRow("line separators kept") << QStringLiteral("a\u2028b\u2029");
        QTest::newRow("byte-order mark first") << QStringLiteral("\uFEFFx\uFEFF");
        QTest::newRow("noncharacters") << units({0xfffe, 0xffff, 0xfdd0});
        QTest::newRow("lone high half last") << units({'a', 0xd83d});
        QTest::newRow("lone low half first") << units({0xde00, 'a'});
        QTest::newRow("high half before a letter") << units({0xd800, 'x', 0xd800, 0xd800, 0xdc00});
        QTest::newRow("halves reversed") << units({0xdc00, 0xd800});
    }
    void stringIsTheLibrarysDump()
    {
        QFETCH(QString, text);
        QByteArray out("before ");
        Utf8Json::appendString(out, text);
        QCOMPARE(out, "before " + libraryString(text));
    }

    // Plain text is skipped a word at a time: a character that needs care is found at every
    // place within and across words.
    void careIsTakenAtEveryPlace()
    {
        for (char16_t special :
             {u'"', u'\\', u'\n', char16_t(0x01), char16_t(0x1f), char16_t(0xe9), char16_t(0x2028), char16_t(0xd800)}) {
            for (int at = 0; at < 40; ++at) {
                QString text(40, QLatin1Char('a'));
                text[at] = QChar(special);
                QByteArray out;
                Utf8Json::appendString(out, text);
                QCOMPARE(out, libraryString(text));
            }
        }
        // Bytes just around the ones looked for (space, DEL, after the quote and the backslash).
        const QString edges = QStringLiteral(" \x7f#[]~ abc") + QString(20, QLatin1Char('z'));
        QByteArray out;
        Utf8Json::appendString(out, edges);
        QCOMPARE(out, libraryString(edges));
    }

    // A long text is converted a slice at a time: a pair of halves at a slice's edge stays one
    // character, and with a spill the text is handed on in pieces, never held whole.
    void longTextsGoInSlices()
    {
        const QString text = QString(64 * 1024 - 1, QLatin1Char('a')) + QStringLiteral("😀\n") +
                             QString(2 * 1024 * 1024, QLatin1Char('"')) + QChar(0xd800) +
                             QString(64 * 1024, QLatin1Char('z'));
        const QByteArray whole = libraryString(text);
        QByteArray out("[");
        Utf8Json::appendString(out, text);
        QVERIFY(out == "[" + whole);

        QByteArray spilled;
        qsizetype largest = 0;
        out = "[";
        Utf8Json::appendString(out, text, [&](QByteArray &bytes) {
            largest = std::max(largest, bytes.size());
            spilled += bytes;
            bytes.clear();
        });
        QVERIFY(spilled + out == "[" + whole);
        QVERIFY(largest > 0);
        QVERIFY2(largest < 1024 * 1024, QByteArray::number(largest));
    }

    void randomStringsAreTheLibrarysDump()
    {
        // Units drawn mostly from the ones that decide: escapes, UTF-8 length bounds, surrogates.
        const char16_t pool[] = {'a',    '"',    '\\',   '\n',   0x01,   0x1f,   0x7f,   0x80,   0x7ff, 0x800,
                                 0x2028, 0xd7ff, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xe000, 0xfeff, 0xffff};
        QRandomGenerator random(11);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int size = random.bounded(0, 40);
            for (int i = 0; i < size; ++i)
                text += QChar(pool[random.bounded(int(std::size(pool)))]);
            QByteArray out;
            Utf8Json::appendString(out, text);
            QCOMPARE(out, libraryString(text));
        }
    }
};

QTEST_GUILESS_MAIN(TestUtf8Json)
#include "tst_utf8json.moc"
