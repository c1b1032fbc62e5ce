/*
 * Runs icon decodes on a private pool of at most two threads and returns each result as a future.
 * The destructor sets the stop flag before waiting, so any decode not yet started returns an empty
 * result instead of drawing.
 */
#include "browser/ui/PageIconDecoder.h"

#include "browser/ui/PageIcons.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

PageIconDecoder::PageIconDecoder(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(2);
}

PageIconDecoder::~PageIconDecoder()
{
    m_stopping = true;
    m_pool.waitForDone();
}

QFuture<PageIconDecoder::Decoded> PageIconDecoder::decode(const QByteArray &bytes, bool svg, int side)
{
    QThread *asking = QThread::currentThread();
    // The lambda holds its own copy of the bytes, so the caller's array may change once decode
    // returns.
    return QtConcurrent::run(&m_pool, [this, bytes, svg, side, asking] {
        Decoded decoded;
        if (m_stopping)
            return decoded;
        decoded.image = PageIcons::decodeOutsideIcon(bytes, svg, side, &decoded.declared);
        decoded.offUiThread = QThread::currentThread() != asking;
        return decoded;
    });
}

void PageIconDecoder::waitForDone()
{
    m_pool.waitForDone();
}
