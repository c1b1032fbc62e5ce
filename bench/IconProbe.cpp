/*
 * Serves a built SVG as a page icon from a local HTTP server on its own thread and has every
 * tab-header request fetch and decode it through one shared decoder, while a tick probe watches
 * the UI thread. The SVG is either `textKb` KB of dashed text or `rects` stacked half-transparent
 * squares; the text form wins when `textKb` is above 0. It counts the delivered icons whose centre
 * shows the expected blue, then times destroying the decoder. The probe passes when every request
 * delivered an icon.
 */
#include "IconProbe.h"

#include "ServerThread.h"
#include "TickProbe.h"
#include "browser/AiPlatforms.h"
#include "browser/ui/FaviconLoader.h"
#include "browser/ui/PageIconDecoder.h"

#include <QEventLoop>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <memory>

namespace IconProbe {

int probeIcons(Report &report, qint64 rects, qint64 icons, qint64 textKb)
{
    QByteArray svg;
    if (textKb > 0) {
        // Lines of dashed text, as a hostile page serves them: seconds of drawing if it were drawn.
        svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)";
        // Grows a whole element at a time, so the result can pass `textKb` KB by up to one
        // element.
        while (svg.size() < textKb * 1024)
            svg += R"(<text y="9" font-size="4" stroke="#00f" stroke-dasharray=".01">The quick brown fox jumps over the lazy dog</text>)";
        svg += "</svg>";
        report.text("while", QStringLiteral("tab headers load a page icon served as an SVG of ") +
                                 QString::number(textKb) + QStringLiteral(" KB of dashed text at a .png address"));
    } else {
        svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="5600" height="5600">)";
        for (qint64 i = 0; i < rects; ++i)
            svg += R"(<rect width="5600" height="5600" fill="#00f" fill-opacity=".5"/>)";
        svg += "</svg>";
        report.text("while", QStringLiteral("tab headers load a page icon served as an SVG of ") +
                                 QString::number(rects) +
                                 QStringLiteral(" half-transparent squares, 5600 pixels a side, at a .png address"));
        report.count("rects", rects);
    }
    report.count("icons", icons);
    report.count("icon_bytes", svg.size(), QStringLiteral("bytes"));

    // The page's server runs on a thread of its own: the probe measures the program's UI thread only.
    quint16 port = 0;
    const ServerThread<QHttpServer> serverThread([&] {
        auto server = std::make_unique<QHttpServer>();
        // The handler holds its own copy of the SVG and answers every request with it, labelled as
        // PNG.
        server->route(QStringLiteral("/icon.png"), [svg] { return QHttpServerResponse("image/png", svg); });
        port = server->listen(QHostAddress::LocalHost);
        return server;
    });
    // `listen` gives 0 when it cannot bind.
    if (port == 0)
        return report.fail(QStringLiteral("cannot listen on 127.0.0.1"));
    const QString address = QStringLiteral("http://127.0.0.1:") + QString::number(port) + QStringLiteral("/icon.png");
    AiPlatforms::load();

    auto decoder = std::make_unique<PageIconDecoder>();
    TickProbe probe;
    QEventLoop loop;
    QObject context;
    qint64 delivered = 0, drawn = 0;
    const Measure measure;
    probe.start();
    for (qint64 i = 0; i < icons; ++i) {
        // All loads are started before the event loop runs; their callbacks arrive inside
        // `loop.exec()`.
        FaviconLoader::load(decoder.get(), address, 16, &context, [&](const QPixmap &icon) {
            const QImage image = icon.toImage();
            // Half-transparent layers reach full cover within rounding.
            const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
            // Ten layers at .5 opacity reach an alpha of 1 - 0.5^10, which rounds to 255, while a
            // single layer gives about 128 and is not counted.
            if (qAlpha(middle) >= 250 && qBlue(middle) >= 250 && qRed(middle) == 0)
                ++drawn;
            // The loop's only way out: it quits half a second after the last icon arrives.
            if (++delivered == icons)
                QTimer::singleShot(500, &loop, &QEventLoop::quit);
        });
    }
    loop.exec();
    probe.stop();
    report.phase("load", measure.stop());
    probe.report(report);
    // What the program's exit waits for: the decodes still running.
    const Measure exit;
    decoder.reset();
    report.phase("exit", exit.stop());
    report.count("page_icons_drawn", drawn);
    // Passes on delivery alone; `drawn` is reported but not required.
    return report.finish(delivered == icons);
}

} // namespace IconProbe
