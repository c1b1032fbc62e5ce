#pragma once

#include "platform/ui/GoogleSignIn.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

// Plays the system browser for Google sign-in: loads the provider's page and follows its
// redirect back to the program's loopback listener. It can first deliver a forged answer with the
// wrong state, or hold the page until the test lets it go on.
class RedirectBrowser
{
public:
    QList<QUrl> opened;
    bool forgeFirst = false;
    bool hold = false;

    void install()
    {
        GoogleSignIn::setBrowserOpener([this](const QUrl &url) {
            opened.append(url);
            if (!hold)
                follow(url);
            return true;
        });
    }
    static void uninstall() { GoogleSignIn::setBrowserOpener({}); }

    QString asked(const char *key, int attempt = -1) const
    {
        const QUrl url = attempt < 0 ? opened.last() : opened.at(attempt);
        return QUrlQuery(url).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    }

    void follow(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *page = m_network.get(request);
        QObject::connect(page, &QNetworkReply::finished, page, [this, page, url] {
            page->deleteLater();
            const QUrl back = QUrl::fromEncoded(page->rawHeader("Location"));
            if (!forgeFirst) {
                m_network.get(QNetworkRequest(back));
                return;
            }
            QUrl forged(QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            forged.setQuery(QStringLiteral("code=4%2Fforged&state=not-yours"));
            QNetworkReply *f = m_network.get(QNetworkRequest(forged));
            QObject::connect(f, &QNetworkReply::finished, f, [this, f, back] {
                f->deleteLater();
                m_network.get(QNetworkRequest(back));
            });
        });
    }

private:
    QNetworkAccessManager m_network;
};
