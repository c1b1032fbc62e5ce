#include "browser/AiPlatforms.h"
#include "browser/ui/FaviconLoader.h"
#include "browser/ui/PageIcons.h"
#include "common/AppConfig.h"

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

    void load_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("serviceOn");
        QTest::addColumn<QString>("source");
        QTest::newRow("svg by the upper-case extension") << "/icon.SVG" << true << "page";
        QTest::newRow("undecodable without extension") << "/page.bin" << true << "service";
        QTest::newRow("undecodable with a raster extension") << "/broken.png" << true << "default";
        QTest::newRow("too large") << "/big.png" << true << "service";
        QTest::newRow("not found") << "/missing.ico" << true << "service";
        QTest::newRow("not found, no service") << "/missing.ico" << false << "default";
        QTest::newRow("not http") << "file:///etc/hostname" << true << "default";
    }
    void load()
    {
        QFETCH(QString, path);
        QFETCH(bool, serviceOn);
        QFETCH(QString, source);
        AppConfig::setOverride(u"faviconServiceUrl"_s, serviceOn ? m_base + u"/s2/favicons"_s : QString());
        m_serviceQueries.clear();
        const QString url = path.startsWith(u'/') ? m_base + path : path;
        std::optional<QPixmap> result;
        QObject context;
        FaviconLoader::load(url, 16, &context, [&result](const QPixmap &pm) { result = pm; });
        QTRY_VERIFY(result.has_value());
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
};

QTEST_MAIN(TestFaviconLoader)
#include "tst_faviconloader.moc"
