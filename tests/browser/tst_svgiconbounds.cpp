/*
 * Checks that SvgIconBounds::fits accepts small, plain icons and refuses any document that could
 * be costly to draw. fits_data builds one row per case, and fits runs once per row, comparing the
 * result with the expected answer. The svg helper wraps content in a 16 by 16 root element, and
 * times repeats a piece to reach a bound. The refused cases go past the element, text or byte
 * bounds, or declare entities, embed a picture, chain or repeat uses, set a dash pattern, use an
 * SVG font, or are not well-formed.
 */
#include "browser/SvgIconBounds.h"

#include <QtTest>

namespace {
// head goes before the root element, so a prolog or document type can be tested.
QByteArray svg(const QByteArray &inside, const QByteArray &head = {})
{
    return head + "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 16 16'>" +
           inside + "</svg>";
}

// A count of zero or less gives an empty array.
QByteArray times(const QByteArray &part, qsizetype count)
{
    QByteArray out;
    for (qsizetype i = 0; i < count; ++i)
        out += part;
    return out;
}
} // namespace

// An SVG icon from outside is drawn only when what it holds is small: drawing cannot be stopped.
class TestSvgIconBounds : public QObject
{
    Q_OBJECT
private slots:
    void fits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fits");
        const int most = SvgIconBounds::kMaxElements;
        QTest::newRow("a square") << svg("<rect width='16' height='16' fill='#00f'/>") << true;
        QTest::newRow("the usual document type")
            << svg("<rect width='16' height='16'/>",
                   "<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>")
            << true;
        QTest::newRow("a title and a letter") << svg("<title>Site</title><text y='12'>S</text>") << true;
        // These two rows fix the limit exactly: most - 1 rectangles fit and most rectangles do
        // not.
        QTest::newRow("as many shapes as allowed") << svg(times("<rect width='1' height='1'/>", most - 1)) << true;
        QTest::newRow("one shape too many") << svg(times("<rect width='1' height='1'/>", most)) << false;
        QTest::newRow("a megabyte of text")
            << svg("<text y='9'>" + times("The quick brown fox ", 50000) + "</text>") << false;
        QTest::newRow("text just past its bound")
            << svg("<text>" + QByteArray(SvgIconBounds::kMaxTextCharacters + 1, 'x') + "</text>") << false;
        // Twice the text bound in spaces still fits, so blanks do not count as text.
        QTest::newRow("blanks are not text")
            << svg("<g>" + QByteArray(SvgIconBounds::kMaxTextCharacters * 2, ' ') + "</g>") << true;
        // Each " L1 1" is 5 bytes, so kMaxBytes / 5 copies come to about kMaxBytes, and the
        // wrapper around them pushes the document past the bound.
        QTest::newRow("past the byte bound")
            << svg("<path d='M0 0" + times(" L1 1", SvgIconBounds::kMaxBytes / 5) + "'/>") << false;
        // A single short declared entity is enough to refuse the document.
        QTest::newRow("declared entities")
            << svg("<text>&a;</text>", "<!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>]>") << false;
        QTest::newRow("an embedded picture")
            << svg("<image width='16' height='16' xlink:href='data:image/png;base64,AAAA'/>") << false;
        // Single uses of a plain shape fit, whether they are written with xlink:href or href.
        QTest::newRow("a shape used a few times")
            << svg("<defs><circle id='c' r='2'/></defs><use xlink:href='#c'/><use href='#c' x='4'/>") << true;
        QTest::newRow("uses of a group of uses")
            << svg("<g id='a'><rect id='r' width='1' height='1'/><use xlink:href='#r'/></g><use xlink:href='#a'/>")
            << false;
        QTest::newRow("a use of a use")
            << svg("<rect id='r' width='1' height='1'/><use id='u' xlink:href='#r'/><use xlink:href='#u'/>") << false;
        QTest::newRow("a use inside what it uses") << svg("<g id='g'><use xlink:href='#g'/></g>") << false;
        // The document itself holds only about 100 + most / 100 elements, but each use repeats 100
        // rectangles, so drawing them all comes to about most shapes.
        QTest::newRow("uses repeating past the element bound")
            << svg("<g id='g'>" + times("<rect width='1' height='1'/>", 100) + "</g>" +
                   times("<use xlink:href='#g'/>", most / 100))
            << false;
        QTest::newRow("a dash pattern")
            << svg("<path d='M0 0L1e6 1e6' stroke='#00f' stroke-dasharray='.0001'/>") << false;
        // Mixed case inside a style attribute is still caught.
        QTest::newRow("a dash pattern in a style")
            << svg("<path d='M0 0L9 9' style='stroke:#00f;stroke-DashArray:1'/>") << false;
        QTest::newRow("a dash pattern in a style sheet")
            << svg("<style>path { stroke-dasharray: 1 }</style><path d='M0 0L9 9'/>") << false;
        QTest::newRow("a dash pattern written as a character reference")
            << svg("<path d='M0 0L9 9' style='stroke-&#100;asharray:1'/>") << false;
        QTest::newRow("an svg font")
            << svg("<defs><font id='f'><glyph unicode='W' d='M0 0L1 1'/></font></defs><text font-family='f'>W</text>")
            << false;
        // Only a handful of elements appear here, yet six uses of a 10000-segment path are
        // refused.
        QTest::newRow("a long path used again and again")
            << svg("<path id='p' d='M0 0" + times(" L1 1", 10000) + "'/>" + times("<use xlink:href='#p'/>", 6))
            << false;
        // The rect and svg tags are never closed.
        QTest::newRow("not well-formed") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'><rect>") << false;
    }
    void fits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fits);
        QCOMPARE(SvgIconBounds::fits(bytes), fits);
    }
};

// No widgets are made, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestSvgIconBounds)
#include "tst_svgiconbounds.moc"
