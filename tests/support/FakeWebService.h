#pragma once

#include "common/AppConfig.h"

#include <QFuture>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QList>
#include <QTcpServer>
#include <QThread>
#include <QtConcurrent>
#include <atomic>
#include <memory>

// A web service on 127.0.0.1 that answers each path with whatever a test sets, and records the
// calls it got. Slow answers wait in a worker, so the client under test keeps running.
class FakeWebService
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        QByteArray location; // a redirect's target
    };
    struct Call
    {
        QString path;
        QByteArray contentType;
        QByteArray body;
        QByteArray authorization;
    };

    FakeWebService() { m_port = m_http.listen(QHostAddress::LocalHost, 0); }
    ~FakeWebService() { *m_stopping = true; }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_port); }
    // Points the program's web-service setting here.
    void use() const { AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"), baseUrl()); }

    void on(const QString &path, int status, const QByteArray &body, int delayMs = 0)
    {
        on(path, Answer{status, body, delayMs, {}});
    }
    void on(const QString &path, const Answer &answer)
    {
        if (!m_answers.contains(path)) {
            m_http.route(path, [this, path](const QHttpServerRequest &request) {
                m_calls.append({path, request.value("Content-Type"), request.body(), request.value("Authorization")});
                const Answer a = m_answers.value(path);
                std::shared_ptr<std::atomic<bool>> stopping = m_stopping;
                return QtConcurrent::run([a, stopping] {
                    for (int waited = 0; waited < a.delayMs && !*stopping; waited += 20)
                        QThread::msleep(20);
                    QHttpServerResponse response(QByteArrayLiteral("application/json"), a.body,
                                                 QHttpServerResponse::StatusCode(a.status));
                    if (!a.location.isEmpty())
                        response.setHeader(QByteArrayLiteral("Location"), a.location);
                    return response;
                });
            });
        }
        m_answers.insert(path, answer);
    }

    const QList<Call> &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    // An address on 127.0.0.1 where nothing listens.
    static QString unreachableUrl()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:") + QString::number(port);
    }

private:
    QHttpServer m_http;
    quint16 m_port = 0;
    QHash<QString, Answer> m_answers;
    QList<Call> m_calls;
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
};
