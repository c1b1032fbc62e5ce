#pragma once

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <atomic>

// Decodes page icons from outside on two threads of its own, so that a slow decode holds up no
// other work. Its owner destroys it before the application object: the destructor lets no waiting
// decode start and waits for those running, each bounded in what it may draw, so no decode
// outlives the fonts and painting it uses.
class PageIconDecoder : public QObject
{
    Q_OBJECT
public:
    explicit PageIconDecoder(QObject *parent = nullptr);
    ~PageIconDecoder() override;

    struct Decoded
    {
        QImage image;   // null when the bytes could not be drawn, were past a bound, or came too late
        QSize declared; // the size the picture declared, empty when not read
        bool offUiThread = false;
    };
    // The bytes as an image that fits a square of `side` device pixels (`PageIcons::decodeOutsideIcon`).
    QFuture<Decoded> decode(const QByteArray &bytes, bool svg, int side);
    // Waits for every decode asked for so far.
    void waitForDone();

private:
    QThreadPool m_pool;
    std::atomic_bool m_stopping = false;
};
