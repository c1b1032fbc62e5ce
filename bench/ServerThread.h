#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

// A server made by `make` on a thread of its own, so a probe measures the program's UI thread
// only; it is made before the constructor returns and gone before the destructor does.
template <typename Server> class ServerThread
{
public:
    explicit ServerThread(const std::function<std::unique_ptr<Server>()> &make)
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        QMetaObject::invokeMethod(
            m_context, [this, &make] { m_server = make(); }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

private:
    QThread m_thread;
    QObject *m_context = nullptr;
    std::unique_ptr<Server> m_server;
};
