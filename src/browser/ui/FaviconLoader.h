#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <functional>

class PageIconDecoder;
class QNetworkReply;

// Downloads a page's favicon for a tab header: the page's own icon first, then the favicon service
// with the icon's host, then the app's default icon. Every download is http(s) only, capped in bytes
// as they arrive and bounded in total time. Always ends in a picture; `done` is dropped when
// `context` is gone. The picture is drawn for `ratio` device pixels per logical one (0: the
// highest of the screens'), by `decoder` (none: the default icon for a downloaded one).
class FaviconLoader : public QObject
{
    Q_OBJECT
public:
    static void load(PageIconDecoder *decoder, const QString &faviconUrl, double size, QObject *context,
                     std::function<void(QPixmap)> done, qreal ratio = 0);
    static void setTimeLimitForTesting(int ms); // 0 restores the default

    // A downloaded icon is decoded by the decoder, asked at the size it is shown; one that takes
    // longer than this is given up (the default icon shows; its late result is dropped).
    static constexpr int kDecodeTimeLimitMs = 2000;
    static void setDecodeTimeLimitForTesting(int ms); // 0 restores the default
    // What the last decode saw, for tests: whether it ran off the UI thread, the size the picture
    // declared and the size it was decoded at (empty when it was not).
    struct DecodeRecord
    {
        bool offUiThread = false;
        QSize declared;
        QSize decoded;
    };
    static DecodeRecord lastDecodeForTesting();

private:
    FaviconLoader(PageIconDecoder *decoder, QString faviconUrl, double size, QObject *context,
                  std::function<void(QPixmap)> done, qreal ratio);
    void start();
    void onPageIconFinished(QNetworkReply *reply);
    void startFallback();
    void onFallbackFinished(QNetworkReply *reply);
    // Decodes off the UI thread; `then` gets the icon, or a null one when it could not be drawn in time.
    void decode(const QByteArray &bytes, bool svg, std::function<void(const QPixmap &)> then);
    void finish(const QPixmap &icon);
    static QNetworkReply *get(const QUrl &url, bool withHeaders);

    QPointer<PageIconDecoder> m_decoder;
    QString m_faviconUrl;
    double m_size;
    qreal m_ratio;
    QPointer<QObject> m_context;
    std::function<void(QPixmap)> m_done;
};
