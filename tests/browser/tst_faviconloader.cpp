#include "RawReplyServer.h"
#include "browser/AiPlatforms.h"
#include "browser/FaviconRules.h"
#include "browser/SvgIconBounds.h"
#include "browser/ui/FaviconLoader.h"
#include "browser/ui/PageIconDecoder.h"
#include "browser/ui/PageIcons.h"
#include "common/AppConfig.h"
#include "common/BoundedReply.h"

#include <QBuffer>
#include <QHttpServer>
#include <QImage>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QByteArray png(const QColor &colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Raw servers for the rows that name one in place of an address.
const QString kEndless = QStringLiteral("endless chunked");
const QString kTrickle = QStringLiteral("trickle");

std::unique_ptr<RawReplyServer> rawServer(const QString &kind)
{
    if (kind == kEndless)
        return std::make_unique<RawReplyServer>(
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\nx\r\n",
            Pace::FloodChunked);
    if (kind == kTrickle)
        return std::make_unique<RawReplyServer>(
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n", "x", Pace::Trickle);
    return nullptr;
}

QByteArray greenPng(int side, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(side, side, format);
    if (format == QImage::Format_Indexed8)
        image.setColorTable({qRgb(0, 255, 0)});
    image.fill(format == QImage::Format_Indexed8 ? 0u : qRgb(0, 255, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An SVG that declares 5600 pixels a side (just under Qt's image limit) and lays 1,000
// half-transparent blue squares over it: seconds to draw at its own size.
QByteArray heavySvg()
{
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="5600" height="5600">)";
    for (int i = 0; i < 1000; ++i)
        svg += R"(<rect width="5600" height="5600" fill="#00f" fill-opacity=".5"/>)";
    return svg + "</svg>";
}

// Lines of dashed text: long to draw at any size, a few seconds for 3,000 of them.
QByteArray slowSvg(int lines)
{
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)";
    for (int i = 0; i < lines; ++i)
        svg +=
            R"(<text y="9" font-size="4" stroke="#00f" stroke-dasharray=".01">The quick brown fox jumps over the lazy dog</text>)";
    return svg + "</svg>";
}
// Within what an icon may hold, still a few hundred milliseconds to draw: a zigzag of wide round
// joins far outside the icon.
QByteArray slowButBoundedSvg()
{
    QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'><path stroke='#00f' "
                     "stroke-width='3' stroke-linejoin='round' fill='none' d='M0 0";
    for (int i = 0; svg.size() < SvgIconBounds::kMaxBytes - 1024; ++i)
        svg += " L" + QByteArray::number(i % 2 ? 1e7 : -1e7) + ' ' + QByteArray::number(i * 7 % 16);
    return svg + "'/></svg>";
}

// `bytes` in the gzip format, as a compressed SVG (.svgz) is stored.
QByteArray gzip(const QByteArray &bytes)
{
    quint32 crc = 0xffffffff;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
    }
    crc = ~crc;
    const QByteArray zlib = qCompress(bytes); // 4 bytes of length, a 2-byte head, deflate, 4 bytes of sum
    QByteArray out("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
    out += zlib.mid(6, zlib.size() - 10);
    for (const quint32 word : {crc, quint32(bytes.size())})
        for (int i = 0; i < 4; ++i)
            out += char((word >> (8 * i)) & 0xff);
    return out;
}

// Layers of half-transparent paint reach full cover only within rounding.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2 &&
           qAbs(qAlpha(a) - qAlpha(b)) <= 2;
}

QRgb centre(const QPixmap &pm)
{
    const QImage image = pm.toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}
} // namespace

class TestFaviconLoader : public QObject
{
    Q_OBJECT
    QHttpServer m_server;
    PageIconDecoder m_decoder;
    QString m_base;
    QStringList m_serviceQueries;

private slots:
    void initTestCase()
    {
        AiPlatforms::load();
        const QByteArray svg =
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect width="16" height="16" fill="#0000ff"/></svg>)";
        m_server.route(u"/icon.SVG"_s, [svg] { return QHttpServerResponse("image/svg+xml", svg); });
        m_server.route(u"/page.bin"_s, [] { return QHttpServerResponse("text/plain", "not a picture"); });
        m_server.route(u"/broken.png"_s, [] { return QHttpServerResponse("image/png", "not a picture"); });
        m_server.route(u"/big.png"_s, [] {
            return QHttpServerResponse("image/png", png(Qt::green) + QByteArray(2 * 1024 * 1024, 'x'));
        });
        m_server.route(u"/heavy.png"_s, [] { return QHttpServerResponse("image/png", heavySvg()); });
        m_server.route(u"/heavy.svg"_s, [] { return QHttpServerResponse("image/svg+xml", heavySvg()); });
        m_server.route(u"/huge.png"_s,
                       [] { return QHttpServerResponse("image/png", greenPng(3000, QImage::Format_Indexed8)); });
        m_server.route(u"/ordinary.png"_s, [] { return QHttpServerResponse("image/png", greenPng(64)); });
        m_server.route(u"/packed.svg"_s, [svg] { return QHttpServerResponse("image/svg+xml", gzip(svg)); });
        m_server.route(u"/slow.svg"_s, [] { return QHttpServerResponse("image/svg+xml", slowButBoundedSvg()); });
        // Just under the download cap: drawn whole, its text took seconds of CPU at every load.
        m_server.route(u"/text.png"_s, [] { return QHttpServerResponse("image/png", slowSvg(9000)); });
        m_server.route(u"/missing.ico"_s,
                       [] { return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound); });
        m_server.route(u"/s2/favicons"_s, [this](const QHttpServerRequest &request) {
            m_serviceQueries.append(request.url().query());
            return QHttpServerResponse("image/png", png(Qt::red));
        });
        const quint16 port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        m_base = u"http://127.0.0.1:"_s + QString::number(port);
    }

    void cleanup()
    {
        FaviconLoader::setTimeLimitForTesting(0);
        FaviconLoader::setDecodeTimeLimitForTesting(0);
        m_decoder.waitForDone();
    }

    void load_data()
    {
        QTest::addColumn<QString>("path");    // or the kind of raw server that serves the icon
        QTest::addColumn<QString>("service"); // "" for none, "http", or the kind of raw server
        QTest::addColumn<int>("timeLimitMs"); // 0 for the default
        QTest::addColumn<QString>("source");
        const QString http = u"http"_s;
        QTest::newRow("svg by the upper-case extension") << "/icon.SVG" << http << 0 << "page";
        QTest::newRow("undecodable without extension") << "/page.bin" << http << 0 << "service";
        QTest::newRow("undecodable with a raster extension") << "/broken.png" << http << 0 << "default";
        QTest::newRow("too large") << "/big.png" << http << 0 << "service";
        QTest::newRow("not found") << "/missing.ico" << http << 0 << "service";
        QTest::newRow("not found, no service") << "/missing.ico" << QString() << 0 << "default";
        QTest::newRow("not http") << "file:///etc/hostname" << http << 0 << "default";
        // Hostile pace: cut by bytes however fast they come, by time however steadily they trickle.
        QTest::newRow("endless chunked icon") << kEndless << http << 0 << "service";
        QTest::newRow("trickling icon") << kTrickle << http << 300 << "service";
        QTest::newRow("endless chunked service") << "/missing.ico" << kEndless << 0 << "default";
        QTest::newRow("trickling service") << "/missing.ico" << kTrickle << 300 << "default";
    }
    void load()
    {
        QFETCH(QString, path);
        QFETCH(QString, service);
        QFETCH(int, timeLimitMs);
        QFETCH(QString, source);
        const std::unique_ptr<RawReplyServer> rawIcon = rawServer(path);
        const std::unique_ptr<RawReplyServer> rawService = rawServer(service);
        const RawReplyServer *raw = rawIcon ? rawIcon.get() : rawService.get();
        const QString serviceBase = rawService ? rawService->baseUrl() : m_base;
        AppConfig::setOverride(u"faviconServiceUrl"_s, service.isEmpty() ? QString() : serviceBase + u"/s2/favicons"_s);
        FaviconLoader::setTimeLimitForTesting(timeLimitMs);
        m_serviceQueries.clear();
        BoundedReply::resetPeakForTesting();
        const QString url = rawIcon ? rawIcon->baseUrl() + u"/icon"_s : path.startsWith(u'/') ? m_base + path : path;
        std::optional<QPixmap> result;
        QObject context;
        FaviconLoader::load(&m_decoder, url, 16, &context, [&result](const QPixmap &pm) { result = pm; });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 4 * FaviconRules::kTimeoutMs);
        if (raw) {
            // Bytes kept coming the whole time, yet never much more than the cap was held at once.
            QVERIFY(raw->sent() > 0);
            const qint64 peak = BoundedReply::peakBytesForTesting();
            QVERIFY2(peak > 0 && peak <= FaviconRules::kMaxBytes + 64 * 1024, qPrintable(QString::number(peak)));
        }
        QCOMPARE(result->size(), QSize(16, 16) * result->devicePixelRatio());
        if (source == u"page")
            QCOMPARE(centre(*result), qRgb(0, 0, 255));
        else if (source == u"service")
            QCOMPARE(centre(*result), qRgb(255, 0, 0));
        else
            QCOMPARE(result->toImage(), PageIcons::defaultTabIcon(16).toImage());
        if (source == u"service")
            QCOMPARE(m_serviceQueries, QStringList{u"domain=127.0.0.1&sz=16"_s});
    }

    // Icons are decoded on a worker, asked at the size they are shown, and given up past a pixel
    // or time bound (the default icon then shows).
    void decodesOffTheUiThreadAtTheShownSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("decodeLimitMs"); // 0 for the default
        QTest::addColumn<QRgb>("centreColour"); // 0: the default icon
        QTest::addColumn<QSize>("declared");    // empty: not checked
        QTest::addColumn<bool>("decoded");
        const QRgb blue = qRgb(0, 0, 255);
        const QRgb green = qRgb(0, 255, 0);
        QTest::newRow("heavy svg at a png address") << "/heavy.png" << 0 << blue << QSize(5600, 5600) << true;
        QTest::newRow("heavy svg") << "/heavy.svg" << 0 << blue << QSize(5600, 5600) << true;
        QTest::newRow("huge declared size") << "/huge.png" << 0 << QRgb(0) << QSize(3000, 3000) << false;
        QTest::newRow("ordinary icon") << "/ordinary.png" << 0 << green << QSize(64, 64) << true;
        // It would unpack without a bound.
        QTest::newRow("compressed svg") << "/packed.svg" << 0 << QRgb(0) << QSize() << false;
        // Last: its decode runs on after the give-up.
        QTest::newRow("past the time bound") << "/slow.svg" << 50 << QRgb(0) << QSize() << false;
    }
    void decodesOffTheUiThreadAtTheShownSize()
    {
        QFETCH(QString, path);
        QFETCH(int, decodeLimitMs);
        QFETCH(QRgb, centreColour);
        QFETCH(QSize, declared);
        QFETCH(bool, decoded);
        AppConfig::setOverride(u"faviconServiceUrl"_s, QString());
        FaviconLoader::setDecodeTimeLimitForTesting(decodeLimitMs);
        std::optional<QPixmap> result;
        QObject context;
        FaviconLoader::load(&m_decoder, m_base + path, 16, &context, [&result](const QPixmap &pm) { result = pm; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->size(), QSize(16, 16) * result->devicePixelRatio());
        if (centreColour)
            QVERIFY2(near(centre(*result), centreColour), qPrintable(QString::number(centre(*result), 16)));
        else
            QCOMPARE(result->toImage(), PageIcons::defaultTabIcon(16).toImage());
        if (declared.isEmpty())
            return;
        const FaviconLoader::DecodeRecord record = FaviconLoader::lastDecodeForTesting();
        QVERIFY(record.offUiThread);
        QCOMPARE(record.declared, declared);
        const int side = PageIcons::deviceSide(16);
        if (decoded)
            QCOMPARE(record.decoded, QSize(side, side));
        else
            QVERIFY(record.decoded.isEmpty());
    }

    // A megabyte of text just under the download cap: refused before the renderer reads it, so no
    // decode runs on with it after the tab or the program is gone.
    void aHostileSvgIsRefusedBeforeItIsDrawn()
    {
        AppConfig::setOverride(u"faviconServiceUrl"_s, QString());
        std::optional<QPixmap> result;
        QObject context;
        FaviconLoader::load(&m_decoder, m_base + u"/text.png"_s, 16, &context,
                            [&result](const QPixmap &pm) { result = pm; });
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->toImage(), PageIcons::defaultTabIcon(16).toImage());
        const FaviconLoader::DecodeRecord record = FaviconLoader::lastDecodeForTesting();
        QVERIFY(record.offUiThread);
        QVERIFY(!record.declared.isValid());
        QVERIFY(record.decoded.isEmpty());
    }

    // The program's exit destroys the decoder before the application: it waits for the decodes
    // running, lets none that waits start, and every decode asked for is answered.
    void destroyingTheDecoderWaitsForItsDecodes()
    {
        QVERIFY(SvgIconBounds::fits(slowButBoundedSvg()));
        auto decoder = std::make_unique<PageIconDecoder>();
        QList<QFuture<PageIconDecoder::Decoded>> decodes;
        for (int i = 0; i < 6; ++i)
            decodes.append(decoder->decode(slowButBoundedSvg(), true, PageIcons::deviceSide(16)));
        decoder.reset();
        for (const QFuture<PageIconDecoder::Decoded> &decode : std::as_const(decodes))
            QVERIFY(decode.isFinished());
    }
};

QTEST_MAIN(TestFaviconLoader)
#include "tst_faviconloader.moc"
